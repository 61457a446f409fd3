/*
 * Checks how the rows of one report are turned into totals, rankings and breakdowns. Tests
 * describe sales, items, payments, products and movements by readable ids; a builder lays them out
 * by position and hands them to buildReportBundle(). The first test runs a table of cases, where
 * one function arranges the rows and another checks the bundle, with the time zone set to New
 * York. The second replays fixed UTC times in several zones. The zone must be set before the rows
 * are made and stay set until the bundle is built, because months and hours are counted in local
 * time. Bundle totals are in minor units, so 40.00 is expected as 4000.
 */
#include "core/utils/money_units.h"
#include "features/reports/domain/report_aggregation.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// These texts appear in the expected names: a product or staff id that is not on file reads as
// Unknown (p9), with the id in brackets.
const ReportLabels kLabels{u"Unknown"_s, u"Unassigned"_s, u"Uncategorized"_s};

// A local time in March 2026, noon unless told otherwise, which stays clear of day and month
// edges. It depends on the zone in force at the call, so it belongs inside a test and not in a
// static table.
QDateTime at(int d, int h = 12, int m = 0) {
    return QDateTime(QDate(2026, 3, d), QTime(h, m), Qt::LocalTime);
}

// Small builders for the rows of one report. Items, payment parts and
// movements name their product by id; build() lays them out as a load does.
struct Rows {
    ReportRows rows;
    qint64 threshold = 10;

    // The returned reference is good until the next sale is added, as the list may then move its
    // elements. The default time is worked out afresh at each call, in the zone set at that
    // moment.
    ReportSale& sale(const QString& id, double amount, const QDateTime& when = at(2),
                     std::optional<QString> userId = u"s1"_s, const QString& method = u"Cash"_s) {
        ReportSale sale;
        sale.id = id;
        sale.finalAmount = toMinorUnits(amount);
        sale.createdAt = when.toSecsSinceEpoch();
        sale.userId = std::move(userId);
        sale.paymentMethod = method;
        rows.sales.append(sale);
        return rows.sales.last();
    }
    // Items wait under their sale id until laidOut(). Those whose id matches no sale are left out
    // of the report.
    void item(const QString& saleId, const QString& productId, qint64 quantity, double total) {
        items[saleId].append({productId, quantity, toMinorUnits(total)});
    }
    // A sale given parts here is paid by those parts; one without any falls back on its own
    // method.
    void split(const QString& saleId, const QString& method, double amount) {
        splits[saleId].append({method, toMinorUnits(amount)});
    }
    // The id is stored in productIds at the same position as the product in rows.products. The two
    // lists must grow together, since laidOut() turns ids into positions. Callers set further
    // fields through the returned reference before adding another product.
    ReportProduct& product(const QString& id, const QString& name, double cost = 0, qint64 stock = 50) {
        ReportProduct product;
        productIds.append(id);
        product.name = name;
        product.costPrice = cost;
        product.stockQty = stock;
        rows.products.append(product);
        return rows.products.last();
    }
    void move(const QString& productId, qint64 delta, const QString& reason) {
        moves.append({productId, delta, reason});
    }
    void expense(const QString& category, double amount) {
        ExpenseEntity expense;
        expense.category = category;
        expense.amount = amount;
        rows.expenses.append(expense);
    }
    // Works on a copy, so the builder stays unchanged. Items of all sales go into one list, and
    // each sale keeps the start and length of its own run: three sales with 3, 2 and 1 items start
    // at 0, 3 and 5. Payment parts are laid out the same way.
    ReportRows laidOut() const {
        ReportRows out = rows;
        // Gives -1 for a product that was not added, which marks it as missing from the catalogue.
        const auto position = [&](const QString& id) { return int(productIds.indexOf(id)); };
        for (ReportSale& sale : out.sales) {
            sale.firstItem = out.items.size();
            for (const Item& item : items.value(sale.id)) {
                const int product = position(item.productId);
                // The id travels along just for a missing product, where it is needed to build a
                // name such as Unknown (p9). A known product is found by its position.
                out.items.append(
                    {product, product < 0 ? item.productId : QString(), item.quantity, item.total});
            }
            sale.itemCount = out.items.size() - sale.firstItem;
            sale.firstSplit = out.splits.size();
            out.splits.append(splits.value(sale.id));
            sale.splitCount = out.splits.size() - sale.firstSplit;
        }
        // Movements carry no id, so one for a missing product arrives as -1 with nothing to name
        // it by.
        for (const Move& move : moves)
            out.adjustments.append({position(move.productId), move.delta, move.reason});
        return out;
    }
    ReportBundle build() const { return buildReportBundle(laidOut(), threshold, kLabels); }

