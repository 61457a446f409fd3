/*
 * Tests that a business report read from a database agrees with the rows stored there. The fixture
 * gives one business sales, expenses and stock movements on, inside and just outside a period,
 * along with a second business, and some tests add more before they read. The first four tests
 * load the period's rows and compare them with written-out expectations or with the full reads of
 * the same tables. The last one builds the same report by two routes, loadReport() and
 * buildReportBundle() over the loaded rows, and compares them as sorted lines of text. Later tests
 * count on the fixture's rows in their totals, so a row added to SetUp changes the numbers they
 * expect.
 */
#include "features/reports/data/business_report_repository_impl.h"

#include "core/database/daos/product_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/utils/money_units.h"
#include "features/products/data/product_mapper.h"
#include "features/sales/data/sales_read_repository_impl.h"
#include "features/sales/sale_rows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// One business's period, with rows just inside and just outside its bounds.
class BusinessReportRepositoryTest : public SaleRowsTest {
protected:
    // Three sales belong to the period: atFrom on its first second, lastSecond one second before
    // its end and refunded in between. The sale at `to`, the open order and the other business's
    // sale must be dropped. The three go in as first, last, middle, which is neither the expected
    // newest-first order nor its reverse, so rows returned as inserted would fail the order
    // checks.
    void SetUp() override {
        SaleRowsTest::SetUp();
        business = insertBusiness();
        other = insertBusiness(u"Other"_s);
        product = insertProduct(business, u"Tea"_s);
        atFrom = insertSale({.businessId = business, .createdAt = from});
        lastSecond = insertSale({.businessId = business, .createdAt = to.addSecs(-1), .userId = u"s1"_s});
        refunded = insertSale({.businessId = business, .createdAt = at(12), .refundedAt = at(13)});
        insertSale({.businessId = business, .createdAt = to});
        insertSale({.businessId = business, .createdAt = at(12), .orderStatus = u"open"_s});
        insertSale({.businessId = other, .createdAt = at(12)});
        insertItem(atFrom, product, 2, 3.5);
        // No product has the id "gone", so this item covers a sale line whose product is not on
        // file.
        insertItem(atFrom, u"gone"_s, 1, 1);
        insertItem(lastSecond, product, 1, 3.5);
        insertSplit(atFrom, u"Cash"_s, 4);
        insertSplit(atFrom, u"Card"_s, 4);

        // Date and creation time disagree on purpose in these two rows. Rent is dated at the first
        // instant of the period but created 40 days earlier, and Late is created inside the period
        // but dated at its excluded end. A read that went by creation time would return Late and
        // miss Rent.
        expense(u"Rent"_s, from, from.addDays(-40));
        expense(u"Late"_s, to, at(12));
        expense(u"Gone"_s, at(12), at(12), true);
        // One movement sits on each bound: the +3 at `from` counts and the -1 at `to` does not.
        movement(3, from);
        movement(-1, to);
    }

    // Adds an expense of 10 to the main business and waits until it is stored. With `deleted` set,
    // the row stays in the table and only gets a deletion time, so a read has to filter it out
    // itself.
    void expense(const QString& category, const QDateTime& date, const QDateTime& created,
                 bool deleted = false) {
        auto row = ExpensesCompanion::insert(business, category, 10, date, created, created);
        row.id = generateUuid();
        if (deleted) row.deletedAt = std::optional<QDateTime>(created);
        db->expenses().insert(row).waitForFinished();
    }
    // Adds a stock movement to the main business, for the fixture's own product when `of` is
    // empty. The id in `of` is not checked here, so it may name any product.
    void movement(qint64 delta, const QDateTime& when, const QString& of = {}) {
        auto row = StockAdjustmentsCompanion::insert(business, of.isEmpty() ? product : of, delta,
                                                     u"purchase"_s, when);
        row.id = generateUuid();
        db->stockAdjustments().insert(row).waitForFinished();
    }
    // Reads the report's rows for the fixture's period. No argument means no refund filter, while
    // true and false keep only refunded or only unrefunded sales. The temporary repository lives
    // until result() has returned, so it outlasts the read it started.
    ReportRows load(std::optional<bool> refundedFilter = std::nullopt) {
        SaleListFilter filter;
        filter.from = from;
        filter.to = to;
        filter.refunded = refundedFilter;
        return BusinessReportRepositoryImpl(*db).loadReportRows(business, filter).result();
    }
    // The name of a product on file, else its id.
    QString nameOf(const QString& productId) {
        // Runs a query on every call, so products inserted in the middle of a test are found too.
        // The loop variable below hides the fixture's `product`, which holds an id and not a row.
        const QList<Product> products = db->run([this](SqlConnection& c) {
                                              return db->productDao().listByBusiness(c, business);
                                          }).result();
        for (const Product& product : products)
            if (product.id == productId) return product.name;
        return productId;
    }
    // Keeps the order of the sales, so comparing two of these lists checks their order as well as
    // their content.
    static QStringList ids(const QList<ReportSale>& sales) {
        QStringList list;
        for (const ReportSale& sale : sales)
            list << sale.id;
        return list;
    }

