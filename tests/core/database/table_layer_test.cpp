/*
 * Runs the typed table objects against an SQLite database and checks both directions of their
 * mapping: change-sets (the companions) become insert, partial write, replace and upsert
 * statements, and stored rows become records, text and JSON. Table calls hand back a pending
 * result, so a test must wait on it before looking at the database, and a refused call surfaces as
 * an exception from result(). Many tests write through one path and look through the other: raw
 * SQL shows what the table layer really stored, or plants values that the layer must then read.
 */
#include "database_fixture.h"

#include <QRegularExpression>

#include <limits>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class TableLayerTest : public DatabaseTest {
protected:
    // When no row matches, value(0) gives a default-constructed record instead of failing, so a
    // missing row shows up as wrong field values in the caller's expectations.
    BusinessesData readBusiness(const QString& id) {
        return db->businesses().select(QStringLiteral("id = ?"), {id}).result().value(0);
    }
};

TEST_F(TableLayerTest, InsertMakesAVersion4IdUnlessOneIsGiven) {
    db->businesses()
        .insert(BusinessesCompanion::insert(QStringLiteral("Fresh"), clock.now()))
        .waitForFinished();
    // The factory takes only the required columns, so an id of one's own is assigned afterwards.
    // Sorting by name later puts "Fresh" with its generated id at index 0 and "Given" at index 1.
    auto given = BusinessesCompanion::insert(QStringLiteral("Given"), clock.now());
    given.id = QStringLiteral("my-id");
    db->businesses().insert(given).waitForFinished();

    const QList<BusinessesData> rows = db->businesses().select({}, {}, QStringLiteral("name")).result();
    ASSERT_EQ(rows.size(), 2);
    // Beyond the grouping, two digits are pinned: the third group must start with 4, the version,
    // and the fourth with 8, 9, a or b, the variant. Upper-case digits or surrounding braces would
    // not match.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(v4.match(rows.at(0).id).hasMatch()) << rows.at(0).id.toStdString();
    EXPECT_EQ(rows.at(1).id, "my-id");
}

TEST_F(TableLayerTest, MissingRequiredColumnIsRefusedWithTheIntegrityMessage) {
    // Built without the insert() factory, whose parameters would have demanded a creation time;
    // this is how a required column can be left absent.
    BusinessesCompanion companion;
    companion.name = QStringLiteral("No time");
    try {
        db->businesses().insert(companion).result();
        FAIL() << "insert without createdAt succeeded";
    } catch (const InvalidDataException& e) {
        // Only the two ends of the message are compared, so the columns between name and rowid can
        // change without touching this test.
        EXPECT_TRUE(
            e.message().startsWith("Sorry, BusinessesCompanion(id: Value.absent(), name: Value(No time), "))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(", rowid: Value.absent()) cannot be used for that because: \n"
                                         "• createdAt: This value was required, but isn't present\n"))
            << e.message().toStdString();
    }
    // The refusal must leave no row behind, not merely report an error.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), 0);
}

TEST_F(TableLayerTest, IntegrityMessageListsEveryFailureAndHidesSecrets) {
    StaffUsersCompanion companion;
    // A null text counts as carried, so it gets the "not nullable" reason, while displayName, role
    // and createdAt, never assigned, get the "required" one.
    companion.businessId = QString(); // a null text in a NOT NULL column
    companion.pinSalt = QStringLiteral("salt-1234");
    companion.pinHash = QStringLiteral("hash-5678");
    try {
        db->staffUsers().insert(companion).result();
        FAIL() << "insert succeeded";
    } catch (const InvalidDataException& e) {
        const QString message = e.message();
        EXPECT_FALSE(message.contains("salt-1234"));
        EXPECT_FALSE(message.contains("hash-5678"));
        // The Value(...) wrapper stays visible around a hidden secret, so a reader can still tell
        // a carried entry from an absent one.
        EXPECT_TRUE(message.contains("pinSalt: Value(<redacted>), pinHash: Value(<redacted>)"));
        // Failures are gathered rather than stopping at the first. The missing id is not among
        // them because insert makes one itself, and the two pin columns are carried.
        EXPECT_TRUE(message.endsWith(" cannot be used for that because: \n"
                                     "• businessId: This column is not nullable and doesn't have a default "
                                     "value. Null fields thus can't "
                                     "be inserted.\n"
                                     "• displayName: This value was required, but isn't present\n"
                                     "• role: This value was required, but isn't present\n"
                                     "• createdAt: This value was required, but isn't present\n"))
            << message.toStdString();
    }
}

