/*
 * Drives SaleDao::completeSale against a test database and checks the sale, item, payment and
 * stock rows, and the sale numbers, that come out. A test seeds products through the fixture,
 * starts the call with db->async, blocks on result(), and reads the rows back by sale or product
 * id. Single scenarios are written as TEST_F cases, while rules with many inputs are tables fed to
 * parameterised suites. Refusals with a known message go through expectOutcome, and rollback is
 * checked by counting rows in the tables a sale writes. Sale numbers such as QV-T1-00001 hold
 * because a test starts without sales or devices.
 */
#include "sale_fixture.h"

#include "support/non_finite.h"

#include <QSet>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Adds nothing to the fixture and only gives these tests a suite name. GoogleTest builds a new
// fixture object for each test, so products and numbering do not carry over from one test to the
// next.
class SaleCompletionTest : public SaleDaoTest {};

// One cash sale is followed through all the tables it touches. Two coffees at 2.50 and one
// delivery at 5.00 give 10.00, and 10.00 - 0 + 1.00 + 0.88 = 11.88, which the single payment must
// match.
TEST_F(SaleCompletionTest, StoresSaleWithSplitsItemsAndOneMovementPerTrackedProduct) {
    const QString coffee = insertProduct({.name = QStringLiteral("Coffee"), .price = 2.50, .stock = 10});
    // Stock is 0 although the sale runs with stock blocking on, so the sale can succeed only if a
    // service is left out of the stock check.
    const QString delivery =
        insertProduct({.name = QStringLiteral("Delivery"), .price = 5.00, .stock = 0, .isService = true});
    const QString userId = generateUuid();

    // Subtotal 10.00, no discount, service charge 1.00 and tax 0.88.
    const QString id =
        db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("completed"),
                  {{coffee, 2, 2.50}, {delivery, 1, 5.00}}, {{QStringLiteral("  Card "), 11.88}}, 0, 1.00,
                  0.88, userId, CompleteSaleOptions{})
            .result();

    const Sale stored = sale(id);
    EXPECT_EQ(stored.businessId, businessId);
    EXPECT_DOUBLE_EQ(stored.totalAmount, 10.00);
    EXPECT_DOUBLE_EQ(stored.serviceChargeAmount, 1.00);
    EXPECT_DOUBLE_EQ(stored.taxAmount, 0.88);
    EXPECT_DOUBLE_EQ(stored.finalAmount, 11.88);
    EXPECT_DOUBLE_EQ(stored.paidAmount, 11.88);
    EXPECT_DOUBLE_EQ(stored.balanceAmount, 0);
    // The method was passed as "  Card ". It is trimmed both in this summary column and in the
    // split row checked below.
    EXPECT_EQ(stored.paymentMethod, "Card");
    EXPECT_EQ(stored.paymentStatus, "paid");
    EXPECT_EQ(stored.orderStatus, "closed");
    EXPECT_EQ(stored.saleType, "cash");
    EXPECT_EQ(stored.deviceCode, "T1");
    EXPECT_EQ(stored.deviceSequence, 1);
    EXPECT_EQ(stored.saleNumber, "QV-T1-00001");
    EXPECT_EQ(stored.userId, userId);
    EXPECT_EQ(stored.createdAt, clock.now());
    EXPECT_EQ(stored.syncStatus, "pending");
    EXPECT_FALSE(stored.refundedAt.has_value());
    // No table was given in the options, so the column stays null. That differs from table number
    // 0, which an open order stores as a real value.
    EXPECT_FALSE(stored.diningTableNumber.has_value());

    const QList<SalePaymentSplit> parts = splits(id);
    // ASSERT rather than EXPECT, because the lines below index into the list and a short list must
    // end the test first.
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].methodName, "Card");
    EXPECT_DOUBLE_EQ(parts[0].amount, 11.88);

    const QList<SaleItem> lines = items(id);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].productId, coffee);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_DOUBLE_EQ(lines[0].total, 5.00);
    EXPECT_EQ(lines[0].itemStatus, "completed");
    EXPECT_EQ(lines[1].productId, delivery);

    EXPECT_EQ(stockOf(coffee), 8);
    const QList<StockAdjustment> moved = movements(coffee);
    ASSERT_EQ(moved.size(), 1);
    // Movements carry the change and not the resulting stock, so a sale of 2 is -2 while the
    // product goes from 10 to 8.
    EXPECT_EQ(moved[0].quantityDelta, -2);
    EXPECT_EQ(moved[0].reasonCode, "pos_sale");
    EXPECT_EQ(moved[0].note, "Sale #QV-T1-00001");
    EXPECT_EQ(moved[0].userId, userId);
    EXPECT_EQ(moved[0].businessId, businessId);
    EXPECT_EQ(moved[0].createdAt, clock.now());
    // The stock change also marks the product row as pending, so the product is due for syncing
    // just like the sale.
    EXPECT_EQ(db->products().select(QStringLiteral("id = ?"), {coffee}).result().first().syncStatus,
              "pending");

    // A service leaves no trace in stock: neither its quantity changes nor is a movement written,
    // even though it has an item row of its own.
    EXPECT_EQ(stockOf(delivery), 0);
    EXPECT_TRUE(movements(delivery).isEmpty());
}

