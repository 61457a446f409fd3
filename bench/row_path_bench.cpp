// The row path against raw SQLite doing the same work in the same run: a
// sale, the catalogue load, one sale read back, the product search and the
// open before the PIN screen. Each pair reports its raw time and the ratio.

#include "large_store.h"

#include "core/database/daos/product_dao.h"
#include "core/database/daos/sale_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "features/products/data/product_mapper.h"
#include "features/products/domain/product_search.h"
#include "support/app_vs_raw.h"
#include "support/bench_main.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

// Built on the first call and kept until the process ends, so a run that filters out the
// benchmarks using it doesn't pay for it. Sales rung by one benchmark stay in the store for those
// that follow.
LargeStore& largeStore() {
    static LargeStore store;
    return store;
}

// CPU time of the calling thread, which a loaded machine disturbs less than
// wall time.
double threadCpuSeconds() {
    // Seconds and nanoseconds become one number: 2 s and 500,000,000 ns give 2.5. Only the
    // difference of two readings on the same thread means anything, so work on the database's
    // worker has to be measured from inside the function that runs there.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The statements of a cash sale with `lines` lines, on its own connection.
// Its new rows take short counted ids, or with uuidIds ids made as the
// application makes them (UUIDs that sort by the time they were made).
class RawSale {
public:
    RawSale(const QString& path, const QString& businessId, const QStringList& productIds,
            bool uuidIds = false)
        : m_business(businessId.toUtf8())
        , m_uuidIds(uuidIds) {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        rawExec(m_db, "PRAGMA journal_mode = WAL");
        // With a WAL, FULL syncs the log on each commit, where NORMAL would leave that to
        // checkpoints. Without it the raw sale would skip the disk wait of a durable commit.
        rawExec(m_db, "PRAGMA synchronous = FULL");
        // The store's own connection writes to the same file, so a lock it holds is waited for, up
        // to 5 seconds, instead of failing at once.
        sqlite3_busy_timeout(m_db, 5000);
        for (const QString& id : productIds)
            m_products.append(id.toUtf8());
        // One placeholder per product: three ids give "IN (?,?,?)". The first is written before
        // the loop, so an empty list still prepares as valid SQL.
        QByteArray in = "SELECT * FROM products WHERE id IN (?";
        for (int i = 1; i < productIds.size(); ++i)
            in += ",?";
        m_readProducts = std::make_unique<RawStatement>(m_db, (in + ")").constData());
        m_device = std::make_unique<RawStatement>(m_db, "SELECT * FROM business_devices WHERE id = ?");
        m_sequence = std::make_unique<RawStatement>(
            m_db, "SELECT device_sequence FROM sales WHERE business_id = ? AND device_id = ? "
                  "ORDER BY device_sequence DESC LIMIT 1");
        m_sale = std::make_unique<RawStatement>(
            m_db,
            "INSERT INTO sales (id, business_id, total_amount, final_amount, paid_amount, payment_method, "
            "created_at, device_id, device_code, device_sequence, sale_number, discount_amount, "
            "service_charge_amount, tax_amount, balance_amount, payment_status, order_status, sale_type) "
            "VALUES (?, ?, ?, ?, ?, 'Cash', ?, 'raw-device', 'R1', ?, ?, 0, 0, 0, 0, 'paid', 'closed', "
            "'cash')");
        m_split = std::make_unique<RawStatement>(
            m_db,
            "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES (?, ?, 'Cash', ?)");
        // The fixed 2, 125 and 250 are one line's quantity, price and total. They have to agree
        // with run(), which counts 250 per line, and with the stock movement of -2 below.
        m_item = std::make_unique<RawStatement>(
            m_db, "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status) "
                  "VALUES (?, ?, ?, 2, 125, 250, 'completed')");
        m_stock = std::make_unique<RawStatement>(
            m_db, "UPDATE products SET stock_qty = ?, updated_at = ? WHERE id = ?");
        m_movement = std::make_unique<RawStatement>(
            m_db,
            "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, note, "
            "created_at) VALUES (?, ?, ?, -2, 'pos_sale', ?, ?)");
    }
    ~RawSale() {
        // The statements go before the connection, because sqlite3_close refuses to close one that
        // still has prepared statements.
        m_readProducts.reset();
        m_device.reset();
        m_sequence.reset();
        m_sale.reset();
        m_split.reset();
        m_item.reset();
        m_stock.reset();
        m_movement.reset();
        sqlite3_close(m_db);
    }

    // One transaction holds the reads of products, device and last sequence, then the writes: the
    // sale, its payment part, and an item, a stock update and a movement per product. Ten products
    // make 1 + 1 + 30 = 32 writing statements.
    void run() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Counted ids give "raw-sale-1" with rows such as "raw-sale-1-cash", "raw-sale-1-0" and
        // "raw-sale-1-m0". With m_uuidIds the suffix is ignored and each row gets a fresh id, 22
        // of them for a ten-line sale.
        const QByteArray saleId =
            m_uuidIds ? generateUuid().toUtf8() : "raw-sale-" + QByteArray::number(++s_count);
        const auto rowId = [&](const QByteArray& suffix) {
            return m_uuidIds ? generateUuid().toUtf8() : saleId + suffix;
        };
        // Takes the write lock before the first read, so no other writer can add a sale between
        // reading the last sequence and inserting the next. A plain BEGIN could also fail when it
        // turned from reading to writing.
        rawExec(m_db, "BEGIN IMMEDIATE");
        // SQLite numbers its parameters from 1, the list from 0.
        for (int i = 0; i < m_products.size(); ++i)
            m_readProducts->text(i + 1, m_products.at(i));
        QList<qint64> stock;
        while (m_readProducts->step())
            stock.append(sqlite3_column_int64(m_readProducts->get(), 6));
        m_readProducts->reset();
        m_device->text(1, "raw-device");
        // The row is stepped for the cost of reading it; nothing below uses its values.
        while (m_device->step()) {
        }
        m_device->reset();
        m_sequence->text(1, m_business).text(2, "raw-device");
        // The next number for this device, 1 when it has no sale yet. Both kinds of raw sale use
        // the same device, so their numbers run on from each other: 7 is followed by 8 whichever
        // made it.
        const qint64 sequence = (m_sequence->step() ? sqlite3_column_int64(m_sequence->get(), 0) : 0) + 1;
        // This statement is stepped once and not to its end. Left without a reset it would keep
        // its read open past COMMIT and could stop the checkpoint in walPagesOf from emptying the
        // WAL.
        m_sequence->reset();
        // Ten lines give 2500, the same sale as the 25.0 paid in runSales, counted here in
        // hundredths.
        const qint64 total = 250 * m_products.size();
        m_sale->text(1, saleId)
            .text(2, m_business)
            .integer(3, total)
            .integer(4, total)
            .integer(5, total)
            .integer(6, now)
            .integer(7, sequence)
            .text(8, "QV-R1-" + QByteArray::number(sequence))
            .run();
        m_split->text(1, rowId("-cash")).text(2, saleId).integer(3, total).run();
        for (int i = 0; i < m_products.size(); ++i) {
            m_item->text(1, rowId("-" + QByteArray::number(i)))
                .text(2, saleId)
                .text(3, m_products.at(i))
                .run();
            m_stock->integer(1, stock.value(i) - 2).integer(2, now).text(3, m_products.at(i)).run();
            m_movement->text(1, rowId("-m" + QByteArray::number(i)))
                .text(2, m_business)
                .text(3, m_products.at(i))
                .text(4, "Sale #QV-R1-" + QByteArray::number(sequence))
                .integer(5, now)
                .run();
        }
        rawExec(m_db, "COMMIT");
    }

    // The pages one commit adds to the WAL: emptied before, counted after.
    template <typename Commit>
    int walPagesOf(Commit&& commit) {
        // TRUNCATE copies the log into the database and cuts it to nothing, so the frames found
        // afterwards come from the commit alone. The WAL belongs to the file, so this also counts
        // a commit made on another connection, provided nothing else writes in between.
        rawExec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
        commit();
        RawStatement frames(m_db, "PRAGMA wal_checkpoint(PASSIVE)");
        return frames.step() ? int(sqlite3_column_int(frames.get(), 1)) : -1;
    }

private:
    sqlite3* m_db = nullptr;
    QByteArray m_business;
    bool m_uuidIds = false;
    QList<QByteArray> m_products;
    static inline qint64 s_count = 0; // sale ids stay unique over every run on one store
    std::unique_ptr<RawStatement> m_readProducts, m_device, m_sequence, m_sale, m_split, m_item, m_stock,
        m_movement;
};

