/*
 * Exercises the records that decide what is sent to the sync server and what has been received:
 * the push list and its pages, status marks, cursors, edit dates, tombstones and wipes. seedTree()
 * builds one business with rows in all the tables concerned, and new rows start as pending. The
 * tests shift statuses with raw SQL, make a SyncDao call and read the tables back. A row normally
 * goes from pending to synced or failed, and an edit, even by raw SQL, makes it wait again. Two
 * businesses are often seeded together to show that a call keeps to its own.
 */
#include "core/database/daos/expense_dao.h"
#include "core/database/daos/product_dao.h"
#include "core/database/daos/sync_dao.h"
#include "database_fixture.h"

#include <QSet>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// One business with a row in every synchronised table, each id prefixed with
// the business's own tag so rows of two businesses never collide.
struct BusinessTree {
    // Comes from insertBusiness() and is not built from the tag, so id() cannot produce it.
    QString businessId;
    QString tag;
    // With the tag "mine", id("split") gives "mine-split". Tests rebuild ids this way instead of
    // querying for them.
    QString id(const char* suffix) const { return tag + QLatin1Char('-') + QLatin1String(suffix); }
};

class SyncBookkeepingTest : public DatabaseTest {
protected:
    // Parents are written before the rows that name them: the device before the sale, the sale and
    // the product before the item. Each write is waited for, so the next one finds it stored. The
    // wipe tests need at least one row per table from here, so a new table in the schema needs a
    // row here as well.
    BusinessTree seedTree(const QString& tag) {
        BusinessTree tree{insertBusiness(tag), tag};
        const QString b = tree.businessId;
        const QDateTime now = clock.now();
        auto device = BusinessDevicesCompanion::insert(b, QStringLiteral("T1"), now);
        device.id = tree.id("device");
        db->businessDevices().insert(device).waitForFinished();
        auto method = PaymentMethodsCompanion::insert(b, QStringLiteral("Cash"));
        method.id = tree.id("method");
        db->paymentMethods().insert(method).waitForFinished();
        auto category = CategoriesCompanion::insert(b, QStringLiteral("Drinks"), now);
        category.id = tree.id("category");
        db->categories().insert(category).waitForFinished();
        auto table = RestaurantTablesCompanion::insert(b, QStringLiteral("Terrace"), 1, now);
        table.id = tree.id("table");
        db->restaurantTables().insert(table).waitForFinished();
        auto customer = CustomersCompanion::insert(b, QStringLiteral("Walk-In Customer"), now);
        customer.id = tree.id("customer");
        db->customers().insert(customer).waitForFinished();
        auto product = ProductsCompanion::insert(b, QStringLiteral("Tea"), 19.99, now, now);
        product.id = tree.id("product");
        // A whole amount of zero, with which the money test checks that it is still sent as a
        // double and not as an integer.
        product.costPrice = 0.0;
        product.stockQty = 7;
        db->products().insert(product).waitForFinished();
        auto staff = StaffUsersCompanion::insert(b, QStringLiteral("Ada"), QStringLiteral("admin"),
                                                 QStringLiteral("salt"), QStringLiteral("hash"), now);
        staff.id = tree.id("staff");
        db->staffUsers().insert(staff).waitForFinished();
        auto sale = SalesCompanion::insert(b, 12.5, 12.5, QStringLiteral("Cash"), now, tree.id("device"),
                                           QStringLiteral("T1"), 1, QStringLiteral("QV-T1-00001"));
        sale.id = tree.id("sale");
        // Equal to the total, so the sale is fully paid and nothing is left as its balance.
        sale.paidAmount = 12.5;
        db->sales().insert(sale).waitForFinished();
        auto split = SalePaymentSplitsCompanion::insert(tree.id("sale"), QStringLiteral("Cash"), 12.5);
        split.id = tree.id("split");
        db->salePaymentSplits().insert(split).waitForFinished();
        auto item = SaleItemsCompanion::insert(tree.id("sale"), tree.id("product"), 1, 12.5, 12.5);
        item.id = tree.id("item");
        db->saleItems().insert(item).waitForFinished();
        // As a change of the line's quantity leaves.
        rawExecute(QStringLiteral("INSERT INTO sync_line_quantity_bases (item_id, quantity, changed_here) "
                                  "VALUES (?, 2, 1)"),
                   {tree.id("item")});
        // Like the quantity base above, this table hangs on the item and is not part of the push
        // list. It is filled so that the wipe tests have something to remove.
        rawExecute(QStringLiteral("INSERT INTO sync_line_stamps (item_id, stamp, clock) VALUES (?, 1, 1)"),
                   {tree.id("item")});
        auto adjustment =
            StockAdjustmentsCompanion::insert(b, tree.id("product"), -1, QStringLiteral("sale"), now);
        adjustment.id = tree.id("adjustment");
        db->stockAdjustments().insert(adjustment).waitForFinished();
        auto expense = ExpensesCompanion::insert(b, QStringLiteral("Rent"), 300.0, now, now, now);
        expense.id = tree.id("expense");
        db->expenses().insert(expense).waitForFinished();
        // The deleted row never existed; a tombstone just records its table and id. Without a time
        // given, the clock's present time is used.
        db->async(&SyncDao::queueSyncDeleteTombstone, b, tree.id("gone"), QStringLiteral("categories"),
                  std::nullopt)
            .waitForFinished();
        // Creates the business's sync state. Tests read the 42 back to see that other calls leave
        // the cursor alone.
        db->async(&SyncDao::updatePullCursorForBusiness, b, 42, std::nullopt).waitForFinished();
        return tree;
    }

    // Covers the rows of all businesses. Meant for freshly seeded rows: writing 'synced' over
    // 'synced' counts as an edit and would make the row wait again. The table name is put into the
    // text because SQL cannot bind an identifier, and it comes from the program's own list.
    void markEverythingSynced() {
        for (const QString& table : AppDatabase::syncMarkableTableNames())
            rawExecute(QStringLiteral("UPDATE %1 SET sync_status = 'synced'").arg(table));
    }