TEST_F(TableLayerTest, RecordTextFormsHideSecrets) {
    const QString businessId = insertBusiness();
    auto staff = StaffUsersCompanion::insert(businessId, QStringLiteral("Ada"), QStringLiteral("admin"),
                                             QStringLiteral("s4lt"), QStringLiteral("h4sh"), clock.now());
    db->staffUsers().insert(staff).waitForFinished();
    const StaffUser row = db->staffUsers().select().result().value(0);
    EXPECT_TRUE(row.toString().startsWith("StaffUser(id: "));
    // isActive was not set on the change-set, so the true seen here comes from the column's
    // default.
    EXPECT_TRUE(
        row.toString().contains("role: admin, pinSalt: <redacted>, pinHash: <redacted>, isActive: true"));
    EXPECT_FALSE(row.toString().contains("h4sh"));
    EXPECT_TRUE(readBusiness(businessId).toString().contains("syncCode: <redacted>"));
}

TEST_F(TableLayerTest, MoneyIsStoredInHundredthsAndNonFiniteAmountsAreRefused) {
    const QString businessId = insertBusiness();
    auto product =
        ProductsCompanion::insert(businessId, QStringLiteral("Tea"), 19.99, clock.now(), clock.now());
    product.costPrice = 12.5;
    db->products().insert(product).waitForFinished();
    // Read raw to see the stored integer. In doubles 19.99 * 100 is 1998.9999999999998, so cutting
    // off the fraction would store 1998; the conversion has to round.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT price FROM products")).toLongLong(), 1999);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT cost_price FROM products")).toLongLong(), 1250);
    const Product row = db->products().select().result().value(0);
    EXPECT_DOUBLE_EQ(row.price, 19.99);
    EXPECT_DOUBLE_EQ(row.costPrice, 12.5);

    // Beyond 64-bit hundredths an amount would be stored clamped.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e17, -1e17}) {
        // NaN and the infinities have no integer form, and 1e17 becomes 1e19 hundredths, above the
        // 64-bit limit of about 9.22e18. Insert and partial write are both tried because each must
        // refuse the amount.
        auto broken =
            ProductsCompanion::insert(businessId, QStringLiteral("Broken"), bad, clock.now(), clock.now());
        EXPECT_THROW(db->products().insert(broken).result(), InvalidArgumentException);
        ProductsCompanion reprice;
        reprice.price = bad;
        EXPECT_THROW(db->products().write(reprice).result(), InvalidArgumentException);
    }
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM products")).toInt(), 1);
    // The refused writes had no filter, so one that slipped through would have changed the Tea
    // row's price.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT price FROM products")).toLongLong(), 1999);
}

TEST_F(TableLayerTest, MissingMoneyColumnIsLeftToTheDatabase) {
    const QString businessId = insertBusiness();
    ProductsCompanion noPrice =
        ProductsCompanion::insert(businessId, QStringLiteral("Tea"), 1.0, clock.now(), clock.now());
    // The factory insists on a price, so it is taken out again here. Unlike a missing createdAt,
    // this gap passes the integrity check and is stopped by the column's NOT NULL constraint,
    // hence the different exception type.
    noPrice.price = Value<double>::absent();
    try {
        db->products().insert(noPrice).result();
        FAIL() << "insert without price succeeded";
    } catch (const SqliteException& e) {
        // SQLite's extended code for a NOT NULL failure is 1299, which is 19 + 5 * 256; the
        // primary code is its low byte.
        EXPECT_EQ(e.primaryCode(), 19); // SQLITE_CONSTRAINT
        EXPECT_TRUE(e.sqliteMessage().contains("NOT NULL"));
    }
}

