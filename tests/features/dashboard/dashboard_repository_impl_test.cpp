/*
 * Checks the dashboard figures computed from a database: today's sales and revenue, products, low
 * stock and money owed. Tests insert rows through the catalogue fixture and the helpers here, then
 * read the figures either from the live stream of watchStats or from computeStats, which counts
 * afresh inside one read. The clock is pinned, because which sales belong to today depends on it.
 * The later tests keep one subscription open and compare what it emits after each change with
 * expected numbers and with a fresh count.
 */
#include "features/dashboard/data/dashboard_repository_impl.h"

#include "features/catalogue_fixture.h"

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class DashboardRepositoryTest : public CatalogueTest {
protected:
    // The base set-up runs first, then the clock is moved to ten in the morning of the same date
    // todayAt uses. The two dates must stay equal, or no sale would fall on today.
    void SetUp() override {
        CatalogueTest::SetUp();
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }

    // A new object per call. The tests subscribe on this temporary and keep the subscription after
    // it is gone, so the live stream must not depend on the repository object staying alive.
    DashboardRepositoryImpl repository() { return DashboardRepositoryImpl(*db); }

    // Blocks until the write is done, so a read that follows sees the new threshold.
    void setLowStockAlert(qint64 threshold) {
        BusinessesCompanion business;
        business.minStockQuantityAlert = threshold;
        db->businesses().write(business, QStringLiteral("id = ?"), {businessId}).waitForFinished();
    }

    // The defaults describe a closed, fully paid sale of 10, so a test names just what differs.
    // Without a businessId the sale goes to the fixture's own business.
    struct SaleSpec {
        QDateTime createdAt;
        double finalAmount = 10;
        double balance = 0;
        QString paymentStatus = QStringLiteral("paid");
        QString orderStatus = QStringLiteral("closed");
        bool refunded = false;
        std::optional<QString> businessId = std::nullopt;
    };

    void insertSale(const SaleSpec& spec) {
        // Gives each sale its own number, which also goes into the receipt number padded to five
        // digits: the seventh sale gets QV-T1-00007.
        const qint64 sequence = ++m_sequence;
        auto sale = SalesCompanion::insert(spec.businessId.value_or(businessId), spec.finalAmount,
                                           spec.finalAmount, QStringLiteral("Cash"), spec.createdAt,
                                           QStringLiteral("device"), QStringLiteral("T1"), sequence,
                                           QStringLiteral("QV-T1-%1").arg(sequence, 5, 10, QLatin1Char('0')));
        sale.balanceAmount = spec.balance;
        // Keeps paid and owed adding up to the total: 40 with a balance of 12.5 gives 27.5 paid.
        sale.paidAmount = spec.finalAmount - spec.balance;
        sale.paymentStatus = spec.paymentStatus;
        sale.orderStatus = spec.orderStatus;
        // A refund is dated one minute after its sale, so the two times differ but both stay on
        // the sale's day.
        if (spec.refunded) sale.refundedAt = std::optional<QDateTime>(spec.createdAt.addSecs(60));
        db->sales().insert(sale).waitForFinished();
    }

    // Takes the first emission of a fresh subscription and ends it on return. The subscription is
    // declared last, so it is released before the receiver and context it reports to. EXPECT is
    // used since ASSERT cannot leave a function that returns a value; after a timeout, value(0)
    // yields default figures instead of reading past the end.
    DashboardStats currentStats() {
        QObject context;
        Emissions<DashboardStats> emissions;
        const LiveSubscription subscription =
            repository().watchStats(businessId, &context, emissions.receiver());
        EXPECT_TRUE(waitUntil([&] { return !emissions.values.isEmpty(); }));
        return emissions.values.value(0);
    }

    QDateTime todayAt(int hour, int minute = 0, int second = 0) const {
        return QDateTime(QDate(2026, 3, 14), QTime(hour, minute, second));
    }

private:
    qint64 m_sequence = 0;
};

TEST_F(DashboardRepositoryTest, EmptyBusinessHasZeroFigures) {
    const DashboardStats stats = currentStats();
    EXPECT_EQ(stats.todayRevenue, 0.0);
    EXPECT_EQ(stats.todaySaleCount, 0);
    EXPECT_EQ(stats.productCount, 0);
    EXPECT_EQ(stats.lowStockCount, 0);
    EXPECT_EQ(stats.outstandingBalance, 0.0);
}

