// Today's figures of a year-old store (100,000 closed sales): how long the
// dashboard waits for its first figures, and for new ones after a sale,
// against the same aggregate queries run raw on the same file.

#include "core/database/daos/sale_dao.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// The store is built on the first call and then shared by the benchmarks here, so sales that
// BM_FiguresAfterOneSale commits stay in it for whatever runs later.
LargeStore& store() {
    static LargeStore large;
    return large;
}

// The aggregates the figures come from, for today, on a connection of their own.
double rawFiguresSeconds() {
    // The static initialiser measures once, on the first call, and later calls get the stored
    // number. The build of the store, if it has not happened yet, falls before the timers below
    // start.
    static const double seconds = [] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(store().filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open the bench store");
        // sum() over no rows is NULL in SQL, so coalesce turns a day without sales into 0.
        RawStatement today(
            db, "SELECT count(*), coalesce(sum(final_amount), 0) FROM sales WHERE business_id = ?1 "
                "AND order_status = 'closed' AND refunded_at IS NULL "
                "AND created_at >= ?2 AND created_at < ?3");
        RawStatement owed(db, "SELECT coalesce(sum(balance_amount), 0) FROM sales WHERE business_id = ?1 "
                              "AND order_status = 'closed' AND refunded_at IS NULL "
                              "AND payment_status IN ('partial', 'unpaid')");
        RawStatement products(db, "SELECT count(*), count(CASE WHEN tracks_stock = 1 AND is_service = 0 AND "
                                  "stock_qty <= ?2 THEN 1 END) FROM products WHERE business_id = ?1");
        const QByteArray business = store().businessId().toUtf8();
        // The bounds are in epoch seconds and half open: a sale at exactly todayStart counts, one
        // at todayStart + 86400 does not.
        const qint64 todayStart = QDate::currentDate().startOfDay().toSecsSinceEpoch();
        std::vector<double> runs;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer timer;
            timer.start();
            today.text(1, business).integer(2, todayStart).integer(3, todayStart + 86'400);
            benchmark::DoNotOptimize(today.step());
            benchmark::DoNotOptimize(sqlite3_column_int64(today.get(), 1));
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // each statement is reset before the next round binds it again.
            today.reset();
            owed.text(1, business);
            benchmark::DoNotOptimize(owed.step());
            benchmark::DoNotOptimize(sqlite3_column_int64(owed.get(), 0));
            owed.reset();
            products.text(1, business).integer(2, 5);
            benchmark::DoNotOptimize(products.step());
            benchmark::DoNotOptimize(sqlite3_column_int64(products.get(), 1));
            products.reset();
            runs.push_back(double(timer.nsecsElapsed()) / 1e9);
        }
        sqlite3_close(db);
        std::sort(runs.begin(), runs.end());
        // With 15 sorted runs this is index 7, the median, so a slow first read from a cold cache
        // does not move the result.
        return runs[runs.size() / 2];
    }();
    return seconds;
}

// Runs the event loop until pred holds; false after a minute.
template <typename Pred>
bool waitFor(Pred pred) {
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events. processEvents does not block when nothing is pending, which makes this a
    // polling loop.
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > 60'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Takes the sum of the iteration times in seconds. For example, 0.5 s over 100 iterations is a
// mean of 5 ms; against a raw 2.5 ms, x_raw is 2. The max() keeps the division defined when no
// iteration was counted.
void reportAgainstRaw(benchmark::State& state, double totalSeconds) {
    const double raw = rawFiguresSeconds();
    const double mean = totalSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["raw_ms"] = raw * 1e3;
    state.counters["x_raw"] = mean / raw;
}

void BM_RawFigures(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(rawFiguresSeconds());
}
// One iteration is enough because rawFiguresSeconds() returns the same stored median on each call.
BENCHMARK(BM_RawFigures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// From opening the dashboard's watch to its first figures.
void BM_FirstFigures(benchmark::State& state) {
    DashboardRepositoryImpl repository(store().database());
    double total = 0;
    for (auto _ : state) {
        // The callback writes to emissions by reference. The subscription is declared after it and
        // after context, so it is destroyed first, and each iteration opens a watch of its own.
        QObject context;
        int emissions = 0;
        QElapsedTimer timer;
        timer.start();
        const LiveSubscription watch = repository.watchStats(store().businessId(), &context,
                                                             [&](const DashboardStats&) { ++emissions; });
        if (!waitFor([&] { return emissions > 0; })) {
            state.SkipWithError("no figures");
            break;
        }
        // The time is read before the scope closes, so ending the subscription is not counted.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    reportAgainstRaw(state, total);
}
BENCHMARK(BM_FirstFigures)->UseManualTime()->Unit(benchmark::kMillisecond);

// From a one-line sale's commit to the figures that count it.
void BM_FiguresAfterOneSale(benchmark::State& state) {
    AppDatabase& db = store().database();
    DashboardRepositoryImpl repository(db);
    QObject context;
    // The callback overwrites -1 with a real count on its first emission. The wait below makes
    // sure this has happened before the loop takes its first `before`.
    qint64 seenSales = -1;
    int emissions = 0;
    const LiveSubscription watch =
        repository.watchStats(store().businessId(), &context, [&](const DashboardStats& stats) {
            seenSales = stats.todaySaleCount;
            ++emissions;
        });
    if (!waitFor([&] { return emissions > 0; })) {
        state.SkipWithError("no figures");
        return;
    }
    // One line of one piece at 1.01, with a cash part of the same amount.
    const QList<SaleLineDraft> lines{{benchProductId(1), 1, 1.01}};
    const QList<PaymentSplitDraft> payment{{QStringLiteral("Cash"), 1.01}};
    double total = 0;
    for (auto _ : state) {
        const qint64 before = seenSales;
        // waitForFinished blocks without running this thread's event loop. The timer starts only
        // afterwards, so the cost of the sale itself stays out of the figure.
        db.async(&SaleDao::completeSale, store().businessId(), true, QStringLiteral("completed"), lines,
                 payment, 0, 0, 0, std::nullopt, CompleteSaleOptions{})
            .waitForFinished();
        QElapsedTimer timer;
        timer.start();
        // Waits for a higher count and not just for another emission: with 274 sales seen before,
        // figures that still say 274 do not end the wait, 275 does. A sale that never shows up
        // ends the benchmark after the minute in waitFor.
        if (!waitFor([&] { return seenSales > before; })) {
            state.SkipWithError("the figures never counted the sale");
            break;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    reportAgainstRaw(state, total);
}
BENCHMARK(BM_FiguresAfterOneSale)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
