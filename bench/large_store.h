/*
 * Builds a SQLite store in a temporary directory for benchmarks to run against. The constructor
 * first opens the application's database, so that the tables exist, and then inserts the rows over
 * a second, raw connection to the same file, in one transaction. Callers work through the
 * application's object afterwards and may reopen it, while the file, the in-memory preferences and
 * the sizes stay as they were. Row ids are derived from counters, so a benchmark can name a row
 * without querying for it first.
 */
#pragma once

// A year of trade for the database benchmarks: one business with 50,000
// products, 100,000 closed sales with 300,000 items, a payment part per sale
// and the stock movement of every item. Built through the application's own
// schema (so its indexes are there), filled with raw prepared statements.

#include "core/database/app_database.h"
#include "platform/preference_store.h"
#include "support/raw_sqlite.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace quorvane::bench {

// Keeps preferences in a plain hash with no lock and no file behind it, so they last as long as
// the object does. keys() comes back in no fixed order.
class MemoryPreferenceStore : public PreferenceStore {
public:
    std::optional<Value> value(const QString& key) const override {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? std::nullopt : std::optional<Value>(*it);
    }
    void setValue(const QString& key, const Value& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QHash<QString, Value> m_values;
};

struct LargeStoreSize {
    int products = 50'000;
    int sales = 100'000;
    int itemsPerSale = 3;
};

// Pads the number to six digits, so 42 gives product-000042 and text order equals numeric order up
// to 999,999. Products and sale items both take their ids from here, which keeps the two matching.
inline QString benchProductId(int i) {
    return QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// A store on the working directory's disk (not a tmpfs), so commits pay for
// their real fsyncs. Empty sizes give a fresh store with a few products.
class LargeStore {
public:
    explicit LargeStore(LargeStoreSize size = {})
        : m_size(size) {
        open();
        fill();
    }

    AppDatabase& database() { return *m_database; }
    const QString& businessId() const { return m_businessId; }
    const LargeStoreSize& size() const { return m_size; }
    // Has to name the file that AppDatabase opens for "bench" in this directory. On any other path
    // sqlite3_open would quietly create an empty database, and the first insert in fill() would
    // find no table.
    QString filePath() const { return m_dir.filePath(QStringLiteral("bench.sqlite")); }
    // Picks the middle sale, sale-50000 at the default size. The pattern must stay the same as the
    // one fill() uses, without padding.
    QString anySaleId() const { return QStringLiteral("sale-%1").arg(m_size.sales / 2); }

    // Closes and opens the application's side again, as a new run would.
    void reopen() {
        // Destroys the old object before open() builds the next. The assignment in open() alone
        // would construct the new one while the old still had the file open.
        m_database.reset();
        open();
    }

private:
    void open() {
        m_database = std::make_unique<AppDatabase>(QStringLiteral("bench"), Clock::system(), m_dir.path());
        m_database->setPreferenceStore(&m_preferences);
        // Waiting here matters on the first open, because fill() inserts into these tables
        // straight afterwards.
        m_database->run([](SqlConnection&) {}).waitForFinished(); // opens and creates the schema
    }

    void fill() {
        sqlite3* db = nullptr;
        if (sqlite3_open(filePath().toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open the bench store");
        // Applies to this connection alone, so the application's own commits keep their setting.
        // SQLite refuses to change it inside a transaction, hence its place before BEGIN.
        rawExec(db, "PRAGMA synchronous = OFF");
        rawExec(db, "BEGIN");
        const QByteArray business = m_businessId.toUtf8();
        RawStatement(db, "INSERT INTO businesses (id, name, created_at) VALUES (?, 'Bench', 1767225600)")
            .text(1, business)
            .run();
        {
            RawStatement product(
                db, "INSERT INTO products (id, business_id, name, description, price, cost_price, "
                    "stock_qty, sku, barcode, category_id, created_at, updated_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, 1000000000, ?, ?, ?, 1767225600, 1767225600)");
            for (int i = 0; i < m_size.products; ++i) {
                product.text(1, benchProductId(i).toUtf8())
                    .text(2, business)
                    .text(3, QStringLiteral("Product %1 %2").arg(i).arg(kWords[i % 8]).toUtf8())
                    .text(4, QByteArray("Description of item ") + QByteArray::number(i))
                    .integer(5, 100 + i % 5000)
                    .integer(6, 50 + i % 2500)
                    .text(7, QByteArray("SKU-") + QByteArray::number(i))
                    .text(8, QByteArray::number(4'000'000'000'000LL + i))
                    .text(9, QByteArray("category-") + QByteArray::number(i % 20))
                    .run();
            }
        }
        {
            RawStatement sale(db,
                              "INSERT INTO sales (id, business_id, total_amount, final_amount, paid_amount, "
                              "payment_method, created_at, device_id, device_code, device_sequence, "
                              "sale_number) VALUES (?, ?, ?, ?, ?, 'Cash', ?, 'device-history', 'H1', ?, ?)");
            RawStatement item(db, "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total) "
                                  "VALUES (?, ?, ?, 1, 500, 500)");
            RawStatement split(db, "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) "
                                   "VALUES (?, ?, 'Cash', ?)");
            RawStatement movement(
                db, "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, "
                    "reason_code, note, created_at) VALUES (?, ?, ?, -1, 'pos_sale', ?, ?)");
            const qint64 start = 1'735'689'600; // a year before the store's last sale
            // Whole seconds between sales: 31,536,000 / 100,000 gives 315. qMax avoids a division
            // by zero when there are no sales.
            const qint64 spacing = 31'536'000 / qMax(1, m_size.sales);
            // Runs on across sales instead of restarting, so the items walk through the whole
            // catalogue: sale 0 takes products 0 to 2, sale 1 takes 3 to 5. Item 50,000 wraps to
            // product 0, and 300,000 items touch each product six times.
            int itemNumber = 0;
            for (int s = 0; s < m_size.sales; ++s) {
                const QByteArray saleId = QStringLiteral("sale-%1").arg(s).toUtf8();
                const qint64 at = start + s * spacing;
                // Equals the sum of the item rows, which are fixed at quantity 1 and price 500:
                // three items make 1500. Change the two together, or sales stop agreeing with
                // their items.
                const qint64 total = 500 * m_size.itemsPerSale;
                sale.text(1, saleId)
                    .text(2, business)
                    .integer(3, total)
                    .integer(4, total)
                    .integer(5, total)
                    .integer(6, at)
                    .integer(7, s + 1)
                    .text(8, QByteArray("QV-H1-") + QByteArray::number(s + 1))
                    .run();
                split.text(1, saleId + "-cash").text(2, saleId).integer(3, total).run();
                for (int i = 0; i < m_size.itemsPerSale; ++i, ++itemNumber) {
                    const QByteArray productId =
                        benchProductId(itemNumber % qMax(1, m_size.products)).toUtf8();
                    item.text(1, saleId + "-" + QByteArray::number(i))
                        .text(2, saleId)
                        .text(3, productId)
                        .run();
                    movement.text(1, saleId + "-m" + QByteArray::number(i))
                        .text(2, business)
                        .text(3, productId)
                        .text(4, QByteArray("Sale #QV-H1-") + QByteArray::number(s + 1))
                        .integer(5, at)
                        .run();
                }
            }
        }
        rawExec(db, "COMMIT");
        // In WAL mode this moves the inserted pages into the main file and empties the log, so the
        // first measured read does not have to go through a huge log.
        rawExec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
    }

    static constexpr const char* kWords[8] = {"Tea",   "Coffee", "Bread", "Milk",
                                              "Apple", "Rice",   "Soap",  "Juice"};

    // Declared before m_database, as m_preferences is, so both outlive it: members are destroyed
    // in reverse order, and the database holds a pointer to the preferences and works on a file in
    // this directory.
    QTemporaryDir m_dir{QDir::currentPath() + QStringLiteral("/large-store-XXXXXX")};
    LargeStoreSize m_size;
    MemoryPreferenceStore m_preferences;
    std::unique_ptr<AppDatabase> m_database;
    QString m_businessId = QStringLiteral("business-1");
};

} // namespace quorvane::bench
