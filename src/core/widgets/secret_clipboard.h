#pragma once

#include <QString>

#include <chrono>

namespace quorvane {

// Puts a pairing or recovery code on the clipboard and takes it off again
// after `keep` unless something else was copied meanwhile, so the code does
// not linger for whatever is pasted next.
void copySecretToClipboard(const QString& secret, std::chrono::milliseconds keep = std::chrono::seconds(60));

} // namespace quorvane
