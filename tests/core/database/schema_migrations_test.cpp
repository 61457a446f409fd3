/*
 * Checks that a store written by an earlier release has, once opened, the schema of a new one and
 * still holds its rows and amounts. Each test runs a stored SQL script on the file through a plain
 * SqlConnection before it sends the first statement through db, because that statement opens the
 * store and runs the upgrade. Schemas are compared as sorted text lines, and the old state has to
 * be described before db touches the file. Further tests cover a store newer than the code, one
 * too old to convert, and upgrades that fail half-way.
 */
#include "core/database/daos/sync_dao.h"
#include "database_fixture.h"

#include "core/database/migrations/schema_migrations.h"
#include "core/database/secondary_indexes.h"

#include <QFile>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Tables, columns, references, unique constraints and triggers of a store, one
// sorted line each, so two stores compare whatever order their columns were
// added in.
QStringList describeSchema(SqlConnection& c) {
    QStringList lines;
    // Names beginning with sqlite_ belong to SQLite itself, such as sqlite_sequence, and are no
    // part of the store's own schema.
    const QList<SqlRow> tables = c.select(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const SqlRow& tableRow : tables) {
        const QString table = tableRow.value(0).toString();
        lines.append(QStringLiteral("table %1").arg(table));
        for (const SqlRow& col : c.select(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            lines.append(QStringLiteral("column %1.%2 %3 notnull=%4 default=%5 pk=%6")
                             .arg(table, col.value("name").toString(), col.value("type").toString(),
                                  col.value("notnull").toString(), col.value("dflt_value").toString(),
                                  col.value("pk").toString()));
        }
        for (const SqlRow& fk : c.select(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table))) {
            lines.append(QStringLiteral("reference %1.%2 -> %3(%4) on delete %5")
                             .arg(table, fk.value("from").toString(), fk.value("table").toString(),
                                  fk.value("to").toString(), fk.value("on_delete").toString()));
        }
        // index_list also reports the indexes SQLite makes for PRIMARY KEY and UNIQUE clauses. The
        // origin tells them apart: pk, u, or c for CREATE INDEX.
        for (const SqlRow& index : c.select(QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
            QStringList columns;
            // index_info lists the columns in index order and that order is kept, so (a,b) and
            // (b,a) give different lines.
            for (const SqlRow& part :
                 c.select(QStringLiteral("PRAGMA index_info(%1)").arg(index.value("name").toString())))
                columns.append(part.value("name").toString());
            // The index name is left out, so generated names such as sqlite_autoindex_sales_1 play
            // no part in a comparison.
            lines.append(QStringLiteral("index %1(%2) unique=%3 origin=%4")
                             .arg(table, columns.join(QLatin1Char(',')), index.value("unique").toString(),
                                  index.value("origin").toString()));
        }
    }
    for (const SqlRow& trigger :
         c.select(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'"))) {
        // The whole SQL text of the trigger is compared, spacing included. One arg call with three
        // values fills the places in a single pass; chained calls would also replace a %2 found
        // inside an earlier value.
        lines.append(
            QStringLiteral("trigger %1 on %2: %3")
                .arg(trigger.value(0).toString(), trigger.value(1).toString(), trigger.value(2).toString()));
    }
    lines.sort();
    return lines;
}

// Works on one file, filePath(), in two ways: through short-lived SqlConnections, which leave its
// version alone, and through db, which upgrades it.
class SchemaMigrationTest : public DatabaseTest {
protected:
    // Writes the store an earlier release left behind.
    void loadStore(const char* script, const QString& extraSql = {}) {
        QFile file(QStringLiteral(QUORVANE_TEST_DATA_DIR "/migrations/") + QLatin1String(script));
        // ASSERT_TRUE leaves only this function, not the calling test, and needs a function that
        // returns void.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << script;
        SqlConnection connection(filePath());
        connection.execute(QString::fromUtf8(file.readAll()));
        // Runs after the script, so it can alter tables the script has just created.
        if (!extraSql.isEmpty()) connection.execute(extraSql);
    }

    // Reads the file without migrating it.
    QStringList describeFile(const QString& path) {
        SqlConnection connection(path);
        return describeSchema(connection);
    }
    int fileVersion(const QString& path) {
        SqlConnection connection(path);
        return int(connection.selectOne(QStringLiteral("PRAGMA user_version"))->value(0).toLongLong());
    }

    // Lets AppDatabase create a store from nothing in a folder of its own. dir is declared before
    // fresh so that the database is destroyed first and the folder removed after it.
    QStringList freshSchema() {
        QTemporaryDir dir;
        AppDatabase fresh(QStringLiteral("fresh.db"), clock, dir.path());
        return fresh.run([](SqlConnection& c) { return describeSchema(c); }).result();
    }
    // Goes through db, so it also opens and upgrades the store if no statement has done so yet.
    QStringList currentSchema() {
        return db->run([](SqlConnection& c) { return describeSchema(c); }).result();
    }

    // Makes the upgrade fail right after the changes of `version`.
    void failAfter(int version) {
        // Replaces the step db runs on opening, so this has to be called before the first
        // statement. The real upgradeSchema still does the work and reports each finished version
        // to the inner lambda: with 23 on a version 21 store, the changes up to 23 are made when
        // the exception comes. version is captured by value because the step runs after this
        // function has returned.
        db->setUpgradeStep([this, version](SqlConnection& c, int from, int to) {
            upgradeSchema(*db, c, from, to, [version](int done) {
                if (done == version) throw StateException(QStringLiteral("disk unplugged"));
            });
        });
    }

    // NULL reads as 0 here, so an expected 0 doesn't tell the two apart.
    qint64 integer(const QString& sql, const QVariantList& params = {}) {
        return rawValue(sql, params).toLongLong();
    }
    QString text(const QString& sql, const QVariantList& params = {}) {
        return rawValue(sql, params).toString();
    }
};

struct StoreCase {
    const char* name;
    const char* script;
    const char* extraSql;
    // The first sale after the upgrade, in hundredths.
    qint64 paid;
    // What is still owed on that sale. Together with paid it makes up the total of 1250 in each
    // case, as 1250 + 0 or 1000 + 250.
    qint64 balance;
    const char* paymentStatus;
    // Walk-in customers of b1 and b2 afterwards.
    int walkInsOfB1;
    int walkInsOfB2;
    // The sync state of b1 afterwards (cursor, epoch), or no row.
    std::optional<std::pair<qint64, qint64>> syncState;
    int tombstones;
    // 'restaurant', the column's default, unless the store already had an icon of its own.
    const char* iconOfC1;

    // GoogleTest finds this function by argument-dependent lookup and prints the case name instead
    // of the raw bytes of the struct.
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class UpgradedStore : public SchemaMigrationTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(UpgradedStore, EndsWithTheCurrentSchemaAndKeepsItsRows) {
    const StoreCase& c = GetParam();
    loadStore(c.script, QString::fromUtf8(c.extraSql));

    // The first statement through db, so the upgrade happens here and the checks below rely on it.
    EXPECT_EQ(integer(QStringLiteral("PRAGMA user_version")), 30);
    EXPECT_EQ(currentSchema(), freshSchema());
    // Foreign keys are not enforced on this connection, so the ON DELETE clauses have no effect on
    // it.
    EXPECT_EQ(integer(QStringLiteral("PRAGMA foreign_keys")), 0);
    // A store of version 10 or later is converted in place, without the copy that is made of an
    // older one.
    EXPECT_FALSE(QFile::exists(filePath() + QStringLiteral(".bak")));

    // Rows kept, amounts in hundredths (12.5 -> 1250, 0.125 -> 13, 19.99 -> 1999).
    EXPECT_EQ(text(QStringLiteral("SELECT name FROM businesses WHERE id = 'b1'")), "Corner Cafe");
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM businesses")), 2);
    // 0.125 gives exactly 12.5 hundredths, so this row tells rounding a half up (13) from rounding
    // it to even (12).
    EXPECT_EQ(integer(QStringLiteral("SELECT price FROM products WHERE id = 'p1'")), 13);
    EXPECT_EQ(integer(QStringLiteral("SELECT cost_price FROM products WHERE id = 'p1'")), 10);
    EXPECT_EQ(integer(QStringLiteral("SELECT stock_qty FROM products WHERE id = 'p1'")), 5);
    EXPECT_EQ(integer(QStringLiteral("SELECT total_amount FROM sales WHERE id = 'sa1'")), 1250);
    EXPECT_EQ(integer(QStringLiteral("SELECT total_amount FROM sales WHERE id = 'sa2'")), 1999);
    EXPECT_EQ(integer(QStringLiteral("SELECT amount FROM sale_payment_splits WHERE id = 'sp1'")), 1000);
    EXPECT_EQ(integer(QStringLiteral("SELECT price FROM sale_items WHERE id = 'si1'")), 13);
    // 1250 is no multiple of 13, so the total has to be converted from its own old value and not
    // worked out again from the rounded price.
    EXPECT_EQ(integer(QStringLiteral("SELECT total FROM sale_items WHERE id = 'si1'")), 1250);
    EXPECT_EQ(integer(QStringLiteral("SELECT quantity_delta FROM stock_adjustments WHERE id = 'sadj1'")),
              -100);
    // The cases up to V21 expect the sale to be paid in full; from V23 on they expect 1000 paid
    // and 250 open.
    EXPECT_EQ(integer(QStringLiteral("SELECT paid_amount FROM sales WHERE id = 'sa1'")), c.paid);
    EXPECT_EQ(integer(QStringLiteral("SELECT balance_amount FROM sales WHERE id = 'sa1'")), c.balance);
    EXPECT_EQ(text(QStringLiteral("SELECT payment_status FROM sales WHERE id = 'sa1'")), c.paymentStatus);
    // 'closed', 'completed' and 1 in this and the next two checks are also the defaults these
    // columns have in a new store.
    EXPECT_EQ(text(QStringLiteral("SELECT order_status FROM sales WHERE id = 'sa2'")), "closed");
    EXPECT_EQ(text(QStringLiteral("SELECT item_status FROM sale_items WHERE id = 'si1'")), "completed");
    EXPECT_EQ(integer(QStringLiteral("SELECT tracks_stock FROM products WHERE id = 'p1'")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT icon_name FROM categories WHERE id = 'c1'")), c.iconOfC1);
    EXPECT_EQ(
        integer(QStringLiteral("SELECT count(*) FROM customers WHERE business_id = 'b1' AND is_walk_in = 1")),
        c.walkInsOfB1);
    EXPECT_EQ(
        integer(QStringLiteral("SELECT count(*) FROM customers WHERE business_id = 'b2' AND is_walk_in = 1")),
        c.walkInsOfB2);
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM sync_tombstones")), c.tombstones);
    // Without an expected state the whole table has to be empty, not just free of a row for b1.
    if (c.syncState) {
        EXPECT_EQ(db->async(&SyncDao::lastPulledCursorForBusiness, QStringLiteral("b1")).result(),
                  c.syncState->first);
        EXPECT_EQ(db->async(&SyncDao::lastKnownAuthEpochForBusiness, QStringLiteral("b1")).result(),
                  c.syncState->second);
    } else {
        EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM sync_states")), 0);
    }

    // The typed layer reads every table, money back as amounts.
    const QList<Sale> sales = db->sales().select(QStringLiteral("id = 'sa1'")).result();
    // Stops the test here if the row is missing, since first() must not be called on an empty
    // list.
    ASSERT_EQ(sales.size(), 1);
    EXPECT_DOUBLE_EQ(sales.first().totalAmount, 12.5);
    // waitForFinished rethrows an exception raised while the rows were read, so a value the typed
    // layer can't take shows up here.
    EXPECT_NO_THROW(db->businesses().select().waitForFinished());
    EXPECT_NO_THROW(db->products().select().waitForFinished());
    EXPECT_NO_THROW(db->customers().select().waitForFinished());
    EXPECT_NO_THROW(db->saleItems().select().waitForFinished());
    EXPECT_NO_THROW(db->syncStates().select().waitForFinished());

    // The triggers work on the rebuilt and the altered tables alike.
    rawExecute(QStringLiteral("UPDATE products SET name = 'Green Tea' WHERE id = 'p1'"));
    rawExecute(QStringLiteral("UPDATE categories SET name = 'Hot drinks' WHERE id = 'c1'"));
    // The updates set only the name, so a row stored with another status can read 'pending' only
    // if its table's trigger ran.
    EXPECT_EQ(text(QStringLiteral("SELECT sync_status FROM products WHERE id = 'p1'")), "pending");
    EXPECT_EQ(text(QStringLiteral("SELECT sync_status FROM categories WHERE id = 'c1'")), "pending");
}

// The first argument, a prefix for the suite name, is left empty. Case names must be unique, so
// the two cases built from store_v29.sql are named apart. The second adds icon_name before the
// upgrade, which must then neither fail on the existing column nor reset 'local_cafe' to the
// default.
INSTANTIATE_TEST_SUITE_P(
    , UpgradedStore,
    ::testing::Values(
        // Before the sync columns: every row starts pending.
        StoreCase{"V10", "store_v10.sql", "", 1250, 0, "paid", 1, 1, std::nullopt, 0, "restaurant"},
        // The sync state table gains the epoch column; its rows keep their cursor.
        StoreCase{"V18", "store_v18.sql", "", 1250, 0, "paid", 1, 1, std::pair<qint64, qint64>{42, 0}, 0,
                  "restaurant"},
        StoreCase{"V12", "store_v12.sql", "", 1250, 0, "paid", 1, 1, std::nullopt, 0, "restaurant"},
        StoreCase{"V21", "store_v21.sql", "", 1250, 0, "paid", 1, 1, std::pair<qint64, qint64>{42, 3}, 1,
                  "restaurant"},
        StoreCase{"V23", "store_v23.sql", "", 1000, 250, "partial", 1, 0, std::pair<qint64, qint64>{42, 3}, 1,
                  "restaurant"},
        StoreCase{"V24", "store_v24.sql", "", 1000, 250, "partial", 1, 0, std::pair<qint64, qint64>{42, 3}, 1,
                  "restaurant"},
        StoreCase{"V28WithTableNameAlready", "store_v28.sql", "", 1000, 250, "partial", 1, 0,
                  std::pair<qint64, qint64>{42, 3}, 1, "restaurant"},
        StoreCase{"V29", "store_v29.sql", "", 1000, 250, "partial", 1, 0, std::pair<qint64, qint64>{42, 3}, 1,
                  "restaurant"},
        StoreCase{"V29WithIconAlready", "store_v29.sql",
                  "ALTER TABLE categories ADD COLUMN \"icon_name\" TEXT NOT NULL DEFAULT 'restaurant';"
                  "UPDATE categories SET icon_name = 'local_cafe';",
                  1000, 250, "partial", 1, 0, std::pair<qint64, qint64>{42, 3}, 1, "local_cafe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchemaMigrationTest, RoundsAmountsLikeTheMoneyHelpers) {
    loadStore("store_v24.sql");
    EXPECT_EQ(integer(QStringLiteral("SELECT discount_value FROM businesses WHERE id = 'b1'")), 250);
    EXPECT_EQ(integer(QStringLiteral("SELECT amount FROM expenses WHERE id = 'e1'")), 1999);
    // 1.005 and 20.405 are a hair below the half in binary: the same result as
    // toMinorUnits, so an upgraded sale adds up like a new one.
    EXPECT_EQ(integer(QStringLiteral("SELECT discount_amount FROM sales WHERE id = 'sa2'")),
              toMinorUnits(1.005));
    // The expected value comes from the helper and not from a literal, so what is tested is that
    // the SQL conversion and toMinorUnits agree.
    EXPECT_EQ(integer(QStringLiteral("SELECT final_amount FROM sales WHERE id = 'sa2'")),
              toMinorUnits(20.405));
    EXPECT_EQ(integer(QStringLiteral("SELECT tax_amount FROM sales WHERE id = 'sa2'")), 142);
    // integer() would turn a stored 1250.0 into 1250 as well, so only typeof shows that the column
    // no longer holds a REAL.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT typeof(total_amount) FROM sales WHERE id = 'sa1'")).toString(),
              "integer");
}

TEST_F(SchemaMigrationTest, NewerStoreOpensUnchangedAndIsMarkedCurrent) {
    loadStore("store_v31.sql");
    // Has to be read before the next line, whose statement opens the store and changes it.
    const QStringList before = describeFile(filePath());
    EXPECT_EQ(integer(QStringLiteral("PRAGMA user_version")), 30);
    // Only the secondary indexes and the line quantity tables every open
    // ensures are added, and the product trigger of an older text is made
    // again as today's.
    QStringList expected = before;
    for (const QString& line : freshSchema())
        if (line.contains(QLatin1String("sync_line_"))) expected.append(line);
    // These come from CREATE INDEX, hence origin c. Spaces are removed because describeSchema
    // joins columns with a bare comma: "a, b" has to become "a,b".
    for (const SecondaryIndex& index : secondaryIndexes()) {
        expected.append(
            QStringLiteral("index %1(%2) unique=0 origin=c")
                .arg(QLatin1String(index.table), QString::fromLatin1(index.columns).remove(u' ')));
    }
    // The space at the end keeps a trigger whose name merely starts the same from matching.
    const QString productTrigger = QStringLiteral("trigger trg_products_sync_pending_on_update ");
    expected.removeIf([&](const QString& line) { return line.startsWith(productTrigger); });
    for (const QString& line : freshSchema())
        if (line.startsWith(productTrigger)) expected.append(line);
    // List comparison depends on order, and the lines appended above stand at the end until sorted
    // in.
    expected.sort();
    EXPECT_EQ(currentSchema(), expected);
    EXPECT_EQ(text(QStringLiteral("SELECT name FROM categories WHERE id = 'c1'")), "Drinks");
    EXPECT_EQ(integer(QStringLiteral("SELECT total_amount FROM sales WHERE id = 'sa1'")), 1250);
}

TEST_F(SchemaMigrationTest, StoreBelowVersion10IsCopiedThenRebuiltEmpty) {
    loadStore("store_v09.sql");
    const QStringList oldSchema = describeFile(filePath());

    EXPECT_EQ(integer(QStringLiteral("PRAGMA user_version")), 30);
    EXPECT_EQ(currentSchema(), freshSchema());
    // A table name can't be bound as a parameter, so it is put into the statement text.
    for (const QString& table : AppDatabase::syncMarkableTableNames())
        EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0) << table.toStdString();
    EXPECT_EQ(integer(QStringLiteral("PRAGMA foreign_keys")), 0);

    // The copy holds the store exactly as the old release left it.
    const QString backup = filePath() + QStringLiteral(".bak");
    ASSERT_TRUE(QFile::exists(backup));
    EXPECT_EQ(describeFile(backup), oldSchema);
    EXPECT_EQ(fileVersion(backup), 9);
    SqlConnection copy(backup);
    EXPECT_EQ(copy.selectOne(QStringLiteral("SELECT count(*) FROM sales"))->value(0).toInt(), 2);
    // The copy still has the price as a fraction, so it was taken before any conversion. 0.125 is
    // exact in binary, which allows a plain equality check.
    EXPECT_EQ(copy.selectOne(QStringLiteral("SELECT price FROM products"))->value(0).toDouble(), 0.125);
}

TEST_F(SchemaMigrationTest, AnEarlierCopyIsNeverOverwritten) {
    const QString first = filePath() + QStringLiteral(".bak");
    QFile earlier(first);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("kept");
    earlier.close();
    // With .bak taken, the next free name carries a number. This is asked before the store is
    // opened, as opening it uses up that name.
    EXPECT_EQ(backupPathFor(filePath()), filePath() + QStringLiteral(".1.bak"));

    loadStore("store_v09.sql");
    EXPECT_EQ(integer(QStringLiteral("PRAGMA user_version")), 30);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "kept");
    EXPECT_EQ(fileVersion(filePath() + QStringLiteral(".1.bak")), 9);
}

// Stops each kind of upgrade half-way: the file keeps its old version and
// schema, and the next start upgrades it.
struct InterruptedCase {
    const char* name;
    const char* script;
    // The version the script leaves in the file, and the one expected again after the failure.
    int version;
    // Must lie above version and not above 30, or the step is never reached and nothing is thrown.
    int failAfter;

    friend void PrintTo(const InterruptedCase& c, std::ostream* os) { *os << c.name; }
};

class InterruptedUpgrade : public SchemaMigrationTest,
                           public ::testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedUpgrade, LeavesTheOldStoreAndTheNextOpenSucceeds) {
    const InterruptedCase& c = GetParam();
    loadStore(c.script);
    const QStringList before = describeFile(filePath());

    failAfter(c.failAfter);
    EXPECT_THROW(rawValue(QStringLiteral("SELECT count(*) FROM sales")), StateException);
    // The same error for every later statement on this object.
    EXPECT_THROW(db->sales().select().waitForFinished(), StateException);
    // Destroys the failed object before the file is inspected through separate connections.
    db.reset();
    // Nothing of the finished steps may remain: a version 21 store that failed after 25 still says
    // 21 and has its old tables.
    EXPECT_EQ(fileVersion(filePath()), c.version);
    EXPECT_EQ(describeFile(filePath()), before);

    // The failing step was set on the old object only, so this one runs the normal upgrade.
    db = makeDatabase();
    EXPECT_EQ(integer(QStringLiteral("PRAGMA user_version")), 30);
    EXPECT_EQ(currentSchema(), freshSchema());
    EXPECT_EQ(integer(QStringLiteral("SELECT total_amount FROM sales WHERE id = 'sa1'")), 1250);
    // One for each of the two businesses; customers left over from the interrupted run would raise
    // the count.
    EXPECT_EQ(integer(QStringLiteral("SELECT count(*) FROM customers WHERE is_walk_in = 1")), 2);
}

INSTANTIATE_TEST_SUITE_P(, InterruptedUpgrade,
                         ::testing::Values(InterruptedCase{"AfterUnguardedAdditions", "store_v21.sql", 21,
                                                           23},
                                           InterruptedCase{"AfterMoneyConversion", "store_v21.sql", 21, 25},
                                           InterruptedCase{"AfterGuardedAdditions", "store_v12.sql", 12, 26}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
