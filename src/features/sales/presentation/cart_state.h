#pragma once

#include "features/business/domain/business_entity.h"
#include "features/sales/domain/cart_line.h"

#include <QList>

#include <optional>

namespace quorvane {

// The sale being built at the counter: its lines and the cashier's discount.
// Every total is worked out on demand, in hundredths, from the cart and the
// business passed in, so a change of the business settings shows at once.
struct CartState {
    static constexpr double kMaxDiscountAmount = 1'000'000'000'000.0;
    static constexpr qint64 kMaxNetMinor = 100'000'000'000'000;

    QList<CartLine> lines;     // one per product, in the order first added
    double discountAmount = 0; // the cashier's discount, used in "seller" mode only

    static const CartState& empty();
    CartState copyWith(std::optional<QList<CartLine>> newLines,
                       std::optional<double> newDiscountAmount = std::nullopt) const;

    qint64 subtotalMinor() const;
    double subtotal() const;
    // At most the subtotal; 0 while the business has discounts switched off.
    qint64 effectiveDiscountMinor(const BusinessEntity& business) const;
    double effectiveDiscount(const BusinessEntity& business) const;
    qint64 netAfterDiscountMinor(const BusinessEntity& business) const;
    double computedServiceCharge(const BusinessEntity& business) const;
    // On the net plus the service charge.
    double computedTax(const BusinessEntity& business) const;
    qint64 finalTotalMinor(const BusinessEntity& business) const;
    double finalTotal(const BusinessEntity& business) const;

    bool operator==(const CartState& other) const;
};

} // namespace quorvane
