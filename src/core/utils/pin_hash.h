#pragma once

#include <QString>

namespace quorvane {

// The one PIN hash: lower-case hexadecimal SHA-256 of the UTF-8 bytes of
// salt, ":" and PIN. Nothing is trimmed; the PIN is never stored itself.
QString hashPin(const QString& pin, const QString& salt);

} // namespace quorvane
