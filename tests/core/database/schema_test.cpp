/*
 * Holds the exact CREATE TABLE text expected for 14 tables and checks each against two sources:
 * the statement the code generates and the one SQLite has stored in a newly created file. The
 * array is also the expected creation order, so an entry's position in it matters as much as its
 * text. A change to a column, default or constraint therefore has to be made here by hand as well,
 * character for character.
 */
#include "database_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// One table and its full statement. Tables stand after the ones they refer to: products, for
// example, follows businesses and categories, and sales follows staff_users, business_devices and
// customers.
struct SchemaCase {
    // Used to find the entry's position, to look the table up in sqlite_master and to name the
    // test, so it must be unique and match the name inside createSql.
    const char* table;
    // Adjacent literals are joined without a separator, so each piece has to carry its own space
    // at the seam. Flags are INTEGER with a CHECK for 0 or 1, amounts are INTEGER and percentages
    // REAL. Columns that use ON DELETE SET NULL are declared NULL, because otherwise the delete
    // itself would break the NOT NULL rule.
    const char* createSql;
};

// The expected texts are written out by hand: a table's columns in order, each
// `"name" TYPE [NOT] NULL [DEFAULT x] [constraint]`, then the key and the
// extra constraints.
const SchemaCase kSchemas[] = {
    {"businesses",
     "CREATE TABLE IF NOT EXISTS \"businesses\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"logo\" TEXT "
     "NULL, "
     "\"phone\" TEXT NULL, \"address\" TEXT NULL, \"currency\" TEXT NOT NULL DEFAULT 'USD', "
     "\"block_sale_when_out_of_stock\" INTEGER NOT NULL DEFAULT 1 CHECK (\"block_sale_when_out_of_stock\" IN "
     "(0, 1)), "
     "\"discount_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK (\"discount_enabled\" IN (0, 1)), "
     "\"allow_credit_sales\" INTEGER NOT NULL DEFAULT 0 CHECK (\"allow_credit_sales\" IN (0, 1)), "
     "\"discount_mode\" TEXT NOT NULL DEFAULT 'seller', \"discount_value\" INTEGER NOT NULL DEFAULT 0, "
     "\"tax_percent\" REAL NOT NULL DEFAULT 0.0, \"service_charge_percent\" REAL NOT NULL DEFAULT 0.0, "
     "\"min_stock_quantity_alert\" INTEGER NOT NULL DEFAULT 10, "
     "\"sync_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK (\"sync_enabled\" IN (0, 1)), "
     "\"sync_code\" TEXT NOT NULL DEFAULT '000000', \"recovery_code_hash\" TEXT NULL, "
     "\"recovery_code_acknowledged_at\" INTEGER NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
     "\"created_at\" INTEGER NOT NULL, PRIMARY KEY (\"id\"));"},
    {"business_devices",
     "CREATE TABLE IF NOT EXISTS \"business_devices\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL "
     "REFERENCES "
     "businesses (id) ON DELETE CASCADE, \"device_code\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL, "
     "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"), UNIQUE(business_id, "
     "device_code));"},
    {"sync_states", "CREATE TABLE IF NOT EXISTS \"sync_states\" (\"business_id\" TEXT NOT NULL REFERENCES "
                    "businesses (id) ON DELETE "
                    "CASCADE, \"last_pulled_cursor\" INTEGER NOT NULL DEFAULT 0, \"last_pull_at\" INTEGER "
                    "NULL, \"last_push_at\" "
                    "INTEGER NULL, \"last_error\" TEXT NULL, \"last_known_auth_epoch\" INTEGER NOT NULL "
                    "DEFAULT 0, PRIMARY KEY "
                    "(\"business_id\"));"},
    {"payment_methods",
     "CREATE TABLE IF NOT EXISTS \"payment_methods\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL "
     "REFERENCES "
     "businesses (id) ON DELETE CASCADE, \"name\" TEXT NOT NULL, \"sort_order\" INTEGER NOT NULL DEFAULT 0, "
     "\"deleted_at\" INTEGER NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
    {"categories", "CREATE TABLE IF NOT EXISTS \"categories\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT "
                   "NOT NULL REFERENCES "
                   "businesses (id) ON DELETE CASCADE, \"name\" TEXT NOT NULL, \"icon_name\" TEXT NOT NULL "
                   "DEFAULT 'restaurant', "
                   "\"created_at\" INTEGER NOT NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
                   "PRIMARY KEY (\"id\"));"},
    {"products",
     "CREATE TABLE IF NOT EXISTS \"products\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL "
     "REFERENCES "
     "businesses (id) ON DELETE CASCADE, \"name\" TEXT NOT NULL, \"description\" TEXT NULL, \"price\" "
     "INTEGER NOT "
     "NULL, \"cost_price\" INTEGER NOT NULL DEFAULT 0, \"stock_qty\" INTEGER NOT NULL DEFAULT 0, \"sku\" "
     "TEXT NULL, "
     "\"barcode\" TEXT NULL, \"image\" TEXT NULL, \"category_id\" TEXT NULL REFERENCES categories (id) ON "
     "DELETE SET "
     "NULL, \"is_available\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_available\" IN (0, 1)), \"is_service\" "
     "INTEGER "
     "NOT NULL DEFAULT 0 CHECK (\"is_service\" IN (0, 1)), \"tracks_stock\" INTEGER NOT NULL DEFAULT 1 CHECK "
     "(\"tracks_stock\" IN (0, 1)), \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL, "
     "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
    {"customers", "CREATE TABLE IF NOT EXISTS \"customers\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT "
                  "NULL REFERENCES "
                  "businesses (id) ON DELETE CASCADE, \"name\" TEXT NOT NULL, \"phone\" TEXT NULL, \"email\" "
                  "TEXT NULL, \"note\" "
                  "TEXT NULL, \"is_walk_in\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_walk_in\" IN (0, 1)), "
                  "\"created_at\" INTEGER "
                  "NOT NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
    {"restaurant_tables",
     "CREATE TABLE IF NOT EXISTS \"restaurant_tables\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL "
     "REFERENCES businesses (id) ON DELETE CASCADE, \"name\" TEXT NOT NULL, \"table_number\" INTEGER NOT "
     "NULL, "
     "\"capacity\" INTEGER NOT NULL DEFAULT 4, \"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" "
     "IN (0, "
     "1)), \"created_at\" INTEGER NOT NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY "
     "(\"id\"), "
     "UNIQUE(business_id, name));"},
    {"staff_users", "CREATE TABLE IF NOT EXISTS \"staff_users\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT "
                    "NOT NULL REFERENCES "
                    "businesses (id) ON DELETE CASCADE, \"display_name\" TEXT NOT NULL, \"role\" TEXT NOT "
                    "NULL, \"pin_salt\" TEXT "
                    "NOT NULL, \"pin_hash\" TEXT NOT NULL, \"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK "
                    "(\"is_active\" IN (0, 1)), "
                    "\"created_at\" INTEGER NOT NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', "
                    "PRIMARY KEY (\"id\"));"},
    {"sales",
     "CREATE TABLE IF NOT EXISTS \"sales\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL REFERENCES "
     "businesses (id) ON DELETE CASCADE, \"total_amount\" INTEGER NOT NULL, \"discount_amount\" INTEGER NOT "
     "NULL "
     "DEFAULT 0, \"service_charge_amount\" INTEGER NOT NULL DEFAULT 0, \"tax_amount\" INTEGER NOT NULL "
     "DEFAULT 0, "
     "\"final_amount\" INTEGER NOT NULL, \"payment_method\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL, "
     "\"user_id\" TEXT NULL REFERENCES staff_users (id) ON DELETE SET NULL, \"device_id\" TEXT NOT NULL "
     "REFERENCES "
     "business_devices (id) ON DELETE RESTRICT, \"device_code\" TEXT NOT NULL, \"device_sequence\" INTEGER "
     "NOT NULL, "
     "\"sale_number\" TEXT NOT NULL, \"refunded_at\" INTEGER NULL, \"customer_id\" TEXT NULL REFERENCES "
     "customers "
     "(id) ON DELETE SET NULL, \"sale_type\" TEXT NOT NULL DEFAULT 'cash', \"paid_amount\" INTEGER NOT NULL "
     "DEFAULT "
     "0, \"balance_amount\" INTEGER NOT NULL DEFAULT 0, \"payment_status\" TEXT NOT NULL DEFAULT 'paid', "
     "\"order_status\" TEXT NOT NULL DEFAULT 'closed', \"table_name\" TEXT NULL, \"table_number\" INTEGER "
     "NULL, "
     "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"), UNIQUE(business_id, device_id, "
     "device_sequence), UNIQUE(business_id, sale_number));"},
    {"sale_payment_splits", "CREATE TABLE IF NOT EXISTS \"sale_payment_splits\" (\"id\" TEXT NOT NULL, "
                            "\"sale_id\" TEXT NOT NULL REFERENCES "
                            "sales (id) ON DELETE CASCADE, \"method_name\" TEXT NOT NULL, \"amount\" INTEGER "
                            "NOT NULL, \"sync_status\" TEXT "
                            "NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
    {"sale_items",
     "CREATE TABLE IF NOT EXISTS \"sale_items\" (\"id\" TEXT NOT NULL, \"sale_id\" TEXT NOT NULL REFERENCES "
     "sales "
     "(id) ON DELETE CASCADE, \"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "
     "\"quantity\" "
     "INTEGER NOT NULL, \"price\" INTEGER NOT NULL, \"total\" INTEGER NOT NULL, \"item_status\" TEXT NOT "
     "NULL "
     "DEFAULT 'completed', \"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
    {"stock_adjustments",
     "CREATE TABLE IF NOT EXISTS \"stock_adjustments\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT NULL "
     "REFERENCES businesses (id) ON DELETE CASCADE, \"product_id\" TEXT NOT NULL REFERENCES products (id) ON "
     "DELETE "
     "RESTRICT, \"quantity_delta\" INTEGER NOT NULL, \"reason_code\" TEXT NOT NULL, \"note\" TEXT NULL, "
     "\"created_at\" INTEGER NOT NULL, \"user_id\" TEXT NULL REFERENCES staff_users (id) ON DELETE SET NULL, "
     "\"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
    {"expenses", "CREATE TABLE IF NOT EXISTS \"expenses\" (\"id\" TEXT NOT NULL, \"business_id\" TEXT NOT "
                 "NULL REFERENCES "
                 "businesses (id) ON DELETE CASCADE, \"category\" TEXT NOT NULL, \"amount\" INTEGER NOT "
                 "NULL, \"note\" TEXT NULL, "
                 "\"expense_date\" INTEGER NOT NULL, \"payment_method\" TEXT NULL, \"user_id\" TEXT NULL "
                 "REFERENCES staff_users "
                 "(id) ON DELETE SET NULL, \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL, "
                 "\"deleted_at\" "
                 "INTEGER NULL, \"sync_status\" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY (\"id\"));"},
};

// Loads no old script, so db creates its tables from the current statements and the stored text
// can be compared directly with them.
class TableSchema : public DatabaseTest, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(TableSchema, MatchesTheGoldenTextInCodeAndInTheFile) {
    const SchemaCase& c = GetParam();
    // The names and statements are plain ASCII, so reading them as Latin-1 changes nothing.
    const QString table = QString::fromLatin1(c.table);
    const QString expected = QString::fromLatin1(c.createSql);

    // The whole list is fetched for each table, because the position within it is checked as well
    // as the text. The position expected is the index of the entry in kSchemas: 0 for businesses,
    // 5 for products, 13 for expenses.
    const QStringList statements = db->createTableStatements();
    const auto position = std::find_if(std::begin(kSchemas), std::end(kSchemas),
                                       [&](const SchemaCase& s) { return table == QLatin1String(s.table); }) -
                          std::begin(kSchemas);
    // Has to stop the test on a mismatch, since at() below needs a valid index and the highest one
    // used is 13. The number is written out, so adding a table means changing it together with
    // kSchemas. Tables created by other means, such as sync_tombstones, are not in this list.
    ASSERT_EQ(statements.size(), 14);
    EXPECT_EQ(statements.at(position), expected); // also checks the creation order

    // What `sqlite3 file .schema` shows: the statement as run, without the
    // IF NOT EXISTS clause and the final semicolon.
    QString stored = expected;
    // SQLite drops this clause when it stores the statement, so CREATE TABLE IF NOT EXISTS "sales"
    // (...) is kept as CREATE TABLE "sales" (...). The space at the end of the search text goes
    // too; otherwise two would be left before the name.
    stored.remove(QStringLiteral("IF NOT EXISTS "));
    // Removes exactly one character, so each expected text has to end with its semicolon and
    // nothing after it.
    stored.chop(1);
    // Here the table name is an ordinary value compared with a column, so it can be bound as a
    // parameter. SQLite keeps the rest of the statement as it was written, including quotes and
    // spaces, which is why a plain text comparison works.
    EXPECT_EQ(
        rawValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
            .toString(),
        stored);
}

// Makes one test per array entry, so a wrong statement is reported under its own table. Test names
// may hold only letters, digits and underscores, which table names such as sale_payment_splits
// satisfy.
INSTANTIATE_TEST_SUITE_P(, TableSchema, ::testing::ValuesIn(kSchemas),
                         [](const auto& info) { return std::string(info.param.table); });

} // namespace
