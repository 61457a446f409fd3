/*
 * Drives the table objects of AppDatabase with inserts, partial writes and replaces, then checks
 * what landed in SQLite. Three parameterised suites take their cases from arrays of small
 * functions that receive the open database, and the remaining tests follow a single table through
 * an insert and often an update. Raw SQL shows the stored form, such as money in hundredths, while
 * typed selects show the form callers get back. Table calls return futures, so a test waits on one
 * before it reads the result.
 */
#include "database_fixture.h"

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// No defaults case inserts a business with this id first, so the child rows must be accepted
// without a parent row.
const QString kBusiness = QStringLiteral("b1");

// --- inserting only what each insert form requires stores the column defaults ------------

struct DefaultsCase {
    // Serves twice: as the table name in the SELECT and as the test name suffix. It must therefore
    // be unique in the array and hold only letters, digits and underscores.
    const char* table;
    // Must block until the insert has finished, because the test reads the table straight after
    // the call.
    std::function<void(AppDatabase&, const QDateTime&)> insert;
    QList<std::pair<const char*, QVariant>> expected; // raw stored values; an invalid QVariant means NULL
};

// Has to be defined above kDefaults, which copies it during static initialisation; within one
// source file that runs from top to bottom.
const QVariant kNull;

// Besides defaults, the lists hold some values passed to the insert, which shows how they are
// converted. Columns not listed, such as created_at, are not checked.
const DefaultsCase kDefaults[] = {
    {"businesses",
     [](AppDatabase& db, const QDateTime& now) {
         db.businesses().insert(BusinessesCompanion::insert(QStringLiteral("Shop"), now)).waitForFinished();
     },
     {{"logo", kNull},
      {"phone", kNull},
      {"address", kNull},
      {"currency", "USD"},
      {"block_sale_when_out_of_stock", 1},
      {"discount_enabled", 0},
      {"allow_credit_sales", 0},
      {"discount_mode", "seller"},
      {"discount_value", 0},
      {"tax_percent", 0.0},
      {"service_charge_percent", 0.0},
      {"min_stock_quantity_alert", 10},
      {"sync_enabled", 0},
      {"sync_code", "000000"},
      {"recovery_code_hash", kNull},
      {"recovery_code_acknowledged_at", kNull},
      {"sync_status", "pending"}}},
    {"business_devices",
     [](AppDatabase& db, const QDateTime& now) {
         db.businessDevices()
             .insert(BusinessDevicesCompanion::insert(kBusiness, "T1", now))
             .waitForFinished();
     },
     {{"device_code", "T1"}, {"sync_status", "pending"}}},
    {"sync_states",
     [](AppDatabase& db, const QDateTime&) {
         db.syncStates().insert(SyncStatesCompanion::insert(kBusiness)).waitForFinished();
     },
     {{"last_pulled_cursor", 0},
      {"last_pull_at", kNull},
      {"last_push_at", kNull},
      {"last_error", kNull},
      {"last_known_auth_epoch", 0}}},
    {"payment_methods",
     [](AppDatabase& db, const QDateTime&) {
         db.paymentMethods().insert(PaymentMethodsCompanion::insert(kBusiness, "Cash")).waitForFinished();
     },
     {{"sort_order", 0}, {"deleted_at", kNull}, {"sync_status", "pending"}}},
    {"categories",
     [](AppDatabase& db, const QDateTime& now) {
         db.categories().insert(CategoriesCompanion::insert(kBusiness, "General", now)).waitForFinished();
     },
     {{"icon_name", "restaurant"}, {"sync_status", "pending"}}},
    {"products",
     [](AppDatabase& db, const QDateTime& now) {
         // The price 2.5 is stored as 250, while cost_price, which the insert form does not take,
         // falls back to 0.
         db.products().insert(ProductsCompanion::insert(kBusiness, "Tea", 2.5, now, now)).waitForFinished();
     },
     {{"description", kNull},
      {"price", 250},
      {"cost_price", 0},
      {"stock_qty", 0},
      {"sku", kNull},
      {"barcode", kNull},
      {"image", kNull},
      {"category_id", kNull},
      {"is_available", 1},
      {"is_service", 0},
      {"tracks_stock", 1},
      {"sync_status", "pending"}}},
    {"customers",
     [](AppDatabase& db, const QDateTime& now) {
         db.customers().insert(CustomersCompanion::insert(kBusiness, "Ann", now)).waitForFinished();
     },
     {{"phone", kNull}, {"email", kNull}, {"note", kNull}, {"is_walk_in", 0}, {"sync_status", "pending"}}},
    {"restaurant_tables",
     [](AppDatabase& db, const QDateTime& now) {
         // Table number 0 is passed on purpose: it must be stored as 0 and not be taken for a
         // missing value.
         db.restaurantTables()
             .insert(RestaurantTablesCompanion::insert(kBusiness, "Takeaway", 0, now))
             .waitForFinished();
     },
     {{"table_number", 0}, {"capacity", 4}, {"is_active", 1}, {"sync_status", "pending"}}},
    {"staff_users",
     [](AppDatabase& db, const QDateTime& now) {
         db.staffUsers()
             .insert(StaffUsersCompanion::insert(kBusiness, "Ada", "admin", "salt", "hash", now))
             .waitForFinished();
     },
     {{"is_active", 1}, {"sync_status", "pending"}}},
    {"sales",
     [](AppDatabase& db, const QDateTime& now) {
         // 19.99 has no exact binary form, and 19.99 * 100 comes out just below 1999. Cutting off
         // the fraction would store 1998, so expecting 1999 also checks that the conversion
         // rounds.
         db.sales()
             .insert(
                 SalesCompanion::insert(kBusiness, 19.99, 19.99, "Cash", now, "d1", "T1", 1, "QV-T1-00001"))
             .waitForFinished();
     },
     {{"total_amount", 1999},
      {"discount_amount", 0},
      {"service_charge_amount", 0},
      {"tax_amount", 0},
      {"final_amount", 1999},
      {"user_id", kNull},
      {"refunded_at", kNull},
      {"customer_id", kNull},
      {"sale_type", "cash"},
      {"paid_amount", 0},
      {"balance_amount", 0},
      {"payment_status", "paid"},
      {"order_status", "closed"},
      {"table_name", kNull},
      {"table_number", kNull},
      {"sync_status", "pending"}}},
    {"sale_payment_splits",
     [](AppDatabase& db, const QDateTime&) {
         db.salePaymentSplits()
             .insert(SalePaymentSplitsCompanion::insert("s1", "Cash", 12.5))
             .waitForFinished();
     },
     {{"amount", 1250}, {"sync_status", "pending"}}},
    {"sale_items",
     [](AppDatabase& db, const QDateTime&) {
         // Only the money arguments are scaled: quantity 2 stays 2, while 2.5 and 5.0 become 250
         // and 500.
         db.saleItems().insert(SaleItemsCompanion::insert("s1", "p1", 2, 2.5, 5.0)).waitForFinished();
     },
     {{"quantity", 2},
      {"price", 250},
      {"total", 500},
      {"item_status", "completed"},
      {"sync_status", "pending"}}},
    {"stock_adjustments",
     [](AppDatabase& db, const QDateTime& now) {
         // A negative delta keeps its sign, and a made-up reason code is stored unchanged, so this
         // insert holds reasons to no fixed list.
         db.stockAdjustments()
             .insert(StockAdjustmentsCompanion::insert(kBusiness, "p1", -3, "not_a_listed_code", now))
             .waitForFinished();
     },
     {{"quantity_delta", -3},
      {"reason_code", "not_a_listed_code"},
      {"note", kNull},
      {"user_id", kNull},
      {"sync_status", "pending"}}},
    {"expenses",
     [](AppDatabase& db, const QDateTime& now) {
         db.expenses()
             .insert(ExpensesCompanion::insert(kBusiness, "Rent", 45.5, now, now, now))
             .waitForFinished();
     },
     {{"amount", 4550},
      {"note", kNull},
      {"payment_method", kNull},
      {"user_id", kNull},
      {"deleted_at", kNull},
      {"sync_status", "pending"}}},
};