TEST_F(TableLayerTest, TimesAreWholeSecondsReadBackAsLocalTime) {
    // The 999 milliseconds tell cutting from rounding: 12:00:00.999 must come back as 12:00:00,
    // not 12:00:01.
    const QDateTime written(QDate(2026, 3, 14), QTime(12, 0, 0, 999));
    const QString businessId = generateUuid();
    auto companion = BusinessesCompanion::insert(QStringLiteral("Clock"), written);
    companion.id = businessId;
    db->businesses().insert(companion).waitForFinished();

    const BusinessesData row = readBusiness(businessId);
    EXPECT_EQ(row.createdAt, QDateTime(QDate(2026, 3, 14), QTime(12, 0, 0)));
    // Checked separately because QDateTime's == compares instants, so a UTC value for the same
    // moment would pass the line above.
    EXPECT_EQ(row.createdAt.timeSpec(), Qt::LocalTime);
    const qint64 stored = rawValue(QStringLiteral("SELECT created_at FROM businesses")).toLongLong();
    EXPECT_EQ(stored, written.toSecsSinceEpoch());
    // JSON carries milliseconds while the column holds seconds, so the exported number is a
    // multiple of 1000.
    EXPECT_EQ(row.toJson().value("createdAt").toInteger(), stored * 1000);
}

TEST_F(TableLayerTest, EmptyPartialWriteRunsNothing) {
    // With a row present, the 0 returned below cannot be explained by an empty table.
    insertBusiness();
    // A statement with this filter would fail; an empty change-set never builds one.
    EXPECT_EQ(db->businesses().write(BusinessesCompanion{}, QStringLiteral("not valid sql")).result(), 0);
}

TEST_F(TableLayerTest, PartialWriteTouchesOnlyCarriedEntries) {
    const QString id = insertBusiness();
    BusinessesCompanion contact;
    contact.phone = QStringLiteral("555");
    contact.address = QStringLiteral("Main St");
    db->businesses().write(contact, QStringLiteral("id = ?"), {id}).waitForFinished();

    BusinessesCompanion clearPhone;
    // Assigning nullopt carries a NULL to be written, which differs from leaving the entry absent.
    // The address is absent here and must therefore survive.
    clearPhone.phone = std::nullopt;
    EXPECT_EQ(db->businesses().write(clearPhone, QStringLiteral("id = ?"), {id}).result(), 1);
    EXPECT_TRUE(rawValue(QStringLiteral("SELECT phone FROM businesses")).isNull());
    EXPECT_EQ(readBusiness(id).address, std::optional<QString>(QStringLiteral("Main St")));
}

TEST_F(TableLayerTest, ReplaceResetsDefaultedColumnsAndKeepsTheRest) {
    const QString id = generateUuid();
    auto original = BusinessesCompanion::insert(QStringLiteral("Old"), clock.now());
    original.id = id;
    original.logo = QStringLiteral("logos/a.png");
    original.currency = QStringLiteral("EUR");
    db->businesses().insert(original).waitForFinished();
    // Moves the column off its default behind the table layer's back, so that the reset by replace
    // becomes visible.
    rawExecute(QStringLiteral("UPDATE businesses SET sync_status = 'synced'"));

    auto replacement = BusinessesCompanion::insert(QStringLiteral("New"), clock.now());
    replacement.id = id;
    EXPECT_TRUE(db->businesses().replace(replacement).result());

    // Three columns were left out of the replacement. The two with defaults go back to them
    // (synced to pending, EUR to USD), while logo keeps its stored value.
    const BusinessesData row = readBusiness(id);
    EXPECT_EQ(row.name, "New");
    EXPECT_EQ(row.syncStatus, "pending");
    EXPECT_EQ(row.currency, "USD"); // not carried, so back to its default
    EXPECT_EQ(row.logo, std::optional<QString>(QStringLiteral("logos/a.png")));

    // Replace finds its row by id and, unlike insert, does not make one up: an absent id throws,
    // and an id with no row returns false rather than inserting.
    replacement.id = Value<QString>::absent();
    EXPECT_THROW(db->businesses().replace(replacement).result(), InvalidArgumentException);
    replacement.id = QStringLiteral("missing");
    EXPECT_FALSE(db->businesses().replace(replacement).result());
}

