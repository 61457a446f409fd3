/*
 * Exercises refunds and balance payments on sales, checking both the result and that a refused
 * call leaves nothing behind. Refund tests sell goods, refund them through the DAO and compare
 * stock, movements and the sale itself. Balance tests start mostly from an unpaid credit sale and
 * pay it off, with a parameter table covering accepted and refused payment parts. Refusals are
 * checked by failure kind and message, then by comparing state captured beforehand, so those
 * snapshots must be taken after the setup writes.
 */
#include "sale_fixture.h"

#include <limits>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class RefundTest : public SaleDaoTest {
protected:
    void SetUp() override {
        SaleDaoTest::SetUp();
        // Tracked goods with five in stock; the expected stock figures in the tests are counted
        // from this number. The service product beside it has zero stock and can still be sold.
        pasta = insertProduct({.name = QStringLiteral("Pasta"), .price = 8.00, .stock = 5});
        catering = insertProduct(
            {.name = QStringLiteral("Catering"), .price = 20.00, .stock = 0, .isService = true});
    }
    // Blocks until the refund is done, so callers can read stock straight away, and a failure is
    // rethrown here, where expectOutcome can catch it.
    void refund(const QString& saleId, const std::optional<QString>& userId = std::nullopt) {
        db->async(&SaleDao::refundSale, businessId, saleId, userId).waitForFinished();
    }

    QString pasta;
    QString catering;
};

TEST_F(RefundTest, RestocksTrackedGoodsOnceAndMarksTheSaleOnly) {
    // The parts cover the total exactly: 2 * 8.00 + 20.00 = 36.00 = 16.00 + 20.00. The sale takes
    // pasta from 5 to 3.
    const QString id = db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("completed"),
                                 {{pasta, 2, 8.00}, {catering, 1, 20.00}},
                                 {{QStringLiteral("Cash"), 16.00}, {QStringLiteral("Card"), 20.00}}, 0, 0, 0,
                                 std::nullopt, CompleteSaleOptions{})
                           .result();
    const Sale sold = sale(id);
    const QList<SalePaymentSplit> partsBefore = splits(id);
    // Separates the refund time from the sale time. Without it, a refund that also touched another
    // timestamp of the sale could go unnoticed.
    clock.advance(std::chrono::hours(2));

    refund(id, QStringLiteral("manager"));
    EXPECT_EQ(stockOf(pasta), 5);
    const QList<StockAdjustment> moved = movements(pasta);
    // The first movement is the sale and the second the refund, which gives back the two units
    // sold.
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].quantityDelta, 2);
    EXPECT_EQ(moved[1].reasonCode, "sale_refund");
    EXPECT_EQ(moved[1].note, "Refund sale #QV-T1-00001");
    EXPECT_EQ(moved[1].userId, "manager");
    // The service leaves no movement at all, neither when sold nor when refunded.
    EXPECT_TRUE(movements(catering).isEmpty());

    Sale expected = sold;
    expected.refundedAt = clock.now();
    EXPECT_EQ(sale(id), expected); // nothing but the refund time changed
    EXPECT_EQ(splits(id), partsBefore);

    // A second refund must fail before restocking; otherwise pasta would rise to 7 and gain a
    // third movement.
    expectOutcome([&] { refund(id); }, Failure::state, QStringLiteral("Sale already refunded"));
    EXPECT_EQ(stockOf(pasta), 5);
    EXPECT_EQ(movements(pasta).size(), 2);
}

// A refund adds the sold quantity to the current stock instead of restoring a remembered level.
// Refunding in reverse order gives -5 + 2 = -3, then -3 + 8 = 5. Clamping at zero would end at 8
// instead.
TEST_F(RefundTest, RestocksBySumEvenBelowZero) {
    const QString first = sell({{pasta, 8, 8.00}}); // 5 - 8 = -3
    const QString second = sell({{pasta, 2, 8.00}});
    EXPECT_EQ(stockOf(pasta), -5);
    refund(second);
    EXPECT_EQ(stockOf(pasta), -3);
    refund(first);
    EXPECT_EQ(stockOf(pasta), 5);
}

