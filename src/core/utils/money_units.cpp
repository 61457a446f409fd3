#include "core/utils/money_units.h"

#include <cmath>
#include <limits>

namespace quorvane {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

// Whether a rounded value converts to qint64 without overflow: [-2^63, 2^63).
bool fitsInteger(double rounded) {
    return rounded >= -kTwoTo63 && rounded < kTwoTo63;
}

// std::round rounds halves away from zero; the clamp keeps the conversion to
// an integer defined for absurdly large values.
qint64 roundToInteger(double value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= kTwoTo63) return std::numeric_limits<qint64>::max();
    if (rounded < -kTwoTo63) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

} // namespace

qint64 toMinorUnits(double amount) {
    return roundToInteger(amount * 100.0);
}

bool fitsMinorUnits(double amount) {
    return std::isfinite(amount) && fitsInteger(std::round(amount * 100.0));
}

double fromMinorUnits(qint64 minorUnits) {
    return static_cast<double>(minorUnits) / 100.0;
}

qint64 percentOfMinorUnits(qint64 amountMinor, double percent) {
    return roundToInteger(static_cast<double>(amountMinor) * percent / 100.0);
}

} // namespace quorvane