// GoogleTest builds a new fixture object for each parameter. The one-row check below relies on
// each case starting with an empty table.
class InsertDefaults : public DatabaseTest, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(InsertDefaults, StoresTheColumnDefaults) {
    const DefaultsCase& c = GetParam();
    c.insert(*db, clock.now());
    // SQL cannot bind a table name as a parameter, so it is put into the text. Reading raw rows
    // bypasses the typed mapping, which would turn 250 back into 2.5.
    const QList<SqlRow> rows =
        rawSelect(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(c.table)));
    // ASSERT rather than EXPECT, since first() on an empty list is not allowed.
    ASSERT_EQ(rows.size(), 1);
    const SqlRow& row = rows.first();
    // A UUID in text form without braces has 32 hex digits and 4 hyphens, 36 characters in all.
    // The check is skipped for a table that has no id column.
    if (row.contains(QStringLiteral("id"))) {
        EXPECT_EQ(row.value(QStringLiteral("id")).toString().size(), 36);
    }
    for (const auto& [column, expected] : c.expected) {
        const QVariant stored = row.value(QString::fromLatin1(column));
        if (!expected.isValid()) {
            EXPECT_FALSE(stored.isValid()) << column << " holds " << stored.toString().toStdString();
        } else {
            EXPECT_TRUE(stored.isValid()) << column << " is NULL";
            // Comparing as text lets the int literals above match whatever integer type the driver
            // returns, but it also makes 0 and 0.0 equal. Text that looks numeric is still told
            // apart: "000000" stored as a number would read back as "0".
            EXPECT_EQ(stored.toString(), expected.toString()) << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, InsertDefaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.table); });