TEST_F(RefundTest, RefusesWhatCannotBeRefundedAndUndoesEarlierRestocking) {
    const QString order = openOrder({{pasta, 1, 8.00}});
    const QString other = insertBusiness(QStringLiteral("Other"));
    const QString sold = sell({{pasta, 1, 8.00}, {catering, 1, 20.00}});
    const QString emptied = sell({{pasta, 1, 8.00}});
    rawExecute(QStringLiteral("DELETE FROM sale_items WHERE sale_id = ?"), {emptied});
    const QString orphaned = sell({{pasta, 1, 8.00}, {catering, 1, 20.00}});
    // Taken after the sales and the DELETE, which write themselves, so that what follows measures
    // the refused refunds alone.
    const QList<qint64> before = writtenCounts();
    const qint64 stockBefore = stockOf(pasta);

    expectOutcome([&] { refund(order); }, Failure::state,
                  QStringLiteral("Open orders must be paid and closed, not refunded"));
    // The sale exists but belongs to the first business. The answer is the same as for an unknown
    // id, so the lookup must be limited to the caller's business.
    expectOutcome([&] { db->async(&SaleDao::refundSale, other, sold, std::nullopt).waitForFinished(); },
                  Failure::state, QStringLiteral("Sale not found"));
    expectOutcome([&] { refund(QStringLiteral("nothing")); }, Failure::state,
                  QStringLiteral("Sale not found"));
    expectOutcome([&] { refund(emptied); }, Failure::state, QStringLiteral("Sale has no line items"));

    // Pasta comes back first, then the second item's product is missing.
    rawExecute(
        QStringLiteral("UPDATE sale_items SET product_id = 'gone' WHERE sale_id = ? AND product_id = ?"),
        {orphaned, catering});
    expectOutcome([&] { refund(orphaned); }, Failure::state, QStringLiteral("Invalid product gone"));

    // The orphaned sale's pasta was already restocked when its second item failed, so equal stock
    // here shows that the whole refund was rolled back, not just stopped.
    EXPECT_EQ(writtenCounts(), before);
    EXPECT_EQ(stockOf(pasta), stockBefore);
    EXPECT_FALSE(sale(orphaned).refundedAt.has_value());
}

// With stock at the maximum minus one, a single unit would still fit, but the two units sold would
// pass the limit by one. The refund must be refused whole, leaving stock and refund time
// untouched.
TEST_F(RefundTest, RestockingBeyondTheIntegerRangeIsRefused) {
    const QString id = sell({{pasta, 2, 8.00}});
    rawExecute(QStringLiteral("UPDATE products SET stock_qty = ? WHERE id = ?"),
               {std::numeric_limits<qint64>::max() - 1, pasta});
    const QList<qint64> before = writtenCounts();
    expectOutcome([&] { refund(id); }, Failure::invalidArgument, QStringLiteral("Quantity is out of range"));
    EXPECT_EQ(writtenCounts(), before);
    EXPECT_EQ(stockOf(pasta), std::numeric_limits<qint64>::max() - 1);
    EXPECT_FALSE(sale(id).refundedAt.has_value());
}

class BalanceTest : public SaleDaoTest {
protected:
    // A credit sale of final 25.50 with nothing paid yet.
    QString creditSale() {
        const QString product = insertProduct({.price = 25.50});
        CompleteSaleOptions credit;
        credit.saleType = QStringLiteral("credit");
        // The credit line covers the full price but is not kept as a payment split: the refused
        // cases below expect an empty split list.
        return db
            ->async(&SaleDao::completeSale, businessId, false, QStringLiteral("completed"),
                    {{product, 1, 25.50}}, {{QStringLiteral("Credit"), 25.50, true}}, 0, 0, 0, std::nullopt,
                    credit)
            .result();
    }
};

struct BalanceCase {
    const char* name;
    QList<PaymentSplitDraft> parts;
    Failure failure;
    const char* message;
    // Split amounts expected afterwards, in order. Empty for refused cases, since the credit sale
    // starts with no splits.
    QList<double> stored;
};

// Joins the database fixture with the parameter, so each case runs on its own fresh credit sale.
class BalancePayments : public BalanceTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalancePayments, PayTheBalanceExactlyOrWriteNothing) {
    const BalanceCase& c = GetParam();
    const QString id = creditSale();
    const Sale before = sale(id);
    expectOutcome([&] { db->async(&SaleDao::clearBalance, businessId, c.parts, id).waitForFinished(); },
                  c.failure, QString::fromUtf8(c.message));

