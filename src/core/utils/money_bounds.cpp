/*
 * Checks prices and sums sale lines in hundredths, refusing a value outside the bounds instead of
 * clamping it.
 */
#include "core/utils/money_bounds.h"

#include "core/utils/money_units.h"

#include <cmath>

namespace quorvane {

namespace {

bool withinAmountBound(qint64 minor) {
    return minor >= -kMaxAmountMinor && minor <= kMaxAmountMinor;
}

} // namespace

bool amountWithinBound(double amount) {
    // The comparison stays in floating point, so a huge amount is refused without an integer
    // conversion.
    return std::isfinite(amount) && std::abs(std::round(amount * 100.0)) <= double(kMaxAmountMinor);
}

std::optional<qint64> addBoundedLine(qint64 goodsMinor, double unitPrice, qint64 quantity) {
    if (quantity < 1 || quantity > kMaxQuantity || !amountWithinBound(unitPrice)) return std::nullopt;
    qint64 line = 0;
    qint64 goods = 0;
    // A price and quantity both at their limits multiply to 10^23, beyond 64 bits, so overflow is
    // caught before the bounds are compared.
    if (__builtin_mul_overflow(toMinorUnits(unitPrice), quantity, &line) ||
        __builtin_add_overflow(goodsMinor, line, &goods))
        return std::nullopt;
    // The line is checked separately because amounts of opposite sign could bring the sum back
    // within the bound.
    if (!withinAmountBound(line) || !withinAmountBound(goods)) return std::nullopt;
    return goods;
}

} // namespace quorvane