// --- the fields each table reports missing from an empty insert ---------------------------

template <typename Table>
QStringList missingOnInsert(const Table& table) {
    // An empty companion has no field set, so validation in insert mode (the true argument)
    // reports each required field it finds missing. The fields are gathered in the order reported.
    QStringList fields;
    for (const auto& [field, failure] : table.validateIntegrity(typename Table::Companion{}, true)) {
        // EXPECT is needed here because ASSERT returns without a value and so does not compile in
        // a function that returns a list.
        EXPECT_EQ(failure, kRequiredFailure);
        fields.append(field);
    }
    return fields;
}

struct RequiredCase {
    const char* table;
    // The lambda hides the table's type, so one array can hold calls to different instances of the
    // missingOnInsert template.
    std::function<QStringList(AppDatabase&)> missing;
    QStringList expected;
};

// These are companion field names, not column names. Money fields are absent even where the insert
// form takes them: sales lists no amounts, and products lists no price.
const RequiredCase kRequired[] = {
    {"businesses", [](AppDatabase& db) { return missingOnInsert(db.businesses()); }, {"name", "createdAt"}},
    {"business_devices",
     [](AppDatabase& db) { return missingOnInsert(db.businessDevices()); },
     {"businessId", "deviceCode", "createdAt"}},
    {"sync_states", [](AppDatabase& db) { return missingOnInsert(db.syncStates()); }, {"businessId"}},
    {"payment_methods",
     [](AppDatabase& db) { return missingOnInsert(db.paymentMethods()); },
     {"businessId", "name"}},
    {"categories",
     [](AppDatabase& db) { return missingOnInsert(db.categories()); },
     {"businessId", "name", "createdAt"}},
    {"products",
     [](AppDatabase& db) { return missingOnInsert(db.products()); },
     {"businessId", "name", "createdAt", "updatedAt"}},
    {"customers",
     [](AppDatabase& db) { return missingOnInsert(db.customers()); },
     {"businessId", "name", "createdAt"}},
    {"restaurant_tables",
     [](AppDatabase& db) { return missingOnInsert(db.restaurantTables()); },
     {"businessId", "name", "tableNumber", "createdAt"}},
    {"staff_users",
     [](AppDatabase& db) { return missingOnInsert(db.staffUsers()); },
     {"businessId", "displayName", "role", "pinSalt", "pinHash", "createdAt"}},
    {"sales",
     [](AppDatabase& db) { return missingOnInsert(db.sales()); },
     {"businessId", "paymentMethod", "createdAt", "deviceId", "deviceCode", "deviceSequence", "saleNumber"}},
    {"sale_payment_splits",
     [](AppDatabase& db) { return missingOnInsert(db.salePaymentSplits()); },
     {"saleId", "methodName"}},
    {"sale_items",
     [](AppDatabase& db) { return missingOnInsert(db.saleItems()); },
     {"saleId", "productId", "quantity"}},
    {"stock_adjustments",
     [](AppDatabase& db) { return missingOnInsert(db.stockAdjustments()); },
     {"businessId", "productId", "quantityDelta", "reasonCode", "createdAt"}},
    {"expenses",
     [](AppDatabase& db) { return missingOnInsert(db.expenses()); },
     {"businessId", "category", "expenseDate", "createdAt", "updatedAt"}},
};