    // Both bounds are set when the fixture is constructed, before SetUp runs and uses them. The
    // period includes `from` and excludes `to`.
    const QDateTime from = at(8);
    const QDateTime to = at(20);
    QString business, other, product, atFrom, lastSecond, refunded;
};

TEST_F(BusinessReportRepositoryTest, ReadsThePeriodsRowsWithTheBoundsHalfOpen) {
    const ReportRows rows = load();
    // Newest first: one second before `to`, then 12, then `from`.
    EXPECT_EQ(ids(rows.sales), (QStringList{lastSecond, refunded, atFrom}));
    ASSERT_EQ(rows.expenses.size(), 1); // by expense date; deleted ones left out
    EXPECT_EQ(rows.expenses[0].category, u"Rent"_s);
    ASSERT_EQ(rows.adjustments.size(), 1);
    EXPECT_EQ(rows.adjustments[0].quantityDelta, 3);
    // Products are not bound to the period: the business has one, and the other business has none
    // at this point.
    EXPECT_EQ(rows.products.size(), 1);
}

// The report reads sales with their items in one query and their payment
// parts in another, with only the columns it uses; every value must come
// back as the full reads of each sale give it.
TEST_F(BusinessReportRepositoryTest, LeanSaleReadsMatchTheFullReadsOfEachSale) {
    const QString second = insertProduct(business, u"Rice"_s);
    // `product` holds a product id, which need not exist; one case below uses "gone".
    struct Item {
        QString product;
        qint64 quantity;
        double price;
    };
    struct Case {
        const char* name;
        double amount;
        const char* method;
        std::optional<QString> userId;
        qint64 secondsAfterFrom;
        QList<Item> items;
        QList<std::pair<QString, double>> splits;
    };
    // The amounts are ones where a careless conversion shows: 19.99 * 100 comes out just below
    // 1999 in a double, so cutting off the fraction would lose a cent. The cases also cover sales
    // with no items or no parts, whose empty ranges must not take rows from their neighbours.
    const Case cases[] = {
        {"No items or parts", 0, "Cash", std::nullopt, 60, {}, {}},
        {"Cents and a seller", 19.99, "Card", u"s2"_s, 120, {{product, 3, 2.23}}, {}},
        // The same second as the sale before: each keeps its own items and parts.
        {"Known and missing products with two parts",
         7.35,
         "Split",
         std::nullopt,
         120,
         {{u"gone"_s, 1, 0.05}, {second, 2, 3.5}, {product, 1, 0.2}},
         {{u"Cash"_s, 5}, {u"Card"_s, 2.35}}},
        {"Large amounts",
         123456.78,
         "Card",
         u"s1"_s,
         3600,
         {{second, 1000, 123.45}},
         {{u"Card"_s, 123456.78}}},
    };
    for (const Case& c : cases) {
        // `&c - cases` is the index of the case, so the four sales get the distinct numbers 100 to
        // 103.
        auto row = SalesCompanion::insert(business, c.amount, c.amount, QString::fromLatin1(c.method),
                                          from.addSecs(c.secondsAfterFrom), u"device-1"_s, u"T1"_s,
                                          qint64(100 + (&c - cases)), QString::fromLatin1(c.name));
        // The id is set before the insert because the items and payment parts below refer to the
        // sale by it.
        row.id = generateUuid();
        row.userId = c.userId;
        db->sales().insert(row).waitForFinished();
        for (const Item& item : c.items)
            insertItem(row.id.value(), item.product, item.quantity, item.price);
        for (const auto& [method, amount] : c.splits)
            insertSplit(row.id.value(), method, amount);
    }

    const ReportRows rows = load();
    // The same period goes to the full read as a filter of its own type. Both reads should return
    // seven sales, the fixture's three and the four added here.
    SaleQueryFilter filter;
    filter.from = from;
    filter.to = to;
    const QList<Sale> full = db->run([&](SqlConnection& c) {
                                   return db->saleDaoQueries().listSalesFiltered(c, business, filter);
                               }).result();
    // The loop below pairs sales by position, so the ids must match in number and order before any
    // value is compared. A failed ASSERT ends the test here and keeps the loop from indexing past
    // a shorter list. Two sales share a second, so the reads must also agree on how such a tie is
    // ordered.
    ASSERT_EQ(ids(rows.sales), [&] {
        QStringList list;
        for (const Sale& sale : full)
            list << sale.id;
        return list;
    }());
    SalesReadRepositoryImpl perSale(*db);
    for (qsizetype s = 0; s < full.size(); ++s) {
        const ReportSale& sale = rows.sales[s];
        SCOPED_TRACE(full[s].saleNumber.toStdString());
        // The report keeps the time as whole seconds since the epoch and amounts as integer minor
        // units, so the full row's values are converted before they are compared.
        EXPECT_EQ(sale.createdAt, full[s].createdAt.toSecsSinceEpoch());
        EXPECT_EQ(sale.finalAmount, toMinorUnits(full[s].finalAmount));
        EXPECT_EQ(sale.paymentMethod, full[s].paymentMethod);
        EXPECT_EQ(sale.userId, full[s].userId);

        const QList<SaleItemEntity> items = perSale.getItemsForSale(sale.id).result();
        // A sale holds no items of its own: firstItem and itemCount mark out its stretch of the
        // shared rows.items. The count is asserted first so that the loop stays inside that
        // stretch.
        ASSERT_EQ(sale.itemCount, items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ReportItem& item = rows.items[sale.firstItem + i];
            // A product index of zero or more points into rows.products; a negative one means the
            // product is not on file and the item keeps its id instead. nameOf() falls back to the
            // id in the same way, so the item "gone" compares as "gone" on both sides.
            EXPECT_EQ(item.product < 0 ? item.productId : rows.products[item.product].name,
                      nameOf(items[i].productId))
                << i;
            EXPECT_EQ(item.quantity, items[i].quantity) << i;
            EXPECT_EQ(item.total, toMinorUnits(items[i].total)) << i;
        }
        const QList<SalePaymentSplitEntity> splits = perSale.getPaymentSplitsForSale(sale.id).result();
        // Payment parts are laid out like the items, with firstSplit and splitCount marking a
        // stretch of rows.splits.
        ASSERT_EQ(sale.splitCount, splits.size());
        for (qsizetype i = 0; i < splits.size(); ++i) {
            EXPECT_EQ(rows.splits[sale.firstSplit + i].methodName, splits[i].methodName) << i;
            EXPECT_EQ(rows.splits[sale.firstSplit + i].amount, toMinorUnits(splits[i].amount)) << i;
        }
    }
    // The loop sees only rows that some sale points to, so the totals catch strays. Of the 8
    // items, 3 come from SetUp and 1, 3 and 1 from the cases; of the 5 parts, 2 come from SetUp
    // and 2 and 1 from the cases.
    EXPECT_EQ(rows.items.size(), 3 + 1 + 3 + 1);
    EXPECT_EQ(rows.splits.size(), 2 + 2 + 1);
}

