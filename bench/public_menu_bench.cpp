// The public menu's body: 2,000 products and their categories read from the
// catalogue and written as the JSON the server takes, against the same rows
// read with raw SQLite and written by hand in the same program.

#include "features/categories/data/category_repository_impl.h"
#include "features/products/data/product_repository_impl.h"
#include "features/restaurant/public_menu/domain/public_menu_body.h"
#include "large_store.h"
#include "support/bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quorvane;
using namespace quorvane::bench;

namespace {

constexpr int kProducts = 2'000;

// A restaurant of 2,000 dishes in 20 categories, a few of them off the menu.
std::unique_ptr<LargeStore> restaurant() {
    auto store = std::make_unique<LargeStore>(LargeStoreSize{kProducts, 0, 0});
    // Waits for an empty job to pass through the app's database before a second connection opens
    // the same file.
    store->database().run([](SqlConnection&) {}).waitForFinished();
    sqlite3* db = nullptr;
    sqlite3_open(store->filePath().toUtf8().constData(), &db);
    // One transaction holds all the inserts and updates; outside it SQLite would commit each
    // statement separately, which costs far more.
    rawExec(db, "BEGIN");
    RawStatement category(db,
                          "INSERT INTO categories (id, business_id, name, created_at) VALUES (?, ?, ?, 0)");
    // The names carry double quotes, as in Category "7", so the JSON writers have something to
    // escape.
    for (int c = 0; c < 20; ++c)
        category.text(1, QByteArray("category-") + QByteArray::number(c))
            .text(2, store->businessId().toUtf8())
            .text(3, QByteArray("Category \"") + QByteArray::number(c) + '"')
            .run();
    // If rowids run from 1 to 2,000, this hides 222 products and leaves 1,778 on the menu.
    // Multiples of 9 are multiples of 3 as well, so of the 666 rows given an image below, 444 stay
    // visible.
    rawExec(db, "UPDATE products SET is_available = 0 WHERE rowid % 9 = 0");
    rawExec(db, "UPDATE products SET image = 'product_images/p.jpg' WHERE rowid % 3 = 0");
    rawExec(db, "COMMIT");
    sqlite3_close(db);
    return store;
}

// Writes one SQLite text column as a JSON string. A null pointer, which SQLite returns for an SQL
// NULL, becomes the bare word null, while an empty text becomes two quotes.
void appendRaw(QByteArray& out, const unsigned char* text) {
    if (!text) {
        out += "null";
        return;
    }
    out += '"';
    for (const unsigned char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        if (*c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *c);
            out += escaped;
            continue;
        }
        out += char(*c);
    }
    out += '"';
}

} // namespace

// What a publish does before sending: both lists read through the
// repositories, the available products only, the body written.
static void BM_PublicMenuBody(benchmark::State& state) {
    // Declared ahead of the repositories, which are built on its database, so it is destroyed
    // after them.
    auto store = restaurant();
    CategoryRepositoryImpl categories(store->database());
    ProductRepositoryImpl products(store->database());
    BusinessEntity business;
    business.id = store->businessId();
    business.name = QStringLiteral("Bench");
    business.currency = QStringLiteral("EUR");
    qsizetype bytes = 0;
    for (auto _ : state) {
        // Both reads are requested before either result is awaited; result() below then blocks
        // until each list is there.
        QFuture<QList<CategoryEntity>> categoryRead = categories.listByBusiness(business.id);
        QFuture<QList<ProductEntity>> productRead = products.listMenuByBusiness(business.id);
        const QByteArray body = publicMenuBody(business, categoryRead.result(), productRead.result());
        bytes = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PublicMenuBody)->Unit(benchmark::kMillisecond);

// The raw work: two prepared selects and the same JSON appended by hand.
static void BM_RawPublicMenuBody(benchmark::State& state) {
    auto store = restaurant();
    sqlite3* db = nullptr;
    sqlite3_open(store->filePath().toUtf8().constData(), &db);
    const QByteArray business = store->businessId().toUtf8();
    qsizetype bytes = 0;
    {
        // The enclosing block ends both statements before the connection closes, since
        // sqlite3_close refuses while a prepared statement remains. The column numbers used below
        // follow the order of these select lists.
        RawStatement categories(db, "SELECT id, name FROM categories WHERE business_id = ?");
        RawStatement products(db, "SELECT id, name, description, price, category_id, image FROM products "
                                  "WHERE business_id = ? AND is_available = 1");
        for (auto _ : state) {
            QByteArray out;
            out.reserve(512 * 1024);
            // Has to match the name and currency set in BM_PublicMenuBody, or the two bodies
            // differ.
            out +=
                R"({"business":{"name":"Bench","phone":null,"address":null,"currency":"EUR"},"categories":[)";
            categories.text(1, business);
            for (bool first = true; categories.step(); first = false) {
                if (!first) out += ',';
                out += "{\"id\":";
                appendRaw(out, sqlite3_column_text(categories.get(), 0));
                out += ",\"name\":";
                appendRaw(out, sqlite3_column_text(categories.get(), 1));
                out += '}';
            }
            // SQLite accepts new bindings on a stepped statement only after a reset, so the next
            // iteration depends on this.
            categories.reset();
            out += "],\"products\":[";
            products.text(1, business);
            for (bool first = true; products.step(); first = false) {
                sqlite3_stmt* row = products.get();
                if (!first) out += ',';
                out += "{\"id\":";
                appendRaw(out, sqlite3_column_text(row, 0));
                out += ",\"name\":";
                appendRaw(out, sqlite3_column_text(row, 1));
                out += ",\"description\":";
                appendRaw(out, sqlite3_column_text(row, 2));
                out += ",\"price\":";
                // The column holds hundredths: 1250 is written as 12.5 and 1200 as 12, with no
                // trailing zeros.
                out += QByteArray::number(double(sqlite3_column_int64(row, 3)) / 100, 'g',
                                          QLocale::FloatingPointShortest);
                out += ",\"category_id\":";
                appendRaw(out, sqlite3_column_text(row, 4));
                const unsigned char* image = sqlite3_column_text(row, 5);
                // A NULL and an empty path both count as no image. The available flag can be a
                // constant because the select admits only rows where it is 1.
                out += image && *image ? ",\"available\":true,\"has_image\":true}"
                                       : ",\"available\":true,\"has_image\":false}";
            }
            products.reset();
            out += "]}";
            bytes = out.size();
            benchmark::DoNotOptimize(out.constData());
        }
    }
    sqlite3_close(db);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RawPublicMenuBody)->Unit(benchmark::kMillisecond);

QUORVANE_BENCHMARK_MAIN(QCoreApplication)
