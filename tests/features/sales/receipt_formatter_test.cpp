/*
 * Checks that a sale turned into a receipt adds up to the cent, keeps its finite amounts as
 * entered, and gets labels for the right language and edition. A table of sums feeds one
 * parameterized test, which builds a sale from bare numbers and compares the subtotal and total
 * that fromSale returns. A second test fills in a fuller sale and follows its fields onto the
 * receipt. The last one asks localizedLabels for captions under different languages and
 * configurations.
 */
#include "features/sales/receipt/receipt_formatter.h"

#include "core/config/app_config.h"
#include "l10n/app_localizations.h"

#include "support/non_finite.h"
#include "support/sample_receipt.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// One row of the table; name becomes part of the test name, so it must be unique and hold only
// characters GoogleTest accepts there. The total is the subtotal minus discount plus service
// charge plus tax: ChargesAndTax gives 9.25 - 1 + 0.5 + 0.75 = 9.5.
struct SumCase {
    const char* name;
    // Each value is rounded to hundredths before it is added: 1.004 and 2.004 give 1.00 + 2.00 =
    // 3.00, while rounding the raw sum 3.008 would give 3.01.
    std::vector<double> lineTotals;
    // A large discount may push the total below zero: 5 - 20 + 1 + 1 stays at -13. NaN and the
    // infinities count as 0.
    double discount, serviceCharge, tax;
    double subtotal, total;
};

class ReceiptFormatterSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(ReceiptFormatterSums, AddsUpInHundredths) {
    const SumCase& c = GetParam();
    ReceiptFormatter::Sale sale;
    for (double total : c.lineTotals)
        sale.lines.append({QStringLiteral("Item"), 1, total, total});
    sale.discount = c.discount;
    sale.serviceCharge = c.serviceCharge;
    sale.tax = c.tax;
    const ReceiptData receipt = ReceiptFormatter::fromSale(sale);
    // Exact: the sums are hundredths divided once, not running double sums.
    EXPECT_EQ(receipt.subtotal, c.subtotal);
    EXPECT_EQ(receipt.total, c.total);
}

INSTANTIATE_TEST_SUITE_P(, ReceiptFormatterSums,
                         ::testing::Values(SumCase{"EachLineRoundedFirst", {1.004, 2.004}, 0, 0, 0, 3.0, 3.0},
                                           SumCase{"TenthsAddExactly", {0.10, 0.20}, 0, 0, 0, 0.3, 0.3},
                                           SumCase{"NoLines", {}, 1.0, 0.5, 1.254, 0, 0.75},
                                           SumCase{"DiscountBeyondEverything", {5}, 20, 1, 1, 5, -13},
                                           SumCase{"DiscountRoundsHalfAway", {10}, 0.125, 0, 0, 10, 9.87},
                                           SumCase{"ChargesAndTax", {7, 2.25}, 1, 0.5, 0.75, 9.25, 9.5},
                                           SumCase{
                                               "NotANumberCountsAsZero", {kNaN, 2}, kNaN, kInf, -kInf, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiptFormatter, CopiesTheSaleUnrounded) {
    ReceiptFormatter::Sale sale;
    sale.business.name = QStringLiteral("Shop");
    // The blanks and lower case must not keep formatCurrency from finding the euro sign.
    sale.business.currency = QStringLiteral(" eur ");
    sale.saleNumber = QStringLiteral("QV-T1-00001");
    sale.date = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    sale.lines = {{QStringLiteral("Tea"), 3, 1.5, 4.5}};
    // Half a hundredth: the sums round it to 0.13, but the receipt's own discount must still read
    // 0.125.
    sale.discount = 0.125;
    sale.paymentMethodLabel = QStringLiteral("Card");
    // Present but empty, which has to stay different from an absent list.
    sale.paymentLines = QList<ReceiptPaymentLine>{};
    sale.cashierName = QStringLiteral("Ali");
    sale.paidAmount = 1.234;
    // Unlike the finite amounts, NaN is not copied as it is but arrives as 0.
    sale.balanceDue = kNaN;
    sale.labels = englishReceiptLabels();

    const ReceiptData receipt = ReceiptFormatter::fromSale(sale);
    EXPECT_EQ(receipt.business.name, QStringLiteral("Shop"));
    EXPECT_EQ(receipt.saleNumber, QStringLiteral("QV-T1-00001"));
    EXPECT_EQ(receipt.date, sale.date);
    EXPECT_EQ(receipt.lines.size(), 1);
    EXPECT_EQ(receipt.discount, 0.125);
    EXPECT_EQ(receipt.paymentMethodLabel, QStringLiteral("Card"));
    ASSERT_TRUE(receipt.paymentLines.has_value());
    EXPECT_TRUE(receipt.paymentLines->isEmpty());
    EXPECT_EQ(receipt.cashierName, QStringLiteral("Ali"));
    EXPECT_FALSE(receipt.refundedAt.has_value());
    EXPECT_EQ(receipt.paidAmount, 1.234);
    EXPECT_EQ(receipt.balanceDue, 0);
    EXPECT_EQ(receipt.labels.poweredBy, QStringLiteral("Powered by Quorvane"));
    // Money on screens and PDFs goes through the business currency.
    EXPECT_EQ(receipt.formatCurrency(-1234.5), QStringLiteral("-\u20AC1,234.50"));
}

TEST(ReceiptFormatter, LabelsFollowLanguageAndEdition) {
    const ReceiptLabels retail =
        ReceiptFormatter::localizedLabels(AppLocalizations(AppLanguage::en), AppConfig::retail());
    EXPECT_EQ(retail.saleNumber, QStringLiteral("Sale #"));
    EXPECT_EQ(retail.balanceDue, QStringLiteral("Balance Due"));
    EXPECT_EQ(retail.thankYou, QStringLiteral("Thank you"));
    EXPECT_EQ(retail.poweredBy, QStringLiteral("Powered by Quorvane"));

    const AppConfig restaurant = AppConfig::restaurant();
    const ReceiptLabels restaurantLabels =
        ReceiptFormatter::localizedLabels(AppLocalizations(AppLanguage::en), restaurant);
    EXPECT_TRUE(restaurantLabels.poweredBy.contains(restaurant.appName))
        << restaurantLabels.poweredBy.toStdString();

    const ReceiptLabels german =
        ReceiptFormatter::localizedLabels(AppLocalizations(AppLanguage::de), AppConfig::retail());
    EXPECT_NE(german.total, retail.total);
    EXPECT_EQ(german.total, AppLocalizations(AppLanguage::de).total());
}

} // namespace
} // namespace quorvane::test
