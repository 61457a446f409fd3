// The restaurant's live lists on a store of a year against the same store
// with its products only, in one program:
// The stores are the year-store tool's (bench/year_store).
// - sign-in: the lists a signed-in waiter keeps open (sale screen products
//   and search, kitchen queue and history, open orders, the order
//   notifications) until all have their first values, as CPU time of the
//   whole process and resident memory, beside the raw reads of the kitchen's
//   and the open orders' lists;
// - the repeated actions with all of them live: an order sent to the kitchen,
//   a counter sale, an item advanced in the kitchen, as CPU time from the call
//   until every list that shows it has taken it, and the time from the commit
//   to the last list, beside a raw transaction doing the same writes;
// - the kitchen history read further as it scrolls.
#include "core/providers/app_providers.h"
#include "core/state/app_scope.h"
#include "features/business/business_providers.h"
#include "features/products/products_providers.h"
#include "features/restaurant/kitchen/kitchen_providers.h"
#include "features/restaurant/kitchen/presentation/restaurant_order_notifications.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/sales/sales_providers.h"
#include "large_store.h"
#include "platform/window_manager.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"
#include "support/bench_session.h"
#include "support/process_cost.h"
#include "year_store.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

// The restaurant database of a year-store data folder (or the same shop with
// its products only), with the business and its waiter.
class RestaurantFolder {
public:
    explicit RestaurantFolder(bool yearOfTrade)
        : m_dataDir(cachedYearStore(yearOfTrade)) {
        QDirIterator files(m_dataDir, {QStringLiteral("*restaurant*.sqlite")}, QDir::Files,
                           QDirIterator::Subdirectories);
        if (!files.hasNext()) throw std::runtime_error("the year store has no restaurant database");
        m_databasePath = files.next();
        sqlite3* db = nullptr;
        sqlite3_open_v2(m_databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        RawStatement waiter(db, "SELECT s.business_id, s.id, s.display_name FROM staff_users s "
                                "WHERE s.role = 'waiter' ORDER BY s.created_at LIMIT 1");
        if (!waiter.step()) throw std::runtime_error("the year store has no waiter");
        const auto text = [&](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(waiter.get(), column)));
        };
        m_businessId = text(0);
        m_staff = StaffEntity{text(1), m_businessId, text(2), StaffRole::waiter, true};
        waiter.reset();
        RawStatement products(db, "SELECT id FROM products WHERE is_service = 0 LIMIT 300");
        while (products.step())
            m_productIds.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(products.get(), 0))));
        products.reset();
        sqlite3_close(db);
    }

    // The data folder the next scope opens.
    void use() const { qputenv("QUORVANE_DATA_DIR", m_dataDir.toUtf8()); }
    AppScope::Services services() { return {nullptr, nullptr, &m_preferences, &m_windows}; }
    const QString& businessId() const { return m_businessId; }
    const StaffEntity& staff() const { return m_staff; }
    const QString& databasePath() const { return m_databasePath; }
    // Products the actions sell, three at a time.
    const QStringList& productIds() const { return m_productIds; }

private:
    QString m_dataDir;
    MemoryPreferenceStore m_preferences;
    NoWindowManager m_windows;
    QString m_businessId;
    StaffEntity m_staff;
    QString m_databasePath;
    QStringList m_productIds;
};

RestaurantFolder& productsOnly() {
    static RestaurantFolder folder(false);
    return folder;
}
RestaurantFolder& yearStore() {
    static RestaurantFolder folder(true);
    return folder;
}

// What a signed-in waiter keeps open: the sale screen's products and search,
// the kitchen display's queue and history, the open orders and the order
// notifications around the shell. Counts each list's deliveries.
class LiveRestaurant {
public:
    enum List { products, search, queue, history, openOrders, count };

    explicit LiveRestaurant(RestaurantFolder& folder) {
        folder.use();
        m_scope = std::make_unique<AppScope>(AppConfig::restaurant(), folder.services());
        AppScope& scope = *m_scope;
        const QString business = folder.businessId();
        scope[selectedBusinessIdProvider].set(business);
        add(products, scope[productsForBusinessProvider].watch(business, counter(products)));
        add(search, scope[productSearchProvider].watch(business, counter(search)));
        add(queue, scope[kitchenQueueProvider].watch(business, counter(queue)));
        add(history, scope[kitchenHistoryProvider].watch(business, counter(history)));
        add(openOrders, scope[openOrdersProvider].watch({business, std::nullopt}, counter(openOrders)));
        m_notifications = std::make_unique<RestaurantOrderNotifications>(
            RestaurantOrderNotifications::Sources{scope[kitchenQueueProvider], scope[kitchenHistoryProvider],
                                                  [] {}},
            business, folder.staff(), new QWidget);
    }
    ~LiveRestaurant() {
        m_notifications.reset();
        m_held.clear();
        m_scope.reset();
    }

