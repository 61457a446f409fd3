/*
 * Fixes the exact text that formatMoney gives for a currency code and an amount. One table drives
 * a single parameterised test: each row goes in as raw code and double, and the whole result is
 * compared, so symbol, blank, grouping, decimals and sign are checked together. A change to the
 * symbols or the rounding shows up as a failed row under its own name.
 */
#include "core/utils/money_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvane::test {
namespace {

struct MoneyCase {
    const char* name;
    const char* code;
    double amount;
    const char16_t* expected;
};

// The rounding rows depend on the order of steps. 2.675 is stored slightly below that value; its
// fraction, about 0.67499999999999982, scales to just under 67.5 and gives $2.67, while scaling
// the whole amount lands on 267.5 and would give $2.68. In 999.999 the fraction rounds to 100
// hundredths, so one is carried into the whole part and a new group appears.
const MoneyCase kMoneyCases[] = {
    // Symbol table: prefix symbols, code symbols with a blank, decimals.
    {"UsdGrouped", "USD", 1234.5, u"$1,234.50"},
    {"CadPrefix", "CAD", 1234.5, u"C$1,234.50"},
    {"PenSlash", "PEN", 1234.5, u"S/1,234.50"},
    {"EuroSign", "EUR", 1234.5, u"\u20AC1,234.50"},
    {"ZlotyTwoLetters", "PLN", 1234.5, u"z\u01421,234.50"},
    {"EgyptianPound", "EGP", 1234.5, u"E\u00A31,234.50"},
    {"RupeeSign", "PKR", 1234.5, u"\u20A81,235"},
    {"BahtSign", "THB", 1234.5, u"\u0E3F1,234.50"},
    {"TakaSign", "BDT", 1234.5, u"\u09F31,234.50"},
    {"FrancCodeSymbol", "CHF", 1234.5, u"CHF 1,234.50"},
    {"ForintNoDecimals", "HUF", 1234.5, u"HUF 1,235"},
    {"DinarThreeDecimals", "OMR", 1234.5, u"OMR 1,234.500"},
    {"YenRoundsUp", "JPY", 1234.5, u"\u00A51,235"},
    {"YuanTwoDecimals", "CNY", 1234.5, u"\u00A51,234.50"},
    {"WonNoDecimals", "KRW", 1234.5, u"\u20A91,235"},
    {"KuwaitiHalf", "KWD", 0.5, u"KWD 0.500"},
    {"MillionsGrouped", "EUR", 1234567.891, u"\u20AC1,234,567.89"},
    // The code is trimmed and upper-cased before the lookup.
    {"LowerCaseWithBlanks", "  usd ", 5, u"$5.00"},
    {"LowerCaseCodeSymbol", "chf", 5, u"CHF 5.00"},
    {"UnknownCode", "XYZ", 5, u"XYZ 5.00"},
    {"EmptyCode", "", 5, u" 5.00"},
    // Codes outside the table still get their own decimals.
    {"UnknownZeroDecimals", "ISK", 10.5, u"ISK 11"},
    {"UnknownThreeDecimals", "JOD", 1, u"JOD 1.000"},
    {"UnknownFourDecimals", "clf", 1, u"CLF 1.0000"},
    // The fraction of the binary value is what gets rounded.
    {"FractionCarries", "USD", 0.995, u"$1.00"},
    {"BinaryBelowHalf", "USD", 1.005, u"$1.00"},
    {"BinaryBelowHalfAgain", "USD", 2.675, u"$2.67"},
    {"CarryAcrossGroup", "USD", 999.999, u"$1,000.00"},
    {"Zero", "USD", 0, u"$0.00"},
    {"NegativeZeroShowsNoSign", "USD", -0.0, u"$0.00"},
    // The sign goes before the symbol and follows the amount itself.
    {"NegativeRoundsToZero", "USD", -0.001, u"-$0.00"},
    {"Negative", "USD", -12, u"-$12.00"},
    {"NegativeCodeSymbol", "CHF", -12, u"-CHF 12.00"},
    {"NotANumber", "USD", std::numeric_limits<double>::quiet_NaN(), u"NaN"},
    {"Infinite", "USD", std::numeric_limits<double>::infinity(), u"$\u221E"},
    {"NegativeInfinite", "CHF", -std::numeric_limits<double>::infinity(), u"-CHF \u221E"},
    {"Huge", "USD", 1e15, u"$1,000,000,000,000,000.00"},
};

class FormatMoney : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(FormatMoney, ShowsAmount) {
    const MoneyCase& c = GetParam();
    EXPECT_EQ(formatMoney(QString::fromUtf8(c.code), c.amount), QString::fromUtf16(c.expected));
}

// Google Test needs these names to be unique and made of letters, digits and underscores, so a new
// row must keep to that.
INSTANTIATE_TEST_SUITE_P(, FormatMoney, ::testing::ValuesIn(kMoneyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