TEST_F(BusinessReportRepositoryTest, RefundFilterNarrowsSalesOnly) {
    const ReportRows onlyRefunded = load(true);
    EXPECT_EQ(ids(onlyRefunded.sales), QStringList{refunded});
    // The fixture's refunded sale has no items or parts, so anything here would belong to a sale
    // the filter dropped.
    EXPECT_TRUE(onlyRefunded.items.isEmpty());
    EXPECT_TRUE(onlyRefunded.splits.isEmpty());
    // Expenses and movements have no refund state, so their counts stay the same as without the
    // filter.
    EXPECT_EQ(onlyRefunded.expenses.size(), 1);
    EXPECT_EQ(onlyRefunded.adjustments.size(), 1);
    EXPECT_EQ(ids(load(false).sales), (QStringList{lastSecond, atFrom}));
}

// The report reads products and movements with only the columns it uses; each
// value must come back as the full row read gives it.
TEST_F(BusinessReportRepositoryTest, LeanProductAndMovementReadsMatchTheFullRows) {
    auto category = CategoriesCompanion::insert(business, u"Drinks"_s, clock.now());
    category.id = generateUuid();
    db->categories().insert(category).waitForFinished();
    struct Case {
        const char* name;
        double cost;
        qint64 stock;
        bool categorised;
        bool isService;
        bool tracksStock;
    };
    // The cases mix zero, negative and large stock with costs in cents, and they vary the category
    // and both flags, so a column read into the wrong field gives a wrong value in at least one
    // row.
    const Case cases[] = {
        {"Plain", 0, 0, false, false, true},
        {"Cents", 2.35, 12, true, false, true},
        {"Owed stock", 0.07, -3, false, false, false},
        {"Service", 19.99, 0, true, true, false},
        {"Large", 123456.78, 1'000'000, false, false, true},
    };
    for (const Case& c : cases) {
        auto row =
            ProductsCompanion::insert(business, QString::fromLatin1(c.name), 5, clock.now(), clock.now());
        row.id = generateUuid();
        row.costPrice = c.cost;
        row.stockQty = c.stock;
        row.isService = c.isService;
        row.tracksStock = c.tracksStock;
        // Left unset otherwise, so the reads must also agree on a product without a category.
        if (c.categorised) row.categoryId = std::optional<QString>(category.id.value());
        db->products().insert(row).waitForFinished();
        // Several movements in one second: their order must follow the full read's too.
        movement(c.stock, from.addSecs(60), row.id.value());
    }
    // Must not appear: the full read is limited to the business, and the row counts are compared
    // below.
    insertProduct(other, u"Elsewhere"_s);

    const ReportRows rows = load();
    const QList<Product> full =
        db->run([this](SqlConnection& c) { return db->productDao().listByBusiness(c, business); }).result();
    ASSERT_EQ(rows.products.size(), full.size());
    QHash<QString, ProductEntity> expected; // names differ here
    // Mapping the full rows to entities gives their values in the form the report's products are
    // compared in.
    for (const Product& row : full)
        expected.insert(row.name, ProductMapper::toEntity(row));
    for (const ReportProduct& product : rows.products) {
        SCOPED_TRACE(product.name.toStdString());
        // operator[] on a QHash adds a default entry for a missing key, so the lookup below would
        // compare against an empty product if this did not stop the test first.
        ASSERT_TRUE(expected.contains(product.name));
        const ProductEntity& want = expected[product.name];
        EXPECT_EQ(product.categoryId, want.categoryId);
        EXPECT_EQ(product.costPrice, want.costPrice);
        EXPECT_EQ(product.stockQty, want.stockQty);
        EXPECT_EQ(product.isService, want.isService);
        EXPECT_EQ(product.tracksStock, want.tracksStock);
    }

    // Reads the full rows of the same period. They are six: the fixture's +3 at `from` and one for
    // each case a minute later. They are compared by position, so the order within that minute's
    // single second counts.
    const QList<StockAdjustment> movements =
        db->run([&](SqlConnection& c) {
              return db->stockAdjustments().select(
                  c, StockAdjustmentDao::inWindow(business, std::nullopt, from, to, -1));
          }).result();
    ASSERT_EQ(rows.adjustments.size(), movements.size());
    for (qsizetype i = 0; i < movements.size(); ++i) {
        // Each movement here is of a product on file, so its index must be valid. The assertion
        // also guards the use of the index on the next line.
        ASSERT_GE(rows.adjustments[i].product, 0) << i;
        EXPECT_EQ(rows.products[rows.adjustments[i].product].name, nameOf(movements[i].productId)) << i;
        EXPECT_EQ(rows.adjustments[i].quantityDelta, movements[i].quantityDelta) << i;
        EXPECT_EQ(rows.adjustments[i].reasonCode, movements[i].reasonCode) << i;
    }
}