class RequiredOnInsert : public DatabaseTest, public ::testing::WithParamInterface<RequiredCase> {};

TEST_P(RequiredOnInsert, ReportsTheRequiredNonMoneyFieldsInColumnOrder) {
    // List equality depends on order, so a field reported in the wrong place fails just as a
    // missing one does.
    EXPECT_EQ(GetParam().missing(*db), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, RequiredOnInsert, ::testing::ValuesIn(kRequired),
                         [](const auto& info) { return std::string(info.param.table); });

// --- uniqueness ------------------------------------------------------------------------

using Insert = std::function<QFuture<qint64>(AppDatabase&, const QDateTime&)>;

// Builds an insert without running it, so a case can hold two of them. The captured pointers stay
// valid because the cases pass string literals. The future is returned unwaited, leaving the test
// to decide how a failure is handled.
Insert device(const char* business, const char* code) {
    return [=](AppDatabase& db, const QDateTime& now) {
        return db.businessDevices().insert(BusinessDevicesCompanion::insert(business, code, now));
    };
}
// The device code is always "T1", even for different device ids. SequenceOnTwoDevices therefore
// shows that sequences are kept apart by device id and not by code.
Insert sale(const char* business, const char* deviceId, qint64 sequence, const char* number) {
    return [=](AppDatabase& db, const QDateTime& now) {
        return db.sales().insert(
            SalesCompanion::insert(business, 1, 1, "Cash", now, deviceId, "T1", sequence, number));
    };
}
// The table number is always 1, so the accepted pair "Patio" and "patio" also shows that a number
// may repeat within one business.
Insert diningTable(const char* business, const char* name) {
    return [=](AppDatabase& db, const QDateTime& now) {
        return db.restaurantTables().insert(RestaurantTablesCompanion::insert(business, name, 1, now));
    };
}

struct UniqueCase {
    const char* name;
    Insert first;
    Insert second;
    bool refused;
};

// Each refused sale pair clashes on one rule only. SaleNumberTwiceInOneBusiness changes the device
// so the sequence is free, and SequenceTwiceOnOneDevice changes the number.
// SaleNumberInTwoBusinesses repeats device, sequence and number, so both rules must apply per
// business.
const UniqueCase kUnique[] = {
    {"DeviceCodeTwiceInOneBusiness", device("b1", "T1"), device("b1", "T1"), true},
    {"DeviceCodeInTwoBusinesses", device("b1", "T1"), device("b2", "T1"), false},
    {"SaleNumberTwiceInOneBusiness", sale("b1", "d1", 1, "QV-T1-00001"), sale("b1", "d2", 1, "QV-T1-00001"),
     true},
    {"SaleNumberInTwoBusinesses", sale("b1", "d1", 1, "QV-T1-00001"), sale("b2", "d1", 1, "QV-T1-00001"),
     false},
    {"SequenceTwiceOnOneDevice", sale("b1", "d1", 1, "QV-T1-00001"), sale("b1", "d1", 1, "QV-T1-00002"),
     true},
    {"SequenceOnTwoDevices", sale("b1", "d1", 1, "QV-T1-00001"), sale("b1", "d2", 1, "QV-T2-00001"), false},
    {"TableNameTwiceInOneBusiness", diningTable("b1", "Patio"), diningTable("b1", "Patio"), true},
    {"TableNameDiffersInCase", diningTable("b1", "Patio"), diningTable("b1", "patio"), false},
    {"TableNameInTwoBusinesses", diningTable("b1", "Patio"), diningTable("b2", "Patio"), false},
};

class Uniqueness : public DatabaseTest, public ::testing::WithParamInterface<UniqueCase> {};

TEST_P(Uniqueness, RefusesOnlyDuplicatesWithinABusiness) {
    const UniqueCase& c = GetParam();
    c.first(*db, clock.now()).waitForFinished();
    if (c.refused) {
        // EXPECT_THROW could not look at the error code. Waiting on the future rethrows the
        // exception it stored, so the wait has to be inside the try block.
        try {
            c.second(*db, clock.now()).waitForFinished();
            FAIL() << "duplicate accepted";
        } catch (const SqliteException& e) {
            // The extended code is the primary code 19 plus 8 * 256. It differs from a primary key
            // clash, which is 1555.
            EXPECT_EQ(e.code(), 2067); // SQLITE_CONSTRAINT_UNIQUE
        }
    } else {
        EXPECT_NO_THROW(c.second(*db, clock.now()).waitForFinished());
    }
}

INSTANTIATE_TEST_SUITE_P(, Uniqueness, ::testing::ValuesIn(kUnique),
                         [](const auto& info) { return std::string(info.param.name); });

// --- table-specific behaviour ----------------------------------------------------------

class TablesTest : public DatabaseTest {};

TEST_F(TablesTest, BusinessDiscountIsMoneyAndPercentagesAreReals) {
    auto business = BusinessesCompanion::insert(QStringLiteral("Shop"), clock.now());
    business.discountMode = QStringLiteral("fixed");
    business.discountValue = 12.5;
    business.taxPercent = 7.5;
    db->businesses().insert(business).waitForFinished();
    EXPECT_EQ(rawValue(QStringLiteral("SELECT discount_value FROM businesses")).toLongLong(), 1250);
    // typeof shows the storage class, which the text comparison in the defaults test cannot. The
    // percentage stays 7.5 and is not scaled to 750 as money would be.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT typeof(tax_percent) || ':' || tax_percent FROM businesses"))
                  .toString(),
              "real:7.5");
    const BusinessesData row = db->businesses().select().result().value(0);
    EXPECT_DOUBLE_EQ(row.discountValue, 12.5);
    EXPECT_DOUBLE_EQ(row.taxPercent, 7.5);
}

