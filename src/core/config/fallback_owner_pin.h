#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvane {

// A deployment setting that cannot be used as configured. The message names
// the setting, never its value.
class ConfigurationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The environment variable through which an installation replaces the
// build's fallback owner PIN.
inline constexpr char kFallbackOwnerPinVariable[] = "QUORVANE_FALLBACK_OWNER_PIN";

// Exactly four ASCII digits.
bool isFourDigitPin(const QString& pin);

// The PIN of the owner account made for a business nobody can sign in to:
// the override when one is given and not empty, else the build's value.
// Throws ConfigurationException unless the chosen value is four digits.
QString resolveFallbackOwnerPin(const QString& buildValue, const std::optional<QString>& override);

// The same from the build setting and the environment.
QString fallbackOwnerPin();

} // namespace quorvane