// A 10-line sale through completeSale, alternating with its raw twin.
void runSales(benchmark::State& state, LargeStore& store) {
    QStringList ids;
    QList<SaleLineDraft> lines;
    for (int i = 0; i < 10; ++i) {
        // Steps of 997 spread the lines over the catalogue. In a store of ten products they still
        // reach ten different ones: 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. The qMax keeps an empty store
        // from dividing by zero.
        ids.append(benchProductId(i * 997 % qMax(1, store.size().products)));
        lines.append({ids.last(), 2, 1.25});
    }
    // Ten lines of 2 at 1.25 come to 25.0, so the payment covers the sale exactly; a change to the
    // lines above has to change this too.
    const QList<PaymentSplitDraft> payment{{QStringLiteral("Cash"), 25.0}};
    RawSale raw(store.filePath(), store.businessId(), ids);
    RawSale rawUuid(store.filePath(), store.businessId(), ids, true);
    AppDatabase& database = store.database();
    const SaleDao& dao = database.saleDao();
    double saleCpu = 0;
    // Rings one sale on the database's worker and waits for it. Because result() blocks until the
    // work is done, the worker can write saleCpu by reference and the loop can read it straight
    // after.
    const auto sale = [&] {
        const QString business = store.businessId();
        benchmark::DoNotOptimize(database
                                     .run([&dao, &saleCpu, &lines, &payment, business](SqlConnection& c) {
                                         const double cpu = threadCpuSeconds();
                                         QString id =
                                             dao.completeSale(c, business, true, QStringLiteral("completed"),
                                                              lines, payment, 0, 0, 0, std::nullopt, {});
                                         saleCpu = threadCpuSeconds() - cpu;
                                         return id;
                                     })
                                     .result());
    };
    double app = 0;
    double appCpu = 0;
    double rawTime = 0;
    double rawCpu = 0;
    double rawUuidTime = 0;
    double hopTime = 0;
    // Each round runs the sale, the empty hop and both raw sales one after the other, so a slow
    // spell of the machine falls on all of them and the ratios hold better than separate runs
    // would.
    for (auto _ : state) {
        auto start = SteadyClock::now();
        sale();
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        appCpu += saleCpu;
        start = SteadyClock::now();
        // An empty function still has to reach the worker and be waited for, so its time is the
        // price of the call alone.
        database.run([](SqlConnection&) {}).waitForFinished();
        hopTime += secondsSince(start);
        start = SteadyClock::now();
        // The raw sale runs on this thread, so its CPU time can be read here, unlike that of the
        // application's sale.
        const double cpu = threadCpuSeconds();
        raw.run();
        rawCpu += threadCpuSeconds() - cpu;
        rawTime += secondsSince(start);
        start = SteadyClock::now();
        rawUuid.run();
        rawUuidTime += secondsSince(start);
        // Only the application's sale counts as the benchmark's time; the hop and the raw sales
        // appear in the counters.
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, rawTime);
    // The sums are in seconds over all iterations: 0.5 s over 100 sales gives 5 ms.
    state.counters["app_cpu_ms"] = appCpu / double(state.iterations()) * 1000.0;
    state.counters["raw_cpu_ms"] = rawCpu / double(state.iterations()) * 1000.0;
    // A ratio of 0 means there was no raw time to divide by.
    state.counters["x_raw_cpu"] = rawCpu > 0 ? appCpu / rawCpu : 0;
    // The floor for rows keyed by ids made as the application makes them.
    state.counters["raw_uuid_ms"] = rawUuidTime / double(state.iterations()) * 1000.0;
    state.counters["x_raw_uuid"] = rawUuidTime > 0 ? app / rawUuidTime : 0;
    // What any call through the database's worker costs here, on top of its
    // work: a hop to the worker and back, slow on a loaded machine.
    state.counters["hop_ms"] = hopTime / double(state.iterations()) * 1000.0;

    // Pages each commit writes, the median of a few of each.
    constexpr int kCounted = 9;
    std::vector<int> appPages, rawPages, rawUuidPages;
    // Counted after the timed loop, so the checkpoints around each commit don't disturb the times
    // above.
    for (int i = 0; i < kCounted; ++i) {
        // The raw connection does the counting while the sale itself commits through the
        // application's database.
        appPages.push_back(raw.walPagesOf(sale));
        rawPages.push_back(raw.walPagesOf([&] { raw.run(); }));
        rawUuidPages.push_back(raw.walPagesOf([&] { rawUuid.run(); }));
    }
    const auto median = [](std::vector<int>& pages) {
        // Puts the middle value in its place without a full sort, reordering the vector it is
        // given. With nine counts that is index 4, with four on either side, so one odd commit
        // doesn't move the result.
        std::nth_element(pages.begin(), pages.begin() + kCounted / 2, pages.end());
        return double(pages[kCounted / 2]);
    };
    state.counters["app_pages"] = median(appPages);
    state.counters["raw_pages"] = median(rawPages);
    state.counters["raw_uuid_pages"] = median(rawUuidPages);
}

