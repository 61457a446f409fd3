// A 10-line sale on a year-old store, alone and with the four live lists a
// running till keeps open (products, closed sales, stock movements,
// dashboard), and how long those lists take to show the sale.

#include "core/database/daos/sale_dao.h"
#include "features/dashboard/data/dashboard_repository_impl.h"
#include "features/inventory/data/stock_adjustment_repository_impl.h"
#include "features/products/data/product_repository_impl.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

LargeStore& store() {
    static LargeStore large;
    return large;
}

struct Sale {
    QList<SaleLineDraft> lines;
    QList<PaymentSplitDraft> payment;
};

Sale tenLineSale() {
    Sale sale;
    qint64 total = 0;
    for (int i = 0; i < 10; ++i) {
        const qint64 price = 100 + i; // hundredths, as the store holds them
        sale.lines.append({benchProductId(i), 1, double(price) / 100});
        total += price;
    }
    sale.payment.append({QStringLiteral("Cash"), double(total) / 100});
    return sale;
}

void completeSale(AppDatabase& db, const Sale& sale) {
    db.async(&SaleDao::completeSale, store().businessId(), true, QStringLiteral("completed"), sale.lines,
             sale.payment, 0, 0, 0, std::nullopt, CompleteSaleOptions{})
        .waitForFinished();
}

// The four lists, each counting what it was handed.
class OpenLists {
public:
    static constexpr int kAll = 0b1111;

    // Opens the lists whose bits are set in which and waits for their first results.
    explicit OpenLists(AppDatabase& db, int which = kAll)
        : m_products(db)
        , m_sales(db)
        , m_movements(db)
        , m_dashboard(db) {
        const QString business = store().businessId();
        std::array<int, 4> before{};
        for (int i = 0; i < 4; ++i) {
            if (!(which & (1 << i))) before[size_t(i)] = -1;
        }
        if (which & 1)
            m_subscriptions[0] =
                m_products.watchByBusiness(business, &m_context, [this](auto) { ++m_counts[0]; });
        if (which & 2)
            m_subscriptions[1] =
                m_sales.watchSalesForBusiness(business, &m_context, [this](auto) { ++m_counts[1]; });
        if (which & 4)
            m_subscriptions[2] =
                m_movements.watchForBusiness(business, &m_context, [this](auto) { ++m_counts[2]; });
        if (which & 8)
            m_subscriptions[3] =
                m_dashboard.watchStats(business, &m_context, [this](auto) { ++m_counts[3]; });
        waitForAll(before);
        m_which = which;
    }

    // The counts to wait past for the lists that are open.
    std::array<int, 4> openCounts() const {
        std::array<int, 4> counts = m_counts;
        for (int i = 0; i < 4; ++i) {
            if (!(m_which & (1 << i))) counts[size_t(i)] = -1;
        }
        return counts;
    }

    std::array<int, 4> counts() const { return m_counts; }

    // Waits until every list has delivered past the given counts.
    bool waitForAll(std::array<int, 4> after, int timeoutMs = 60'000) const {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            bool every = true;
            for (size_t i = 0; i < after.size(); ++i)
                every = every && m_counts[i] > after[i];
            if (every) return true;
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }

    void drain() const {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private:
    QObject m_context;
    ProductRepositoryImpl m_products;
    SalesReadRepositoryImpl m_sales;
    StockAdjustmentRepositoryImpl m_movements;
    DashboardRepositoryImpl m_dashboard;
    std::array<LiveSubscription, 4> m_subscriptions;
    std::array<int, 4> m_counts{};
    int m_which = 0;
};

void BM_SaleAlone(benchmark::State& state) {
    AppDatabase& db = store().database();
    const Sale sale = tenLineSale();
    completeSale(db, sale);
    for (auto _ : state)
        completeSale(db, sale);
}
BENCHMARK(BM_SaleAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

// The sale's own time while the lists refresh beside it.
void BM_SaleWithLiveLists(benchmark::State& state) {
    AppDatabase& db = store().database();
    const Sale sale = tenLineSale();
    OpenLists lists(db);
    for (auto _ : state) {
        completeSale(db, sale);
        state.PauseTiming();
        lists.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaleWithLiveLists)->UseRealTime()->Unit(benchmark::kMillisecond);

// From the sale's commit until all four lists have shown it.
void BM_LiveListsRefreshAfterSale(benchmark::State& state) {
    AppDatabase& db = store().database();
    const Sale sale = tenLineSale();
    OpenLists lists(db);
    for (auto _ : state) {
        lists.drain();
        const std::array<int, 4> before = lists.counts();
        completeSale(db, sale);
        QElapsedTimer timer;
        timer.start();
        if (!lists.waitForAll(before)) {
            state.SkipWithError("a live list never showed the sale");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_LiveListsRefreshAfterSale)->UseManualTime()->Unit(benchmark::kMillisecond);

const char* const kListNames[4] = {"products", "closed_sales", "stock_movements", "dashboard"};

// One list opened on the large store, until its first result arrives.
void BM_LiveListFirstLoad(benchmark::State& state) {
    AppDatabase& db = store().database();
    const int list = int(state.range(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OpenLists lists(db, 1 << list);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        lists.drain();
        state.ResumeTiming();
    }
    state.SetLabel(kListNames[list]);
}
BENCHMARK(BM_LiveListFirstLoad)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first refresh of a freshly loaded list after a sale, and the one after it.
void BM_LiveListFirstRefresh(benchmark::State& state) {
    AppDatabase& db = store().database();
    const Sale sale = tenLineSale();
    const int list = int(state.range(0));
    const bool second = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenLists lists(db, 1 << list);
        lists.drain();
        if (second) {
            const std::array<int, 4> before = lists.openCounts();
            completeSale(db, sale);
            lists.waitForAll(before);
            lists.drain();
        }
        const std::array<int, 4> before = lists.openCounts();
        completeSale(db, sale);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (!lists.waitForAll(before)) {
            state.SkipWithError("the list never showed the sale");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(
        QByteArray(kListNames[list]).append(second ? ", second refresh" : ", first refresh").constData());
}
BENCHMARK(BM_LiveListFirstRefresh)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
