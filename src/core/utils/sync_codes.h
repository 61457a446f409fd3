#pragma once

#include <QString>

#include <optional>

namespace quorvane {

// Pairing (sync) codes name a business on the cloud server; recovery codes
// restore it on a new device and are stored only as their digest. Both are
// drawn from a 32-character alphabet without I, O, 0 and 1 so that they can
// be read aloud and typed without confusion.

// A new pairing code: 10 characters of the code alphabet.
QString generateSyncCode();

// Typed or received pairing code: trimmed, upper-cased.
QString normalizePairingCodeInput(const QString& text);

// True when the business has no usable pairing code yet: nothing, blanks or
// the column's placeholder "000000".
bool isPlaceholderOrMissingSyncCode(const std::optional<QString>& code);

// A new recovery code: four groups of 4 code characters, then 32 upper-case
// hexadecimal digits of a fresh UUID, all joined by "-" (52 characters).
QString generateRecoveryCode();

// Upper-cased with everything but A-Z and 0-9 removed, so dashes, blanks and
// line breaks typed by the user do not matter.
QString normalizeRecoveryCodeInput(const QString& text);

// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes. Callers hash the
// normalised code.
QString recoveryCodeSha256Hex(const QString& text);

} // namespace quorvane