TEST_F(TablesTest, SaleDiningTableColumnsAndJson) {
    auto order =
        SalesCompanion::insert(kBusiness, 19.99, 19.99, "Pending", clock.now(), "d1", "T1", 1, "QV-T1-00001");
    order.diningTableName = QStringLiteral("Takeaway");
    // Zero must survive as a real value: an integer in the column and a filled optional in the
    // row, not NULL.
    order.diningTableNumber = 0;
    order.orderStatus = QStringLiteral("open");
    db->sales().insert(order).waitForFinished();

    // In SQL, joining with NULL gives NULL, so this one string also proves that both columns are
    // set.
    EXPECT_EQ(
        rawValue(QStringLiteral("SELECT table_name || ':' || typeof(table_number) || ':' || table_number "
                                "FROM sales"))
            .toString(),
        "Takeaway:integer:0");
    const Sale row = db->sales().select().result().value(0);
    EXPECT_EQ(row.diningTableNumber, std::optional<qint64>(0));
    const QJsonObject json = row.toJson();
    EXPECT_DOUBLE_EQ(json.value("finalAmount").toDouble(), 19.99);
    EXPECT_TRUE(json.value("refundedAt").isNull());
    EXPECT_EQ(json.value("diningTableName").toString(), "Takeaway");
    // QJsonObject sorts its keys, so field order can only be checked on the entry list.
    EXPECT_EQ(row.toJsonEntries().last().first, "syncStatus");
}

