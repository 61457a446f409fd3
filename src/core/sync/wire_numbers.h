#pragma once

#include <QJsonValue>

#include <optional>

namespace quorvane {

// The largest whole number a server's JSON carries exactly (2^53). Cursors,
// epochs, counts and quantities beyond it are no value we ever sent.
inline constexpr double kMaxWireWholeNumber = 9007199254740992.0;

// A server's number as a whole number, its fraction cut off; none when it is
// no number, not finite, or outside minimum..2^53, so that it can never reach
// an integer conversion out of range.
std::optional<qint64> wireWholeNumber(const QJsonValue& value, double minimum = -kMaxWireWholeNumber);

} // namespace quorvane