// Lines of one product become a single item with the summed quantity and the last line's price.
// Tea 2 at 1.50 and 3 at 1.60 is stored as 5 at 1.60 = 8.00, and with the cake at 3.00 the total
// is 11.00. Paying the unmerged sum of 10.80 would not match.
TEST_F(SaleCompletionTest, MergesLinesOfOneProductBeforeCheckingStock) {
    const QString tea = insertProduct({.name = QStringLiteral("Tea"), .stock = 8});
    const QString cake = insertProduct({.name = QStringLiteral("Cake"), .stock = 5});
    const QString id =
        db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("completed"),
                  {{tea, 2, 1.50}, {cake, 1, 3.00}, {tea, 3, 1.60}}, {{QStringLiteral("Cash"), 11.00}}, 0, 0,
                  0, std::nullopt, CompleteSaleOptions{})
            .result();

    const QList<SaleItem> lines = items(id);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].productId, tea); // first appearance keeps its place
    EXPECT_EQ(lines[0].quantity, 5);
    EXPECT_DOUBLE_EQ(lines[0].price, 1.60);
    EXPECT_DOUBLE_EQ(lines[0].total, 8.00);
    EXPECT_DOUBLE_EQ(sale(id).totalAmount, 11.00);
    // One movement for the merged line, not one for each of the two tea lines. It takes tea from 8
    // to 3, which the refused sale below relies on.
    ASSERT_EQ(movements(tea).size(), 1);
    EXPECT_EQ(movements(tea)[0].quantityDelta, -5);

    // Each line alone fits in the 3 left; together they do not.
    expectOutcome(
        [&] {
            // Requests 2 + 2 = 4 against the 3 left. The payment of 6.40 is right for 4 at 1.60,
            // so stock is the only ground for refusal.
            db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("completed"),
                      {{tea, 2, 1.60}, {tea, 2, 1.60}}, {{QStringLiteral("Cash"), 6.40}}, 0, 0, 0,
                      std::nullopt, CompleteSaleOptions{})
                .result();
        },
        Failure::insufficientStock,
        QStringLiteral("Insufficient stock for \"Tea\": available 3, requested 4"));
}

// One row of the stock table, for a product that starts with 3 in stock. The failure is
// Failure::none for a sale that must succeed, and stockAfter and movementsAfter hold for both
// outcomes.
struct StockCase {
    const char* name;
    const char* product;
    bool block;
    bool tracksStock;
    bool isService;
    qint64 quantity;
    Failure failure;
    qint64 stockAfter;
    int movementsAfter;
};

// Takes WithParamInterface and not TestWithParam, since SaleDaoTest already brings the GoogleTest
// base class and a second copy of it would be ambiguous. The other suites built on SaleDaoTest do
// the same.
class StockBlocking : public SaleDaoTest, public ::testing::WithParamInterface<StockCase> {};

