#pragma once

#include "features/sales/domain/cart_line.h"

#include <QList>
#include <QString>

namespace quorvane {

// Whether `units` more of the product keep every line and the goods, on top of
// goodsMinor already in the sale, within the amount bounds; a product without
// a line would start one at unitPriceIfNew. A price that is not a number
// counts as 0, as the cart takes it.
bool fitsMoreUnits(const QList<CartLine>& lines, const QString& productId, double unitPriceIfNew,
                   qint64 units, qint64 goodsMinor = 0);

} // namespace quorvane
