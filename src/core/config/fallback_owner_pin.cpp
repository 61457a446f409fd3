/*
 * Picks the fallback owner PIN from the environment or the build setting and refuses one that is
 * not four digits.
 */
#include "core/config/fallback_owner_pin.h"

#include "core/config/build_config.h"

#include <algorithm>

namespace quorvane {

bool isFourDigitPin(const QString& pin) {
    // Needed besides the digit test, because all_of is true for an empty string.
    if (pin.size() != 4) return false;
    // QChar::isDigit would also let other scripts' digits through.
    return std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString resolveFallbackOwnerPin(const QString& buildValue, const std::optional<QString>& override) {
    if (override && !override->isEmpty()) {
        // A malformed override throws instead of falling back to the build value, so a mistyped
        // setting is not silently ignored.
        if (!isFourDigitPin(*override)) {
            throw ConfigurationException(std::string("The environment variable ") +
                                         kFallbackOwnerPinVariable + " must be exactly four digits");
        }
        return *override;
    }
    if (!isFourDigitPin(buildValue)) {
        throw ConfigurationException(
            "The build setting QUORVANE_FALLBACK_OWNER_PIN must be exactly four digits");
    }
    return buildValue;
}

QString fallbackOwnerPin() {
    // Stays without a value when the variable is unset; a variable set to nothing leads to the
    // same build value.
    std::optional<QString> override;
    if (qEnvironmentVariableIsSet(kFallbackOwnerPinVariable))
        override = qEnvironmentVariable(kFallbackOwnerPinVariable);
    return resolveFallbackOwnerPin(QStringLiteral(QUORVANE_FALLBACK_OWNER_PIN), override);
}

} // namespace quorvane