    AppScope& scope() { return *m_scope; }
    std::vector<int> counts() const { return m_counts; }

    // Waits until every list has a value, or has delivered past `after` for
    // the lists named in `which`.
    bool waitFor(const std::vector<List>& which, const std::vector<int>& after = {}) const {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            bool every = true;
            for (const List list : which) {
                every = every && (after.empty() ? m_settled[size_t(list)]()
                                                : m_counts[size_t(list)] > after[size_t(list)]);
            }
            if (every) return true;
            if (timer.hasExpired(60'000)) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    static std::vector<List> all() { return {products, search, queue, history, openOrders}; }

    void drain() const {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }

private:
    struct Counter {
        LiveRestaurant* self;
        List list;
        template <typename V>
        void operator()(const V& value) const {
            if (value.usableValue()) ++self->m_counts[size_t(list)];
        }
    };
    Counter counter(List list) { return {this, list}; }
    template <typename T>
    void add(List list, Watch<T> watch) {
        auto held = std::make_shared<Watch<T>>(std::move(watch));
        m_held.push_back(held);
        m_settled[size_t(list)] = [held] { return held->value().usableValue() != nullptr; };
    }

    std::unique_ptr<AppScope> m_scope;
    std::vector<std::shared_ptr<void>> m_held;
    std::vector<std::function<bool()>> m_settled{size_t(count)};
    std::vector<int> m_counts = std::vector<int>(size_t(count), 0);
    std::unique_ptr<RestaurantOrderNotifications> m_notifications;
};

// The raw reads behind the kitchen's and the open orders' first values.
void rawRestaurantReads(const QString& path, const QByteArray& business) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const char* sql : {
             "SELECT i.id, i.sale_id, i.quantity, i.item_status, s.sale_number, s.table_name, s.created_at, "
             "p.name, u.display_name FROM sale_items i CROSS JOIN sales s ON s.id = i.sale_id "
             "JOIN products p ON p.id = i.product_id LEFT JOIN staff_users u ON u.id = s.user_id "
             "WHERE s.business_id = ? AND i.item_status <> 'completed' ORDER BY s.created_at, i.id",
             "SELECT i.id, i.sale_id, i.quantity, i.item_status, s.sale_number, s.table_name, s.created_at, "
             "p.name, u.display_name FROM sale_items i JOIN sales s ON s.id = i.sale_id "
             "JOIN products p ON p.id = i.product_id LEFT JOIN staff_users u ON u.id = s.user_id "
             "WHERE s.business_id = ? AND i.item_status = 'completed' ORDER BY s.created_at DESC, i.id "
             "LIMIT 200",
             "SELECT * FROM sales WHERE business_id = ? AND order_status = 'open' ORDER BY created_at DESC",
         }) {
        RawStatement statement(db, sql);
        statement.text(1, business);
        while (statement.step()) {
        }
    }
    sqlite3_close(db);
}

// Sign-in on both stores, each in a new scope, until every list has its
// first value; the year store's CPU over the products-only store's.
void BM_RestaurantSignInLists(benchmark::State& state) {
    RestaurantFolder& small = productsOnly();
    RestaurantFolder& year = yearStore();
    // The first open of a store builds the indexes it lacks; a later start finds them.
    for (RestaurantFolder* folder : {&small, &year})
        LiveRestaurant(*folder).waitFor(LiveRestaurant::all());
    const double baseline = rssMb();
    double smallCpu = 0, yearCpu = 0, yearWall = 0, raw = 0, yearMemory = 0;
    for (auto _ : state) {
        double cpu = processCpuSeconds();
        {
            LiveRestaurant lists(small);
            if (!lists.waitFor(LiveRestaurant::all())) state.SkipWithError("a list never arrived");
            smallCpu += processCpuSeconds() - cpu;
        }
        cpu = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        {
            LiveRestaurant lists(year);
            if (!lists.waitFor(LiveRestaurant::all())) state.SkipWithError("a list never arrived");
            yearCpu += processCpuSeconds() - cpu;
            yearWall += double(timer.nsecsElapsed()) / 1e9;
            yearMemory = std::max(yearMemory, rssMb() - baseline);
        }
        const auto start = SteadyClock::now();
        rawRestaurantReads(year.databasePath(), year.businessId().toUtf8());
        raw += secondsSince(start);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["products_only_cpu_ms"] = smallCpu / n * 1000;
    state.counters["year_cpu_ms"] = yearCpu / n * 1000;
    state.counters["year_wall_ms"] = yearWall / n * 1000;
    state.counters["x_products_only"] = smallCpu > 0 ? yearCpu / smallCpu : 0;
    state.counters["raw_ms"] = raw / n * 1000;
    state.counters["x_raw"] = raw > 0 ? yearWall / raw : 0;
    state.counters["year_rss_mb"] = yearMemory;
    state.SetLabel("products, search, kitchen queue and history, open orders, notifications");
}
BENCHMARK(BM_RestaurantSignInLists)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

enum class Action { orderToKitchen, counterSale, kitchenStep };

// The same writes as one raw transaction: the sale, its items, payment part,
// stock and movements, or the one status.
void rawAction(sqlite3* db, const QStringList& products, Action action, int n) {
    const QByteArray sale = QByteArray("raw-sale-") + QByteArray::number(n);
    if (action == Action::kitchenStep) {
        RawStatement(db, "UPDATE sale_items SET item_status = 'preparing', sync_status = 'pending' "
                         "WHERE id = ?")
            .text(1, sale + "-0")
            .run();
        return;
    }
    rawExec(db, "BEGIN IMMEDIATE");
    RawStatement(db,
                 "INSERT INTO sales (id, business_id, total_amount, final_amount, paid_amount, "
                 "payment_method, created_at, device_id, device_code, device_sequence, sale_number, "
                 "order_status) VALUES (?, 'raw', 1500, 1500, 0, 'Cash', 1767225600, 'd', 'R', ?, ?, 'open')")
        .text(1, sale)
        .integer(2, n)
        .text(3, sale)
        .run();
    if (action == Action::counterSale)
        RawStatement(db, "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) "
                         "VALUES (?, ?, 'Cash', 1500)")
            .text(1, sale + "-cash")
            .text(2, sale)
            .run();
    for (int i = 0; i < 3; ++i) {
        const QByteArray product = products.at((n * 3 + i) % products.size()).toUtf8();
        RawStatement(db, "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, "
                         "item_status) VALUES (?, ?, ?, 1, 500, 500, 'new')")
            .text(1, sale + "-" + QByteArray::number(i))
            .text(2, sale)
            .text(3, product)
            .run();
        RawStatement(db, "UPDATE products SET stock_qty = stock_qty - 1 WHERE id = ?").text(1, product).run();
        RawStatement(db, "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, "
                         "reason_code, created_at) VALUES (?, 'raw', ?, -1, 'pos_sale', 1767225600)")
            .text(1, sale + "-m" + QByteArray::number(i))
            .text(2, product)
            .run();
    }
    rawExec(db, "COMMIT");
}

QList<CartLine> threeLines(const QStringList& products, int n) {
    QList<CartLine> lines;
    for (int i = 0; i < 3; ++i)
        lines.append({products.at((n * 3 + i) % products.size()), QStringLiteral("Dish"), 1.0, 1});
    return lines;
}

// One action on the year store with every list live: CPU of the whole
// process from the call until the lists that show it have taken it, and the
// time from its commit to the last of them.
void BM_RepeatedActionWithListsLive(benchmark::State& state) {
    const Action action = Action(state.range(0));
    RestaurantFolder& year = yearStore();
    LiveRestaurant lists(year);
    if (!lists.waitFor(LiveRestaurant::all())) state.SkipWithError("a list never arrived");
    auto sales = lists.scope()[salesRepositoryProvider].read();
    auto kitchen = lists.scope()[kitchenRepositoryProvider].read();
    const QString business = year.businessId();

    std::vector<LiveRestaurant::List> showing;
    switch (action) {
    case Action::orderToKitchen:
        showing = {LiveRestaurant::products, LiveRestaurant::search, LiveRestaurant::queue,
                   LiveRestaurant::openOrders};
        break;
    case Action::counterSale:
        showing = {LiveRestaurant::products, LiveRestaurant::search, LiveRestaurant::history};
        break;
    case Action::kitchenStep:
        showing = {LiveRestaurant::queue};
        break;
    }

    // Orders to advance in the kitchen, sent before the timing.
    QStringList waiting;
    sqlite3* raw = nullptr;
    sqlite3_open(year.databasePath().toUtf8().constData(), &raw);
    rawExec(raw, "PRAGMA journal_mode = WAL");
    rawExec(raw, "PRAGMA synchronous = FULL");
    int n = 0;
    double cpuTotal = 0, refreshTotal = 0, rawTotal = 0, worstRefresh = 0;
    for (auto _ : state) {
        ++n;
        QString itemId;
        if (action == Action::kitchenStep) {
            state.PauseTiming();
            OpenOrderDraft order{business,
                                 false,
                                 threeLines(year.productIds(), n),
                                 QStringLiteral("Table 1"),
                                 1,
                                 0,
                                 0,
                                 0,
                                 year.staff().id};
            const QString saleId = sales->createOpenOrder(order).result();
            itemId = lists.scope()[databaseProvider]
                         .read()
                         ->customSelect(QStringLiteral("SELECT id FROM sale_items WHERE sale_id = ? LIMIT 1"),
                                        {saleId})
                         .result()
                         .first()
                         .value(0)
                         .toString();
            lists.waitFor({LiveRestaurant::queue}, {});
            lists.drain();
            state.ResumeTiming();
        }
        lists.drain();
        const std::vector<int> before = lists.counts();
        const double cpu = processCpuSeconds();
        switch (action) {
        case Action::orderToKitchen:
            sales
                ->createOpenOrder({business, false, threeLines(year.productIds(), n),
                                   QStringLiteral("Table 1"), 1, 0, 0, 0, year.staff().id})
                .waitForFinished();
            break;
        case Action::counterSale:
            sales
                ->completeSale({business,
                                false,
                                threeLines(year.productIds(), n),
                                {{QStringLiteral("Cash"), 3.0}},
                                0,
                                0,
                                0,
                                0,
                                QStringLiteral("cash"),
                                std::nullopt,
                                year.staff().id})
                .waitForFinished();
            break;
        case Action::kitchenStep:
            kitchen->updateItemStatus(business, itemId, QStringLiteral("preparing")).waitForFinished();
            break;
        }
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        if (!lists.waitFor(showing, before)) {
            state.SkipWithError("a live list never showed the change");
            break;
        }
        const double refresh = double(sinceCommit.nsecsElapsed()) / 1e9;
        const double used = processCpuSeconds() - cpu;
        cpuTotal += used;
        refreshTotal += refresh;
        worstRefresh = std::max(worstRefresh, refresh);
        state.SetIterationTime(used);

        const auto start = SteadyClock::now();
        rawAction(raw, year.productIds(), action, n);
        rawTotal += secondsSince(start);
    }
    sqlite3_close(raw);
    const double iterations = double(state.iterations());
    state.counters["cpu_ms"] = cpuTotal / iterations * 1000;
    state.counters["refresh_ms"] = refreshTotal / iterations * 1000;
    state.counters["worst_refresh_ms"] = worstRefresh * 1000;
    state.counters["raw_ms"] = rawTotal / iterations * 1000;
    state.counters["x_raw"] = rawTotal > 0 ? cpuTotal / rawTotal : 0;
    const char* names[] = {"order sent to the kitchen", "counter sale", "item advanced in the kitchen"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_RepeatedActionWithListsLive)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The kitchen history read a page further each time, down to 2,000 items,
// against the raw read of the same rows.
void BM_KitchenHistoryLoadMore(benchmark::State& state) {
    RestaurantFolder& year = yearStore();
    for (auto _ : state) {
        state.PauseTiming();
        LiveRestaurant lists(year);
        lists.waitFor(LiveRestaurant::all());
        auto history = lists.scope()[kitchenHistoryProvider](year.businessId());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        while (history->value().usableValue()->rows.size() < 2000) {
            const qsizetype held = history->value().usableValue()->rows.size();
            history->value().usableValue()->loadMore();
            while (history->value().usableValue()->rows.size() == held)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 / 9);
    }
    state.SetLabel("one page of 200 more, averaged down to 2,000 items");
}
BENCHMARK(BM_KitchenHistoryLoadMore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

QUORVANE_BENCHMARK_MAIN(QApplication)
