// The restaurant's two hot paths against raw twins in the same program:
// - the kitchen display with 2,000 queued items: one item moved a step, from
//   the write to the regrouped cards on screen, against a raw UPDATE and the
//   raw re-read of the queue;
// - the add-items screen over 5,000 products: one keystroke filtered and the
//   grid repainted, against a raw pass of substring tests.
#include "core/state/async_value.h"
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_controller.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_screen.h"
#include "features/restaurant/presentation/add_order_items_controller.h"
#include "features/restaurant/presentation/add_order_items_screen.h"
#include "features/sales/domain/sales_repository.h"
#include "large_store.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvane;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

constexpr int kOrders = 500;
constexpr int kItemsPerOrder = 4;

// 500 open orders of four items each, all new, in a store of 200 products.
class KitchenStore {
public:
    // Fills the store through a second connection to the same file and keeps that connection open,
    // so the app's repository and the raw twin work on the same rows.
    KitchenStore()
        : m_store(bench::LargeStoreSize{200, 0, 0}) {
        sqlite3* db = nullptr;
        sqlite3_open(m_store.filePath().toUtf8().constData(), &db);
        m_raw = db;
        bench::rawExec(db, "BEGIN");
        const QByteArray business = m_store.businessId().toUtf8();
        // The sale's 1000 is the sum of its four items at 250 each.
        bench::RawStatement sale(
            db,
            "INSERT INTO sales (id, sale_number, business_id, total_amount, final_amount, "
            "payment_method, created_at, order_status, table_name, table_number, device_id, "
            "device_code, device_sequence) "
            "VALUES (?, ?, ?, 1000, 1000, 'Pending', ?, 'open', 'Table 1', 1, 'device-kitchen', 'K1', ?)");
        bench::RawStatement item(db,
                                 "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, "
                                 "item_status) VALUES (?, ?, ?, 1, 250, 250, 'new')");
        // Creation times are one second apart, so sorting by created_at gives the orders a
        // definite sequence. The ids order-N and item-N-M are rebuilt from numbers in the
        // benchmark and must keep this form.
        for (int o = 0; o < kOrders; ++o) {
            const QByteArray saleId = QStringLiteral("order-%1").arg(o).toUtf8();
            sale.text(1, saleId)
                .text(2, QString::number(1000 + o).toUtf8())
                .text(3, business)
                .integer(4, 1767225600 + o)
                .integer(5, o + 1)
                .run();
            for (int i = 0; i < kItemsPerOrder; ++i) {
                item.text(1, QStringLiteral("item-%1-%2").arg(o).arg(i).toUtf8())
                    .text(2, saleId)
                    .text(3, bench::benchProductId((o + i) % 200).toUtf8())
                    .run();
            }
        }
        bench::rawExec(db, "COMMIT");
    }
    // A destructor's body runs before the members are destroyed, so the raw connection closes
    // ahead of m_store. Statements prepared on raw() must be gone by then.
    ~KitchenStore() { sqlite3_close(m_raw); }

    AppDatabase& database() { return m_store.database(); }
    const QString& businessId() const { return m_store.businessId(); }
    sqlite3* raw() const { return m_raw; }

private:
    bench::LargeStore m_store;
    sqlite3* m_raw = nullptr;
};