TEST_F(DashboardRepositoryTest, TodayRunsFromLocalMidnightForOneDay) {
    // Two sales sit on the first and last second of the day and two just outside it. Midnight
    // itself belongs to the day it starts.
    insertSale({.createdAt = todayAt(0, 0, 0), .finalAmount = 1.10});
    insertSale({.createdAt = todayAt(23, 59, 59), .finalAmount = 2.20});
    insertSale({.createdAt = todayAt(0).addSecs(-1), .finalAmount = 100}); // 23:59:59 yesterday
    insertSale({.createdAt = todayAt(0).addDays(1), .finalAmount = 1000}); // tomorrow's midnight

    const DashboardStats stats = currentStats();
    EXPECT_EQ(stats.todaySaleCount, 2);
    // Adding 1.10 and 2.20 as doubles gives 3.3000000000000004, which would fail this exact
    // comparison.
    EXPECT_EQ(stats.todayRevenue, 3.3); // hundredths summed exactly
}

TEST_F(DashboardRepositoryTest, RefundedCreditAndOpenSalesCountAsTheRulesSay) {
    // Refunded today: the money went back, so neither today's figures nor
    // its balance count.
    insertSale({.createdAt = todayAt(9),
                .finalAmount = 20,
                .balance = 5,
                .paymentStatus = "partial",
                .refunded = true});
    // Credit of last month, still part paid.
    insertSale({.createdAt = todayAt(9).addMonths(-1),
                .finalAmount = 40,
                .balance = 12.5,
                .paymentStatus = "partial"});
    // Older than today, so it adds nothing to today's revenue, yet its 7 is still owed.
    insertSale(
        {.createdAt = todayAt(9).addDays(-3), .finalAmount = 7, .balance = 7, .paymentStatus = "unpaid"});
    // Paid off: no debt even if a balance figure lingers.
    insertSale({.createdAt = todayAt(8), .finalAmount = 9, .balance = 3, .paymentStatus = "paid"});
    // An open order changes nothing.
    insertSale({.createdAt = todayAt(9, 30),
                .finalAmount = 500,
                .balance = 500,
                .paymentStatus = "unpaid",
                .orderStatus = "open"});
    // Another business's sale changes nothing.
    insertSale({.createdAt = todayAt(9),
                .finalAmount = 70,
                .balance = 70,
                .paymentStatus = "unpaid",
                .businessId = insertBusiness(QStringLiteral("Other"))});

    const DashboardStats stats = currentStats();
    // Of the sales dated today only the one of 9 is left: the 20 was refunded, the 500 is an open
    // order and the 70 belongs to another business.
    EXPECT_EQ(stats.todaySaleCount, 1);
    EXPECT_EQ(stats.todayRevenue, 9.0);
    // 12.5 from last month plus 7 from three days ago. The balances of 5, 3, 500 and 70 all drop
    // out.
    EXPECT_EQ(stats.outstandingBalance, 19.5);
}

TEST_F(DashboardRepositoryTest, LowStockCountsTrackedGoodsAtOrBelowTheBusinessAlert) {
    insertProduct({.stock = 3});
    insertProduct({.stock = 4});
    insertProduct({.stock = -2});
    insertProduct({.stock = 10});
    insertProduct({.stock = 0, .isService = true});
    insertProduct({.stock = 1, .tracksStock = false});
    insertProduct({.stock = 0, .businessId = insertBusiness(QStringLiteral("Other"))});

    // The tracked stocks are 3, 4, -2 and 10. An alert of 10 takes all four, since the limit
    // itself counts; 3 takes 3 and -2; 0 takes just -2.
    const struct {
        qint64 alert;
        qint64 lowStock;
    } cases[] = {{10, 4}, {3, 2}, {0, 1}};
    for (const auto& c : cases) {
        setLowStockAlert(c.alert);
        const DashboardStats stats = currentStats();
        // The service and the untracked product still count as products, whatever the alert; the
        // other business's product does not.
        EXPECT_EQ(stats.productCount, 6) << c.alert;
        EXPECT_EQ(stats.lowStockCount, c.lowStock) << c.alert;
        const DashboardStats counted =
            db->read([&](SqlConnection& sql) {
                  return DashboardRepositoryImpl::computeStats(sql, businessId, clock.now());
              }).result();
        EXPECT_EQ(counted.lowStockCount, c.lowStock) << c.alert;
    }
}

TEST_F(DashboardRepositoryTest, EmitsAgainAfterAProductOrSaleAndTakesTodayAnew) {
    QObject context;
    Emissions<DashboardStats> emissions;
    const LiveSubscription subscription = repository().watchStats(businessId, &context, emissions.receiver());
    // Waiting for an exact size also pins down that each change leads to one emission.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));

    insertProduct({.stock = 3});
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(emissions.values[1].productCount, 1);
    EXPECT_EQ(emissions.values[1].lowStockCount, 1);

    insertSale({.createdAt = todayAt(9), .finalAmount = 4.5});
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 3; }));
    EXPECT_EQ(emissions.values[2].todaySaleCount, 1);
    EXPECT_EQ(emissions.values[2].todayRevenue, 4.5);

    // Past midnight nothing recomputes by itself; the next change does.
    clock.set(todayAt(0).addDays(1).addSecs(5));
    // Gives pending database work time to finish, so an emission caused by the clock alone would
    // show up in the count below.
    settle(*db);
    EXPECT_EQ(emissions.values.size(), 3);
    insertProduct({.stock = 50});
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 4; }));
    // The clock now stands five seconds into 15 March, so the sale of the 14th at nine has become
    // yesterday's.
    EXPECT_EQ(emissions.values[3].todaySaleCount, 0);
    EXPECT_EQ(emissions.values[3].productCount, 2);
}

