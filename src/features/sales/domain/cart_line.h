#pragma once

#include "core/utils/money_units.h"

#include <QString>

#include <limits>

namespace quorvane {

// One line of a cart as the screens hand it to the sales repository. The name
// and unit price are those of the product when the line was made.
struct CartLine {
    QString productId;
    QString productName;
    double unitPrice = 0;
    qint64 quantity = 0;

    qint64 unitPriceMinor() const { return toMinorUnits(unitPrice); }
    // Saturates instead of wrapping for absurd prices or quantities.
    qint64 lineTotalMinor() const {
        qint64 total = 0;
        if (__builtin_mul_overflow(unitPriceMinor(), quantity, &total))
            return (unitPriceMinor() < 0) != (quantity < 0) ? std::numeric_limits<qint64>::min()
                                                            : std::numeric_limits<qint64>::max();
        return total;
    }
    double lineTotal() const { return fromMinorUnits(lineTotalMinor()); }

    CartLine copyWith(qint64 newQuantity) const { return {productId, productName, unitPrice, newQuantity}; }
};

} // namespace quorvane
