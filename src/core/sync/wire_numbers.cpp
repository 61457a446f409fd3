/*
 * Checks a JSON number's range before the integer conversion.
 */
#include "core/sync/wire_numbers.h"

#include <cmath>

namespace quorvane {

std::optional<qint64> wireWholeNumber(const QJsonValue& value, double minimum) {
    if (!value.isDouble()) return std::nullopt;
    // Cut first, so -0.5 passes a minimum of 0.
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || number < minimum || number > kMaxWireWholeNumber) return std::nullopt;
    return qint64(number);
}

} // namespace quorvane
