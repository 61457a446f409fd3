/*
 * Compares the idx_ indexes SQLite holds after opening with the declared list, and checks through
 * the query planner that given statements use a named index. The fixture's helpers read both lists
 * and turn a plan into one line of text, which the table-driven tests search for an index name and
 * its seek terms. Those tests insert no rows, since the plan alone is judged. Reopening goes
 * through db.reset() and makeDatabase(), after which the lists must agree again. The last test
 * stores products and reads them back through the DAO to check their order.
 */
#include "database_fixture.h"

#include "core/database/daos/product_dao.h"
#include "core/database/secondary_indexes.h"

#include <gmock/gmock.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class SecondaryIndexTest : public DatabaseTest {
protected:
    // SQLite names its automatic key indexes sqlite_autoindex_..., so the idx_ pattern leaves them
    // out. The names come sorted, because the tests compare whole lists: an index too many fails
    // as surely as one too few.
    QStringList indexNames() {
        QStringList names;
        for (const SqlRow& row : rawSelect(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
                                "ORDER BY name")))
            names.append(row.value(0).toString());
        return names;
    }
    // Sorted like the result of indexNames(), so the order in which the indexes are declared does
    // not matter.
    static QStringList expectedNames() {
        QStringList names;
        for (const SecondaryIndex& index : secondaryIndexes())
            names.append(QString::fromLatin1(index.name));
        names.sort();
        return names;
    }
    // EXPLAIN QUERY PLAN describes a statement without running it. Its steps are joined into one
    // string, so a single substring check covers joins, whose plans have a step for each table.
    QString plan(const QString& sql) {
        QStringList steps;
        for (const SqlRow& row : rawSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            steps.append(row.value(QStringLiteral("detail")).toString());
        return steps.join(QStringLiteral(" | "));
    }
};

TEST_F(SecondaryIndexTest, OpenCreatesThemAndReopeningRestoresADroppedOne) {
    ASSERT_EQ(indexNames(), expectedNames());
    rawExecute(QStringLiteral("DROP INDEX idx_sale_items_sale_id"));
    // The old database is let go before the new one is made. Assigning at once would run
    // makeDatabase() while the old one was still open.
    db.reset();
    db = makeDatabase();
    EXPECT_EQ(indexNames(), expectedNames());
}

// A sale writes every index of the stock movements once per line; the one on
// product alone only doubled what (product_id, created_at) already serves.
TEST_F(SecondaryIndexTest, ReopeningDropsTheRetiredProductIndex) {
    rawExecute(
        QStringLiteral("CREATE INDEX idx_stock_adjustments_product_id ON stock_adjustments (product_id)"));
    db.reset();
    db = makeDatabase();
    EXPECT_EQ(indexNames(), expectedNames());
    EXPECT_FALSE(indexNames().contains(QStringLiteral("idx_stock_adjustments_product_id")));
    // The composite index can serve a filter on product_id alone because that is its leading
    // column. The (product_id=?) after the name shows a seek by that column and not a walk through
    // the index.
    EXPECT_THAT(plan(QStringLiteral("SELECT * FROM stock_adjustments WHERE product_id = 'p'")).toStdString(),
                testing::HasSubstr("idx_stock_adjustments_product_id_created_at_id (product_id=?)"));
}

// The reads that grow with the history must not scan whole tables.
TEST_F(SecondaryIndexTest, HotQueriesSearchAnIndex) {
    // The index field is any part of the plan text. A bare name also matches a longer index name
    // that begins with it; terms in brackets pin the columns used for the seek. For example
    // (business_id=? AND created_at>? AND created_at<?) fails if the dates are merely filtered
    // after a seek by business. With CROSS JOIN, SQLite keeps the left table as the outer loop, so
    // there the items or splits are read first and each sale is looked up.
    const struct {
        const char* sql;
        const char* index;
    } cases[] = {
        {"SELECT * FROM sale_items WHERE sale_id = 'x'", "idx_sale_items_sale_id"},
        {"SELECT * FROM sale_payment_splits WHERE sale_id = 'x' ORDER BY id ASC",
         "idx_sale_payment_splits_sale_id"},
        {"SELECT * FROM stock_adjustments WHERE business_id = 'b' AND product_id = 'p' ORDER BY created_at "
         "DESC",
         "idx_stock_adjustments_product_id_created_at"},
        {"SELECT * FROM stock_adjustments WHERE business_id = 'b' AND created_at >= 5 AND created_at < 9 "
         "ORDER BY created_at DESC LIMIT 201",
         "idx_stock_adjustments_business_id_created_at_id (business_id=? AND created_at>? AND created_at<?)"},
        {"SELECT * FROM sales WHERE business_id = 'b' AND order_status = 'open' ORDER BY created_at DESC, id "
         "DESC",
         "idx_sales_business_id_order_status_created_at"},
        {"SELECT * FROM sales WHERE business_id = 'b' AND order_status = 'closed' AND created_at >= 5 "
         "AND created_at < 9 ORDER BY created_at DESC",
         "idx_sales_business_id_order_status_created_at_id (business_id=? AND order_status=? AND "
         "created_at>? "
         "AND "
         "created_at<?)"},
        {"SELECT sum(balance_amount) FROM sales WHERE business_id = 'b' AND order_status = 'closed' "
         "AND payment_status IN ('partial', 'unpaid') AND refunded_at IS NULL",
         "idx_sales_business_id_order_status_payment_status"},
        {"SELECT i.id FROM sale_items i INNER JOIN sales s ON s.id = i.sale_id WHERE s.business_id = 'b' "
         "AND s.order_status = 'open'",
         "idx_sale_items_sale_id"},
        // The waiting items and splits of a business, counted or paged, find
        // its sales without reading them.
        {"SELECT COUNT(*) FROM sale_items si CROSS JOIN sales s ON s.id = si.sale_id WHERE si.sync_status IN "
         "('pending', 'failed') AND s.business_id = 'b' AND si.id IS NOT NULL",
         "SEARCH s USING COVERING INDEX idx_sales_id_business_id"},
        {"SELECT sps.id, s.business_id FROM sale_payment_splits sps CROSS JOIN sales s ON s.id = sps.sale_id "
         "WHERE sps.sync_status IN ('pending', 'failed') AND s.business_id = 'b' ORDER BY sps.sale_id, "
         "sps.id "
         "LIMIT 150",
         "SEARCH s USING COVERING INDEX idx_sales_id_business_id"},
        // The kitchen queue from the few items not completed; its history
        // from the newest sale down.
        {"SELECT i.id FROM sale_items i CROSS JOIN sales s ON s.id = i.sale_id WHERE s.business_id = 'b' "
         "AND i.item_status <> 'completed' ORDER BY s.created_at, i.id",
         "SCAN i USING INDEX idx_sale_items_kitchen_open"},
        {"SELECT i.id FROM sale_items i INNER JOIN sales s ON s.id = i.sale_id WHERE s.business_id = 'b' "
         "AND i.item_status = 'completed' ORDER BY s.created_at DESC, i.id LIMIT 200",
         "idx_sales_business_id_created_at (business_id=?)"},
    };
    for (const auto& c : cases) {
        const QString steps = plan(QString::fromLatin1(c.sql));
        EXPECT_TRUE(steps.contains(QLatin1String(c.index))) << c.sql << "\n  plan: " << steps.toStdString();
    }
}