// Runs the event loop until done() holds.
template <typename Done>
void spinUntil(Done done) {
    // Gives up after ten seconds and returns either way, without telling the caller whether done()
    // held. Each pass handles pending events for up to 5 ms and does not sleep when there are
    // none, which keeps the wait from adding idle time to a measurement.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_KitchenStatusChangeToCards(benchmark::State& state) {
    // Built on the first call and kept, so a repeated run does not fill a new store. Items
    // completed in one run remain completed in the next.
    static KitchenStore store;
    auto repository = std::make_shared<KitchenRepositoryImpl>(store.database());
    KitchenItemsView view(QStringLiteral("empty"), {}, [](const KitchenOrderItem&) {});
    view.resize(1280, 800);
    view.show();
    QList<KitchenOrderItem> latest;
    int deliveries = 0;
    // The callback holds references to the locals above. The watch is declared after them and
    // therefore goes first when the function ends.
    auto watch = repository->watchItems(
        store.businessId(), false, &view, [&](const WindowedList<KitchenOrderItem>& items) {
            latest = items.rows;
            ++deliveries;
            view.setItems(AsyncValue<QList<KitchenOrderItem>>::data(items.rows), {});
        });
    // The first delivery is the initial read of the queue. It has to be in before the loop starts,
    // or the first timed change could be credited with it.
    spinUntil([&] { return deliveries > 0; });

    const char* statuses[] = {"preparing", "ready", "completed"};
    bench::RawStatement rawUpdate(store.raw(), "UPDATE sale_items SET item_status = ? WHERE id = ?");
    // Leaves out completed items, so the raw read shrinks as the benchmark finishes them.
    bench::RawStatement rawQueue(
        store.raw(), "SELECT i.id, i.sale_id, i.quantity, i.item_status, s.sale_number, s.table_name "
                     "FROM sale_items i JOIN sales s ON s.id = i.sale_id "
                     "WHERE s.business_id = ? AND NOT (i.item_status = 'completed') "
                     "ORDER BY s.created_at ASC, i.id ASC");
    const QByteArray business = store.businessId().toUtf8();
    double appTotal = 0;
    double rawTotal = 0;
    int step = 0;
    for (auto _ : state) {
        // Items move new -> preparing -> ready -> completed, one order at a time.
        const int order = (step / (3 * kItemsPerOrder)) % kOrders;
        // Three statuses for each of four items make twelve steps per order. Step 17 gives order
        // 17 / 12 = 1, item 5 % 4 = 1 and status 17 % 3 = 2, so item-1-1 becomes completed.
        const int item = (step / 3) % kItemsPerOrder;
        const QString status = QString::fromLatin1(statuses[step % 3]);
        const QString itemId = QStringLiteral("item-%1-%2").arg(order).arg(item);
        ++step;
        // Taken before the write, so a delivery counts as new however early it arrives.
        const int before = deliveries;
        auto start = SteadyClock::now();
        repository->updateItemStatus(store.businessId(), itemId, status).waitForFinished();
        // The finished write is only half of the path; the time runs on until the watch has
        // delivered again and the callback has passed the rows to the view.
        spinUntil([&] { return deliveries > before; });
        const double app = secondsSince(start);

        // The raw twin writes the same status back and reads the queue again.
        start = SteadyClock::now();
        // Runs outside any explicit transaction, so SQLite commits it at once and the raw time
        // includes that commit.
        rawUpdate.text(1, status.toUtf8()).text(2, itemId.toUtf8()).run();
        rawQueue.text(1, business);
        qsizetype rows = 0;
        while (rawQueue.step())
            ++rows;
        // Ends the read and readies the statement for the next binding. A read left open on this
        // connection could get in the way of the app's next write.
        rawQueue.reset();
        benchmark::DoNotOptimize(rows);
        const double raw = secondsSince(start);
        appTotal += app;
        rawTotal += raw;
        // Only the app's time becomes the iteration time; the raw time is passed on separately
        // through reportPair.
        state.SetIterationTime(app);
    }
    reportPair(state, appTotal, rawTotal);
    state.SetLabel("2,000 queued items in 500 orders, budget 100 ms");
}
// Sixty steps at twelve per order take the first five orders, 20 items, all the way to completed.
BENCHMARK(BM_KitchenStatusChangeToCards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

constexpr int kMenu = 5'000;

QList<ProductEntity> menu() {
    static const QStringList words{"soup", "salad", "burger", "pasta", "pizza", "tea",  "coffee",
                                   "cake", "bread", "juice",  "rice",  "fish",  "beef", "noodle"};
    QList<ProductEntity> products;
    products.reserve(kMenu);
    for (int i = 0; i < kMenu; ++i) {
        ProductEntity p;
        p.id = QStringLiteral("product-%1").arg(i);
        p.businessId = QStringLiteral("shop");
        // The second word changes every seven products, which mixes the pairs: product 8 is "bread
        // salad 8". The two words go into one arg call, and the number then fills the last place.
        p.name =
            QStringLiteral("%1 %2 %3").arg(words[i % words.size()], words[(i / 7) % words.size()]).arg(i);
        p.sku = QStringLiteral("SKU-%1").arg(i);
        // A 5 and twelve padded digits make 13 characters; product 42 gets 5000000000042.
        p.barcode = QStringLiteral("5%1").arg(i, 12, 10, QLatin1Char('0'));
        p.categoryId = QStringLiteral("category-%1").arg(i % 12);
        p.price = 1.5 + i % 40;
        p.stockQty = 100;
        // Takes 100 of the 5,000 products off sale, product 0 among them, so the filter has rows
        // to leave out.
        p.isAvailable = i % 50 != 0;
        products << p;
    }
    return products;
}

// Only the filter and the grid matter here; the submit never runs.
class NoSales : public SalesRepository {
public:
    // The overrides here return default-built values. Such a QFuture carries no result, so a
    // caller must not ask it for one.
    QFuture<QString> completeSale(const SaleDraft&) override { return {}; }
    QFuture<QString> createOpenOrder(const OpenOrderDraft&) override { return {}; }
    QFuture<void> addItemsToOpenOrder(bool, const QString&, const QList<CartLine>&, const QString&,
                                      const std::optional<QString>&) override {
        return {};
    }
    QFuture<void> updateOpenOrderItemQuantity(const QString&, const QString&, qint64, const QString&,
                                              const std::optional<QString>&) override {
        return {};
    }
    QFuture<void> removeOpenOrderItem(const QString&, const QString&, const QString&,
                                      const std::optional<QString>&) override {
        return {};
    }
    QFuture<void> closeOpenOrder(const QString&, const QList<SalePaymentSplitInput>&, const QString&,
                                 const std::optional<QString>&) override {
        return {};
    }
    QFuture<void> refundSale(const QString&, const QString&, const std::optional<QString>&) override {
        return {};
    }
    QFuture<bool> clearBalance(const QString&, const QList<SalePaymentSplitInput>&, const QString&,
                               const std::optional<QString>&) override {
        return {};
    }
    LiveSubscription watchSalesForBusiness(const QString&, QObject*, DataCallback<QList<SaleEntity>>,
                                           ErrorCallback) override {
        return {};
    }
    LiveSubscription watchSalesChanges(const QString&, QObject*, DataCallback<quint64>,
                                       ErrorCallback) override {
        return {};
    }
    LiveSubscription watchOpenOrdersForBusiness(const QString&, QObject*, DataCallback<QList<SaleEntity>>,
                                                ErrorCallback) override {
        return {};
    }
    LiveSubscription watchItemsForSale(const QString&, QObject*, DataCallback<QList<SaleItemEntity>>,
                                       ErrorCallback) override {
        return {};
    }
    LiveSubscription watchSale(const QString&, QObject*, DataCallback<SaleSnapshot>, ErrorCallback) override {
        return {};
    }
    QFuture<std::optional<SaleEntity>> getSaleById(const QString&) override { return {}; }
    QFuture<QList<SaleItemEntity>> getItemsForSale(const QString&) override { return {}; }
    QFuture<QList<SalePaymentSplitEntity>> getPaymentSplitsForSale(const QString&) override { return {}; }
    QFuture<QList<SaleEntity>> listSalesFiltered(const QString&, const SaleListFilter&) override {
        return {};
    }
    QFuture<QList<PaymentTransactionLineEntity>> listPaymentTransactionLines(const QString&,
                                                                             const SaleListFilter&) override {
        return {};
    }
};

// Members are built in the order declared, so the three families exist before the controller that
// takes them, and the controller before the grid. Two of the loaders capture this, so an instance
// must stay where it was built and not be copied or moved.
struct AddItemsScreenParts {
    AddItemsScreenParts() {
        // Filled while still writable, then kept as a pointer to const, so whoever receives the
        // snapshot shares one object and cannot change it through that pointer.
        auto held = std::make_shared<ProductSearch>();
        held->setProducts(ProductList(menu()));
        snapshot = held;
        // The ids match the twelve that menu() spreads over its products with i % 12.
        for (int i = 0; i < 12; ++i) {
            CategoryEntity category;
            category.id = QStringLiteral("category-%1").arg(i);
            category.name = QStringLiteral("Category %1").arg(i);
            categoryList << category;
        }
        grid.resize(900, 700);
        grid.show();
        grid.refresh();
    }

    void keystroke(const QString& text) {
        controller.setSearchText(text);
        grid.refresh();
        // render paints straight into the pixmap instead of waiting for a paint event, so the
        // painting is done by the time the call returns.
        grid.viewport()->render(&frame);
    }

    static BusinessEntity business() {
        BusinessEntity b;
        b.id = QStringLiteral("shop");
        b.currency = QStringLiteral("USD");
        b.blockSaleWhenOutOfStock = true;
        return b;
    }

    std::shared_ptr<const ProductSearch> snapshot;
    QList<CategoryEntity> categoryList;
    // Hands over the ready snapshot at once whatever the key, and returns an empty subscription
    // because there is no source to watch.
    Family<QString, std::shared_ptr<const ProductSearch>> search{
        QStringLiteral("productSearchProvider"),
        [this](const QString&, LiveSink<std::shared_ptr<const ProductSearch>> sink) {
            sink.data(snapshot);
            return LiveSubscription();
        },
        Scheduler::system()};
    // This loader sends nothing, so the family never gets a value from it. The products reach the
    // screen through the search snapshot alone.
    Family<QString, ProductList> products{
        QStringLiteral("productsForBusinessProvider"),
        [](const QString&, LiveSink<ProductList>) { return LiveSubscription(); }, Scheduler::system()};
    Family<QString, QList<CategoryEntity>> categories{
        QStringLiteral("categoriesForBusinessProvider"),
        [this](const QString&, LiveSink<QList<CategoryEntity>> sink) {
            sink.data(categoryList);
            return LiveSubscription();
        },
        Scheduler::system()};
    // The order is an empty sale and the last callback yields no value, which is enough as long as
    // nothing is submitted.
    AddOrderItemsController controller{{search, products, categories, std::make_shared<NoSales>(),
                                        [] { return std::optional<QString>(); }, Scheduler::system()},
                                       business(),
                                       SaleEntity{},
                                       AppLocalizations(AppLanguage::en)};
    OrderProductsGrid grid{controller};
    QPixmap frame{900, 700};
};

struct RawMenuSearch {
    RawMenuSearch() {
        for (const ProductEntity& p : menu()) {
            available << p.isAvailable;
            // The separator keeps a query from matching across the end of a name and the start of
            // its SKU: without it, "8sku" would find product 8. Lowercasing is done here once, so
            // run only folds the typed text.
            texts << (p.name + u'\x1f' + p.sku.value_or(QString())).toLower();
        }
    }
    // Returns how many available products contain the typed text; a blank query matches them all.
    // "sku-49" occurs in SKU 49, 490 to 499 and 4900 to 4999, which is 111, and dropping the
    // unavailable 4900 and 4950 leaves 109.
    qsizetype run(const QString& typed) const {
        const QString query = typed.trimmed().toLower();
        QList<qsizetype> shown;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (available[i] && (query.isEmpty() || texts[i].contains(query))) shown << i;
        }
        return shown.size();
    }
    // Shares its index with texts, so the two lists must be filled together.
    QList<bool> available;
    QStringList texts;
};

// Growing words narrow the list, empty strings bring back all 4,900 available products, and "zzz"
// matches none. "soup " is trimmed by the raw search and so gives it the same query as "soup".
const QStringList kTyping{"s",  "so",    "sou",    "soup",     "soup ", "soup t", "", "b",
                          "bu", "sku-4", "sku-49", "sku-4999", "",      "zzz",    ""};

void BM_AddItemsFilterKeystroke(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count, and
    // static keeps the 5,000 products from being rebuilt. A local static also waits for the first
    // call, whereas a global would create its widget before the application object exists.
    static AddItemsScreenParts screen;
    static RawMenuSearch raw;
    bench::measureKeystrokes(state, screen, raw, kTyping);
    state.SetLabel("5,000 products, frame budget 16 ms");
}
BENCHMARK(BM_AddItemsFilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

// The benchmarks here show real widgets, and Qt requires a QApplication for those.
QUORVANE_BENCHMARK_MAIN(QApplication)