TEST_F(TableLayerTest, InsertOrUpdateKeepsColumnsTheChangeSetLeavesOut) {
    const QString id = insertBusiness();
    auto first = SyncStatesCompanion::insert(id);
    first.lastPulledCursor = 42;
    first.lastError = QStringLiteral("pull_exception");
    db->syncStates().insertOrUpdate(first).waitForFinished();

    // Carries the same business id, so it must update the first row. lastError is carried as NULL
    // and gets cleared; lastPulledCursor is absent and stays 42, where a delete-and-insert would
    // have lost it.
    auto second = SyncStatesCompanion::insert(id);
    second.lastError = std::nullopt;
    second.lastKnownAuthEpoch = 3;
    db->syncStates().insertOrUpdate(second).waitForFinished();

    const QList<SyncState> rows = db->syncStates().select().result();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().lastPulledCursor, 42);
    EXPECT_EQ(rows.first().lastError, std::nullopt);
    EXPECT_EQ(rows.first().lastKnownAuthEpoch, 3);
}

TEST_F(TableLayerTest, StoredValuesAreReadByTheirKindsRules) {
    const QString businessId = insertBusiness();
    // Lets the update below store numbers a CHECK constraint could refuse, such as 2 in a flag
    // column. It is switched back on once they are in place.
    rawExecute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    rawExecute(
        QStringLiteral("UPDATE businesses SET sync_enabled = 2, block_sale_when_out_of_stock = 0, "
                       "min_stock_quantity_alert = 7.9, tax_percent = 8")); // a real written as an integer
    rawExecute(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
    const BusinessesData row = readBusiness(businessId);
    // 2 reads as true, so a flag is not compared with 1; 7.9 in a whole-number column is cut to 7,
    // not rounded to 8.
    EXPECT_TRUE(row.syncEnabled);
    EXPECT_FALSE(row.blockSaleWhenOutOfStock);
    EXPECT_EQ(row.minStockQuantityAlert, 7);
    EXPECT_DOUBLE_EQ(row.taxPercent, 8.0);
}

// Texts repeated down a column are shared by the reader; each row must still
// read its own value when the next one differs in a byte, is NULL or empty,
// or is stored as a number.
TEST_F(TableLayerTest, EachRowReadsItsOwnTextDownAColumn) {
    const QString businessId = insertBusiness();
    // Neighbouring rows are the point, so keep the order. Tea and Tee have equal length and differ
    // in the last byte, Téa has the same number of characters but one more UTF-8 byte, and the
    // number 42 sits directly above the text "42".
    const struct {
        QVariant name;
        QVariant description;
    } stored[] = {
        {"Tea", "Hot"}, {"Tea", "Hot"}, {"Tee", QVariant()}, {"Tea", "Hot"},
        {"", 42},       {"Tea", "42"},  {"Téa", "Hot"},      {"Tea", ""},
    };
    for (const auto& row : stored) {
        // Raw SQL gets the bare number and the NULL to the database without passing through a
        // change-set.
        rawExecute(
            QStringLiteral("INSERT INTO products (id, business_id, name, description, price, created_at, "
                           "updated_at) VALUES (?, ?, ?, ?, 100, 0, 0)"),
            {generateUuid(), businessId, row.name, row.description});
    }
    // The ids are random, so rowid order is what lines each record up with its entry in stored.
    const QList<Product> rows = db->products().select({}, {}, QStringLiteral("rowid")).result();
    ASSERT_EQ(rows.size(), qsizetype(std::size(stored)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(i).name, stored[i].name.toString());
        // An invalid variant stands for NULL and must read as nullopt, while "" must read as a
        // present, empty text.
        EXPECT_EQ(rows.at(i).description, stored[i].description.isValid()
                                              ? std::optional(stored[i].description.toString())
                                              : std::nullopt);
    }
}

TEST_F(TableLayerTest, NullInANotNullColumnCannotBeRead) {
    const QString businessId = insertBusiness();
    db->businessDevices()
        .insert(BusinessDevicesCompanion::insert(businessId, QStringLiteral("T1"), clock.now()))
        .waitForFinished();
    // The schema would not store a NULL here, so the query fabricates one under the column's name.
    const QList<SqlRow> rows = rawSelect(QStringLiteral(
        "SELECT id, NULL AS business_id, device_code, created_at, sync_status FROM business_devices"));
    EXPECT_THROW(db->businessDevices().readRow(rows.first()), InvalidDataException);
}

TEST_F(TableLayerTest, JoinedRowsAreReadUnderTheirTablePrefix) {
    const QString businessId = insertBusiness(QStringLiteral("Joined"));
    db->businessDevices()
        .insert(BusinessDevicesCompanion::insert(businessId, QStringLiteral("T1"), clock.now()))
        .waitForFinished();
    // Both tables have columns such as id, created_at and sync_status, so unprefixed names would
    // collide in the joined row. The alias given to selectColumnsSql must be the prefix later
    // given to readRow.
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM business_devices d JOIN businesses b ON b.id = d.business_id")
            .arg(db->businessDevices().selectColumnsSql(QStringLiteral("d")),
                 db->businesses().selectColumnsSql(QStringLiteral("b")));
    const SqlRow row = rawSelect(sql).value(0);
    EXPECT_EQ(db->businessDevices().readRow(row, QStringLiteral("d")).deviceCode, "T1");
    EXPECT_EQ(db->businesses().readRow(row, QStringLiteral("b")).name, "Joined");
}

TEST_F(TableLayerTest, RecordsReadFromOneRowAreEqualAndHashEqual) {
    const QString businessId = insertBusiness();
    db->businessDevices()
        .insert(BusinessDevicesCompanion::insert(businessId, QStringLiteral("T1"), clock.now()))
        .waitForFinished();
    const BusinessDevice a = db->businessDevices().select().result().value(0);
    const BusinessDevice b = db->businessDevices().select().result().value(0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    BusinessDevice c = a;
    c.syncStatus = QStringLiteral("synced");
    EXPECT_NE(a, c);
    BusinessDevice utc = a;
    // Record equality is stricter than QDateTime's ==, which would call these two times equal.
    utc.createdAt = a.createdAt.toUTC(); // same instant, other time spec
    EXPECT_NE(a, utc);
    EXPECT_EQ(a.toString(),
              QStringLiteral("BusinessDevice(id: %1, businessId: %2, deviceCode: T1, createdAt: %3, "
                             "syncStatus: pending)")
                  .arg(a.id, businessId, a.createdAt.toString(Qt::ISODateWithMs)));
}

TEST_F(TableLayerTest, AbsentValuesShowAsNullInTextAndJson) {
    const QString id = insertBusiness();
    const BusinessesData row = readBusiness(id);
    EXPECT_TRUE(row.toString().contains("recoveryCodeAcknowledgedAt: null"));
    const JsonEntries entries = row.toJsonEntries();
    // The entries keep a fixed order, from id at 0 to createdAt at 19, so adding a column means
    // changing these numbers.
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries.at(0).first, "id");
    EXPECT_EQ(entries.at(19).first, "createdAt");
    // A missing key would give an undefined value, for which isNull() is false; this proves the
    // key is written with an explicit null.
    EXPECT_TRUE(row.toJson().value("recoveryCodeAcknowledgedAt").isNull());
    EXPECT_TRUE(row.toJson().value("blockSaleWhenOutOfStock").isBool());
}

TEST_F(TableLayerTest, SchemaTextsOfColumnsAliasesAndAddedColumns) {
    // Looked up by field name, iconName, but written with the SQL name icon_name. SQLite refuses
    // to add a NOT NULL column without a non-null default, so the DEFAULT part is essential.
    EXPECT_EQ(db->categories().addColumnSql(QStringLiteral("iconName")),
              "ALTER TABLE \"categories\" ADD COLUMN \"icon_name\" TEXT NOT NULL DEFAULT 'restaurant';");
    const auto copy = db->paymentMethods().createAlias(QStringLiteral("payment_methods_new"));
    EXPECT_TRUE(
        copy.createTableSql().startsWith("CREATE TABLE IF NOT EXISTS \"payment_methods_new\" (\"id\" TEXT"));
    // An alias changes the name used in statements, while sqlName() still reports the original
    // table. Equality takes the alias into account, so only an alias equal to the table's own name
    // compares equal.
    EXPECT_EQ(copy.sqlName(), "payment_methods");
    EXPECT_FALSE(copy == db->paymentMethods());
    EXPECT_TRUE(db->paymentMethods().createAlias(QStringLiteral("payment_methods")) == db->paymentMethods());
    EXPECT_THROW(db->categories().column(QStringLiteral("nope")), InvalidArgumentException);
    EXPECT_TRUE(db->businesses().column(QStringLiteral("discountValue")).defaultLiteral == "0");
}

} // namespace