    struct Item {
        QString productId;
        qint64 quantity;
        qint64 total;
    };
    struct Move {
        QString productId;
        qint64 delta;
        QString reason;
    };
    QHash<QString, QList<Item>> items;
    QHash<QString, QList<ReportSplit>> splits;
    QList<Move> moves;
    QStringList productIds; // by position in rows.products
};

// The full list of amounts by reason, zero where none is given, for comparing a whole row at once.
// A code must be one that reportReasonCodes() knows, as indexOf() gives -1 for others, which is no
// valid index. The size of 13 must match that of byReason, or the lists never compare equal.
QList<qint64> reasons(std::initializer_list<std::pair<const char*, qint64>> nonZero) {
    QList<qint64> values(13, 0);
    for (const auto& [code, value] : nonZero)
        values[reportReasonCodes().indexOf(QString::fromLatin1(code))] = value;
    return values;
}

struct AggregationCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<void(Rows&)> arrange;
    std::function<void(const ReportBundle&)> check;
};

const AggregationCase kCases[] = {
    {"NoSalesStillCountsExpensesStockAndLowStock",
     [](Rows& r) {
         r.product(u"p1"_s, u"Tea"_s, 1, 20);
         r.product(u"p2"_s, u"Rice"_s, 1, 3);
         r.move(u"p1"_s, 5, u"purchase"_s);
         r.expense(u"Rent"_s, 40);
     },
     [](const ReportBundle& b) {
         EXPECT_EQ(b.saleCount, 0);
         EXPECT_EQ(b.revenue, 0);
         EXPECT_EQ(b.estimatedCost, 0);
         EXPECT_TRUE(b.topProducts.isEmpty() && b.worstProducts.isEmpty() && b.monthlyTrends.isEmpty());
         EXPECT_TRUE(b.peakHours.isEmpty() && b.paymentMethods.isEmpty() && b.staffPerformance.isEmpty());
         EXPECT_TRUE(b.categoryPerformance.isEmpty() && b.productProfitability.isEmpty());
         // The 40.00 rent counts without any sale, so the net result is 0 less 4000.
         EXPECT_EQ(b.expenses, 4000);
         EXPECT_EQ(b.netProfit, -4000);
         ASSERT_EQ(b.inventoryMovements.size(), 1);
         // Rice at 3 is under the default threshold of 10, Tea at 20 is not.
         ASSERT_EQ(b.lowStock.size(), 1);
         EXPECT_EQ(b.lowStock[0].name, u"Rice"_s);
     }},
    {"ProductMissingFromCatalogueIsUnknownUncategorizedAndAllProfit",
     [](Rows& r) {
         r.sale(u"a"_s, 12);
         r.item(u"a"_s, u"p9"_s, 2, 12);
     },
     [](const ReportBundle& b) {
         ASSERT_EQ(b.topProducts.size(), 1);
         EXPECT_EQ(b.topProducts[0].name, u"Unknown (p9)"_s);
         ASSERT_EQ(b.categoryPerformance.size(), 1);
         EXPECT_EQ(b.categoryPerformance[0].name, u"Uncategorized"_s);
         EXPECT_EQ(b.estimatedCost, 0);
         // Without a catalogue entry there is no cost, so the whole 12.00 is profit. The total is
         // in minor units, but the profit per unit is in whole currency: 12.00 over 2 units is
         // 6.0.
         EXPECT_EQ(b.productProfitability[0].totalProfit, 1200);
         EXPECT_DOUBLE_EQ(b.productProfitability[0].profitPerUnit, 6.0);
     }},
    {"KnownAndMissingProductsTallyAcrossSalesAndTieInTheOrderFirstSold",
     [](Rows& r) {
         // Tea is entered before Rice but sold after it, so ordering ties by catalogue position
         // would fail this case. The category c1 itself is not on file.
         r.product(u"p1"_s, u"Tea"_s, 1).categoryId = u"c1"_s;
         r.product(u"p2"_s, u"Rice"_s, 1).categoryId = u"c1"_s;
         r.sale(u"a"_s, 30);
         r.item(u"a"_s, u"p2"_s, 1, 10);
         r.item(u"a"_s, u"p9"_s, 1, 10);
         r.item(u"a"_s, u"p1"_s, 1, 10);
         r.sale(u"b"_s, 20);
         r.item(u"b"_s, u"p9"_s, 1, 10);
         r.item(u"b"_s, u"p2"_s, 1, 10);
         r.sale(u"c"_s, 10);
         r.item(u"c"_s, u"p1"_s, 1, 10);
         r.move(u"p9"_s, -2, u"pos_sale"_s); // not on file: no movement row
         r.move(u"p2"_s, -2, u"pos_sale"_s);
     },
     [](const ReportBundle& b) {
         // All three products sell 2 units for 20.00, so neither quantity nor revenue can separate
         // them. What is left is the order first sold: p2, p9, p1.
         ASSERT_EQ(b.topProducts.size(), 3);
         EXPECT_EQ(b.topProducts[0].name, u"Rice"_s);
         EXPECT_EQ(b.topProducts[1].name, u"Unknown (p9)"_s);
         EXPECT_EQ(b.topProducts[2].name, u"Tea"_s);
         EXPECT_EQ(b.topProducts[1].quantity, 2);
         EXPECT_EQ(b.topProducts[2].revenue, 2000);
         ASSERT_EQ(b.categoryPerformance.size(), 2);
         // Tea and Rice bring in 2000 each under c1, while the missing product's 2000 goes to
         // Uncategorized.
         EXPECT_EQ(b.categoryPerformance[0].revenue, 4000);
         EXPECT_EQ(b.categoryPerformance[1].name, u"Uncategorized"_s);
         // Four known units at 1.00 each; the two missing units add no cost.
         EXPECT_EQ(b.estimatedCost, 400);
         ASSERT_EQ(b.inventoryMovements.size(), 1);
         EXPECT_EQ(b.inventoryMovements[0].name, u"Rice"_s);
     }},
    {"SplitPaymentCountsEachPartAndIgnoresTheSaleMethod",
     [](Rows& r) {
         r.sale(u"a"_s, 50, at(2), u"s1"_s, u"Split"_s);
         r.split(u"a"_s, u"Card"_s, 30);
         r.split(u"a"_s, u"Cash"_s, 20);
         r.sale(u"b"_s, 5, at(2), u"s1"_s, u"Cash"_s);
     },
     [](const ReportBundle& b) {
         // There is no row for the method Split. Card has its part of 30.00, and Cash has 20.00
         // from the split plus 5.00 from the second sale, hence 2 counts and 2500.
         ASSERT_EQ(b.paymentMethods.size(), 2);
         EXPECT_EQ(b.paymentMethods[0].method, u"Card"_s);
         EXPECT_EQ(b.paymentMethods[0].count, 1);
         EXPECT_EQ(b.paymentMethods[0].amount, 3000);
         EXPECT_EQ(b.paymentMethods[1].method, u"Cash"_s);
         EXPECT_EQ(b.paymentMethods[1].count, 2);
         EXPECT_EQ(b.paymentMethods[1].amount, 2500);
     }},
    {"LateEveningSaleStaysInItsLocalMonthAndHour",
     [](Rows& r) { r.sale(u"a"_s, 10, QDateTime(QDate(2026, 1, 31), QTime(23, 30), Qt::LocalTime)); },
     [](const ReportBundle& b) {
         // 23:30 on 31 January in New York is 04:30 on 1 February in UTC, so counting in UTC would
         // give the wrong month and the wrong hour.
         ASSERT_EQ(b.monthlyTrends.size(), 1);
         EXPECT_EQ(b.monthlyTrends[0].month, u"2026-01"_s);
         ASSERT_EQ(b.peakHours.size(), 1);
         EXPECT_EQ(b.peakHours[0].hour, u"23:00"_s);
     }},
    {"SixteenProductsKeepTenBestAndTenWorstWithTiesByRevenue",
     [](Rows& r) {
         for (int i = 0; i < 16; ++i) {
             const QString id = u"p"_s + QString::number(i);
             r.product(id, u"P"_s + QString::number(i));
             // Quantities are equal, so revenue decides: P0 brings in 16.00 and P15 1.00. The
             // worst list runs from 1.00 up to 10.00 and the best from 16.00 down to 7.00, so four
             // products are in both.
             r.sale(id, 16 - i);
             r.item(id, id, 1, 16 - i);
         }
     },
     [](const ReportBundle& b) {
         EXPECT_EQ(b.topProducts.size(), 10);
         ASSERT_EQ(b.worstProducts.size(), 10);
         EXPECT_EQ(b.worstProducts[0].revenue, 100);
         EXPECT_EQ(b.worstProducts[9].revenue, 1000);
         EXPECT_EQ(b.productProfitability.size(), 10);
     }},
    {"LowStockIsStrictlyBelowTheThresholdAndOnlyForTrackedGoods",
     [](Rows& r) {
         r.product(u"a"_s, u"AtThreshold"_s, 0, 10);
         r.product(u"b"_s, u"Below"_s, 0, 2);
         r.product(u"c"_s, u"Negative"_s, 0, -1);
         r.product(u"d"_s, u"Service"_s, 0, 0).isService = true;
         r.product(u"e"_s, u"Untracked"_s, 0, 0).tracksStock = false;
     },
     [](const ReportBundle& b) {
         // A stock of exactly 10 is not low. The lowest stock comes first, so -1 precedes 2, and
         // the two goods at 0 are left out because one is a service and the other untracked.
         ASSERT_EQ(b.lowStock.size(), 2);
         EXPECT_EQ(b.lowStock[0].name, u"Negative"_s);
         EXPECT_EQ(b.lowStock[1].name, u"Below"_s);
         EXPECT_EQ(b.lowStock[1].threshold, 10);
         EXPECT_EQ(b.lowStockThreshold, 10);
     }},
    {"ThresholdZeroListsOnlyNegativeStock",
     [](Rows& r) {
         r.threshold = 0;
         r.product(u"a"_s, u"Empty"_s, 0, 0);
         r.product(u"b"_s, u"Owed"_s, 0, -2);
     },
     [](const ReportBundle& b) {
         // Zero is not below zero, so an empty shelf is not listed, but a stock of -2 is.
         ASSERT_EQ(b.lowStock.size(), 1);
         EXPECT_EQ(b.lowStock[0].name, u"Owed"_s);
     }},
    {"StockMovementSplitsSoldRestockedAndDamaged",
     [](Rows& r) {
         r.product(u"p"_s, u"Tea"_s, 0, 20);
         r.move(u"p"_s, 10, u"purchase"_s);
         r.move(u"p"_s, -3, u"pos_sale"_s);
         r.move(u"p"_s, -1, u"damaged"_s);
         r.move(u"gone"_s, -4, u"pos_sale"_s); // a product no longer listed
     },
     [](const ReportBundle& b) {
         ASSERT_EQ(b.inventoryMovements.size(), 1);
         const InventoryMovementRow& row = b.inventoryMovements[0];
         EXPECT_EQ(row.name, u"Tea"_s);
         // Closing stock is the product's own figure and not the sum of the movements, which would
         // be 6.
         EXPECT_EQ(row.closingStock, 20);
         // Volume adds up sizes without their sign: 10 + 3 + 1. The 4 units of the unlisted
         // product do not count.
         EXPECT_EQ(row.volume, 14);
         EXPECT_EQ(row.byReason, reasons({{"purchase", 10}, {"pos_sale", -3}, {"damaged", -1}}));
     }},
    {"OpeningStockThenExpiryLeavesNoMovementRow",
     [](Rows& r) {
         r.product(u"p"_s, u"Milk"_s, 0, 0);
         // The two movements cancel out, and the product gets no row although it has movements on
         // record.
         r.move(u"p"_s, 5, u"initial_stock"_s);
         r.move(u"p"_s, -5, u"expired"_s);
     },
     [](const ReportBundle& b) { EXPECT_TRUE(b.inventoryMovements.isEmpty()); }},
    {"PositiveSaleDeltaCountsAsOtherInVolume",
     [](Rows& r) {
         r.product(u"p"_s, u"Tea"_s, 0, 7);
         r.move(u"p"_s, 2, u"pos_sale"_s);
     },
     [](const ReportBundle& b) {
         ASSERT_EQ(b.inventoryMovements.size(), 1);
         // A sale movement that raises the stock is not counted as sold, yet its 2 units still
         // show in the volume.
         EXPECT_EQ(b.inventoryMovements[0].volume, 2);
         EXPECT_EQ(b.inventoryMovements[0].closingStock, 7);
     }},
    {"TenthsAddUpExactly",
     [](Rows& r) {
         for (const auto& id : {u"a"_s, u"b"_s, u"c"_s})
             r.sale(id, 0.10);
     },
     [](const ReportBundle& b) {
         // Adding 0.1 three times as doubles gives slightly more than 0.3. In minor units it is 10
         // + 10 + 10 = 30 exactly.
         EXPECT_EQ(b.revenue, 30);
         EXPECT_EQ(b.monthlyTrends[0].revenue, 30);
         // The average is given in whole currency, unlike the totals: 30 over 3 sales is 0.10.
         EXPECT_DOUBLE_EQ(b.staffPerformance[0].averageSale, 0.1);
     }},
    {"StaffWithoutMemberOrMissingFromTheList",
     [](Rows& r) {
         r.rows.staff.append({u"s1"_s, {}, u"Ana"_s, StaffRole::cashier, false});
         // Falling amounts fix the order of the three rows. They cover a listed member, a sale
         // with no member at all and an id that is not on the list.
         r.sale(u"a"_s, 30, at(2), u"s1"_s);
         r.sale(u"b"_s, 20, at(2), std::nullopt);
         r.sale(u"c"_s, 10, at(2), u"s7"_s);
     },
     [](const ReportBundle& b) {
         ASSERT_EQ(b.staffPerformance.size(), 3);
         EXPECT_EQ(b.staffPerformance[0].name, u"Ana"_s);
         EXPECT_EQ(b.staffPerformance[1].name, u"Unassigned"_s);
         EXPECT_EQ(b.staffPerformance[2].name, u"Unknown (s7)"_s);
     }},
    {"CostProfitAndCategoriesFollowTheCatalogue",
     [](Rows& r) {
         r.rows.categories.append({u"c1"_s, {}, u"Drinks"_s, u"restaurant"_s, {}});
         r.product(u"p"_s, u"Tea"_s, 0.40).categoryId = u"c1"_s;
         r.sale(u"a"_s, 3, at(2));
         r.item(u"a"_s, u"p"_s, 3, 3);
         r.sale(u"b"_s, 4, QDateTime(QDate(2026, 4, 1), QTime(9, 0), Qt::LocalTime));
         // A line with quantity 0 and no amount. The sale still earns its 4.00, because revenue
         // comes from the sale and not from its items, and the line adds no cost or quantity.
         r.item(u"b"_s, u"p"_s, 0, 0);
         r.expense(u"rent"_s, 1);
         r.expense(u"Rent"_s, 2);
     },
     [](const ReportBundle& b) {
         // Three units at 0.40 cost 1.20. Revenue is 3.00 + 4.00, so gross profit is 700 - 120 =
         // 580, and the 3.00 of expenses brings the net down to 280.
         EXPECT_EQ(b.estimatedCost, 120);
         EXPECT_EQ(b.grossProfit, 580);
         EXPECT_EQ(b.netProfit, 280);
         ASSERT_EQ(b.monthlyTrends.size(), 2);
         EXPECT_EQ(b.monthlyTrends[0].month, u"2026-03"_s);
         // March by itself: 300 - 120. Expenses are not taken off the monthly profit.
         EXPECT_EQ(b.monthlyTrends[0].profit, 180);
         EXPECT_EQ(b.categoryPerformance[0].name, u"Drinks"_s);
         EXPECT_EQ(b.categoryPerformance[0].quantity, 3);
         EXPECT_EQ(b.expensesByCategory.size(), 2); // letter case tells them apart
     }},
};

