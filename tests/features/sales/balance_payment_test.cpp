/*
 * Checks how a balance is split over payment methods and how typed amounts, quantities and method
 * names are interpreted. A BalancePayment is built from the balance and the method names, changed
 * through its setters, and gives its parts from submit() only while they are valid. Sums are
 * judged in whole hundredths, so binary fractions cause no false difference. Everything here is
 * plain calculation, without a window or a database.
 */
#include "features/sales/presentation/balance_payment.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

QStringList cashAndCard() {
    return {QStringLiteral("Cash"), QStringLiteral("Card")};
}

TEST(BalancePaymentTest, StartsWithTheBalanceHalvedTheOddHundredthFirst) {
    const BalancePayment payment(10.01, cashAndCard());
    ASSERT_EQ(payment.lines().size(), 2);
    EXPECT_EQ(payment.lines()[0].methodName, "Cash");
    // 10.01 is 1001 hundredths, which cannot be halved evenly: the first line gets 501 and the
    // second 500.
    EXPECT_DOUBLE_EQ(payment.lines()[0].amount, 5.01);
    EXPECT_EQ(payment.lines()[1].methodName, "Card");
    EXPECT_DOUBLE_EQ(payment.lines()[1].amount, 5.00);
    EXPECT_TRUE(payment.splitValid());
    EXPECT_EQ(payment.selectedMethod(), "Cash");
}

TEST(BalancePaymentTest, OneMethodCannotSplitAndPaysTheWholeAmount) {
    BalancePayment payment(10.00, {QStringLiteral("Card")});
    EXPECT_FALSE(payment.canSplit());
    // Ignored, because a split needs at least two methods.
    payment.setSplitMode(true);
    EXPECT_FALSE(payment.splitMode());
    const auto parts = payment.submit();
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1);
    EXPECT_EQ((*parts)[0].methodName, "Card");
    EXPECT_DOUBLE_EQ((*parts)[0].amount, 10.00);
}

TEST(BalancePaymentTest, WithoutMethodsOffersTheStoredWordCash) {
    const BalancePayment payment(4.00, {});
    // With an empty list the payment falls back to one method, spelled in lower case unlike the
    // "Cash" label used in the other tests.
    EXPECT_EQ(payment.methods(), QStringList{"cash"});
    EXPECT_EQ(payment.submit()->first().methodName, "cash");
}

TEST(BalancePaymentTest, LastLineBalancesTheRestInHundredths) {
    BalancePayment payment(10.00, cashAndCard());
    payment.setSplitMode(true);
    payment.setLineAmount(0, 3.00);
    payment.setLineAmount(1, 4.00);
    // Entered minus due: 700 - 1000 = -300, so a negative difference means that money is still
    // missing. submit() then returns nothing.
    EXPECT_EQ(payment.differenceMinor(), -300);
    EXPECT_FALSE(payment.splitValid());
    EXPECT_FALSE(payment.submit());
    // Only the last line changes; it takes what the others leave, 10.00 - 3.00 = 7.00.
    payment.balanceLastLine();
    EXPECT_DOUBLE_EQ(payment.lines()[1].amount, 7.00);
    EXPECT_TRUE(payment.splitValid());
    // Amounts that do not add up exactly in binary still meet in hundredths.
    BalancePayment odd(0.30, cashAndCard());
    odd.setSplitMode(true);
    odd.setLineAmount(0, 0.10);
    odd.addLine();
    odd.setLineAmount(1, 0.10);
    // 30 - 10 - 10 leaves 10 hundredths for the third line. Added as doubles, three times 0.10
    // comes out slightly above 0.30, so comparing the plain sum would reject this split.
    odd.balanceLastLine();
    EXPECT_DOUBLE_EQ(odd.lines()[2].amount, 0.10);
    EXPECT_TRUE(odd.splitValid());
}

TEST(BalancePaymentTest, LastLineNeverGoesBelowZeroAndZeroLinesAreInvalid) {
    BalancePayment payment(10.00, cashAndCard());
    payment.setSplitMode(true);
    payment.setLineAmount(0, 12.00);
    // The rest would be 10.00 - 12.00 = -2.00, so the last line stops at zero and the payment
    // cannot be submitted.
    payment.balanceLastLine();
    EXPECT_DOUBLE_EQ(payment.lines()[1].amount, 0.00);
    EXPECT_FALSE(payment.canSubmit());
}

TEST(BalancePaymentTest, LinesAreRemovableOnlyAboveTwoAndSurviveSwitchingModes) {
    BalancePayment payment(9.00, cashAndCard());
    payment.setSplitMode(true);
    payment.addLine();
    EXPECT_TRUE(payment.canRemoveLines());
    payment.removeLine(2);
    EXPECT_FALSE(payment.canRemoveLines());
    // Ignored, since only two lines are left and a split keeps at least two.
    payment.removeLine(0);
    EXPECT_EQ(payment.lines().size(), 2);
    payment.setLineAmount(0, 1.00);
    // Leaving split mode keeps the lines. If returning halved the balance afresh, the first line
    // would read 4.50 instead of 1.00.
    payment.setSplitMode(false);
    payment.setSplitMode(true);
    EXPECT_DOUBLE_EQ(payment.lines()[0].amount, 1.00);
}

struct TextCase {
    const char* typed;
    const char* kept;
};

TEST(BalanceAmountTextTest, KeepsTheLeadingAmountWithTwoDecimals) {
    // A third decimal is cut off, and reading stops at a second point or at a letter once the
    // amount has begun: "7a8" keeps 7, not 78.
    const TextCase cases[] = {{"12.345", "12.34"}, {"abc", ""}, {"1.2.3", "1.2"}, {".5", ".5"}, {"7a8", "7"}};
    for (const TextCase& c : cases)
        EXPECT_EQ(filterBalanceAmountText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept)) << c.typed;
    // Empty text means no amount, while "0" is a real amount of zero; callers can tell the two
    // apart.
    EXPECT_FALSE(parseBalanceAmount(QString()));
    EXPECT_EQ(parseBalanceAmount(QStringLiteral("0")), 0.0);
    EXPECT_EQ(parseBalanceAmount(QStringLiteral(" 12.34 ")), 12.34);
}

TEST(BalanceAmountTextTest, ItemQuantityIsAWholeNumberAboveZero) {
    EXPECT_FALSE(parseItemQuantity(QString()));
    EXPECT_FALSE(parseItemQuantity(QStringLiteral("0")));
    // Twenty digits do not fit a 64-bit integer, so the text is refused instead of wrapping to
    // another number.
    EXPECT_FALSE(parseItemQuantity(QStringLiteral("99999999999999999999")));
    EXPECT_EQ(parseItemQuantity(QStringLiteral(" 3 ")), 3);
}

TEST(PaymentMethodIconTest, FirstMatchingWordDecides) {
    // "Cash on card" holds two known words and gets the money icon, so cash has to be looked for
    // before card.
    const std::pair<const char*, AppIconKind> cases[] = {
        {"Cash", AppIconKind::money},
        {"Credit card", AppIconKind::payments},
        {"Bank transfer", AppIconKind::bank},
        {"MoMo", AppIconKind::phone},
        {"POS terminal", AppIconKind::pointOfSale},
        {"Voucher", AppIconKind::wallet},
        {"Cash on card", AppIconKind::money},
    };
    for (const auto& [name, icon] : cases)
        EXPECT_EQ(paymentMethodIcon(QString::fromLatin1(name)), icon) << name;
}

} // namespace

} // namespace quorvane::test