TEST_P(StockBlocking, SellsOrRefusesByTheBusinessRule) {
    const StockCase& c = GetParam();
    const QString product = insertProduct({.name = QString::fromUtf8(c.product),
                                           .price = 1.00,
                                           .stock = 3,
                                           .tracksStock = c.tracksStock,
                                           .isService = c.isService});
    // The expected message is fixed to "available 3, requested 4", so a refused row must use
    // quantity 4. It is joined with + and not with arg(), which would replace the %1 and %2 of the
    // product name. For rows that succeed the message is not compared.
    expectOutcome(
        [&] {
            // At a price of 1.00 the payment equals the quantity, so the payment check passes in
            // every row and only the stock rule decides the outcome.
            db->async(&SaleDao::completeSale, businessId, c.block, QStringLiteral("completed"),
                      {{product, c.quantity, 1.00}}, {{QStringLiteral("Cash"), double(c.quantity)}}, 0, 0, 0,
                      std::nullopt, CompleteSaleOptions{})
                .result();
        },
        c.failure,
        QStringLiteral("Insufficient stock for \"") + QString::fromUtf8(c.product) +
            QStringLiteral("\": available 3, requested 4"));
    // With 3 in stock, selling 3 leaves 0, selling 4 without blocking leaves -1, and a refused,
    // service or untracked sale leaves 3.
    EXPECT_EQ(stockOf(product), c.stockAfter);
    const QList<StockAdjustment> moved = movements(product);
    ASSERT_EQ(moved.size(), c.movementsAfter);
    if (c.movementsAfter == 1) {
        EXPECT_EQ(moved[0].quantityDelta, -c.quantity);
    }
    // A refusal must come with no sale row, or a sale number would be spent on an order that never
    // happened.
    if (c.failure != Failure::none) {
        EXPECT_EQ(count(QStringLiteral("sales")), 0);
    }
}