    QList<PendingSyncRow> pending(const QString& businessId) {
        return db->async(&SyncDao::pendingSyncRowsForBusiness, businessId).result();
    }

    // The table name becomes part of the statement, so pass fixed names here; the id is bound as a
    // value.
    QString statusOf(const QString& table, const QString& id) {
        return rawValue(QStringLiteral("SELECT sync_status FROM %1 WHERE id = ?").arg(table), {id})
            .toString();
    }
};

QStringList tablesOf(const QList<PendingSyncRow>& rows) {
    QStringList tables;
    for (const PendingSyncRow& row : rows)
        tables.append(row.table);
    return tables;
}

// --- the push list --------------------------------------------------------------------------

TEST_F(SyncBookkeepingTest, PushListHoldsPendingAndFailedRowsOfTheBusinessOnly) {
    const BusinessTree mine = seedTree(QStringLiteral("mine"));
    const BusinessTree other = seedTree(QStringLiteral("other"));
    markEverythingSynced();
    EXPECT_TRUE(pending(mine.businessId).isEmpty());

    // A synced sale with a pending item and a failed split: only the children,
    // each with the business of its sale.
    rawExecute(QStringLiteral("UPDATE sale_items SET sync_status = 'pending'"));
    // Limited to one id, while the update of the items touched both businesses. The other business
    // is therefore left with exactly one waiting row, its item.
    rawExecute(QStringLiteral("UPDATE sale_payment_splits SET sync_status = 'failed' WHERE id = ?"),
               {mine.id("split")});
    const QList<PendingSyncRow> rows = pending(mine.businessId);
    ASSERT_EQ(rows.size(), 2);
    // The full read lists splits before items, although a sort by table name would put sale_items
    // first.
    EXPECT_EQ(rows.at(0).table, "sale_payment_splits");
    EXPECT_EQ(rows.at(0).id, mine.id("split"));
    EXPECT_EQ(rows.at(0).data.value("sync_status").toString(), "failed");
    EXPECT_EQ(rows.at(1).table, "sale_items");
    EXPECT_EQ(rows.at(1).id, mine.id("item"));
    for (const PendingSyncRow& row : rows)
        EXPECT_EQ(row.data.value("business_id").toString(), mine.businessId) << row.table.toStdString();

    // The other business's item is its own.
    const QList<PendingSyncRow> others = pending(other.businessId);
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others.first().id, other.id("item"));
}

