/*
 * Adds up the cart line by line, starting from goodsMinor, and gives up at the first line that
 * breaks a bound.
 */
#include "features/sales/domain/cart_bounds.h"

#include "core/utils/money_bounds.h"

#include <optional>

namespace quorvane {

bool fitsMoreUnits(const QList<CartLine>& lines, const QString& productId, double unitPriceIfNew,
                   qint64 units, qint64 goodsMinor) {
    std::optional<qint64> goods = goodsMinor;
    bool found = false;
    for (const CartLine& line : lines) {
        const bool grows = line.productId == productId;
        found = found || grows;
        goods = addBoundedLine(*goods, line.unitPrice, line.quantity + (grows ? units : 0));
        if (!goods) return false;
    }
    // Without a matching line, the units are tested as one extra line after the existing ones.
    return found || addBoundedLine(*goods, finiteOrZero(unitPriceIfNew), units).has_value();
}

} // namespace quorvane
