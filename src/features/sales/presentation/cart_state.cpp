/*
 * Works out a sale's amounts as a chain. The lines give the subtotal, the discount is held within
 * it, and the net left over carries the service charge, then the tax on net plus charge. Nothing
 * is cached: each amount calls the steps before it again, so the methods can be called in any
 * order. Sums are kept in whole hundredths, and doubles are returned by the wrappers.
 */
#include "features/sales/presentation/cart_state.h"

#include "core/utils/money_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {

constexpr qint64 kMaxMinor = std::numeric_limits<qint64>::max();
constexpr qint64 kMinMinor = std::numeric_limits<qint64>::min();

// Signed overflow is undefined in C++, so the builtin detects it. It can only happen when both
// operands have the same sign, which is why the sign of b alone picks the limit.
qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMaxMinor : kMinMinor;
    return sum;
}

} // namespace

const CartState& CartState::empty() {
    static const CartState emptyCart;
    return emptyCart;
}

CartState CartState::copyWith(std::optional<QList<CartLine>> newLines,
                              std::optional<double> newDiscountAmount) const {
    // An absent argument keeps the current value, while a present but empty list clears the lines.
    CartState copy = *this;
    if (newLines) copy.lines = std::move(*newLines);
    if (newDiscountAmount) copy.discountAmount = *newDiscountAmount;
    return copy;
}

qint64 CartState::subtotalMinor() const {
    qint64 sum = 0;
    for (const CartLine& line : lines)
        sum = saturatingAdd(sum, line.lineTotalMinor());
    return sum;
}

double CartState::subtotal() const {
    return fromMinorUnits(subtotalMinor());
}

// With a subtotal of 5000 and a fixed discount of 80.00, the candidate 8000 is cut to 5000. Any
// mode other than "fixed" or "percent" takes the cashier's amount.
qint64 CartState::effectiveDiscountMinor(const BusinessEntity& business) const {
    if (!business.discountEnabled) return 0;
    const qint64 subtotal = subtotalMinor();
    qint64 candidate = 0;
    if (business.discountMode == QLatin1String("fixed"))
        candidate = toMinorUnits(finiteOrZero(business.discountValue));
    else if (business.discountMode == QLatin1String("percent"))
        candidate =
            percentOfMinorUnits(subtotal, std::clamp(finiteOrZero(business.discountValue), 0.0, 100.0));
    else
        candidate = toMinorUnits(finiteOrZero(discountAmount));
    // A cart that adds up to nothing or less (negative prices) gets no discount.
    return std::clamp(candidate, qint64(0), std::max(subtotal, qint64(0)));
}

double CartState::effectiveDiscount(const BusinessEntity& business) const {
    return fromMinorUnits(effectiveDiscountMinor(business));
}

qint64 CartState::netAfterDiscountMinor(const BusinessEntity& business) const {
    // The discount is never negative, so negating it cannot overflow. A negative subtotal ends as
    // a net of 0.
    return std::clamp(saturatingAdd(subtotalMinor(), -effectiveDiscountMinor(business)), qint64(0),
                      kMaxNetMinor);
}

double CartState::computedServiceCharge(const BusinessEntity& business) const {
    return fromMinorUnits(
        percentOfMinorUnits(netAfterDiscountMinor(business), finiteOrZero(business.serviceChargePercent)));
}

double CartState::computedTax(const BusinessEntity& business) const {
    // A net of 100.00 with 10% service and 5% tax gives a base of 11000 and a tax of 5.50.
    const qint64 base =
        saturatingAdd(netAfterDiscountMinor(business), toMinorUnits(computedServiceCharge(business)));
    return fromMinorUnits(percentOfMinorUnits(base, finiteOrZero(business.taxPercent)));
}

qint64 CartState::finalTotalMinor(const BusinessEntity& business) const {
    // Service charge and tax are added as displayed, each already in hundredths.
    return saturatingAdd(
        saturatingAdd(netAfterDiscountMinor(business), toMinorUnits(computedServiceCharge(business))),
        toMinorUnits(computedTax(business)));
}

double CartState::finalTotal(const BusinessEntity& business) const {
    return fromMinorUnits(finalTotalMinor(business));
}

bool CartState::operator==(const CartState& other) const {
    // Equal sizes must be settled first, as the loop indexes both lists. The same lines in another
    // order count as different.
    if (discountAmount != other.discountAmount || lines.size() != other.lines.size()) return false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CartLine& a = lines[i];
        const CartLine& b = other.lines[i];
        if (a.productId != b.productId || a.productName != b.productName || a.unitPrice != b.unitPrice ||
            a.quantity != b.quantity)
            return false;
    }
    return true;
}

} // namespace quorvane