TEST_F(SyncBookkeepingTest, MoneyTravelsAsAmountsOtherColumnsAsStored) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    // Money is stored as whole hundredths, so 250 here must leave as 2.5. The raw update bypasses
    // the conversion that the companions do on the way in.
    rawExecute(QStringLiteral("UPDATE businesses SET discount_value = 250"));
    QHash<QString, QVariantMap> byId;
    // The id alone is enough as a key, because seedTree() uses a different suffix in each table.
    for (const PendingSyncRow& row : pending(tree.businessId))
        byId.insert(row.id, row.data);

    const QVariantMap product = byId.value(tree.id("product"));
    EXPECT_EQ(product.value("price").metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(product.value("price").toDouble(), 19.99);
    EXPECT_EQ(product.value("cost_price").metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(product.value("cost_price").toDouble(), 0.0);
    // Counts, times and flags stay the integers SQLite holds: a quantity of 7, whole seconds since
    // the epoch, and 1 for true.
    EXPECT_EQ(product.value("stock_qty"), QVariant::fromValue<qint64>(7));
    EXPECT_EQ(product.value("created_at"), QVariant::fromValue<qint64>(clock.now().toSecsSinceEpoch()));
    EXPECT_EQ(product.value("is_available"), QVariant::fromValue<qint64>(1));
    EXPECT_FALSE(product.value("sku").isValid()); // NULL stays null
    // Pins the number of columns sent for a product, so a column added to or taken from the push
    // has to be changed here too.
    EXPECT_EQ(product.size(), 17);

    EXPECT_DOUBLE_EQ(byId.value(tree.businessId).value("discount_value").toDouble(), 2.5);
    const QVariantMap sale = byId.value(tree.id("sale"));
    EXPECT_DOUBLE_EQ(sale.value("total_amount").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(sale.value("paid_amount").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(sale.value("balance_amount").toDouble(), 0.0);
    EXPECT_EQ(sale.value("device_sequence"), QVariant::fromValue<qint64>(1));
    EXPECT_DOUBLE_EQ(byId.value(tree.id("split")).value("amount").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(byId.value(tree.id("item")).value("total").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(byId.value(tree.id("expense")).value("amount").toDouble(), 300.0);
    // Quantities and tombstone times are not money.
    EXPECT_EQ(byId.value(tree.id("adjustment")).value("quantity_delta"), QVariant::fromValue<qint64>(-1));
}

TEST_F(SyncBookkeepingTest, RowsWithoutIdAreLeftOut) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    markEverythingSynced();
    // The tombstone table's key is not declared NOT NULL, so a raw insert can
    // leave it empty; such a row cannot be pushed and must not fail the list.
    rawExecute(QStringLiteral("INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, "
                              "deleted_at) VALUES (NULL, ?, 'categories', 'c9', 1)"),
               {tree.businessId});
    // A proper row waiting beside the one without an id shows that the list is still built and
    // merely skips the latter.
    rawExecute(QStringLiteral("UPDATE categories SET sync_status = 'pending' WHERE id = ?"),
               {tree.id("category")});
    const QList<PendingSyncRow> rows = pending(tree.businessId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().id, tree.id("category"));
}

TEST_F(SyncBookkeepingTest, TreePendingReturnsEveryRowBusinessFirst) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    const BusinessTree other = seedTree(QStringLiteral("o"));
    rawExecute(QStringLiteral("UPDATE payment_methods SET deleted_at = 5")); // soft-deleted rows go too
    markEverythingSynced();

    db->async(&SyncDao::markBusinessTreePending, tree.businessId).waitForFinished();
    const QList<PendingSyncRow> rows = pending(tree.businessId);
    // This is the fixed table order of the full read, with the business ahead of what belongs to
    // it. The pages tested below go by table name instead.
    EXPECT_EQ(tablesOf(rows), (QStringList{"businesses", "business_devices", "payment_methods", "categories",
                                           "restaurant_tables", "products", "staff_users", "customers",
                                           "sales", "sale_payment_splits", "sale_items", "stock_adjustments",
                                           "expenses", "sync_tombstones"}));
    EXPECT_EQ(rows.first().id, tree.businessId);
    // The other business was marked synced as well, so any row of it here would mean that the call
    // reached beyond its own tree.
    EXPECT_TRUE(pending(other.businessId).isEmpty());
    // The sync state is not a pushed row and keeps its cursor.
    EXPECT_EQ(db->async(&SyncDao::lastPulledCursorForBusiness, tree.businessId).result(), 42);
}

// --- pages of the push list -----------------------------------------------------------------

namespace {

// Every page from the start up to an empty one, as the engine walks a pass.
QList<PendingSyncRow> walkPages(AppDatabase& db, const QString& businessId, int size,
                                std::optional<PendingSyncPosition> after = std::nullopt) {
    QList<PendingSyncRow> rows;
    // Ends on an empty page and not on a short one, so one further read follows the last row. An
    // engine that stopped at a short page would need the size to be exact.
    for (;;) {
        const QList<PendingSyncRow> page =
            db.async(&SyncDao::pendingSyncRowsPage, businessId, after, size).result();
        EXPECT_LE(page.size(), size);
        if (page.isEmpty()) return rows;
        rows += page;
        // The position is exclusive: the next page starts with the first waiting row after it.
        // Rows at or before it are not looked at again in this pass, whatever happens to them.
        after = SyncDao::positionOf(page.last());
    }
}

// Writes a row as its table and key parts joined by slashes. A category gives "categories/m-cat2",
// while an item is keyed by its sale first, as in "sale_items/m-a-sale/m-item0-a".
QStringList keysOf(const QList<PendingSyncRow>& rows) {
    QStringList keys;
    for (const PendingSyncRow& row : rows)
        keys.append(row.table + QLatin1Char('/') + SyncDao::positionOf(row).key.join(QLatin1Char('/')));
    return keys;
}

} // namespace

class SyncPagesTest : public SyncBookkeepingTest {
protected:
    // Two businesses with a row in every table, and more rows of mine than
    // one page holds: categories, customers, and a second sale with items.
    void SetUp() override {
        SyncBookkeepingTest::SetUp();
        mine = seedTree(QStringLiteral("m"));
        other = seedTree(QStringLiteral("o"));
        for (const BusinessTree& tree : {mine, other}) {
            // Twelve rows bring two-digit suffixes, and ids sort as text: m-cat0, m-cat1, m-cat10,
            // m-cat11, m-cat2. The seeded m-category comes after them all.
            for (int i = 0; i < 12; ++i) {
                rawExecute(
                    QStringLiteral("INSERT INTO categories (id, business_id, name, icon_name, created_at) "
                                   "VALUES (?, ?, 'c', 'box', 0)"),
                    {tree.id("cat") + QString::number(i), tree.businessId});
                rawExecute(QStringLiteral("INSERT INTO customers (id, business_id, name, created_at) VALUES "
                                          "(?, ?, 'c', 0)"),
                           {tree.id("cus") + QString::number(i), tree.businessId});
            }
        }
        // Items of two sales, whose ids interleave: a page follows the sale.
        auto sale =
            SalesCompanion::insert(mine.businessId, 1.0, 1.0, QStringLiteral("Cash"), clock.now(),
                                   mine.id("device"), QStringLiteral("T1"), 2, QStringLiteral("QV-T1-00002"));
        // Sorts before "m-sale", so the sale added later has its items sent earlier.
        sale.id = QStringLiteral("m-a-sale");
        db->sales().insert(sale).waitForFinished();
        for (int i = 0; i < 5; ++i) {
            for (const QString& saleId : {mine.id("sale"), QStringLiteral("m-a-sale")}) {
                auto item = SaleItemsCompanion::insert(saleId, mine.id("product"), 1, 1.0, 1.0);
                // The third character of the sale id, 'a' or 's', ends the item id, giving
                // m-item0-a, m-item0-s, m-item1-a and so on. Ordering by item id alone would
                // switch between the sales at each step.
                item.id = QStringLiteral("m-item%1-%2").arg(i).arg(saleId.at(2));
                db->saleItems().insert(item).waitForFinished();
            }
        }
        // Some failed, some already sent.
        rawExecute(QStringLiteral("UPDATE customers SET sync_status = 'failed' WHERE id LIKE '%-cus1%'"));
        // Matches m-cat2 and o-cat2 but not the seeded category, so one category of each business
        // drops out.
        rawExecute(QStringLiteral("UPDATE categories SET sync_status = 'synced' WHERE id LIKE '%-cat2'"));
        // Takes one item from each of my two sales, which leaves gaps inside the runs that the
        // pages must step over.
        rawExecute(QStringLiteral("UPDATE sale_items SET sync_status = 'synced' WHERE id LIKE '%item3%'"));
    }

    // The full read in push order: tables by name, rows by their key.
    QStringList expectedKeys(const QString& businessId) {
        QStringList keys = keysOf(pending(businessId));
        // Compares just the part before the first slash, so this pass groups the tables by name
        // and leaves the order within a table to the loop below.
        std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('/'), 0, 0) < b.section(QLatin1Char('/'), 0, 0);
        });
        // Finds each run of keys with the same table and sorts it by itself. A run holds at least
        // its first key, so the loop moves on, and an empty list skips it. Keys are compared as
        // joined text, which agrees with comparing part by part as long as no sale id is the
        // beginning of another.
        for (qsizetype start = 0; start < keys.size();) {
            const QString table = keys.at(start).section(QLatin1Char('/'), 0, 0);
            qsizetype end = start;
            while (end < keys.size() && keys.at(end).section(QLatin1Char('/'), 0, 0) == table)
                ++end;
            std::sort(keys.begin() + start, keys.begin() + end);
            start = end;
        }
        return keys;
    }

    BusinessTree mine;
    BusinessTree other;
};