TEST_F(TablesTest, RefundWritesOnlyItsColumnAndMarksTheSalePending) {
    db->sales()
        .insert(SalesCompanion::insert(kBusiness, 10, 10, "Cash", clock.now(), "d1", "T1", 1, "QV-T1-00001"))
        .waitForFinished();
    // New rows start as pending. Setting synced through raw SQL first is what makes the later
    // pending check prove that the write changed the status.
    rawExecute(QStringLiteral("UPDATE sales SET sync_status = 'synced'"));
    const Sale before = db->sales().select().result().value(0);

    SalesCompanion refund;
    refund.refundedAt = std::optional<QDateTime>(clock.now());
    EXPECT_EQ(db->sales().write(refund, QStringLiteral("id = ?"), {before.id}).result(), 1);

    Sale expected = before;
    // Times are stored in whole seconds, so any milliseconds are cut from the expected value:
    // 12:00:00.250 would read back as 12:00:00.000.
    expected.refundedAt = QDateTime::fromSecsSinceEpoch(clock.now().toSecsSinceEpoch());
    expected.syncStatus = QStringLiteral("pending");
    // Comparing the whole row proves that the fields left unset in the refund were not
    // overwritten.
    EXPECT_EQ(db->sales().select().result().value(0), expected);
}

TEST_F(TablesTest, StaffRoleIsStoredAsGivenAndDeactivationByReplaceIsPending) {
    auto staff = StaffUsersCompanion::insert(kBusiness, "Sam", "Barista", "salt", "hash", clock.now());
    const QString id = generateUuid();
    // The id is set by hand so that replace, given the same companion later, addresses the row
    // already inserted.
    staff.id = id;
    db->staffUsers().insert(staff).waitForFinished();
    rawExecute(QStringLiteral("UPDATE staff_users SET sync_status = 'synced'"));

    // The companion sets no sync status, yet the replaced row must go from synced back to pending.
    staff.isActive = false;
    EXPECT_TRUE(db->staffUsers().replace(staff).result());
    const StaffUser row = db->staffUsers().select().result().value(0);
    EXPECT_EQ(row.role, "Barista");
    EXPECT_FALSE(row.isActive);
    EXPECT_EQ(row.syncStatus, "pending");
}

TEST_F(TablesTest, SoftDeletedExpenseStaysAndIsPending) {
    auto expense = ExpensesCompanion::insert(kBusiness, "Rent", 45.5, clock.now(), clock.now(), clock.now());
    db->expenses().insert(expense).waitForFinished();
    rawExecute(QStringLiteral("UPDATE expenses SET sync_status = 'synced'"));

    // Moves the clock so the deletion time differs from the creation times; otherwise a mix-up
    // between them would go unnoticed.
    clock.advance(std::chrono::hours(1));
    ExpensesCompanion softDelete;
    softDelete.deletedAt = std::optional<QDateTime>(clock.now());
    softDelete.updatedAt = clock.now();
    // No condition is given, so the write is not limited to one id; that is enough here because
    // the table holds a single row.
    db->expenses().write(softDelete).waitForFinished();

    const QList<Expense> rows = db->expenses().select().result();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().deletedAt, std::optional<QDateTime>(clock.now()));
    EXPECT_EQ(rows.first().syncStatus, "pending");
    EXPECT_DOUBLE_EQ(rows.first().amount, 45.5);
    EXPECT_EQ(rows.first().toJson().value("deletedAt").toInteger(), clock.now().toMSecsSinceEpoch());
}

TEST_F(TablesTest, PaymentMethodJsonGivesDeletionTimeInMillisecondsOrNull) {
    auto method = PaymentMethodsCompanion::insert(kBusiness, "Card");
    db->paymentMethods().insert(method).waitForFinished();
    EXPECT_TRUE(db->paymentMethods().select().result().value(0).toJson().value("deletedAt").isNull());
    // Writing the column directly fixes the stored seconds, so the expected JSON value is exactly
    // 1700000000 * 1000.
    rawExecute(QStringLiteral("UPDATE payment_methods SET deleted_at = 1700000000"));
    EXPECT_EQ(db->paymentMethods().select().result().value(0).toJson().value("deletedAt").toInteger(),
              1700000000000LL);
}

} // namespace
