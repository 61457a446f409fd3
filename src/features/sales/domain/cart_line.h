#pragma once

#include "core/utils/money_units.h"

#include <QString>

namespace quorvane {

// One line of a cart as the screens hand it to the sales repository. The name
// and unit price are those of the product when the line was made.
struct CartLine {
    QString productId;
    QString productName;
    double unitPrice = 0;
    qint64 quantity = 0;

    qint64 unitPriceMinor() const { return toMinorUnits(unitPrice); }
    qint64 lineTotalMinor() const { return unitPriceMinor() * quantity; }
    double lineTotal() const { return fromMinorUnits(lineTotalMinor()); }

    CartLine copyWith(qint64 newQuantity) const { return {productId, productName, unitPrice, newQuantity}; }
};

} // namespace quorvane