TEST_F(SyncPagesTest, PagesGiveEveryWaitingRowOnceInPushOrder) {
    const QStringList expected = expectedKeys(mine.businessId);
    // Guards against a set-up too small to fill several pages. It gives 46 rows: 12 categories, 13
    // customers, 9 items, 2 sales and one row in each of ten other tables.
    ASSERT_GT(expected.size(), 40);
    ASSERT_TRUE(expected.contains(QStringLiteral("sale_items/m-a-sale/m-item0-a")));
    ASSERT_FALSE(expected.contains(QStringLiteral("categories/m-cat2")));
    // Size 1 puts a page boundary after each row, 2 and 7 also break inside tables, and 150 takes
    // all rows in one page.
    for (const int size : {1, 2, 7, 150}) {
        SCOPED_TRACE(size);
        const QList<PendingSyncRow> walked = walkPages(*db, mine.businessId, size);
        EXPECT_EQ(keysOf(walked), expected);
        // The same rows as the full read gives, money and joined business included.
        QHash<QString, QVariantMap> full;
        // Keyed by table and id together, so equal ids in two tables could not stand in for each
        // other.
        for (const PendingSyncRow& row : pending(mine.businessId))
            full.insert(row.table + row.id, row.data);
        for (const PendingSyncRow& row : walked)
            EXPECT_EQ(row.data, full.value(row.table + row.id)) << row.id.toStdString();
    }
    EXPECT_EQ(keysOf(walkPages(*db, other.businessId, 5)), expectedKeys(other.businessId));

    // The counts and the test for any agree with what the pages give.
    const PendingSyncCounts counts =
        db->async(&SyncDao::pendingSyncCountsForBusiness, mine.businessId).result();
    EXPECT_EQ(counts.total, expected.size());
    // The failed customers are m-cus1, m-cus10 and m-cus11, which the pattern in SetUp matches.
    // They are counted in the total too.
    EXPECT_EQ(counts.failed, 3);
    EXPECT_TRUE(db->async(&SyncDao::hasPendingSyncRows, mine.businessId).result());
    // Setting a row's status to the one it has reads as an edit: only those waiting.
    for (const QString& table : AppDatabase::syncMarkableTableNames())
        rawExecute(
            QStringLiteral("UPDATE %1 SET sync_status = 'synced' WHERE sync_status <> 'synced'").arg(table));
    EXPECT_EQ(db->async(&SyncDao::pendingSyncCountsForBusiness, mine.businessId).result(),
              PendingSyncCounts{});
    EXPECT_FALSE(db->async(&SyncDao::hasPendingSyncRows, mine.businessId).result());
    EXPECT_TRUE(walkPages(*db, mine.businessId, 10).isEmpty());
}

namespace {

// One change made between two pages. A "%1" in the statement is replaced by the id of my business.
struct BetweenPagesCase {
    const char* name;
    const char* change; // run after the first page was sent and marked
    QString row;        // table/key of the row it concerns
    // Whether the walk that goes on from the first page must give the row, exactly once.
    bool inThisPass;
    // Whether a new walk from the start must give it. The test does not mark what the first walk
    // returned, so a waiting row that lay ahead is expected in both.
    bool inNextPass;
};

} // namespace

// The engine marks each page before it reads the next: a row changed then
// goes once, in this pass when it lies ahead, in the next when behind.
TEST_F(SyncPagesTest, RowsChangedBetweenPagesGoOnceThisPassOrTheNext) {
    // The dividing point is categories/m-cat1, the last row of the first page. The new m-cat00
    // sorts between m-cat0 and m-cat1 and so lies behind it, while customers, expenses and sale
    // items come later by table name and lie ahead.
    const std::vector<BetweenPagesCase> cases{
        {"a sent row edited again", "UPDATE categories SET name = 'x' WHERE id = 'm-cat0'",
         "categories/m-cat0", false, true},
        {"a row ahead sent meanwhile", "UPDATE customers SET sync_status = 'synced' WHERE id = 'm-cus5'",
         "customers/m-cus5", false, false},
        {"a new row ahead",
         "INSERT INTO customers (id, business_id, name, created_at) VALUES ('m-cus99', '%1', 'n', 0)",
         "customers/m-cus99", true, true},
        {"a new row behind",
         "INSERT INTO categories (id, business_id, name, icon_name, created_at) VALUES "
         "('m-cat00', '%1', 'n', 'box', 0)",
         "categories/m-cat00", false, true},
        {"a new item of a sale ahead",
         "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total) VALUES ('m-item9', "
         "'m-sale', "
         "'m-product', 1, 100, 100)",
         "sale_items/m-sale/m-item9", true, true},
        {"a row ahead edited", "UPDATE expenses SET note = 'x' WHERE id = 'm-expense'", "expenses/m-expense",
         true, true},
    };
    for (const BetweenPagesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the whole tree wait again, which undoes the marks of the case before as well as
        // those from SetUp.
        db->async(&SyncDao::markBusinessTreePending, mine.businessId).waitForFinished();
        // The first page reaches into the categories; it is sent and marked.
        const QList<PendingSyncRow> first =
            db->async(&SyncDao::pendingSyncRowsPage, mine.businessId, std::nullopt, 4).result();
        // The four rows are the device, the business, m-cat0 and m-cat1, because business_devices
        // sorts before businesses. If this changes, the cases no longer lie ahead or behind as
        // they say.
        ASSERT_EQ(keysOf(first).last(), "categories/m-cat1");
        // A mark names one table for its list of ids, so the rows of the mixed page are first
        // sorted by table.
        QHash<QString, QStringList> byTable;
        for (const PendingSyncRow& row : first)
            byTable[row.table].append(row.id);
        for (auto it = byTable.cbegin(); it != byTable.cend(); ++it)
            db->async(&SyncDao::markRowsSyncStatus, it.value(), SyncStatus::synced, it.key())
                .waitForFinished();

        // Uses replace() and not arg(), since some statements have no placeholder and arg() would
        // warn about them.
        rawExecute(QString::fromLatin1(c.change).replace(QLatin1String("%1"), mine.businessId));
        // Goes on from the last row sent, even if that row no longer waits. The line after starts
        // from the beginning and so also finds what changed behind this position.
        QStringList rest = keysOf(walkPages(*db, mine.businessId, 4, SyncDao::positionOf(first.last())));
        const QStringList next = keysOf(walkPages(*db, mine.businessId, 4));
        EXPECT_EQ(rest.count(c.row), c.inThisPass ? 1 : 0);
        EXPECT_EQ(next.count(c.row), c.inNextPass ? 1 : 0);
        // removeDuplicates() returns how many entries it took out, so zero means that no row came
        // twice in the pass.
        EXPECT_EQ(rest.removeDuplicates(), 0);
        // What was sent stays sent unless edited.
        EXPECT_EQ(next.contains(QStringLiteral("categories/m-cat1")), false);
        // Removes the added rows, whichever case made them, so that they do not show up in the
        // cases that follow. For the other cases these deletes find nothing.
        rawExecute(QStringLiteral("DELETE FROM customers WHERE id = 'm-cus99'"));
        rawExecute(QStringLiteral("DELETE FROM categories WHERE id = 'm-cat00'"));
        rawExecute(QStringLiteral("DELETE FROM sale_items WHERE id = 'm-item9'"));
    }
}

