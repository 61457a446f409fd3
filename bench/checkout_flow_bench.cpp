// From the cart's main button to the receipt sheet on a file database: the
// stock re-check, the payment methods, the checkout dialog confirmed at once,
// the sale transaction with its fsync, the stored sale read back into a
// receipt and the sheet built. The raw twin writes the same rows with
// SQLite alone (WAL, synchronous=FULL) and reads them back.

#include "core/state/app_scope.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/products/domain/product_repository.h"
#include "features/products/products_providers.h"
#include "features/sales/presentation/checkout_payment_dialog.h"
#include "features/sales/presentation/pos_cart.h"
#include "features/sales/presentation/sale_completion.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/sales/sales_providers.h"
#include "large_store.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

// The raw twin: the same rows in a file of its own.
struct RawTwin {
    // Opens the file and creates the tables that addProducts and sell write to. The CREATE
    // statements have no IF NOT EXISTS, so the path must name a file without them.
    explicit RawTwin(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        rawExec(db, "PRAGMA journal_mode = WAL");
        // In WAL mode FULL syncs the log at every commit, which NORMAL does not, so each sell pays
        // for a sync.
        rawExec(db, "PRAGMA synchronous = FULL");
        rawExec(db, "CREATE TABLE products (id TEXT PRIMARY KEY, stock INTEGER, price INTEGER)");
        rawExec(db, "CREATE TABLE sales (id INTEGER PRIMARY KEY, total INTEGER, created INTEGER)");
        rawExec(db, "CREATE TABLE items (id INTEGER PRIMARY KEY, sale INTEGER, product TEXT, qty INTEGER, "
                    "price INTEGER, total INTEGER)");
        rawExec(db,
                "CREATE TABLE splits (id INTEGER PRIMARY KEY, sale INTEGER, method TEXT, amount INTEGER)");
        rawExec(db, "CREATE TABLE moves (id INTEGER PRIMARY KEY, product TEXT, delta INTEGER)");
    }
    ~RawTwin() { sqlite3_close(db); }

    // Prices are whole hundredths, so 125 stands for the 1.25 of the app's products. Each insert
    // commits by itself, which costs time but falls outside the timed part.
    void addProducts(const QStringList& ids) {
        RawStatement insert(db, "INSERT INTO products VALUES (?, 1000000000, 125)");
        for (const QString& id : ids)
            insert.text(1, id.toUtf8()).run();
    }

    // Sells two of each product in one transaction, then reads the items back after the commit.
    // With 10 products the sale and its one cash split are each 250 * 10 = 2500, and every item
    // row is 2 at 125, or 250.
    void sell(const QStringList& ids) {
        rawExec(db, "BEGIN IMMEDIATE");
        {
            RawStatement stock(db, "SELECT stock FROM products WHERE id = ?");
            for (const QString& id : ids) {
                // Each id is bound, stepped to the end and reset before the next one, since a
                // statement must be reset before it can be bound again.
                stock.text(1, id.toUtf8());
                while (stock.step()) {
                }
                stock.reset();
            }
            RawStatement sale(db, "INSERT INTO sales (total, created) VALUES (?, 0)");
            sale.integer(1, 250 * ids.size()).run();
            // Read before the item inserts, because each of those replaces the connection's last
            // row id.
            const qint64 saleId = sqlite3_last_insert_rowid(db);
            RawStatement item(
                db, "INSERT INTO items (sale, product, qty, price, total) VALUES (?, ?, 2, 125, 250)");
            RawStatement move(db, "UPDATE products SET stock = stock - 2 WHERE id = ?");
            RawStatement moved(db, "INSERT INTO moves (product, delta) VALUES (?, -2)");
            for (const QString& id : ids) {
                item.integer(1, saleId).text(2, id.toUtf8()).run();
                move.text(1, id.toUtf8()).run();
                moved.text(1, id.toUtf8()).run();
            }
            RawStatement split(db, "INSERT INTO splits (sale, method, amount) VALUES (?, 'Cash', ?)");
            split.integer(1, saleId).integer(2, 250 * ids.size()).run();
        }
        rawExec(db, "COMMIT");
        // The sale just written has the highest id, as ids grow and nothing here deletes sales.
        RawStatement back(db, "SELECT * FROM items WHERE sale = (SELECT MAX(id) FROM sales)");
        while (back.step()) {
        }
    }