// The live figures follow each product change as a count over the whole
// catalogue would give them.
TEST_F(DashboardRepositoryTest, LiveProductFiguresFollowEachChangeAsAFullCountWould) {
    // With an alert of 5 the start is two products, one of them low: 2 is below it, 40 above, and
    // the third belongs to the other business.
    setLowStockAlert(5);
    const QString other = insertBusiness(QStringLiteral("Other"));
    const QString low = insertProduct({.stock = 2});
    const QString plenty = insertProduct({.stock = 40});
    const QString foreign = insertProduct({.stock = 1, .businessId = other});

    QObject context;
    Emissions<DashboardStats> emissions;
    const LiveSubscription subscription = repository().watchStats(businessId, &context, emissions.receiver());
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));

    auto setProduct = [&](const QString& id, auto&& change) {
        ProductsCompanion companion;
        change(companion);
        db->products().write(companion, QStringLiteral("id = ?"), {id}).waitForFinished();
    };
    // Each step builds on the rows the earlier ones left, so neither their order nor their values
    // can change without recounting the rest.
    const struct {
        const char* step;
        std::function<void()> change;
        qint64 products;
        qint64 lowStock;
    } steps[] = {
        {"stock falls to the threshold", [&] { setProduct(plenty, [](auto& p) { p.stockQty = 5; }); }, 2, 2},
        {"stock rises above it", [&] { setProduct(low, [](auto& p) { p.stockQty = 6; }); }, 2, 1},
        {"stops tracking stock", [&] { setProduct(plenty, [](auto& p) { p.tracksStock = false; }); }, 2, 0},
        {"another business's product comes over",
         [&] { setProduct(foreign, [&](auto& p) { p.businessId = businessId; }); }, 3, 1},
        {"a product goes to another business",
         [&] { setProduct(low, [&](auto& p) { p.businessId = other; }); }, 2, 1},
        {"a product is deleted",
         [&] {
             // The row is removed with SQL given as text, so the transaction itself marks the
             // table as changed.
             db->transaction([&](SqlConnection& c) {
                   c.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {foreign});
                   c.markTableChanged(QStringLiteral("products"));
               }).waitForFinished();
         },
         1, 0},
        {"a raw write announced by table",
         [&] {
             // Without a WHERE clause this also zeroes the product that moved to the other
             // business. That is why its return two steps later raises low stock from 2 to 3.
             db->customStatement(QStringLiteral("UPDATE products SET stock_qty = 0, tracks_stock = 1"))
                 .waitForFinished();
             db->notifyTablesChanged({QStringLiteral("products")});
         },
         1, 1},
        {"a new low product", [&] { insertProduct({.stock = 0}); }, 2, 2},
        // The oldest row comes back: counted before the later ones, not twice.
        {"a product comes back from another business",
         [&] { setProduct(low, [&](auto& p) { p.businessId = businessId; }); }, 3, 3},
        {"the business lowers its alert below every stock", [&] { setLowStockAlert(-1); }, 3, 0},
        {"and raises it again", [&] { setLowStockAlert(6); }, 3, 3},
        {"a product changes after the new alert", [&] { setProduct(low, [](auto& p) { p.stockQty = 6; }); },
         3, 3},
        {"one more above it", [&] { setProduct(low, [](auto& p) { p.stockQty = 7; }); }, 3, 2},
    };
    for (const auto& s : steps) {
        // A step may emit more than once, so any growth is awaited, then the work settles and the
        // last value is taken.
        const qsizetype before = emissions.values.size();
        s.change();
        ASSERT_TRUE(waitUntil([&] { return emissions.values.size() > before; })) << s.step;
        settle(*db);
        const DashboardStats shown = emissions.values.last();
        const DashboardStats counted =
            db->read([&](SqlConnection& c) {
                  return DashboardRepositoryImpl::computeStats(c, businessId, clock.now());
              }).result();
        // Checked against both the written numbers and a fresh count: the first catches a mistake
        // common to both ways of counting, the second any drift of the live one.
        EXPECT_EQ(shown.productCount, s.products) << s.step;
        EXPECT_EQ(shown.lowStockCount, s.lowStock) << s.step;
        EXPECT_EQ(shown.productCount, counted.productCount) << s.step;
        EXPECT_EQ(shown.lowStockCount, counted.lowStockCount) << s.step;
    }
}

} // namespace