namespace {

// One thing that can happen to m-cus5 between being read for sending and being marked with the
// server's answer.
struct MarkCase {
    const char* name;
    const char* before; // run after the rows were read, before they are marked
    SyncStatus status;
    // Whether the row must take the status. If not, it keeps the status it had just before the
    // marking and its id is not returned.
    bool marked;
};

} // namespace

// Marks go by id, and only to rows that still wait as they were sent.
TEST_F(SyncPagesTest, MarksOnlyRowsThatStillWaitAsSent) {
    // A pending row that turned failed still waits with the same content, so it takes the mark. A
    // changed name, a row already synced, a status that would not change, or another business each
    // keep it from being marked.
    const std::vector<MarkCase> cases{
        {"unchanged", "", SyncStatus::synced, true},
        {"failed before, now taken", "UPDATE customers SET sync_status = 'failed' WHERE id = 'm-cus5'",
         SyncStatus::synced, true},
        {"edited while the server answered", "UPDATE customers SET name = 'edited' WHERE id = 'm-cus5'",
         SyncStatus::synced, false},
        {"taken from a pull meanwhile", "UPDATE customers SET sync_status = 'synced' WHERE id = 'm-cus5'",
         SyncStatus::failed, false},
        {"already in that status", "UPDATE customers SET sync_status = 'failed' WHERE id = 'm-cus5'",
         SyncStatus::failed, false},
        {"moved to another business", "UPDATE customers SET business_id = 'elsewhere' WHERE id = 'm-cus5'",
         SyncStatus::synced, false},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the three columns that the cases change, so each case starts from the same
        // waiting row of my business.
        rawExecute(QStringLiteral("UPDATE customers SET sync_status = 'pending', name = 'c', business_id = ? "
                                  "WHERE id = 'm-cus5'"),
                   {mine.businessId});
        // Starting after m-cus4 with a limit of 1 gives just m-cus5. It is read before the change
        // below, so it stands for the content that was sent.
        const QList<PendingSyncRow> sent =
            db->async(&SyncDao::pendingSyncRowsPage, mine.businessId,
                      PendingSyncPosition{QStringLiteral("customers"), {QStringLiteral("m-cus4")}}, 1)
                .result();
        ASSERT_EQ(keysOf(sent), QStringList{"customers/m-cus5"});
        if (*c.before) rawExecute(QString::fromLatin1(c.before));
        // Read after the change, because an unmarked row must keep what the change left and not
        // the status it was sent with.
        const QString statusBefore = statusOf(QStringLiteral("customers"), QStringLiteral("m-cus5"));
        const QStringList marked =
            db->transaction([&](SqlConnection& conn) {
                  // Takes the caller's connection, so comparing with the sent rows and marking
                  // them happen in one transaction. The ids it returns are those it marked.
                  return db->syncDao().markRowsSyncStatusIfUnchanged(
                      conn, mine.businessId, QStringLiteral("customers"), sent, c.status);
              }).result();
        EXPECT_EQ(marked, c.marked ? QStringList{"m-cus5"} : QStringList{});
        EXPECT_EQ(statusOf(QStringLiteral("customers"), QStringLiteral("m-cus5")),
                  c.marked ? syncStatusText(c.status) : statusBefore);
    }
}

// --- status marks ---------------------------------------------------------------------------

TEST_F(SyncBookkeepingTest, MarksOnlyTheGivenRows) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    // An id without a row is passed over: it neither fails the call nor keeps the sale beside it
    // from being marked. The row count at the end shows that nothing was inserted for it.
    db->async(&SyncDao::markRowsSyncStatus, QStringList{tree.id("sale"), QStringLiteral("missing")},
              SyncStatus::synced, QStringLiteral("sales"))
        .waitForFinished();
    db->async(&SyncDao::markRowsSyncStatus, QStringList{tree.id("item")}, SyncStatus::failed,
              QStringLiteral("sale_items"))
        .waitForFinished();
    // A tombstone gets a generated id, so it has to be looked up. With one seeded business there
    // is exactly one.
    const QString tombstone = rawValue(QStringLiteral("SELECT id FROM sync_tombstones")).toString();
    db->async(&SyncDao::markRowsSyncStatus, QStringList{tombstone}, SyncStatus::synced,
              QStringLiteral("sync_tombstones"))
        .waitForFinished();

    EXPECT_EQ(statusOf(QStringLiteral("sales"), tree.id("sale")), "synced");
    EXPECT_EQ(statusOf(QStringLiteral("sale_items"), tree.id("item")), "failed");
    EXPECT_EQ(statusOf(QStringLiteral("sale_payment_splits"), tree.id("split")), "pending");
    EXPECT_EQ(statusOf(QStringLiteral("sync_tombstones"), tombstone), "synced");
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 1);
}