void BM_TenLineSaleFreshStore(benchmark::State& state) {
    // Ten products and no sales, built anew each time the library calls this function to settle on
    // an iteration count. The building lies outside the timed loop.
    LargeStore store({10, 0, 0});
    runSales(state, store);
}
BENCHMARK(BM_TenLineSaleFreshStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_TenLineSaleLargeStore(benchmark::State& state) {
    runSales(state, largeStore());
}
// With manual time the three seconds are filled by the application's sales alone, so the whole run
// takes longer than that.
BENCHMARK(BM_TenLineSaleLargeStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// A product as a raw read holds it: each column in a field of its own kind,
// texts copied out of SQLite, NULL as an empty optional.
struct RawProduct {
    std::string id, businessId, name;
    std::optional<std::string> description;
    qint64 price = 0, costPrice = 0, stockQty = 0;
    std::optional<std::string> sku, barcode, image, categoryId;
    bool isAvailable = false, isService = false, tracksStock = false;
    qint64 createdAt = 0, updatedAt = 0;
    std::string syncStatus;
};

// The least work that answers the same question: the same select on a
// connection of its own, each column read once into the row.
class RawProductRead {
public:
    RawProductRead(const QString& path, const QString& businessId)
        : m_business(businessId.toUtf8()) {
        // Opened without SQLite's own mutex, which spares a lock on each column read. The
        // connection must then be used by one thread at a time.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        m_select = std::make_unique<RawStatement>(
            m_db, "SELECT * FROM products WHERE business_id = ? ORDER BY created_at ASC, id ASC");
    }
    ~RawProductRead() {
        m_select.reset();
        sqlite3_close(m_db);
    }

    std::vector<RawProduct> run() {
        std::vector<RawProduct> rows;
        // Room for as many rows as the last run found, so a repeated read doesn't grow the vector
        // and move its rows. The first run starts from 0.
        rows.reserve(m_lastCount);
        sqlite3_stmt* s = m_select->get();
        // The bytes are copied because SQLite's pointer holds only until the next step or reset.
        // Meant for columns that are not NULL, since a NULL gives a null pointer; the others go
        // through optionalText.
        const auto text = [s](int c) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                               size_t(sqlite3_column_bytes(s, c)));
        };
        // The type is asked first, which keeps a NULL apart from an empty text: the one becomes
        // nullopt, the other "".
        const auto optionalText = [s, &text](int c) -> std::optional<std::string> {
            if (sqlite3_column_type(s, c) == SQLITE_NULL) return std::nullopt;
            return text(c);
        };
        m_select->text(1, m_business);
        // The numbers below are positions in SELECT *, so they follow the column order of the
        // products table. A column added in the middle would shift those after it.
        while (m_select->step()) {
            RawProduct& row = rows.emplace_back();
            row.id = text(0);
            row.businessId = text(1);
            row.name = text(2);
            row.description = optionalText(3);
            row.price = sqlite3_column_int64(s, 4);
            row.costPrice = sqlite3_column_int64(s, 5);
            row.stockQty = sqlite3_column_int64(s, 6);
            row.sku = optionalText(7);
            row.barcode = optionalText(8);
            row.image = optionalText(9);
            row.categoryId = optionalText(10);
            row.isAvailable = sqlite3_column_int64(s, 11) != 0;
            row.isService = sqlite3_column_int64(s, 12) != 0;
            row.tracksStock = sqlite3_column_int64(s, 13) != 0;
            row.createdAt = sqlite3_column_int64(s, 14);
            row.updatedAt = sqlite3_column_int64(s, 15);
            row.syncStatus = text(16);
        }
        // A statement has to be reset before it can be bound again, so the next run depends on
        // this.
        m_select->reset();
        m_lastCount = rows.size();
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    QByteArray m_business;
    std::unique_ptr<RawStatement> m_select;
    size_t m_lastCount = 0;
};

