/*
 * Gives the fuzz targets their common ground: a Qt application without a display, a way to report
 * a broken promise, and a temporary database seeded with two businesses of the same shape. The
 * store is filled before its constructor returns. Its two static readers turn rows or references
 * into plain text values, so a target can take them before and after applying an input and
 * compare. They read through the connection they are handed, so inside a transaction they also see
 * what it has not yet committed.
 */
#include "fuzz_support.h"

#include "core/database/app_database.h"
#include "core/database/sql/sql_connection.h"
#include "core/state/clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>

namespace quorvane::fuzz {

void ensureApplication() {
    // QGuiApplication keeps references to argc and argv, so these must live as long as the
    // application does, hence static.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Covers later calls as well as a program that has already made its own application, since Qt
    // allows only one.
    if (QCoreApplication::instance()) return;
    // The platform plug-in is chosen while the application is constructed, so this has to be set
    // first. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sends Qt's standard locations to test folders, away from the user's real settings and data.
    QStandardPaths::setTestModeEnabled(true);
    static QGuiApplication app(argc, argv);
}

void fail(const char* what, const QString& detail) {
    // The exception carries only the short text, so the detail must be printed here or it is lost.
    std::fprintf(stderr, "FUZZ FINDING: %s\n%s\n", what, detail.toUtf8().constData());
    throw Finding(what);
}

QByteArray bytesOf(const uint8_t* data, size_t size) {
    // Makes a deep copy, so the result stays valid after the caller's buffer is gone.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

namespace {

// The rows of one business; {b} stands for its letter.
const char* const kSeed[] = {
    "INSERT INTO businesses (id, name, currency, tax_percent, service_charge_percent, discount_value, "
    "sync_enabled, sync_code, created_at, sync_status) VALUES ('{b}', 'Shop {b}', 'USD', 7.5, 10, 0, 1, "
    "'CODE{b}23456', 1700000000, 'synced')",
    "INSERT INTO business_devices (id, business_id, device_code, created_at, sync_status) VALUES "
    "('{b}-d1', '{b}', 'T{b}', 1700000000, 'synced')",
    "INSERT INTO staff_users (id, business_id, display_name, role, pin_salt, pin_hash, created_at, "
    "sync_status) "
    "VALUES ('{b}-u1', '{b}', 'Owner {b}', 'admin', 'salt', 'hash', 1700000000, 'synced')",
    "INSERT INTO payment_methods (id, business_id, name, sort_order, sync_status) VALUES "
    "('{b}-m1', '{b}', 'Cash', 0, 'synced'), ('{b}-m2', '{b}', 'Card', 1, 'pending')",
    "INSERT INTO categories (id, business_id, name, icon_name, created_at, sync_status) VALUES "
    "('{b}-c1', '{b}', 'Drinks', 'local_cafe', 1700000000, 'synced'), "
    "('{b}-c2', '{b}', 'Food', 'restaurant', 1700000000, 'synced')",
    "INSERT INTO restaurant_tables (id, business_id, name, table_number, capacity, created_at, sync_status) "
    "VALUES ('{b}-t1', '{b}', 'Window', 1, 4, 1700000000, 'synced')",
    "INSERT INTO customers (id, business_id, name, phone, is_walk_in, created_at, sync_status) VALUES "
    "('{b}-k1', '{b}', 'Walk-in', NULL, 1, 1700000000, 'synced'), "
    "('{b}-k2', '{b}', 'Ann Lee', '555-0101', 0, 1700000000, 'synced')",
    "INSERT INTO products (id, business_id, name, price, cost_price, stock_qty, barcode, category_id, "
    "created_at, updated_at, sync_status) VALUES "
    "('{b}-p1', '{b}', 'Espresso', 250, 90, 40, '4006381333931', '{b}-c1', 1700000000, 1700000000, "
    "'synced'), "
    "('{b}-p2', '{b}', 'Croissant', 300, 120, 12, NULL, '{b}-c2', 1700000000, 1700000000, 'synced'), "
    "('{b}-p3', '{b}', 'Gift card', 1000, 0, 0, NULL, NULL, 1700000000, 1700000000, 'pending'), "
    "('{b}-p4', '{b}', 'Old mug', 800, 300, 0, NULL, '{b}-c2', 1700000000, 1700000000, 'synced')",
    "INSERT INTO sales (id, business_id, total_amount, discount_amount, service_charge_amount, tax_amount, "
    "final_amount, payment_method, created_at, user_id, device_id, device_code, device_sequence, "
    "sale_number, "
    "customer_id, sale_type, paid_amount, balance_amount, payment_status, order_status, table_name, "
    "table_number, sync_status) VALUES "
    "('{b}-s1', '{b}', 550, 0, 55, 45, 650, 'Cash', 1700000100, '{b}-u1', '{b}-d1', 'T{b}', 1, "
    "'QV-T{b}-00001', "
    "'{b}-k2', 'retail', 650, 0, 'paid', 'closed', NULL, NULL, 'synced'), "
    "('{b}-s2', '{b}', 250, 0, 0, 0, 250, 'Cash', 1700000200, '{b}-u1', '{b}-d1', 'T{b}', 2, "
    "'QV-T{b}-00002', "
    "NULL, 'restaurant', 0, 250, 'unpaid', 'open', 'Window', 1, 'synced')",
    "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount, sync_status) VALUES "
    "('{b}-x1', '{b}-s1', 'Cash', 400, 'synced'), ('{b}-x2', '{b}-s1', 'Card', 250, 'synced')",
    "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, item_status, sync_status) "
    "VALUES "
    "('{b}-i1', '{b}-s1', '{b}-p1', 1, 250, 250, 'completed', 'synced'), "
    "('{b}-i2', '{b}-s1', '{b}-p2', 1, 300, 300, 'completed', 'synced'), "
    "('{b}-i3', '{b}-s2', '{b}-p1', 1, 250, 250, 'new', 'synced')",
    "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, note, "
    "created_at, "
    "user_id, sync_status) VALUES "
    "('{b}-a1', '{b}', '{b}-p1', 42, 'initial_stock', 'CSV import', 1700000000, NULL, 'synced'), "
    "('{b}-a2', '{b}', '{b}-p1', -1, 'pos_sale', 'Sale #QV-T{b}-00001', 1700000100, '{b}-u1', 'synced'), "
    "('{b}-a3', '{b}', '{b}-p2', 13, 'purchase', NULL, 1700000000, '{b}-u1', 'synced')",
    "INSERT INTO expenses (id, business_id, category, amount, note, expense_date, payment_method, user_id, "
    "created_at, updated_at, sync_status) VALUES ('{b}-e1', '{b}', 'rent', 120000, 'March', 1700000000, "
    "'Cash', '{b}-u1', 1700000000, 1700000000, 'synced')",
    "INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, deleted_at, sync_status) "
    "VALUES ('{b}-z1', '{b}', 'customers', '{b}-k9', 1700000000000, 'pending')",
};

// One link between tables: a row of child holds in column the id of a row of parent.
struct Reference {
    const char* child;
    const char* column;
    const char* parent;
};
// Every declared reference whose ON DELETE a remote delete or a
// reconciliation could set off.
const Reference kReferences[] = {
    {"sale_items", "product_id", "products"},  {"stock_adjustments", "product_id", "products"},
    {"products", "category_id", "categories"}, {"sales", "customer_id", "customers"},
    {"sale_items", "sale_id", "sales"},        {"sale_payment_splits", "sale_id", "sales"},
};

} // namespace

TwoBusinessStore::TwoBusinessStore() {
    ensureApplication();
    // Comes before the database is made, because its file is to be placed in this folder.
    if (!m_dir.isValid()) fail("no temporary folder");
    m_db = std::make_unique<AppDatabase>(QStringLiteral("fuzz.db"), Clock::system(), m_dir.path());
    m_db->run([](SqlConnection& c) {
            // One transaction for both businesses, so the seed is written as a whole.
            c.transaction([](SqlConnection& c) {
                for (const char* business : {"A", "B"}) {
                    // The seed lists parents before the rows that point to them, such as
                    // categories, then products, then sale items, so a foreign key finds its
                    // target on insert. The letter keeps ids apart: '{b}-p1' becomes 'A-p1' in the
                    // first round and 'B-p1' in the second.
                    for (const char* statement : kSeed)
                        c.execute(QString::fromLatin1(statement).replace(QStringLiteral("{b}"),
                                                                         QLatin1String(business)));
                }
            });
        })
        .waitForFinished();
}

// Defined here because the header only declares AppDatabase, and unique_ptr needs the full type to
// delete it. Members go in reverse order, so the database is destroyed before its folder is
// removed.
TwoBusinessStore::~TwoBusinessStore() = default;

// Writes one line for a row, with a bar after each value, and orders the multi-row tables by id so
// that two dumps of unchanged data compare equal.
QString TwoBusinessStore::businessRows(SqlConnection& c, const QString& businessId) {
    QString text;
    const auto dump = [&](const QString& sql) {
        // The business id is the only bound value, so a query passed in needs exactly one
        // placeholder.
        for (const SqlRow& row : c.select(sql, {businessId})) {
            for (int i = 0; i < row.size(); ++i)
                text += row.value(i).toString() + u'|';
            text += u'\n';
        }
    };
    dump(QStringLiteral("SELECT * FROM businesses WHERE id = ?"));
    for (const QString& table : AppDatabase::syncedTableNames()) {
        // Already dumped above, where the business is found by its own id and not by a business_id
        // column.
        if (table == QLatin1String("businesses")) continue;
        // These rows are reached through their sale: A-i1 belongs to A because its sale A-s1 does.
        // If the sale goes, its items drop out of the text too.
        if (table == QLatin1String("sale_items") || table == QLatin1String("sale_payment_splits")) {
            dump("SELECT * FROM " + table +
                 " WHERE sale_id IN (SELECT id FROM sales WHERE business_id = ?) "
                 "ORDER BY id");
        } else {
            dump("SELECT * FROM " + table + " WHERE business_id = ? ORDER BY id");
        }
    }
    // Sync state and queued deletes are part of the comparison, so a write to another business's
    // bookkeeping shows up as well.
    dump(QStringLiteral("SELECT * FROM sync_states WHERE business_id = ?"));
    dump(QStringLiteral("SELECT * FROM sync_tombstones WHERE business_id = ? ORDER BY id"));
    return text;
}

// Runs one query for a listed link, over the rows of both businesses, and returns the matches as
// text. The wording is the same for either value of intact, so a caller can intersect the broken
// references with those intact earlier and find only the newly broken ones.
QSet<QString> TwoBusinessStore::references(SqlConnection& c, bool intact) {
    QSet<QString> found;
    for (const Reference& r : kReferences) {
        const QString child = QString::fromLatin1(r.child);
        const QString parent = QString::fromLatin1(r.parent);
        // Table and column names cannot be bound as values, so they are put into the text from the
        // fixed list above. For the first link with intact true it asks for sale_items whose
        // product_id is IN the ids of products; with false, NOT IN. An empty column is no
        // reference, so A-p3, which has no category, appears in neither set.
        const QString sql =
            QStringLiteral("SELECT id, %2 FROM %1 WHERE %2 IS NOT NULL AND %2 %3 IN "
                           "(SELECT id FROM %4)")
                .arg(child, QLatin1String(r.column), intact ? QString() : QStringLiteral("NOT"), parent);
        for (const SqlRow& row : c.select(sql))
            found.insert(child + u'/' + row.value(0).toString() + QStringLiteral(" -> ") + parent + u'/' +
                         row.value(1).toString());
    }
    return found;
}

} // namespace quorvane::fuzz