namespace {

// Statements are kept by shape; calls that differ in clause, limit, carried
// columns or table name must never run another call's statement.
TEST_F(TableLayerTest, EachStatementShapeRunsItsOwnStatement) {
    const QString first = insertBusiness(QStringLiteral("First"));
    const QString second = insertBusiness(QStringLiteral("Second"));
    const auto names = [](const QList<BusinessesData>& rows) {
        QStringList list;
        for (const BusinessesData& row : rows)
            list.append(row.name);
        return list;
    };
    const BusinessesTable& table = db->businesses();
    // This select and the next bind the same single value and differ only in the operator, so
    // sharing a statement would return "First" twice.
    EXPECT_EQ(names(table.select(QStringLiteral("id = ?"), {first}).result()), QStringList{"First"});
    EXPECT_EQ(names(table.select(QStringLiteral("id <> ?"), {first}).result()), QStringList{"Second"});
    EXPECT_EQ(names(table.select({}, {}, QStringLiteral("name DESC")).result()),
              QStringList({"Second", "First"}));
    // The limit is passed through the overload that takes a connection, so the call runs inside
    // db->run. By name "First" precedes "Second", and a limit of 1 leaves just that row.
    EXPECT_EQ(names(db->run([&](SqlConnection& c) {
                          return table.select(c, {}, {}, QStringLiteral("name"), 1);
                      }).result()),
              QStringList{"First"});

    BusinessesCompanion rename;
    rename.name = QStringLiteral("Renamed");
    BusinessesCompanion phone;
    phone.phone = std::optional<QString>(QStringLiteral("555"));
    // Both writes have the same clause and one carried column each. If the column were not part of
    // the shape, the second would rename the second business to "555" instead of setting its
    // phone.
    EXPECT_EQ(table.write(rename, QStringLiteral("id = ?"), {first}).result(), 1);
    EXPECT_EQ(table.write(phone, QStringLiteral("id = ?"), {second}).result(), 1);
    EXPECT_EQ(readBusiness(first).name, "Renamed");
    EXPECT_EQ(readBusiness(first).phone, std::nullopt);
    EXPECT_EQ(readBusiness(second).name, "Second");
    EXPECT_EQ(readBusiness(second).phone, std::optional<QString>("555"));

    // WHERE 0 copies the columns but no rows. The id exists in businesses, so an empty result
    // shows that the alias reads its own table.
    rawExecute(QStringLiteral("CREATE TABLE businesses_copy AS SELECT * FROM businesses WHERE 0"));
    const BusinessesTable copy = table.createAlias(QStringLiteral("businesses_copy"));
    EXPECT_TRUE(copy.select(QStringLiteral("id = ?"), {first}).result().isEmpty());

    // One placeholder with no value to bind is refused, and so is a clause that continues into a
    // second statement. The final count shows that the DELETE never ran.
    EXPECT_THROW(table.select(QStringLiteral("id = ?"), {}).result(), InvalidArgumentException);
    EXPECT_THROW(table.select(QStringLiteral("1; DELETE FROM businesses")).result(),
                 InvalidArgumentException);
    EXPECT_EQ(table.select().result().size(), 2);
}

} // namespace