// Quantities 3 and 4 lie on both sides of the limit, so an off-by-one in the comparison fails one
// of the first two rows. The last two rows ask for 7 with blocking on, which passes only because a
// service or an untracked product skips the check.
const StockCase kStockCases[] = {
    {"BlockedSellsAllThatIsLeft", "Croissant", true, true, false, 3, Failure::none, 0, 1},
    {"BlockedRefusesOneMore", "Croissant", true, true, false, 4, Failure::insufficientStock, 3, 0},
    // The name is text, never a place for the numbers.
    {"NameWithPlaceholders", "Promo %1 off %2", true, true, false, 4, Failure::insufficientStock, 3, 0},
    {"UnblockedGoesBelowZero", "Croissant", false, true, false, 4, Failure::none, -1, 1},
    {"ServiceNeverRunsOut", "Croissant", true, true, true, 7, Failure::none, 3, 0},
    {"UntrackedNeverRunsOut", "Croissant", true, false, false, 7, Failure::none, 3, 0},
};
// The name of a row becomes part of the test name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once in a suite, so a new row needs a unique name without
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(, StockBlocking, ::testing::ValuesIn(kStockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the payment table. The sale is always one product at 10.00, so the parts must add up
// to 10.00 plus tax. The message is left empty for rows that succeed, as expectOutcome does not
// compare it then.
struct PaymentCase {
    const char* name;
    double tax; // on a subtotal of 10.00
    QList<PaymentSplitDraft> parts;
    Failure failure;
    const char* message;
};

class PaymentValidation : public SaleDaoTest, public ::testing::WithParamInterface<PaymentCase> {};

// Sends the parts of a row with a sale that is valid in all else: the product exists, has enough
// stock and has a finite price. A refusal can therefore only come from the parts.
TEST_P(PaymentValidation, RefusesBeforeAnythingIsWritten) {
    const PaymentCase& c = GetParam();
    const QString product = insertProduct({.price = 10.00});
    expectOutcome(
        [&] {
            db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("completed"),
                      {{product, 1, 10.00}}, c.parts, 0, 0, c.tax, std::nullopt, CompleteSaleOptions{})
                .result();
        },
        c.failure, QString::fromUtf8(c.message));
    if (c.failure != Failure::none) {
        // Counts alone would miss a changed product row, since products is not among the counted
        // tables. That is why the stock is compared separately.
        EXPECT_EQ(writtenCounts(), QList<qint64>({0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(stockOf(product), 10);
    }
}

const char kSplitRequired[] = "At least one payment split is required";
const char kNameRequired[] = "Payment method name required";
const char kOutOfRange[] = "Amount is out of range";

// Rows are built so that one check alone can catch them. 11.00 and -1.00 add up to the right
// 10.00, so only the check of each part refuses them. Amounts are compared in hundredths held in
// 64 bits, whose limit is about 9.22e18: 1e17 becomes 1e19 and is out of range, while 5e16 becomes
// 5e18 and fits, but twice that is 1e19. A tax of 0.004 makes 10.004, which rounds to 10.00 and
// matches the payment.
const PaymentCase kPaymentCases[] = {
    {"NoPart", 0, {}, Failure::invalidArgument, kSplitRequired},
    {"BlankName", 0, {{QStringLiteral("   "), 10.00}}, Failure::invalidArgument, kNameRequired},
    {"NameCheckedBeforeAmount", 0, {{QString(), 0}}, Failure::invalidArgument, kNameRequired},
    {"ZeroAmount", 0, {{kCash, 10.00}, {kCash, 0}}, Failure::invalidArgument, kNotPositive},
    {"NegativeAmount", 0, {{kCash, 11.00}, {kCash, -1.00}}, Failure::invalidArgument, kNotPositive},
    {"NaNAmount", 0, {{kCash, kNaN}}, Failure::invalidArgument, kNotPositive},
    {"InfiniteAmount", 0, {{kCash, kInf}}, Failure::invalidArgument, kNotPositive},
    {"OneCentShort",
     0,
     {{kCash, 9.99}},
     Failure::invalidArgument,
     "Payment total (9.99) must equal sale total (10.00)"},
    {"OneCentOver",
     0,
     {{kCash, 5.00}, {kCash, 5.01}},
     Failure::invalidArgument,
     "Payment total (10.01) must equal sale total (10.00)"},
    {"PartBeyondMoneyRange", 0, {{kCash, 1e17}}, Failure::invalidArgument, kOutOfRange},
    // Each part fits; their sum in hundredths does not.
    {"SumBeyondMoneyRange", 0, {{kCash, 5e16}, {kCash, 5e16}}, Failure::invalidArgument, kOutOfRange},
    {"ThirdsAddUpInHundredths", 0, {{kCash, 3.33}, {kCash, 3.33}, {kCash, 3.34}}, Failure::none, ""},
    {"TotalRoundedToHundredths", 0.004, {{kCash, 10.00}}, Failure::none, ""},
};
INSTANTIATE_TEST_SUITE_P(, PaymentValidation, ::testing::ValuesIn(kPaymentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the argument table. The lines and the message are functions because the product ids
// are generated while the test runs, after the table has been built.
struct ArgumentCase {
    const char* name;
    // Lines built from an own product, a product of another business and an
    // id that names nothing.
    std::function<QList<SaleLineDraft>(const QString& own, const QString& foreign)> lines;
    double discount;
    Failure failure;
    std::function<QString(const QString& own, const QString& foreign)> message;
};

class SaleArguments : public SaleDaoTest, public ::testing::WithParamInterface<ArgumentCase> {};

// Each row spoils the cart or the discount, and the sale must be refused without leaving a row,
// even when an earlier line of the same cart was valid.
TEST_P(SaleArguments, RefusesBeforeAnythingIsWritten) {
    const ArgumentCase& c = GetParam();
    const QString own = insertProduct({.price = 1.00});
    // Belongs to a second business in the same database. The id does exist, so only a lookup that
    // also compares the business can refuse it.
    const QString foreign = insertProduct({.price = 1.00}, insertBusiness(QStringLiteral("Other")));
    expectOutcome(
        [&] {
            // Stock blocking is off, so quantities far above the 10 in stock reach the checks
            // under test. The payment stays at 1.00 whatever the lines cost.
            db->async(&SaleDao::completeSale, businessId, false, QStringLiteral("completed"),
                      c.lines(own, foreign), {{kCash, 1.00}}, c.discount, 0, 0, std::nullopt,
                      CompleteSaleOptions{})
                .result();
        },
        c.failure, c.message(own, foreign));
    EXPECT_EQ(writtenCounts(), QList<qint64>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stockOf(own), 10);
}

const ArgumentCase kArgumentCases[] = {
    {"EmptyCart", [](auto&, auto&) { return QList<SaleLineDraft>{}; }, 0, Failure::invalidArgument,
     [](auto&, auto&) { return QStringLiteral("Cart is empty"); }},
    {"ProductOfAnotherBusinessAsLastLine",
     [](const QString& own, const QString& foreign) {
         // The bad line comes last and costs nothing, so the total of 1.00 matches the payment and
         // the valid first line has already been seen when the refusal is due.
         return QList<SaleLineDraft>{{own, 1, 1.00}, {foreign, 1, 0}};
     },
     0, Failure::state,
     [](auto&, const QString& foreign) { return QStringLiteral("Invalid product ") + foreign; }},
    {"MissingProduct",
     [](auto&, auto&) {
         return QList<SaleLineDraft>{{QStringLiteral("gone"), 1, 1.00}};
     },
     0, Failure::state, [](auto&, auto&) { return QStringLiteral("Invalid product gone"); }},
    {"MergedQuantityZero",
     [](const QString& own, auto&) {
         // Neither the merge nor the sum of 2 and -2 is an error in itself; the resulting quantity
         // 0 is. The check has to run after merging, and the message shows that it comes before
         // the payment of 1.00 is compared with a total of 0.
         return QList<SaleLineDraft>{{own, 2, 1.00}, {own, -2, 1.00}};
     },
     0, Failure::invalidArgument,
     [](auto&, auto&) { return QStringLiteral("Item quantity must be greater than zero"); }},
    {"NegativeQuantity",
     [](const QString& own, auto&) {
         // Minus one at -1.00 comes to +1.00 and equals the payment, so looking at the total alone
         // would let this line through.
         return QList<SaleLineDraft>{{own, -1, -1.00}};
     },
     0, Failure::invalidArgument,
     [](auto&, auto&) { return QStringLiteral("Item quantity must be greater than zero"); }},
    {"NaNUnitPrice",
     [](const QString& own, auto&) {
         return QList<SaleLineDraft>{{own, 1, kNaN}};
     },
     0, Failure::invalidArgument,
     [](auto&, auto&) { return QStringLiteral("Amounts must be finite numbers"); }},
    // Would be stored clamped to the largest integer, with a payment of half of it.
    {"UnitPriceBeyondMoneyRange",
     [](const QString& own, auto&) {
         return QList<SaleLineDraft>{{own, 1, 2e17}};
     },
     0, Failure::invalidArgument, [](auto&, auto&) { return QStringLiteral("Amount is out of range"); }},
    {"LineTotalBeyondMoneyRange",
     [](const QString& own, auto&) {
         // The unit price fits, being 1e17 in hundredths, but times 1000 it is 1e20 and passes the
         // 64-bit limit. The product needs a range check of its own.
         return QList<SaleLineDraft>{{own, 1000, 1e15}};
     },
     0, Failure::invalidArgument, [](auto&, auto&) { return QStringLiteral("Amount is out of range"); }},
    {"DiscountBeyondMoneyRange",
     [](const QString& own, auto&) {
         // The lines are valid here. The discount of -1e17 is -1e19 in hundredths, below the
         // lowest 64-bit value, so the range has to be checked at its negative end as well.
         return QList<SaleLineDraft>{{own, 1, 1.00}};
     },
     -1e17, Failure::invalidArgument, [](auto&, auto&) { return QStringLiteral("Amount is out of range"); }},
    {"MergedQuantityBeyondRange",
     [](const QString& own, auto&) {
         // The largest 64-bit quantity plus 5 overflows while the two lines are merged. The price
         // of 0 keeps the money checks out of it, so the sum of the quantities has to be guarded
         // itself.
         return QList<SaleLineDraft>{{own, std::numeric_limits<qint64>::max(), 0}, {own, 5, 0}};
     },
     0, Failure::invalidArgument, [](auto&, auto&) { return QStringLiteral("Quantity is out of range"); }},
    {"InfiniteDiscount",
     [](const QString& own, auto&) {
         return QList<SaleLineDraft>{{own, 1, 1.00}};
     },
     kInf, Failure::invalidArgument,
     [](auto&, auto&) { return QStringLiteral("Amounts must be finite numbers"); }},
};
INSTANTIATE_TEST_SUITE_P(, SaleArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row for a sale of 100.00. parts and paidAmount go in; paid, balance, status, method and
// storedParts must come out. The third value of a part, when true, marks it as the share left on
// credit and not received.
struct CreditCase {
    const char* name;
    const char* saleType;
    QList<PaymentSplitDraft> parts;
    double paidAmount;
    double paid;
    double balance;
    const char* status;
    const char* method;
    QList<PaymentSplitDraft> storedParts;
};

class SaleTypes : public SaleDaoTest, public ::testing::WithParamInterface<CreditCase> {};

// Compares what was paid, what is owed and which parts are kept. In each row paid and balance add
// up to the final amount of 100.00.
TEST_P(SaleTypes, StorePaidBalanceStatusAndParts) {
    const CreditCase& c = GetParam();
    const QString product = insertProduct({.price = 100.00});
    const QString customer = generateUuid();
    CompleteSaleOptions options;
    options.saleType = QString::fromLatin1(c.saleType);
    options.paidAmount = c.paidAmount;
    options.customerId = customer;
    const QString id = db->async(&SaleDao::completeSale, businessId, false, QStringLiteral("completed"),
                                 {{product, 1, 100.00}}, c.parts, 0, 0, 0, std::nullopt, options)
                           .result();
    const Sale stored = sale(id);
    EXPECT_DOUBLE_EQ(stored.paidAmount, c.paid);
    EXPECT_DOUBLE_EQ(stored.balanceAmount, c.balance);
    EXPECT_EQ(stored.paymentStatus, c.status);
    // Decoded as UTF-8 because the dot between two methods is not ASCII. A single part is stored
    // as its bare name, several as name and amount joined by that dot.
    EXPECT_EQ(stored.paymentMethod, QString::fromUtf8(c.method));
    EXPECT_EQ(stored.saleType, c.saleType);
    EXPECT_EQ(stored.customerId, customer);
    const QList<SalePaymentSplit> parts = splits(id);
    // Stops on a length mismatch, so the loop can index both lists with the same i.
    ASSERT_EQ(parts.size(), c.storedParts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].methodName, c.storedParts[i].methodName);
        EXPECT_DOUBLE_EQ(parts[i].amount, c.storedParts[i].amount);
    }
}

const QString kCredit = QStringLiteral("Credit");
// In a credit sale the paid amount comes from the options, is rounded to hundredths and held
// between 0 and the total. So 0.375 gives 0.38 with 99.62 owed, 150 gives 100 and -5 gives 0.
// Marked parts appear in the method text but get no split row, and the mark decides this, not the
// name. In a cash sale the paid amount passed in has no effect: 5 is given and 100 is stored.
const CreditCase kCreditCases[] = {
    {"CreditPartlyPaid",
     "credit",
     {{kCash, 30}, {kCredit, 70, true}},
     30,
     30,
     70,
     "partial",
     "Cash 30.00 · Credit 70.00",
     {{kCash, 30}}},
    // Paid and balance in hundredths add up to the final amount.
    {"CreditPaidInThousandths",
     "credit",
     {{kCredit, 100, true}},
     0.375,
     0.38,
     99.62,
     "partial",
     "Credit",
     {}},
    {"CreditPaidWithinHalfAHundredth",
     "credit",
     {{kCredit, 100, true}},
     99.999,
     100,
     0,
     "paid",
     "Credit",
     {}},
    {"CreditNothingPaid", "credit", {{kCredit, 100, true}}, 0, 0, 100, "unpaid", "Credit", {}},
    {"CreditOverpaidIsClamped", "credit", {{kCredit, 100, true}}, 150, 100, 0, "paid", "Credit", {}},
    {"CreditNegativePaidIsClamped", "credit", {{kCredit, 100, true}}, -5, 0, 100, "unpaid", "Credit", {}},
    {"CreditPartDroppedByItsMarkWhateverItsName",
     "credit",
     {{kCash, 40}, {QStringLiteral(" On account "), 60, true}},
     40,
     40,
     60,
     "partial",
     "Cash 40.00 · On account 60.00",
     {{kCash, 40}}},
    // A business's own method called "Credit" is money received.
    {"CreditSaleStoresAMethodNamedCredit",
     "credit",
     {{kCredit, 40}, {kCredit, 60, true}},
     40,
     40,
     60,
     "partial",
     "Credit 40.00 · Credit 60.00",
     {{kCredit, 40}}},
    {"CashIgnoresPaidAmount", "cash", {{kCash, 100}}, 5, 100, 0, "paid", "Cash", {{kCash, 100}}},
    {"CashStoresAPartNamedCredit",
     "cash",
     {{kCash, 50}, {QStringLiteral("credit"), 50}},
     0,
     100,
     0,
     "paid",
     "Cash 50.00 · credit 50.00",
     {{kCash, 50}, {QStringLiteral("credit"), 50}}},
};
INSTANTIATE_TEST_SUITE_P(, SaleTypes, ::testing::ValuesIn(kCreditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An open order is stored with its items, takes stock and uses up a number, all before payment.
// The total is 2 x 4.00 - 0.80 + 0.72 = 7.92, and all of it is still owed.
TEST_F(SaleCompletionTest, OpenOrderIsUnpaidWithNewItemsAndTakesItsNumberAtOnce) {
    const QString soup = insertProduct({.name = QStringLiteral("Soup"), .price = 4.00, .stock = 5});
    CompleteSaleOptions options;
    options.orderStatus = QStringLiteral("open");
    options.tableName = QStringLiteral("Takeaway");
    // Zero has to survive as a value. Treating it as "no table" would store null, and the
    // comparison with 0 below would fail.
    options.tableNumber = 0;
    options.paidAmount = 99; // an open order is never paid at creation
    // The list of payments is empty, which a completed sale refuses. Only the open status makes it
    // acceptable.
    const QString id = db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("new"),
                                 {{soup, 2, 4.00}}, {}, 0.80, 0, 0.72, std::nullopt, options)
                           .result();
    const Sale order = sale(id);
    EXPECT_EQ(order.orderStatus, "open");
    EXPECT_EQ(order.paymentStatus, "unpaid");
    EXPECT_EQ(order.paymentMethod, "Pending");
    EXPECT_DOUBLE_EQ(order.paidAmount, 0);
    EXPECT_DOUBLE_EQ(order.finalAmount, 7.92);
    EXPECT_DOUBLE_EQ(order.balanceAmount, 7.92);
    EXPECT_EQ(order.diningTableName, "Takeaway");
    EXPECT_EQ(order.diningTableNumber, 0);
    EXPECT_EQ(order.saleNumber, "QV-T1-00001");
    EXPECT_TRUE(splits(id).isEmpty());
    EXPECT_EQ(items(id).value(0).itemStatus, "new");
    EXPECT_EQ(stockOf(soup), 3);

    // The order kept number 1, so the next sale gets 2. Numbers are shared between orders and paid
    // sales of a device.
    EXPECT_EQ(sale(sell({{soup, 1, 4.00}})).saleNumber, "QV-T1-00002");
}

// The cart shows 0.125 as 0.13 a unit and 0.39 for three; the stored sale
// and order must agree, and a payment of 0.39 must be accepted.
TEST_F(SaleCompletionTest, LineTotalsAreTheUnitPriceInHundredthsTimesTheQuantity) {
    // The price has a half hundredth on purpose. Rounding the unit first gives 0.13 x 3 = 0.39,
    // while rounding the line last would turn 0.375 into 0.38.
    const QString candy = insertProduct({.name = QStringLiteral("Candy"), .price = 0.125, .stock = 10});
    // Calls completeSale directly and not through sell(), which would pay the unrounded 3 x 0.125
    // = 0.375 and miss the total of 0.39.
    const QString sold =
        db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("completed"), {{candy, 3, 0.125}},
                  {{QStringLiteral("Cash"), 0.39}}, 0, 0, 0, std::nullopt, CompleteSaleOptions{})
            .result();
    CompleteSaleOptions open;
    open.orderStatus = QStringLiteral("open");
    const QString order = db->async(&SaleDao::completeSale, businessId, true, QStringLiteral("new"),
                                    {{candy, 3, 0.125}}, {}, 0, 0, 0, std::nullopt, open)
                              .result();
    for (const QString& id : {sold, order}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_DOUBLE_EQ(sale(id).totalAmount, 0.39);
        EXPECT_DOUBLE_EQ(sale(id).finalAmount, 0.39);
        ASSERT_EQ(items(id).size(), 1);
        EXPECT_DOUBLE_EQ(items(id)[0].total, 0.39);
    }
    EXPECT_DOUBLE_EQ(sale(order).balanceAmount, 0.39);
}

TEST_F(SaleCompletionTest, StockThatWouldLeaveTheIntegerRangeIsRefused) {
    // One above the lowest 64-bit value, so taking 1 would still fit and taking 2 would wrap
    // round. sell() runs with blocking off, so the negative stock is no reason for refusal and
    // only the range check is left.
    const QString product =
        insertProduct({.name = QStringLiteral("Deep"), .stock = std::numeric_limits<qint64>::min() + 1});
    expectOutcome(
        [&] {
            sell({{product, 2, 1.00}});
        },
        Failure::invalidArgument, QStringLiteral("Quantity is out of range"));
    EXPECT_EQ(writtenCounts(), QList<qint64>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stockOf(product), std::numeric_limits<qint64>::min() + 1);
}

TEST_F(SaleCompletionTest, SequenceGrowsPastFiveDigits) {
    const QString product = insertProduct({.stock = 0, .tracksStock = false});
    sell({{product, 1, 2.50}});
    // Moves the counter near the edge without making 99998 sales. Only the sequence column is
    // changed, not the stored sale number, so the next number must be derived from
    // device_sequence.
    rawExecute(QStringLiteral("UPDATE sales SET device_sequence = 99998"));
    EXPECT_EQ(sale(sell({{product, 1, 2.50}})).saleNumber, "QV-T1-99999");
    const Sale next = sale(sell({{product, 1, 2.50}}));
    EXPECT_EQ(next.saleNumber, "QV-T1-100000");
    // Five digits are a minimum width and not a limit: the sequence goes on as a number, and
    // nothing is cut off or restarted.
    EXPECT_EQ(next.deviceSequence, 100000);
}

// By the time the third line fails, the sale and the first two lines may already have been written
// in the open transaction. All of it must be undone, including the stock changes and the new
// device row.
TEST_F(SaleCompletionTest, FailureAtTheLastLineLeavesNothingBehind) {
    const QString first = insertProduct({.name = QStringLiteral("First"), .price = 1.00});
    const QString second = insertProduct({.name = QStringLiteral("Second"), .price = 1.00});
    const QString last = insertProduct({.name = QStringLiteral("Last"), .price = 1.00});
    failMovementsOf(last);

    // The injected error is a database error and not a refusal, so it reaches the caller as
    // SqliteException, which expectOutcome does not catch.
    EXPECT_THROW(sell({{first, 1, 1.00}, {second, 2, 1.00}, {last, 3, 1.00}}), SqliteException);
    EXPECT_EQ(writtenCounts(), QList<qint64>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stockOf(first), 10);
    EXPECT_EQ(stockOf(second), 10);

    // The remembered device was rolled back with the sale; the next sale
    // chooses again and numbering starts at 1.
    rawExecute(QStringLiteral("DROP TRIGGER injected_failure"));
    const Sale next = sale(sell({{last, 1, 1.00}}));
    EXPECT_EQ(next.saleNumber, "QV-T1-00001");
    EXPECT_EQ(count(QStringLiteral("business_devices")), 1);
    // The preference store is not part of the database, so its remembered id could outlive a
    // rollback. After the next sale it must name the one device row that exists.
    EXPECT_EQ(preferences.getString(numberingDevicePreferenceKey(businessId)), next.deviceId);
}

// Two threads sell at the same time through one database. Reading the highest number and storing
// the sale must act as one step, or both threads could take the same number.
TEST_F(SaleCompletionTest, ConcurrentSalesGetConsecutiveDistinctNumbers) {
    const QString product = insertProduct({.stock = 1000});
    constexpr int kPerThread = 15;
    // One list for each thread, so the threads need no lock around their results. The lists are
    // read only after both joins.
    QStringList ids[2];
    auto seller = [&](int slot) {
        for (int i = 0; i < kPerThread; ++i)
            ids[slot].append(sell({{product, 1, 2.50}}));
    };
    std::thread a(seller, 0);
    std::thread b(seller, 1);
    a.join();
    b.join();

    // Sets drop duplicates, so a number given twice shows up as a size below 30.
    QSet<qint64> sequences;
    QSet<QString> numbers;
    for (const QStringList& list : ids) {
        for (const QString& id : list) {
            const Sale stored = sale(id);
            sequences.insert(stored.deviceSequence);
            numbers.insert(stored.saleNumber);
        }
    }
    EXPECT_EQ(numbers.size(), 2 * kPerThread);
    // Comparing with 1 to 30 proves more than uniqueness: a skipped number fails as well.
    QSet<qint64> expected;
    for (qint64 n = 1; n <= 2 * kPerThread; ++n)
        expected.insert(n);
    EXPECT_EQ(sequences, expected);
    EXPECT_EQ(stockOf(product), 1000 - 2 * kPerThread);
    // Both threads may find no device at their first sale, yet only one may be created, or the
    // numbers would split into two series.
    EXPECT_EQ(count(QStringLiteral("business_devices")), 1);
}

} // namespace