TEST_F(SyncBookkeepingTest, EmptyIdListRunsNoStatement) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    // "IN ()" is not valid SQL: an empty list must not reach the statement.
    EXPECT_NO_THROW(
        db->async(&SyncDao::markRowsSyncStatus, QStringList{}, SyncStatus::synced, QStringLiteral("sales"))
            .waitForFinished());
    EXPECT_EQ(statusOf(QStringLiteral("sales"), tree.id("sale")), "pending");
}

// The base fixture is not parameterised, so the parameter comes in through WithParamInterface
// beside it.
class RefusedSyncTable : public SyncBookkeepingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedSyncTable, IsRefusedBeforeAnySql) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    const QString table = QString::fromUtf8(GetParam());
    // The id belongs to an existing business, so a refusal can come from the table name alone.
    EXPECT_THROW(
        db->async(&SyncDao::markRowsSyncStatus, QStringList{tree.businessId}, SyncStatus::synced, table)
            .waitForFinished(),
        InvalidArgumentException);
    // The name is checked before the list of ids. Otherwise the shortcut for an empty list would
    // let a wrong name pass unnoticed.
    EXPECT_THROW(
        db->async(&SyncDao::markRowsSyncStatus, QStringList{}, SyncStatus::synced, table).waitForFinished(),
        InvalidArgumentException);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 1);
    EXPECT_EQ(statusOf(QStringLiteral("businesses"), tree.businessId), "pending");
    EXPECT_EQ(db->async(&SyncDao::lastPulledCursorForBusiness, tree.businessId).result(), 42);
}

// Names must match exactly, in case and spacing too, although SQLite itself ignores the case of
// table names. sync_states is a real table but holds no rows to push, so it is refused like the
// rest.
INSTANTIATE_TEST_SUITE_P(, RefusedSyncTable,
                         ::testing::Values("sync_states", "sqlite_master", "Sales", " sales", "",
                                           "businesses SET sync_status = 'synced'; DROP TABLE sales; --",
                                           "sales; DROP TABLE sales"));

TEST_F(SyncBookkeepingTest, RawMarksDoNotWakeLiveQueries) {
    const BusinessTree tree = seedTree(QStringLiteral("b"));
    QObject context;
    Emissions<QList<BusinessesData>> seen;
    auto subscription = db->businesses().watch({}, {}, {}, &context, seen.receiver());
    // The first result has to arrive before the marks are made; otherwise it could not be told
    // from one that they caused.
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    db->async(&SyncDao::markRowsSyncStatus, QStringList{tree.businessId}, SyncStatus::synced,
              QStringLiteral("businesses"))
        .waitForFinished();
    db->async(&SyncDao::markBusinessTreePending, tree.businessId).waitForFinished();
    settle(*db);
    // Still the first result alone, although both calls changed the watched table. Code that shows
    // sync statuses cannot count on a live query to follow these marks.
    EXPECT_EQ(seen.values.size(), 1);
}

// --- sync state -----------------------------------------------------------------------------

TEST_F(SyncBookkeepingTest, SyncStateDefaultsToZeroWithoutARow) {
    const QString b = insertBusiness();
    EXPECT_EQ(db->async(&SyncDao::lastPulledCursorForBusiness, b).result(), 0);
    EXPECT_EQ(db->async(&SyncDao::lastKnownAuthEpochForBusiness, b).result(), 0);
    // The two reads above answered zero without creating a row; the push mark below is the first
    // write.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sync_states")).toInt(), 0);

    // Creates the state with the push time and the error. The columns it does not own start at
    // zero, or without a value for the pull time.
    db->async(&SyncDao::markPushAtForBusiness, b, QStringLiteral("push_exception")).waitForFinished();
    const SyncState created = db->syncStates().select().result().value(0);
    EXPECT_EQ(created.businessId, b);
    EXPECT_EQ(created.lastPulledCursor, 0);
    EXPECT_EQ(created.lastKnownAuthEpoch, 0);
    EXPECT_FALSE(created.lastPullAt.has_value());
    EXPECT_EQ(created.lastPushAt, clock.now());
    EXPECT_EQ(created.lastError, QStringLiteral("push_exception"));
}

// Each write changes its own columns and keeps the others.
TEST_F(SyncBookkeepingTest, EachWriteKeepsTheColumnsItDoesNotOwn) {
    const QString b = insertBusiness();
    const QDateTime pulledAt = clock.now();
    db->async(&SyncDao::updatePullCursorForBusiness, b, 42, QStringLiteral("pull_conflict_409"))
        .waitForFinished();
    db->async(&SyncDao::setLastKnownAuthEpochForBusiness, b, 3).waitForFinished();
    // Reads the table anew at each call, so the checks below see the latest write. There is one
    // business, so the first row is its state.
    auto state = [&] { return db->syncStates().select().result().value(0); };

    // The epoch keeps the last error.
    EXPECT_EQ(state().lastError, QStringLiteral("pull_conflict_409"));
    EXPECT_EQ(state().lastKnownAuthEpoch, 3);

    // A push keeps the cursor, the pull time and the epoch; null clears the error.
    clock.advance(std::chrono::seconds(30));
    // The clock has moved 30 seconds since the pull, so a push that overwrote the pull time would
    // show.
    db->async(&SyncDao::markPushAtForBusiness, b, std::nullopt).waitForFinished();
    EXPECT_EQ(state().lastPulledCursor, 42);
    EXPECT_EQ(state().lastPullAt, pulledAt);
    EXPECT_EQ(state().lastPushAt, clock.now());
    EXPECT_EQ(state().lastError, std::nullopt);
    EXPECT_EQ(state().lastKnownAuthEpoch, 3);

    // A pull keeps the push time and the epoch.
    const QDateTime pushedAt = clock.now();
    clock.advance(std::chrono::seconds(30));
    // Sets the cursor back from 42 to 0: a pull stores the value it is given and does not keep the
    // larger one. The clock moved again before it, which keeps the pull and push times apart.
    db->async(&SyncDao::updatePullCursorForBusiness, b, 0,
              QStringLiteral("pull_unknown_sync_code_seed_pending"))
        .waitForFinished();
    EXPECT_EQ(state().lastPulledCursor, 0);
    EXPECT_EQ(state().lastPullAt, clock.now());
    EXPECT_EQ(state().lastPushAt, pushedAt);
    EXPECT_EQ(state().lastKnownAuthEpoch, 3);
    EXPECT_EQ(db->async(&SyncDao::lastPulledCursorForBusiness, b).result(), 0);
    EXPECT_EQ(db->async(&SyncDao::lastKnownAuthEpochForBusiness, b).result(), 3);
    // The different writes share one row per business; none of them adds a second.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sync_states")).toInt(), 1);
}