    const Sale after = sale(id);
    QList<double> stored;
    for (const SalePaymentSplit& part : splits(id))
        stored.append(part.amount);
    EXPECT_EQ(stored, c.stored);
    // A refused payment must leave the sale equal to its earlier copy; the paid figures below
    // apply to accepted cases only.
    if (c.failure != Failure::none) {
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_DOUBLE_EQ(after.paidAmount, 25.50);
    EXPECT_DOUBLE_EQ(after.balanceAmount, 0);
    EXPECT_EQ(after.paymentStatus, "paid");
    // Paying with cash or card settles the sale but does not rewrite how it was sold.
    EXPECT_EQ(after.paymentMethod, "Credit");
    EXPECT_EQ(after.saleType, "credit");
}

// Stays above the table, because the table copies it while globals are initialised in order of
// definition.
const QString kCard = QStringLiteral("Card");
const BalanceCase kBalanceCases[] = {
    {"CashAndCard", {{kCash, 20.00}, {QStringLiteral(" Card "), 5.50}}, Failure::none, "", {20.00, 5.50}},
    {"LastPartTakesTheRest", {{kCash, 10.004}, {kCard, 15.496}}, Failure::none, "", {10.00, 15.50}},
    {"NoPart", {}, Failure::invalidArgument, "At least one payment allocation is required", {}},
    {"BlankName",
     {{QStringLiteral(" "), 25.50}},
     Failure::invalidArgument,
     "Payment method name required",
     {}},
    {"NaNAmount",
     {{kCash, std::numeric_limits<double>::quiet_NaN()}},
     Failure::invalidArgument,
     kNotPositive,
     {}},
    {"NegativeAmount", {{kCash, 26.50}, {kCard, -1.00}}, Failure::invalidArgument, kNotPositive, {}},
    {"ShortOfTheBalance",
     {{kCash, 20.00}},
     Failure::invalidArgument,
     "Payment total (20.00) must equal balance (25.50)",
     {}},
    {"PartBeyondMoneyRange", {{kCash, 1e17}}, Failure::invalidArgument, "Amount is out of range", {}},
    // Rounds to no hundredth at all, so it cannot be stored as a part.
    {"PartBelowHalfAHundredth", {{kCash, 0.004}, {kCard, 25.50}}, Failure::invalidArgument, kNotPositive, {}},
};
// GoogleTest builds test names from these, so each case name must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(, BalancePayments, ::testing::ValuesIn(kBalanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BalanceTest, NoBalanceMeansNothingToDo) {
    const QString id = sell({{insertProduct({.price = 4.00}), 1, 4.00}});
    const Sale before = sale(id);
    // An empty list is accepted here, though NoPart refuses it, so a settled balance has to be
    // recognised before the parts are checked.
    db->async(&SaleDao::clearBalance, businessId, {}, id).waitForFinished();
    EXPECT_EQ(sale(id), before);
    EXPECT_EQ(splits(id).size(), 1);
    // Even with nothing to pay, the sale must first be found within the given business.
    expectOutcome([&] { db->async(&SaleDao::clearBalance, insertBusiness(), {}, id).waitForFinished(); },
                  Failure::state, QStringLiteral("Sale not found"));
}

// The amount offered matches the order exactly, so the refusal comes from the order being open.
// The same payment then succeeds through closeOpenOrder and leaves one split.
TEST_F(BalanceTest, OpenOrderIsPaidByClosingItNotByABalancePayment) {
    const QString order = openOrder({{insertProduct({.price = 10.00}), 1, 10.00}});
    const Sale before = sale(order);
    expectOutcome(
        [&] {
            db->async(&SaleDao::clearBalance, businessId, {{kCash, 10.00}}, order).waitForFinished();
        },
        Failure::state, QStringLiteral("Open orders are paid when they are closed"));
    EXPECT_EQ(sale(order), before);
    EXPECT_TRUE(splits(order).isEmpty());

    db->async(&SaleDao::closeOpenOrder, businessId, {{kCash, 10.00}}, order).waitForFinished();
    EXPECT_EQ(splits(order).size(), 1);
    EXPECT_DOUBLE_EQ(sale(order).paidAmount, 10.00);
}

TEST_F(BalanceTest, RefundedCreditSaleCanStillBePaidOff) {
    const QString id = creditSale();
    const std::optional<QString> noStaff;
    db->async(&SaleDao::refundSale, businessId, id, noStaff).waitForFinished();
    const auto refundedAt = sale(id).refundedAt;
    // Without this, two missing refund times would compare equal below and the test would prove
    // nothing.
    ASSERT_TRUE(refundedAt.has_value());
    db->async(&SaleDao::clearBalance, businessId, {{kCash, 25.50}}, id).waitForFinished();
    EXPECT_EQ(sale(id).refundedAt, refundedAt);
    EXPECT_EQ(sale(id).paymentStatus, "paid");
}

} // namespace