// The catalogue as the products list reads it, against the raw read. Wall
// time includes the hop to the database's worker and back; the CPU figures
// are the reading thread's alone, which a loaded machine disturbs less.
void BM_LoadFiftyThousandProducts(benchmark::State& state) {
    LargeStore& store = largeStore();
    AppDatabase& database = store.database();
    const ProductDao& dao = database.productDao();
    const QString business = store.businessId();
    RawProductRead raw(store.filePath(), business);
    // Both read the file once first: the first pass pays for the disk.
    database.async(&ProductDao::listByBusiness, business).waitForFinished();
    // This pass also sets the row count that later runs reserve for.
    benchmark::DoNotOptimize(raw.run().size());
    double app = 0, appCpu = 0, rawTime = 0, rawCpu = 0;
    for (auto _ : state) {
        double readCpu = 0;
        auto start = SteadyClock::now();
        const QList<Product> products = database
                                            .run([&dao, &readCpu, business](SqlConnection& c) {
                                                const double cpu = threadCpuSeconds();
                                                QList<Product> rows = dao.listByBusiness(c, business);
                                                readCpu = threadCpuSeconds() - cpu;
                                                return rows;
                                            })
                                            .result();
        // Taken while the list is still alive, as the raw time is further down, so neither side is
        // charged for freeing its rows.
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        appCpu += readCpu;
        benchmark::DoNotOptimize(products.size());

        start = SteadyClock::now();
        const double cpu = threadCpuSeconds();
        const std::vector<RawProduct> rows = raw.run();
        rawCpu += threadCpuSeconds() - cpu;
        rawTime += secondsSince(start);
        benchmark::DoNotOptimize(rows.size());
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, rawTime);
    const double n = double(state.iterations());
    state.counters["app_cpu_ms"] = appCpu / n * 1000.0;
    state.counters["raw_cpu_ms"] = rawCpu / n * 1000.0;
    state.counters["x_raw_cpu"] = rawCpu > 0 ? appCpu / rawCpu : 0;
}
BENCHMARK(BM_LoadFiftyThousandProducts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// One sale's items and payment parts, as the receipt reads them.
void BM_ReadOneSaleBack(benchmark::State& state) {
    LargeStore& store = largeStore();
    SaleDaoQueries queries(store.database());
    const QString saleId = store.anySaleId();
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Prepared once outside the loop, so the raw figure covers binding, stepping and resetting but
    // not parsing the SQL.
    RawStatement items(db, "SELECT * FROM sale_items WHERE sale_id = ?");
    RawStatement splits(db, "SELECT * FROM sale_payment_splits WHERE sale_id = ? ORDER BY id ASC");
    const QByteArray id = saleId.toUtf8();
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        // Both queries go in one call, so the pair pays for a single hop to the worker.
        const auto both = store.database()
                              .run([&queries, saleId](SqlConnection& c) {
                                  return std::make_pair(queries.itemsForSale(c, saleId),
                                                        queries.paymentSplitsForSale(c, saleId));
                              })
                              .result();
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        benchmark::DoNotOptimize(both.first.size());

        start = SteadyClock::now();
        int rows = 0;
        // Rows are stepped and counted but no column is read, so the raw side leaves out the cost
        // of copying values.
        for (RawStatement* statement : {&items, &splits}) {
            statement->text(1, id);
            while (statement->step())
                ++rows;
            statement->reset();
        }
        raw += secondsSince(start);
        benchmark::DoNotOptimize(rows);
        state.SetIterationTime(appSeconds);
    }
    sqlite3_close(db);
    reportPair(state, app, raw);
}
BENCHMARK(BM_ReadOneSaleBack)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The static is filled by a function called on the spot, so the catalogue is loaded and converted
// once, on first use, and both search benchmarks start from the same products.
ProductSearch& largeSearch() {
    static ProductSearch search = [] {
        ProductSearch built;
        ProductList entities;
        for (const Product& row :
             largeStore().database().async(&ProductDao::listByBusiness, largeStore().businessId()).result())
            entities.append(ProductMapper::toEntity(row));
        built.setProducts(entities);
        return built;
    }();
    return search;
}