    sqlite3* db = nullptr;
};

// Sets up one shop, its products and the raw twin, then sells the same cart in each pass. The
// app's clock runs from the start of the completion flow until the receipt sheet exists; filling
// the cart, closing the sheet and the twin's sale stay outside it. The twin is timed separately,
// and both totals go to reportPair.
void BM_PressToReceiptSheet(benchmark::State& state) {
    const int lineCount = int(state.range(0));
    // Declared first, so the folder is removed only after the scope and the twin that use it are
    // gone.
    QTemporaryDir dir;
    qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
    MemoryPreferenceStore preferences;
    AppScope scope(AppConfig::retail(), AppScope::Services{.preferences = &preferences});

    BusinessEntity business;
    business.name = QStringLiteral("Bench");
    business.currency = QStringLiteral("USD");
    business.blockSaleWhenOutOfStock = true;
    business.discountMode = QStringLiteral("seller");
    business.createdAt = QDateTime::currentDateTime();
    const auto businesses = scope[businessRepositoryProvider].read();
    business.id =
        businesses->createFirstBusinessWithAdmin(QStringLiteral("Ada"), business, QStringLiteral("1234"))
            .result()
            .businessId;
    // Replaces the local values with the stored row, so the sale runs on what the repository
    // returns.
    business = *businesses->getById(business.id).result();
    QList<ProductEntity> products;
    QStringList ids;
    for (int i = 0; i < lineCount; ++i) {
        ProductEntity product;
        product.businessId = business.id;
        product.name = QStringLiteral("Product %1").arg(i);
        product.price = 1.25;
        // Far more than the passes can sell, so stock does not run out during a run.
        product.stockQty = 1'000'000'000;
        product.tracksStock = true;
        product.isAvailable = true;
        product.createdAt = product.updatedAt = QDateTime::currentDateTime();
        product.id = scope[productRepositoryProvider].read()->create(product).result();
        products << product;
        ids << product.id;
    }
    RawTwin twin(dir.filePath(QStringLiteral("twin.db")));
    twin.addProducts(ids);

    QWidget window;
    window.resize(1200, 800);
    window.show();
    std::shared_ptr<PosCart> cart = scope[posCartProvider].watch();
    SaleCompletion completion(SaleCompletion::dependenciesOf(scope));

    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        for (const ProductEntity& product : products) {
            // Added twice to reach the quantity of 2 that the twin writes for each item.
            cart->addProduct(product, true);
            cart->addProduct(product, true);
        }
        const auto start = SteadyClock::now();
        QCoro::Task<void> flow = completion.completePosSale(&window, business);
        SaleReceiptSheet* sheet = nullptr;
        // Nothing else runs an event loop here, so this one drives the flow by hand until the
        // sheet turns up among the window's children.
        while (!sheet) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Submits only while the result is still zero, so a dialog already answered but not
            // yet deleted is left alone.
            if (auto* dialog = window.findChild<CheckoutPaymentDialog*>(); dialog && !dialog->result())
                dialog->submit();
            sheet = window.findChild<SaleReceiptSheet*>();
        }
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        // The flow goes on after the sheet is asked to close; the wait below lets it finish before
        // the next pass starts another sale.
        emit sheet->closeRequested();
        while (completion.isRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // processEvents leaves deferred deletions pending, so they are carried out here. A sheet
        // left under the window would be found at once by the next pass and end its timing too
        // early.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const auto rawStart = SteadyClock::now();
        twin.sell(ids);
        raw += secondsSince(rawStart);
        // Only the app's seconds count as the benchmark's time; the twin's reach the output
        // through reportPair.
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, raw);
    state.counters["lines"] = lineCount;
}
BENCHMARK(BM_PressToReceiptSheet)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QApplication)