// Every figure of a report, each list's rows in a fixed order: rows with
// equal sort keys may come in either order.
QStringList figureLines(const ReportBundle& b) {
    // Each arg() fills the lowest-numbered marker still left, so the calls must stay in the order
    // of the numbers in the text.
    QStringList lines{
        u"sales %1 revenue %2 cost %3 gross %4 expenses %5 net %6 threshold %7"_s.arg(b.saleCount)
            .arg(b.revenue)
            .arg(b.estimatedCost)
            .arg(b.grossProfit)
            .arg(b.expenses)
            .arg(b.netProfit)
            .arg(b.lowStockThreshold)};
    // Takes the rows by value so that it can sort its own copy. The prefix keeps equal text from
    // different lists apart: a product that moved from "top" to "worst" changes the lines. Sorting
    // also means that the order of rows within a report's list is not checked here.
    const auto add = [&](const char* list, QStringList rows) {
        rows.sort();
        for (const QString& row : rows)
            lines << QString::fromLatin1(list) + u": "_s + row;
    };
    // Turns any list of rows into text, with `show` writing one row. A field left out of its
    // `show` is not compared at all, so a new figure in a row type has to be added below.
    const auto rows = [](const auto& list, auto show) {
        QStringList out;
        for (const auto& row : list)
            out << show(row);
        return out;
    };
    const auto product = [](const TopProductRow& r) {
        return u"%1 %2 %3"_s.arg(r.name).arg(r.quantity).arg(r.revenue);
    };
    add("top", rows(b.topProducts, product));
    add("worst", rows(b.worstProducts, product));
    add("months", rows(b.monthlyTrends, [](const MonthlyTrendRow& r) {
            return u"%1 %2 %3 %4"_s.arg(r.month).arg(r.saleCount).arg(r.revenue).arg(r.profit);
        }));
    add("hours", rows(b.peakHours, [](const PeakHourRow& r) {
            return u"%1 %2 %3"_s.arg(r.hour).arg(r.saleCount).arg(r.revenue);
        }));
    add("payments", rows(b.paymentMethods, [](const PaymentMethodRow& r) {
            return u"%1 %2 %3"_s.arg(r.method).arg(r.count).arg(r.amount);
        }));
    add("staff", rows(b.staffPerformance, [](const StaffPerformanceRow& r) {
            return u"%1 %2 %3 %4"_s.arg(r.name).arg(r.revenue).arg(r.saleCount).arg(r.averageSale);
        }));
    add("categories", rows(b.categoryPerformance, [](const CategoryPerformanceRow& r) {
            return u"%1 %2 %3"_s.arg(r.name).arg(r.revenue).arg(r.quantity);
        }));
    add("profitability", rows(b.productProfitability, [](const ProductProfitabilityRow& r) {
            return u"%1 %2 %3 %4"_s.arg(r.name).arg(r.quantity).arg(r.profitPerUnit).arg(r.totalProfit);
        }));
    // The amounts by reason are written out one by one, so a quantity booked under the wrong
    // reason shows even when closing stock and volume still agree.
    add("movements", rows(b.inventoryMovements, [](const InventoryMovementRow& r) {
            QStringList reasons;
            for (qint64 value : r.byReason)
                reasons << QString::number(value);
            return u"%1 [%2] %3 %4"_s.arg(r.name, reasons.join(u' ')).arg(r.closingStock).arg(r.volume);
        }));
    add("low", rows(b.lowStock, [](const LowStockRow& r) { return u"%1 %2"_s.arg(r.name).arg(r.stockQty); }));
    add("expenses", rows(b.expensesByCategory, [](const ExpenseCategoryRow& r) {
            return u"%1 %2"_s.arg(r.category).arg(r.total);
        }));
    return lines;
}