// One keystroke: the whole catalogue filtered by the text typed so far, as
// the positions a product grid shows.
void BM_SearchKeystroke(benchmark::State& state) {
    ProductSearch& search = largeSearch();
    const QStringList typed{QStringLiteral("c"),       QStringLiteral("co"),       QStringLiteral("cof"),
                            QStringLiteral("coff"),    QStringLiteral("coffee"),   QStringLiteral("4"),
                            QStringLiteral("4000000"), QStringLiteral("sku-4999"), QStringLiteral("zzz")};
    const ProductSearchFields fields =
        state.range(0) == 0 ? productSearchFields::sale : productSearchFields::catalogue;
    int i = 0;
    // The nine texts are taken in turn, so the reported time is a mean over short, long, numeric
    // and SKU-like input, not the cost of one of them.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            search.matchingIndexes({typed.at(i++ % typed.size()), fields, true, std::nullopt}).size());
    state.SetLabel(state.range(0) == 0 ? "sale screen fields" : "catalogue fields");
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new products list after one sale changed ten products: the search takes
// it, normalising only what changed.
void BM_SearchTakesNewList(benchmark::State& state) {
    // A copy, so the changed stock doesn't reach the shared search that the keystroke benchmark
    // uses.
    ProductSearch search = largeSearch();
    ProductList products = search.products();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            // The positions run from 0 to 9 * 997 = 8973 with no wrap, so the catalogue needs at
            // least 8974 products. The edits are timed together with setProducts.
            ProductEntity product = products.at(i * 997);
            product.stockQty -= 1;
            products.replace(i * 997, product);
        }
        search.setProducts(products);
    }
}
BENCHMARK(BM_SearchTakesNewList)->Unit(benchmark::kMillisecond);

// Opening the store as a run does before its PIN screen: open, schema check,
// the business list, against a raw open and the same read.
void BM_OpenToFirstRead(benchmark::State& state) {
    LargeStore& store = largeStore();
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        {
            // absolutePath gives the directory without the file name. The inner block destroys the
            // database before the time is taken, so closing it is part of the figure, as
            // sqlite3_close is on the raw side.
            AppDatabase database(QStringLiteral("bench"), quorvane::Clock::system(),
                                 QFileInfo(store.filePath()).absolutePath());
            benchmark::DoNotOptimize(database.businesses().select().result().size());
        }
        const double appSeconds = secondsSince(start);
        app += appSeconds;

        start = SteadyClock::now();
        sqlite3* db = nullptr;
        sqlite3_open(store.filePath().toUtf8().constData(), &db);
        rawExec(db, "PRAGMA journal_mode = WAL");
        {
            // The block ends the life of both statements before sqlite3_close below.
            RawStatement version(db, "PRAGMA user_version");
            version.step();
            RawStatement businesses(db, "SELECT * FROM businesses");
            while (businesses.step()) {
            }
        }
        sqlite3_close(db);
        raw += secondsSince(start);
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, raw);
}
BENCHMARK(BM_OpenToFirstRead)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
