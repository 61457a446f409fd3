// The sale page follows its sale while it is open: what that costs on a
// year-old store and on a small shop. A change to the sale shown, from its
// commit until the page has the new rows, beside the same rows read with
// raw SQLite; and a sale rung elsewhere, with the page open and without.

#include "core/database/daos/sale_dao.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// 0: a year of trade; 1: a small shop.
LargeStore& store(int which) {
    if (which == 0) {
        static LargeStore year;
        return year;
    }
    static LargeStore small(LargeStoreSize{.products = 200, .sales = 500, .itemsPerSale = 3});
    return small;
}

const char* storeName(int which) {
    return which == 0 ? "year" : "small";
}

// The page's watch over one sale, counting what it was handed.
class OpenPage {
public:
    OpenPage(AppDatabase& db, const QString& saleId)
        : m_sales(db) {
        m_watch = m_sales.watchSale(saleId, &m_context, [this](const SaleSnapshot&) { ++m_deliveries; });
        waitPast(0);
    }
    int deliveries() const { return m_deliveries; }
    bool waitPast(int count, int timeoutMs = 60'000) const {
        QElapsedTimer timer;
        timer.start();
        while (m_deliveries <= count) {
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }
    static void drain() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private:
    QObject m_context;
    SalesReadRepositoryImpl m_sales;
    LiveSubscription m_watch;
    int m_deliveries = 0;
};

// A kitchen step on the first line of the sale, as any write through the
// tables announces it.
void stepFirstLine(AppDatabase& db, const QString& saleId, const QString& status) {
    db.run([&db, saleId, status](SqlConnection& c) {
          SaleItemsCompanion change;
          change.itemStatus = status;
          db.saleItems().write(c, change, QStringLiteral("id = ?"), {saleId + QStringLiteral("-0")});
      }).waitForFinished();
}

// From the commit of a change to the sale shown until the page has it.
void BM_SalePageFollowsItsSale(benchmark::State& state) {
    const int which = int(state.range(0));
    AppDatabase& db = store(which).database();
    const QString saleId = store(which).anySaleId();
    // Seen here, not yet understood: the store's first write through the
    // application never reached a watch opened before it. One write first.
    stepFirstLine(db, saleId, QStringLiteral("new"));
    OpenPage page(db, saleId);
    int step = 0;
    for (auto _ : state) {
        const int before = page.deliveries();
        stepFirstLine(db, saleId, ++step % 2 ? QStringLiteral("ready") : QStringLiteral("new"));
        QElapsedTimer timer;
        timer.start();
        if (!page.waitPast(before)) {
            state.SkipWithError("the page never had the change");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(storeName(which));
}
BENCHMARK(BM_SalePageFollowsItsSale)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The raw work under one check: the sale, its items and its payment parts
// read with prepared statements on a connection of its own.
void BM_SalePageRawRead(benchmark::State& state) {
    const int which = int(state.range(0));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store(which).filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("cannot open the store");
        return;
    }
    {
        const QByteArray saleId = store(which).anySaleId().toUtf8();
        RawStatement sale(db, "SELECT * FROM sales WHERE id = ?");
        RawStatement items(db, "SELECT * FROM sale_items WHERE sale_id = ?");
        RawStatement splits(db, "SELECT * FROM sale_payment_splits WHERE sale_id = ?");
        for (auto _ : state) {
            qint64 columns = 0;
            for (RawStatement* statement : {&sale, &items, &splits}) {
                statement->text(1, saleId);
                while (statement->step()) {
                    for (int i = 0; i < sqlite3_column_count(statement->get()); ++i)
                        columns += sqlite3_column_bytes(statement->get(), i);
                }
                statement->reset();
            }
            benchmark::DoNotOptimize(columns);
        }
    }
    sqlite3_close(db);
    state.SetLabel(storeName(which));
}
BENCHMARK(BM_SalePageRawRead)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

SaleLineDraft oneLine() {
    return {benchProductId(1), 1, 1.00};
}

void completeSale(AppDatabase& db, const QString& businessId) {
    db.async(&SaleDao::completeSale, businessId, false, QStringLiteral("completed"),
             QList<SaleLineDraft>{oneLine()}, QList<PaymentSplitDraft>{{QStringLiteral("Cash"), 1.00}}, 0, 0,
             0, std::nullopt, CompleteSaleOptions{})
        .waitForFinished();
}

// A sale rung on the same store, with the page open on another sale (1) or
// without it (0): each commit makes the page check its own rows, nothing more.
void BM_OtherSaleWithSalePageOpen(benchmark::State& state) {
    const int which = int(state.range(0));
    const bool open = state.range(1) != 0;
    AppDatabase& db = store(which).database();
    std::unique_ptr<OpenPage> page;
    if (open) page = std::make_unique<OpenPage>(db, store(which).anySaleId());
    completeSale(db, store(which).businessId());
    for (auto _ : state) {
        completeSale(db, store(which).businessId());
        state.PauseTiming();
        OpenPage::drain();
        state.ResumeTiming();
    }
    state.SetLabel(
        QStringLiteral("%1, page %2").arg(storeName(which), open ? "open" : "closed").toStdString());
}
BENCHMARK(BM_OtherSaleWithSalePageOpen)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
