/*
 * Covers the conversion between double amounts and whole hundredths in qint64, in both directions,
 * and percentages taken on the hundredths. Separate tables fix rounding, the range check and the
 * percentage, while a plain test walks a range of cents through both conversions. Together they
 * set the contract for bad input: toMinorUnits clamps or gives 0 and does not report it, so a
 * caller has to ask fitsMinorUnits to notice.
 */
#include "core/utils/money_units.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ToMinorCase {
    const char* name;
    double amount;
    qint64 expected;
};

class ToMinorUnits : public ::testing::TestWithParam<ToMinorCase> {};

// 19.99 * 100 comes out as 1998.9999999999998 in a double, so cutting off the fraction would lose
// a cent; rounding gives 1999. 0.125 gives 12.5 and so 13, and -0.125 gives -13.
TEST_P(ToMinorUnits, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(toMinorUnits(GetParam().amount), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , ToMinorUnits,
    ::testing::Values(ToMinorCase{"FloatingErrorBelowRoundsUp", 19.99, 1999},
                      ToMinorCase{"HalfCentUp", 0.005, 1}, ToMinorCase{"NegativeHalfCentDown", -0.005, -1},
                      ToMinorCase{"ExactHalf", 0.125, 13}, ToMinorCase{"NegativeExactHalf", -0.125, -13},
                      ToMinorCase{"Whole", 5.0, 500}, ToMinorCase{"Zero", 0.0, 0},
                      ToMinorCase{"LargeAmount", 123456789.01, 12345678901}, ToMinorCase{"NaN", kNaN, 0},
                      ToMinorCase{"PlusInfinity", kInf, 0}, ToMinorCase{"MinusInfinity", -kInf, 0},
                      ToMinorCase{"BeyondRangeClamped", 1e300, std::numeric_limits<qint64>::max()},
                      ToMinorCase{"BelowRangeClamped", -1e300, std::numeric_limits<qint64>::min()}),
    [](const auto& info) { return std::string(info.param.name); });

struct FitsCase {
    const char* name;
    double amount;
    bool fits;
};

class FitsMinorUnits : public ::testing::TestWithParam<FitsCase> {};

// A write relies on this to refuse what toMinorUnits would clamp.
TEST_P(FitsMinorUnits, TellsWhetherTheHundredthsAreExact) {
    EXPECT_EQ(fitsMinorUnits(GetParam().amount), GetParam().fits);
    // A positive amount out of range is clamped to the largest qint64, so meeting that value here
    // would mean fitsMinorUnits had accepted a clamped amount.
    if (GetParam().fits) {
        EXPECT_NE(toMinorUnits(GetParam().amount), std::numeric_limits<qint64>::max());
    }
}

// 92233720368547758.08 times 100 is 2^63, one more than the largest qint64, so the upper limit has
// to be exclusive.
INSTANTIATE_TEST_SUITE_P(
    , FitsMinorUnits,
    ::testing::Values(FitsCase{"Zero", 0.0, true}, FitsCase{"Ordinary", 19.99, true},
                      FitsCase{"LargestRoundSum", 9.2e16, true}, FitsCase{"NegativeLarge", -9.2e16, true},
                      FitsCase{"TwoToTheSixtyThreeHundredths", 92233720368547758.08, false},
                      FitsCase{"BeyondRange", 1e17, false}, FitsCase{"BelowRange", -1e17, false},
                      FitsCase{"ProductOverflowsToInfinity", 1e307, false}, FitsCase{"NaN", kNaN, false},
                      FitsCase{"Infinity", kInf, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoneyUnits, EveryCentSurvivesTheRoundTrip) {
    // ASSERT stops at the first cent that fails, which keeps a broken conversion from printing up
    // to 200,001 messages.
    for (qint64 cents = -100000; cents <= 100000; ++cents) {
        ASSERT_EQ(toMinorUnits(fromMinorUnits(cents)), cents);
    }
    EXPECT_DOUBLE_EQ(fromMinorUnits(1999), 19.99);
    EXPECT_EQ(MoneyMinorUnitsConverter::toSql(19.99), 1999);
    EXPECT_DOUBLE_EQ(MoneyMinorUnitsConverter::fromSql(-5), -0.05);
}

struct PercentCase {
    const char* name;
    qint64 amountMinor;
    double percent;
    qint64 expected;
};

class PercentOfMinorUnits : public ::testing::TestWithParam<PercentCase> {};

// 1999 * 7.5 is 14992.5, and divided by 100 that is 149.925, so 150. 1 at 50 % is 0.5, which
// rounds to 1, and -1 mirrors it. A percentage that is NaN or infinite gives 0.
TEST_P(PercentOfMinorUnits, MultipliesFirstAndRoundsHalvesAwayFromZero) {
    const PercentCase& c = GetParam();
    EXPECT_EQ(percentOfMinorUnits(c.amountMinor, c.percent), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , PercentOfMinorUnits,
    ::testing::Values(PercentCase{"FractionRoundsUp", 1999, 7.5, 150}, PercentCase{"ZeroAmount", 0, 10, 0},
                      PercentCase{"HalfUp", 1, 50, 1}, PercentCase{"NegativeHalfDown", -1, 50, -1},
                      PercentCase{"NegativeAmount", -1999, 7.5, -150}, PercentCase{"Exact", 25000, 16, 4000},
                      PercentCase{"ZeroPercent", 1999, 0, 0}, PercentCase{"NaNPercent", 1999, kNaN, 0},
                      PercentCase{"InfinitePercent", 1999, kInf, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
