// The sales list's first page on a year-old store (100,000 closed sales):
// from asking for a period to the timeline the cards are built from, against
// the same rows read raw from the same file.

#include "features/expenses/data/expense_repository_impl.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "features/sales/presentation/sales_list_controller.h"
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

// Built at the first call and shared by both benchmarks, so the raw query and the repositories
// read the same file.
LargeStore& store() {
    static LargeStore large;
    return large;
}

// The store's last day of trade, and its last 30 days.
const QDate kLastDay = QDateTime::fromSecsSinceEpoch(1'767'225'600).date().addDays(-1);

// The last day counts as one, hence days - 1: an argument of 1 gives that day alone, and 30 starts
// 29 days before it. The raw query and the controller both take their bounds from here, which
// keeps the comparison like for like.
ReportPeriodBounds boundsFor(int64_t days) {
    return reportPeriodBounds(ReportPeriod::custom, ReportDateRange{kLastDay.addDays(-(days - 1)), kLastDay},
                              QDateTime::currentDateTime());
}

// Runs this thread's event loop between checks, because a result delivered through that loop could
// not arrive while the thread was blocked. Gives up with false after 60 seconds.
template <typename Pred>
bool waitFor(Pred pred) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > 60'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The list's query run raw: every column of the period's closed sales,
// newest first, each value read once.
double rawListSeconds(int64_t days) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store().filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the bench store");
    // The upper bound is exclusive, so a sale made at the very second the period ends is left out.
    // The statement is prepared once, outside the timed rounds.
    RawStatement list(db, "SELECT * FROM sales WHERE business_id = ?1 AND order_status = 'closed' "
                          "AND created_at >= ?2 AND created_at < ?3 ORDER BY created_at DESC");
    const QByteArray business = store().businessId().toUtf8();
    const ReportPeriodBounds bounds = boundsFor(days);
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        list.text(1, business)
            .integer(2, bounds.from.toSecsSinceEpoch())
            .integer(3, bounds.to.toSecsSinceEpoch());
        qint64 rows = 0;
        while (list.step()) {
            const int columns = sqlite3_column_count(list.get());
            for (int c = 0; c < columns; ++c) {
                // Fetching each value makes SQLite decode the row; stepping alone would leave that
                // work out. Anything but text is read as an integer, and a NULL comes back as 0.
                if (sqlite3_column_type(list.get(), c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(list.get(), c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(list.get(), c));
            }
            ++rows;
        }
        // Must come before the next round binds again: SQLite refuses new bindings on a statement
        // that has been stepped and not reset.
        list.reset();
        benchmark::DoNotOptimize(rows);
        runs.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    sqlite3_close(db);
    std::sort(runs.begin(), runs.end());
    // With 15 sorted runs this is index 7, the median, so one slow first read does not move the
    // figure.
    return runs[runs.size() / 2];
}

// The repetition happens inside rawListSeconds, so a single iteration is enough to report its
// median as manual time.
void BM_RawSalesOfPeriod(benchmark::State& state) {
    const double seconds = rawListSeconds(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(seconds);
}
BENCHMARK(BM_RawSalesOfPeriod)
    ->Arg(1)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// An administrator's load (sales and expenses) and the timeline it lists.
void BM_SalesListFirstPage(benchmark::State& state) {
    AppDatabase& db = store().database();
    auto sales = std::make_shared<SalesReadRepositoryImpl>(db);
    auto expenses = std::make_shared<ExpenseRepositoryImpl>(db);
    const int64_t days = state.range(0);
    SalesListController::Dependencies deps;
    deps.sales = [sales] { return sales; };
    deps.expenses = [expenses] { return expenses; };
    deps.currentStaff = [] {
        return std::optional(StaffEntity{QStringLiteral("admin"), store().businessId(), QStringLiteral("Ada"),
                                         StaffRole::admin, true});
    };
    deps.period = [days] { return boundsFor(days); };
    SalesListController controller(deps, std::nullopt);
    controller.setBusiness(store().businessId());
    // Taken before the loop, so the raw rounds do not count towards the controller's time.
    const double raw = rawListSeconds(days);
    double total = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        controller.load();
        // Relies on load() having switched isLoading on before it returns; otherwise the wait
        // would end at once and time the previous list.
        if (!waitFor([&] { return !controller.isLoading(); })) {
            state.SkipWithError("no list");
            break;
        }
        const auto timeline = controller.timeline();
        rows = timeline.size();
        benchmark::DoNotOptimize(timeline.constData());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The lower limit of 1 avoids a division by zero when no iteration was counted.
    const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["rows"] = double(rows);
    state.counters["raw_ms"] = raw * 1e3;
    // A mean load of 12 ms over a raw median of 4 ms gives 3.
    state.counters["x_raw"] = mean / raw;
}
BENCHMARK(BM_SalesListFirstPage)->Arg(1)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