class ReportAggregation : public ::testing::TestWithParam<AggregationCase> {
protected:
    // West of UTC, so a local evening is already the next day, and month, there.
    void SetUp() override {
        m_zone.emplace("TZ", "America/New_York");
        // The C library works from the zone it last read, so it is told to read TZ again after the
        // change.
        tzset();
    }
    void TearDown() override {
        // The variable must be put back first, or tzset() would pick up New York once more and
        // leave it to later tests.
        m_zone.reset();
        tzset();
    }

private:
    std::optional<ScopedEnv> m_zone;
};

TEST_P(ReportAggregation, BuildsTheBundle) {
    Rows rows;
    // Arranging happens here, after SetUp(), so the local times in the cases are New York times.
    GetParam().arrange(rows);
    GetParam().check(rows.build());
}

INSTANTIATE_TEST_SUITE_P(, ReportAggregation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sales are counted in the month and hour of the zone the terminal runs in,
// also on the days its offset changes and in zones off the whole hour. Sales
// come newest first, as a load gives them.
TEST(ReportAggregationZones, SalesFallInTheirLocalMonthAndHour) {
    struct Case {
        const char* zone;
        QStringList utcTimes;
        // Expected month=count pairs, oldest month first.
        const char* months;
        // Expected hour=count pairs, busiest hour first and the earlier hour first on a tie.
        const char* hours;
    };
    // Berlin in March jumps from 02:00 to 03:00 at 01:00 UTC: 00:59 counts under 01:00, 01:00
    // under 03:00, and no sale falls at 02:00. In October the hour from 02:00 happens twice, so
    // 00:30 and 01:30 UTC both count there. Kolkata is 5:30 ahead, so 18:29 UTC is 23:59 in
    // January and 18:30 is midnight in February. Lord Howe goes back by just half an hour at 15:00
    // UTC, so 14:45 and 15:15 are both 01:45.
    const Case cases[] = {
        {"Europe/Berlin",
         {u"2026-03-28 12:10"_s, u"2026-03-29 00:30"_s, u"2026-03-29 00:59"_s, u"2026-03-29 01:00"_s,
          u"2026-03-29 01:30"_s, u"2026-03-29 11:05"_s, u"2026-03-29 22:30"_s, u"2026-03-31 21:59"_s,
          u"2026-03-31 22:00"_s, u"2026-03-31 22:30"_s},
         "2026-03=8 2026-04=2",
         "00:00=3 01:00=2 03:00=2 13:00=2 23:00=1"},
        {"Europe/Berlin",
         {u"2026-10-24 22:30"_s, u"2026-10-25 00:30"_s, u"2026-10-25 01:30"_s, u"2026-10-25 02:10"_s},
         "2026-10=4",
         "02:00=2 00:00=1 03:00=1"},
        {"Asia/Kolkata",
         {u"2026-01-31 03:00"_s, u"2026-01-31 18:29"_s, u"2026-01-31 18:30"_s},
         "2026-01=2 2026-02=1",
         "00:00=1 08:00=1 23:00=1"},
        {"Australia/Lord_Howe",
         {u"2026-04-04 13:00"_s, u"2026-04-04 14:45"_s, u"2026-04-04 15:15"_s, u"2026-04-04 15:45"_s},
         "2026-04=4",
         "01:00=2 00:00=1 02:00=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Lives for one round of the loop, so the bundle has to be built before the round ends.
        ScopedEnv zone("TZ", c.zone);
        tzset();
        Rows r;
        // The times are written oldest first and read backwards, which gives the newest-first
        // order of a load.
        for (qsizetype i = c.utcTimes.size() - 1; i >= 0; --i) {
            QDateTime when = QDateTime::fromString(c.utcTimes[i], u"yyyy-MM-dd HH:mm"_s);
            // The text is parsed as local time; this keeps the date and clock reading and declares
            // them to be UTC.
            when.setTimeZone(QTimeZone::utc());
            r.sale(QString::number(i), 1, when);
        }
        const ReportBundle b = r.build();
        QStringList months, hours;
        for (const MonthlyTrendRow& row : b.monthlyTrends)
            months << row.month + u'=' + QString::number(row.saleCount);
        for (const PeakHourRow& row : b.peakHours)
            hours << row.hour + u'=' + QString::number(row.saleCount);
        EXPECT_EQ(months.join(u' '), QString::fromLatin1(c.months));
        EXPECT_EQ(hours.join(u' '), QString::fromLatin1(c.hours));
    }
    // The last override has ended by now, so this returns the C library to the zone the process
    // had before.
    tzset();
}

} // namespace
} // namespace quorvane::test