// --- edit dates -----------------------------------------------------------------------------

// Terminals keep the later dated of two versions: an edit made here after
// reading a version dated by a clock ahead of this one is dated just after it,
// never before; with this clock ahead, it keeps its own time.
TEST_F(SyncBookkeepingTest, AnEditIsDatedAfterTheVersionItReplaces) {
    const BusinessTree tree = seedTree(QStringLiteral("a"));
    const QString b = tree.businessId;
    // One way of editing a row, with the statement that first dates the stored version. The
    // statement takes the date and then the id, in that order.
    const struct {
        const char* name;
        const char* table;
        QString id;
        const char* hold; // dates the held version; a removed expense comes back
        std::function<void()> edit;
    } edits[] = {
        {"a product edited", "products", tree.id("product"),
         "UPDATE products SET updated_at = ? WHERE id = ?",
         [&] {
             // Sets just the id, the name and the date. The date is the clock's present time,
             // which the DAO must move forward if the stored version is later.
             ProductsCompanion rename;
             rename.id = tree.id("product");
             rename.name = QStringLiteral("Mint tea");
             rename.updatedAt = clock.now();
             db->async(&ProductDao::updateProduct, rename).waitForFinished();
         }},
        {"an expense edited", "expenses", tree.id("expense"),
         "UPDATE expenses SET updated_at = ?, deleted_at = NULL WHERE id = ?",
         [&] {
             auto change = ExpensesCompanion::insert(b, QStringLiteral("Power"), 200.0, clock.now(),
                                                     clock.now(), clock.now());
             change.id = tree.id("expense");
             db->async(&ExpenseDao::updateExpense, change).waitForFinished();
         }},
        {"an expense removed", "expenses", tree.id("expense"),
         "UPDATE expenses SET updated_at = ?, deleted_at = NULL WHERE id = ?",
         [&] { db->async(&ExpenseDao::softDeleteById, tree.id("expense")).waitForFinished(); }},
    };
    const qint64 now = clock.now().toSecsSinceEpoch();
    for (const auto& e : edits) {
        // Ten seconds either side of the clock. A version held at now + 10 must give now + 11, one
        // second after it, while one held at now - 10 gives plain now.
        for (const qint64 heldAhead : {10, -10}) {
            SCOPED_TRACE(std::string(e.name) +
                         (heldAhead > 0 ? ", held version ahead" : ", held version behind"));
            // Run before each edit, so the date left by the previous round does not carry over.
            rawExecute(QString::fromLatin1(e.hold), {now + heldAhead, e.id});
            e.edit();
            EXPECT_EQ(rawValue(QStringLiteral("SELECT updated_at FROM %1 WHERE id = ?").arg(e.table), {e.id})
                          .toLongLong(),
                      heldAhead > 0 ? now + heldAhead + 1 : now);
        }
    }
}

// --- tombstones -----------------------------------------------------------------------------

TEST_F(SyncBookkeepingTest, TombstonesKeepMilliseconds) {
    const QString b = insertBusiness();
    // The 123 milliseconds would be lost if the time were stored in whole seconds, as created_at
    // is.
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15, 123)));
    db->async(&SyncDao::queueSyncDeleteTombstone, b, QStringLiteral("c1"), QStringLiteral("categories"),
              std::nullopt)
        .waitForFinished();
    // A deletion time passed in is stored as it is, instead of the clock's.
    const QDateTime removedAt(QDate(2026, 3, 14), QTime(12, 0, 0, 750));
    db->async(&SyncDao::queueSyncDeleteTombstone, b, QStringLiteral("c1"), QStringLiteral("categories"),
              removedAt)
        .waitForFinished();

    const QList<SqlRow> rows = rawSelect(QStringLiteral(
        "SELECT business_id, target_table, target_row_id, deleted_at, sync_status, id FROM sync_tombstones "
        "ORDER BY deleted_at"));
    ASSERT_EQ(rows.size(), 2); // a second deletion of one row is queued again
    EXPECT_EQ(rows.at(0).value("deleted_at").toLongLong(), clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(rows.at(1).value("deleted_at").toLongLong(), removedAt.toMSecsSinceEpoch());
    EXPECT_EQ(rows.at(1).value("deleted_at").toLongLong() % 1000, 750);
    EXPECT_EQ(rows.at(1).value("target_table").toString(), "categories");
    EXPECT_EQ(rows.at(1).value("target_row_id").toString(), "c1");
    EXPECT_EQ(rows.at(1).value("sync_status").toString(), "pending");
    // Both tombstones name the same row, so each needs an id of its own to be sent and marked
    // separately.
    EXPECT_NE(rows.at(0).value("id"), rows.at(1).value("id"));

    const QList<PendingSyncRow> push = pending(b);
    // The business itself is still pending and comes first, followed by the two tombstones with
    // the later one last.
    ASSERT_EQ(push.size(), 3);
    EXPECT_EQ(push.at(2).table, "sync_tombstones");
    EXPECT_EQ(push.at(2).data.value("deleted_at").toLongLong(), removedAt.toMSecsSinceEpoch());
}

