/*
 * Pins the limits on what a sale may take. Each row passes the goods already in the sale, a unit
 * price and a quantity to addBoundedLine, which returns the new goods total in minor units, or
 * nothing when it refuses. For an accepted total the test goes on to add service charge and tax
 * and converts the result to double and back, which ties the bound to the precision it protects.
 */
#include "core/utils/money_bounds.h"

#include "core/utils/money_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace quorvane;

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct BoundCase {
    const char* name;
    qint64 goodsMinor; // already in the sale
    double unitPrice;
    qint64 quantity;
    std::optional<qint64> goods; // none: refused
};

class SaleBounds : public ::testing::TestWithParam<BoundCase> {};

// What is taken stays exact: a sale at the bound, with service charge and tax
// of 100 % each, still reads back to the hundredth.
TEST_P(SaleBounds, TakeALineOnlyWhileEveryFigureStaysExact) {
    const BoundCase& c = GetParam();
    const std::optional<qint64> goods = addBoundedLine(c.goodsMinor, c.unitPrice, c.quantity);
    EXPECT_EQ(goods, c.goods);
    // The price is judged apart from the line: in QuantityZero, 1.00 is within the bound although
    // the line is refused. The isfinite test is needed because toMinorUnits gives 0 for NaN and
    // infinities, which would pass the comparison.
    EXPECT_EQ(amountWithinBound(c.unitPrice),
              std::isfinite(c.unitPrice) && std::abs(toMinorUnits(c.unitPrice)) <= kMaxAmountMinor);
    if (!goods) return;
    const qint64 serviceCharge = percentOfMinorUnits(*goods, 100);
    const qint64 finalMinor = *goods + serviceCharge + percentOfMinorUnits(*goods + serviceCharge, 100);
    // At the bound of 100,000,000,000,000 the charge doubles the goods and the tax doubles that,
    // giving 400,000,000,000,000, still below 2^53, up to which a double holds every whole number.
    EXPECT_EQ(finalMinor, 4 * *goods);
    EXPECT_EQ(toMinorUnits(fromMinorUnits(finalMinor)), finalMinor);
    EXPECT_EQ(toMinorUnits(double(c.quantity) * c.unitPrice), toMinorUnits(c.unitPrice) * c.quantity);
}

// QuantityOneOver uses the price 0.0, so the product is 0 and only the limit on the quantity
// itself can refuse it.
INSTANTIATE_TEST_SUITE_P(
    , SaleBounds,
    ::testing::Values(BoundCase{"PriceAtTheBound", 0, 1'000'000'000'000.00, 1, kMaxAmountMinor},
                      BoundCase{"PriceOneCentOver", 0, 1'000'000'000'000.01, 1, std::nullopt},
                      BoundCase{"PriceNearTwoToTheFiftyThree", 0, 90'071'992'547'409.93, 1, std::nullopt},
                      BoundCase{"HalfCentRoundsToTheBound", 0, 1'000'000'000'000.004, 1, kMaxAmountMinor},
                      BoundCase{"LineExactlyAtTheBound", 0, 100'000.00, 10'000'000, kMaxAmountMinor},
                      BoundCase{"LineOneCentOver", 1, 100'000.00, 10'000'000, std::nullopt},
                      BoundCase{"QuantityAtItsBound", 0, 0.01, kMaxQuantity, kMaxQuantity},
                      BoundCase{"QuantityOneOver", 0, 0.0, kMaxQuantity + 1, std::nullopt},
                      BoundCase{"QuantityZero", 0, 1.00, 0, std::nullopt},
                      BoundCase{"LargeQuantityOfACheapItem", 0, 2.04, 44'118'184'066'589, std::nullopt},
                      BoundCase{"SaleReachesTheBound", kMaxAmountMinor - 300, 1.00, 3, kMaxAmountMinor},
                      BoundCase{"SaleOneCentOver", kMaxAmountMinor - 299, 1.00, 3, std::nullopt},
                      BoundCase{"ThreeOfAPriceNearTwoToTheFiftyThree", 0, 90'071'992'547'409.93, 3,
                                std::nullopt},
                      BoundCase{"ProductWouldWrap", 0, 999'999'999'999.99, kMaxQuantity, std::nullopt},
                      BoundCase{"NaNPrice", 0, kNotANumber, 1, std::nullopt},
                      BoundCase{"InfinitePrice", 0, kInfinity, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