// The live lists read newest first with the id breaking ties, as on every
// terminal; the index gives that order, so neither the business's stock list,
// one product's history nor the sales sort the table.
TEST_F(SecondaryIndexTest, TimeOrderedListsReadInIndexOrder) {
    // Each ORDER BY runs in one direction through created_at, id and rowid. SQLite ends an index
    // entry with the rowid, so an index on the filter columns, created_at and id holds this order
    // and can be walked backwards for the DESC lists.
    const struct {
        const char* sql;
        const char* index;
    } cases[] = {
        {"SELECT * FROM stock_adjustments WHERE (business_id = 'b') ORDER BY created_at DESC, id DESC, rowid "
         "DESC LIMIT 200",
         "idx_stock_adjustments_business_id_created_at_id (business_id=?)"},
        {"SELECT * FROM stock_adjustments WHERE (business_id = 'b' AND product_id = 'p') ORDER BY "
         "created_at DESC, id DESC, rowid DESC LIMIT 500",
         "idx_stock_adjustments_product_id_created_at_id (product_id=?)"},
        {"SELECT * FROM sales WHERE (business_id = 'b' AND order_status = 'closed') ORDER BY created_at "
         "DESC, "
         "id DESC, rowid DESC",
         "idx_sales_business_id_order_status_created_at_id (business_id=? AND order_status=?)"},
        {"SELECT * FROM products WHERE (business_id = 'b') ORDER BY created_at ASC, id ASC, rowid ASC",
         "idx_products_business_id_created_at_id (business_id=?)"},
        {"SELECT * FROM categories WHERE (business_id = 'b') ORDER BY created_at ASC, id ASC, rowid ASC",
         "idx_categories_business_id_created_at_id (business_id=?)"},
    };
    for (const auto& c : cases) {
        const QString steps = plan(QString::fromLatin1(c.sql));
        EXPECT_TRUE(steps.contains(QLatin1String(c.index))) << c.sql << "\n  plan: " << steps.toStdString();
        // SQLite reports a separate sorting step as USE TEMP B-TREE. Using the right index is not
        // enough here: the rows must also leave it already in order.
        EXPECT_FALSE(steps.contains(QLatin1String("TEMP B-TREE")))
            << c.sql << "\n  plan: " << steps.toStdString();
    }
}

// The catalogue comes back in the order the shop made it, as screens expect,
// whatever order its rows were stored in.
TEST_F(SecondaryIndexTest, CatalogueComesInTheOrderItWasMade) {
    const QString business = insertBusiness();
    const QDateTime now = clock.now();
    QStringList made(3);
    int second = 2;
    // Zeta, Alpha and Mid are stored in that order but dated 2, 1 and 0 seconds after now, so the
    // list must read Mid, Alpha, Zeta. That differs from both the stored and the alphabetical
    // order.
    for (const char* name : {"Zeta", "Alpha", "Mid"}) {
        auto product =
            ProductsCompanion::insert(business, QString::fromLatin1(name), 1.0, now.addSecs(second), now);
        product.id = generateUuid();
        // Fills the expected list from its end, and the decrement also sets the next product's
        // date. It has to stay after the companion is built, which still needs the current value.
        made[second--] = product.id.value();
        db->products().insert(product).waitForFinished();
    }
    QStringList read;
    for (const Product& product : db->async(&ProductDao::listByBusiness, business).result())
        read.append(product.id);
    EXPECT_EQ(read, made);
}

} // namespace