TEST_F(SyncBookkeepingTest, PurgeRemovesSyncedTombstonesUpToTheCutoffOnly) {
    const QString b = insertBusiness(QStringLiteral("A"));
    const QString other = insertBusiness(QStringLiteral("B"));
    const QDateTime cutoff = clock.now();
    // One tombstone and whether it must outlive the purge. Its row name is unique in the list,
    // which lets the status update and the final check find it.
    struct Stone {
        const char* row;
        QString business;
        // Milliseconds from the cutoff; -86'400'000 is one day before it.
        qint64 offsetMs;
        const char* status;
        bool survives;
    };
    // The cutoff itself is included: a synced stone at 0 goes and one a single millisecond later
    // stays. Age does not matter for pending and failed stones, whose deletion has yet to reach
    // the server.
    const QList<Stone> stones{
        {"synced-at-cutoff", b, 0, "synced", false},
        {"synced-older", b, -86'400'000, "synced", false},
        {"synced-newer", b, 1, "synced", true},
        {"pending-older", b, -86'400'000, "pending", true},
        {"failed-older", b, -86'400'000, "failed", true},
        {"other-business", other, -86'400'000, "synced", true},
    };
    for (const Stone& stone : stones) {
        db->async(&SyncDao::queueSyncDeleteTombstone, stone.business, QString::fromLatin1(stone.row),
                  QStringLiteral("customers"), cutoff.addMSecs(stone.offsetMs))
            .waitForFinished();
        // New tombstones are pending, so the status under test is written afterwards.
        rawExecute(QStringLiteral("UPDATE sync_tombstones SET sync_status = ? WHERE target_row_id = ?"),
                   {QString::fromLatin1(stone.status), QString::fromLatin1(stone.row)});
    }

    db->async(&SyncDao::purgeSyncedTombstones, b, cutoff).waitForFinished();
    QSet<QString> left;
    for (const SqlRow& row : rawSelect(QStringLiteral("SELECT target_row_id FROM sync_tombstones")))
        left.insert(row.value(0).toString());
    for (const Stone& stone : stones)
        EXPECT_EQ(left.contains(QString::fromLatin1(stone.row)), stone.survives) << stone.row;
}

// --- wipe -----------------------------------------------------------------------------------

TEST_F(SyncBookkeepingTest, WipeLeavesNoRowInAnyTable) {
    seedTree(QStringLiteral("a"));
    seedTree(QStringLiteral("b"));
    // Taken from SQLite's catalogue and not from the program's list, so a table that the wipe
    // forgot would be noticed.
    const QList<SqlRow> tables = rawSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    // The fourteen tables of the push list, sync_states and the two tables kept per sale line. A
    // new table changes this number and needs a row in seedTree(), or the check below fails.
    ASSERT_EQ(tables.size(), 17);
    for (const SqlRow& table : tables) {
        // Without a row beforehand, an empty table after the wipe would prove nothing.
        EXPECT_GT(rawValue(QStringLiteral("SELECT count(*) FROM %1").arg(table.value(0).toString())).toInt(),
                  0)
            << table.value(0).toString().toStdString();
    }

    db->async(&SyncDao::wipeAllUserData).waitForFinished();
    for (const SqlRow& table : tables) {
        EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM %1").arg(table.value(0).toString())).toInt(),
                  0)
            << table.value(0).toString().toStdString();
    }
    // The schema stays for the next run.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(),
              13);
}

TEST_F(SyncBookkeepingTest, WipingOneBusinessLeavesTheOtherWhole) {
    const BusinessTree gone = seedTree(QStringLiteral("a"));
    const BusinessTree kept = seedTree(QStringLiteral("b"));
    const QList<SqlRow> tables = rawSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    // Both trees put the same number of rows into each table, so each count is even and exactly
    // half must remain. A larger rest means that rows of the wiped business stayed, a smaller one
    // that the other business lost some.
    QHash<QString, int> before;
    for (const SqlRow& table : tables) {
        const QString name = table.value(0).toString();
        before.insert(name, rawValue(QStringLiteral("SELECT count(*) FROM %1").arg(name)).toInt());
    }
    db->async(&SyncDao::wipeBusinessData, gone.businessId).waitForFinished();
    for (const SqlRow& table : tables) {
        const QString name = table.value(0).toString();
        EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM %1").arg(name)).toInt(),
                  before.value(name) / 2)
            << name.toStdString();
    }
    // The halves alone could also come from wiping the wrong business, so the remaining id is
    // checked too.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT id FROM businesses")).toString(), kept.businessId);
}

TEST_F(SyncBookkeepingTest, WipeEmptiesItsOwnTablesAndLeavesForeignTablesAlone) {
    seedTree(QStringLiteral("a"));
    // A table left by an older store, or added by a newer version.
    rawExecute(QStringLiteral("CREATE TABLE extra_notes (id TEXT PRIMARY KEY)"));
    rawExecute(QStringLiteral("INSERT INTO extra_notes VALUES ('n1')"));
    db->async(&SyncDao::wipeAllUserData).waitForFinished();
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 0);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), 0);
    // The wipe empties the tables it knows. Going through sqlite_master would have cleared this
    // one as well.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM extra_notes")).toInt(), 1);
}

TEST_F(SyncBookkeepingTest, WipeThatCannotEmptyATableFailsAndKeepsEverything) {
    seedTree(QStringLiteral("a"));
    // RAISE(IGNORE) skips the deletion of the row without an error. The DELETE on customers
    // therefore succeeds and leaves its row, so the wipe can notice this only by checking what
    // remains.
    rawExecute(QStringLiteral(
        "CREATE TRIGGER keep_customers BEFORE DELETE ON customers BEGIN SELECT RAISE(IGNORE); END"));
    EXPECT_THROW(db->async(&SyncDao::wipeAllUserData).waitForFinished(), StateException);
    // The sale and the business are still there after the exception, so a wipe takes effect as a
    // whole or not at all.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sales")).toInt(), 1);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), 1);
}

} // namespace
