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
#include <string>
#include <vector>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

using bench::reportPair;
using bench::secondsSince;
using bench::SteadyClock;

LargeStore& largeStore() {
    static LargeStore store;
    return store;
}

// The statements of a cash sale with `lines` lines, on its own connection.
// Its new rows take short counted ids, or with uuidIds new version 4 UUIDs as
// the application must make them: random keys land all over each key index,
// so the same rows write more pages.
class RawSale {
public:
    RawSale(const QString& path, const QString& businessId, const QStringList& productIds,
            bool uuidIds = false)
        : m_business(businessId.toUtf8())
        , m_uuidIds(uuidIds) {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        rawExec(m_db, "PRAGMA journal_mode = WAL");
        rawExec(m_db, "PRAGMA synchronous = FULL");
        sqlite3_busy_timeout(m_db, 5000);
        for (const QString& id : productIds)
            m_products.append(id.toUtf8());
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

    void run() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QByteArray saleId =
            m_uuidIds ? generateUuid().toUtf8() : "raw-sale-" + QByteArray::number(++s_count);
        const auto rowId = [&](const QByteArray& suffix) {
            return m_uuidIds ? generateUuid().toUtf8() : saleId + suffix;
        };
        rawExec(m_db, "BEGIN IMMEDIATE");
        for (int i = 0; i < m_products.size(); ++i)
            m_readProducts->text(i + 1, m_products.at(i));
        QList<qint64> stock;
        while (m_readProducts->step())
            stock.append(sqlite3_column_int64(m_readProducts->get(), 6));
        m_readProducts->reset();
        m_device->text(1, "raw-device");
        while (m_device->step()) {
        }
        m_device->reset();
        m_sequence->text(1, m_business).text(2, "raw-device");
        const qint64 sequence = (m_sequence->step() ? sqlite3_column_int64(m_sequence->get(), 0) : 0) + 1;
        m_sequence->reset();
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
        ids.append(benchProductId(i * 997 % qMax(1, store.size().products)));
        lines.append({ids.last(), 2, 1.25});
    }
    const QList<PaymentSplitDraft> payment{{QStringLiteral("Cash"), 25.0}};
    RawSale raw(store.filePath(), store.businessId(), ids);
    RawSale rawUuid(store.filePath(), store.businessId(), ids, true);
    AppDatabase& database = store.database();
    const auto sale = [&] {
        benchmark::DoNotOptimize(database
                                     .async(&SaleDao::completeSale, store.businessId(), true,
                                            QStringLiteral("completed"), lines, payment, 0, 0, 0,
                                            std::nullopt, CompleteSaleOptions{})
                                     .result());
    };
    double app = 0;
    double rawTime = 0;
    double rawUuidTime = 0;
    double hopTime = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        sale();
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        start = SteadyClock::now();
        database.run([](SqlConnection&) {}).waitForFinished();
        hopTime += secondsSince(start);
        start = SteadyClock::now();
        raw.run();
        rawTime += secondsSince(start);
        start = SteadyClock::now();
        rawUuid.run();
        rawUuidTime += secondsSince(start);
        state.SetIterationTime(appSeconds);
    }
    reportPair(state, app, rawTime);
    // The floor for rows keyed by new UUIDs, which the application must use.
    state.counters["raw_uuid_ms"] = rawUuidTime / double(state.iterations()) * 1000.0;
    state.counters["x_raw_uuid"] = rawUuidTime > 0 ? app / rawUuidTime : 0;
    // What any call through the database's worker costs here, on top of its
    // work: a hop to the worker and back, slow on a loaded machine.
    state.counters["hop_ms"] = hopTime / double(state.iterations()) * 1000.0;

    // Pages each commit writes, the median of a few of each.
    constexpr int kCounted = 9;
    std::vector<int> appPages, rawPages, rawUuidPages;
    for (int i = 0; i < kCounted; ++i) {
        appPages.push_back(raw.walPagesOf(sale));
        rawPages.push_back(raw.walPagesOf([&] { raw.run(); }));
        rawUuidPages.push_back(raw.walPagesOf([&] { rawUuid.run(); }));
    }
    const auto median = [](std::vector<int>& pages) {
        std::nth_element(pages.begin(), pages.begin() + kCounted / 2, pages.end());
        return double(pages[kCounted / 2]);
    };
    state.counters["app_pages"] = median(appPages);
    state.counters["raw_pages"] = median(rawPages);
    state.counters["raw_uuid_pages"] = median(rawUuidPages);
}

void BM_TenLineSaleFreshStore(benchmark::State& state) {
    LargeStore store({10, 0, 0});
    runSales(state, store);
}
BENCHMARK(BM_TenLineSaleFreshStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_TenLineSaleLargeStore(benchmark::State& state) {
    runSales(state, largeStore());
}
BENCHMARK(BM_TenLineSaleLargeStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// A product as a raw read holds it.
struct RawProduct {
    std::string texts[9];
    qint64 integers[8] = {};
};

void BM_LoadFiftyThousandProducts(benchmark::State& state) {
    LargeStore& store = largeStore();
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    RawStatement select(db, "SELECT * FROM products WHERE business_id = ?");
    const QByteArray business = store.businessId().toUtf8();
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        const QList<Product> products =
            store.database().async(&ProductDao::listByBusiness, store.businessId()).result();
        const double appSeconds = secondsSince(start);
        app += appSeconds;
        benchmark::DoNotOptimize(products.size());

        start = SteadyClock::now();
        std::vector<RawProduct> rows;
        select.text(1, business);
        sqlite3_stmt* s = select.get();
        while (select.step()) {
            RawProduct row;
            int text = 0;
            int integer = 0;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT && text < 9) {
                    row.texts[text++].assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                             size_t(sqlite3_column_bytes(s, c)));
                } else if (integer < 8) {
                    row.integers[integer++] = sqlite3_column_int64(s, c);
                }
            }
            rows.push_back(std::move(row));
        }
        select.reset();
        raw += secondsSince(start);
        benchmark::DoNotOptimize(rows.size());
        state.SetIterationTime(appSeconds);
    }
    sqlite3_close(db);
    reportPair(state, app, raw);
}
BENCHMARK(BM_LoadFiftyThousandProducts)->UseManualTime()->Unit(benchmark::kMillisecond);

// One sale's items and payment parts, as the receipt reads them.
void BM_ReadOneSaleBack(benchmark::State& state) {
    LargeStore& store = largeStore();
    SaleDaoQueries queries(store.database());
    const QString saleId = store.anySaleId();
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    RawStatement items(db, "SELECT * FROM sale_items WHERE sale_id = ?");
    RawStatement splits(db, "SELECT * FROM sale_payment_splits WHERE sale_id = ? ORDER BY id ASC");
    const QByteArray id = saleId.toUtf8();
    double app = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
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

ProductSearch& largeSearch() {
    static ProductSearch search = [] {
        ProductSearch built;
        QList<ProductEntity> entities;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(
            search.matchingIndexes({typed.at(i++ % typed.size()), fields, true, std::nullopt}).size());
    state.SetLabel(state.range(0) == 0 ? "sale screen fields" : "catalogue fields");
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new products list after one sale changed ten products: the search takes
// it, normalising only what changed.
void BM_SearchTakesNewList(benchmark::State& state) {
    ProductSearch search = largeSearch();
    QList<ProductEntity> products = search.products();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i)
            products[i * 997].stockQty -= 1;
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