// The report adds its figures up as it reads, its sales' rows read down the
// whole tables or looked up by sale; on every period and either way they
// must be the figures of the rows themselves.
TEST_F(BusinessReportRepositoryTest, FiguresAddedUpWhileReadingMatchTheFiguresOfTheRows) {
    auto category = CategoriesCompanion::insert(business, u"Drinks"_s, clock.now());
    category.id = generateUuid();
    db->categories().insert(category).waitForFinished();
    // Adds a product in the Drinks category and returns its id. A service is stored as not
    // tracking stock.
    const auto addProduct = [&](const QString& name, double cost, qint64 stock, bool service) {
        auto row = ProductsCompanion::insert(business, name, 5, clock.now(), clock.now());
        row.id = generateUuid();
        row.costPrice = cost;
        row.stockQty = stock;
        row.isService = service;
        row.tracksStock = !service;
        row.categoryId = std::optional<QString>(category.id.value());
        db->products().insert(row).waitForFinished();
        return row.id.value();
    };
    const QString coffee = addProduct(u"Coffee"_s, 1.25, 4, false);
    const QString delivery = addProduct(u"Delivery"_s, 0, 0, true);
    // The two times are 40 minutes apart but fall in different hours, days and months of local
    // time, so grouping by any of these must split the sales made at them.
    const QDateTime beforeMidnight(QDate(2026, 3, 31), QTime(23, 30));
    const QDateTime afterMidnight(QDate(2026, 4, 1), QTime(0, 10));
    const QString late = insertSale({.businessId = business, .createdAt = beforeMidnight, .userId = u"s2"_s});
    const QString early = insertSale({.businessId = business, .createdAt = afterMidnight, .userId = u"s2"_s});
    // Has an item and a payment part below, but is not among the sales the cases expect.
    const QString voided =
        insertSale({.businessId = business, .createdAt = at(14), .orderStatus = u"voided"_s});
    const QString refundedLate = insertSale({.businessId = business,
                                             .createdAt = afterMidnight.addSecs(60),
                                             .refundedAt = afterMidnight.addSecs(600)});
    insertItem(late, coffee, 3, 2.5);
    insertItem(late, delivery, 1, 1.5);
    insertItem(late, product, 1, 3.5);
    insertItem(early, coffee, 1, 2.5);
    insertItem(early, u"gone"_s, 2, 0.75);
    insertItem(voided, coffee, 9, 2.5);
    insertItem(refundedLate, delivery, 2, 1.5);
    // The fixture's refunded sale gets an item here, so the refund filter also decides which items
    // count.
    insertItem(refunded, coffee, 1, 2.5);
    // Three parts, two of them by card.
    insertSplit(late, u"Card"_s, 5);
    insertSplit(late, u"Cash"_s, 2.5);
    insertSplit(late, u"Card"_s, 5);
    insertSplit(voided, u"Card"_s, 12.5);
    // Unlike movement(), this lets the caller choose the reason.
    const auto move = [&](const QString& of, qint64 delta, const QString& reason, const QDateTime& when) {
        auto row = StockAdjustmentsCompanion::insert(business, of, delta, reason, when);
        row.id = generateUuid();
        db->stockAdjustments().insert(row).waitForFinished();
    };
    move(coffee, 10, u"purchase"_s, beforeMidnight.addSecs(-60));
    move(coffee, -3, u"pos_sale"_s, beforeMidnight);
    move(coffee, 2, u"pos_sale"_s, afterMidnight);
    move(coffee, -1, u"damaged"_s, afterMidnight);
    move(coffee, -2, u"lost_in_transit"_s, afterMidnight);
    // These two cancel out, a net change of 0 with 10 units moved, so net change and volume cannot
    // be mistaken for each other.
    move(product, 5, u"initial_stock"_s, afterMidnight);
    move(product, -5, u"expired"_s, afterMidnight);
    move(u"gone"_s, 7, u"purchase"_s, afterMidnight);
    // Differs from the fixture's "Rent" only in case, so both routes must agree on whether the two
    // are one category. It is dated exactly on a second, which the millisecond cases below rely
    // on.
    expense(u"rent"_s, afterMidnight, afterMidnight);
    // Rows a read of the whole tables meets and must pass over: an open
    // order's, another business's, and a sale's just past the period.
    const QString openOrder =
        insertSale({.businessId = business, .createdAt = at(15), .orderStatus = u"open"_s});
    const QString elsewhere = insertSale({.businessId = other, .createdAt = at(15)});
    const QString atTo = insertSale({.businessId = business, .createdAt = to});
    for (const QString& sale : {openOrder, elsewhere, atTo}) {
        insertItem(sale, coffee, 4, 2.5);
        insertSplit(sale, u"Card"_s, 10);
    }
    {
        // Names this business's coffee but belongs to the other business, so a read that matched
        // movements by product alone would count it.
        auto row = StockAdjustmentsCompanion::insert(other, coffee, -4, u"pos_sale"_s, at(15));
        row.id = generateUuid();
        db->stockAdjustments().insert(row).waitForFinished();
    }

    struct Case {
        const char* name;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
        std::optional<bool> refunded;
        int sales;
    };
    // All dates gives 8 sales: atFrom, lastSecond, refunded and the unnamed one at `to` from
    // SetUp, then late, early, refundedLate and atTo. Two of them are refunded, which leaves 6.
    // For the millisecond either side of 00:10:00, the sales' bounds become 00:09:59 and 00:10:00,
    // and the sale at 00:10:00 falls on the excluded end. From a millisecond past it, the lower
    // bound drops back to 00:10:00 and takes in that sale and the one a minute later.
    const Case cases[] = {
        {"All dates", std::nullopt, std::nullopt, std::nullopt, 8},
        {"One day", from, to, std::nullopt, 3},
        {"Across midnight and the month's end", beforeMidnight.addSecs(-3600), afterMidnight.addSecs(3600),
         std::nullopt, 3},
        {"Nothing in the period", QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
         QDateTime(QDate(2025, 1, 2), QTime(0, 0)), std::nullopt, 0},
        // Bounds between two seconds: expenses keep to them exactly, while
        // sales are cut at the whole second below each bound.
        {"A millisecond either side of a second", afterMidnight.addMSecs(-1), afterMidnight.addMSecs(1),
         std::nullopt, 0},
        {"From a millisecond past a second", afterMidnight.addMSecs(1), afterMidnight.addSecs(3600),
         std::nullopt, 2},
        {"Refunded only", std::nullopt, std::nullopt, true, 2},
        {"Not refunded", std::nullopt, std::nullopt, false, 6},
    };
    using ReadPlan = BusinessReportRepositoryImpl::ReadPlan;
    // Each plan runs against every case, 24 comparisons in all, so a plan that fails only on an
    // empty or unbounded period is still found.
    const std::pair<const char*, ReadPlan> plans[] = {
        {"Whole tables", ReadPlan::wholeTables},
        {"Period's rows", ReadPlan::periodRows},
        {"By share", ReadPlan::byShare},
    };
    const ReportLabels labels{u"Unknown"_s, u"Unassigned"_s, u"Uncategorized"_s};
    for (const auto& [planName, plan] : plans) {
        BusinessReportRepositoryImpl repository(*db);
        repository.setReadPlan(plan);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(planName) + ", " + c.name);
            SaleListFilter filter;
            filter.from = c.from;
            filter.to = c.to;
            filter.refunded = c.refunded;
            const ReportBundle streamed = repository.loadReport(business, filter, 3, labels).result();
            // Both routes get the same filter, number and labels, so a difference can only come
            // from how the figures were read and added up.
            const ReportBundle fromRows =
                buildReportBundle(repository.loadReportRows(business, filter).result(), 3, labels);
            // The expected count is written by hand because the two routes could agree with each
            // other and still both be wrong.
            EXPECT_EQ(streamed.saleCount, c.sales);
            EXPECT_EQ(figureLines(streamed), figureLines(fromRows));
        }
    }
}

} // namespace
} // namespace quorvane::test
