#pragma once

#include <QString>

namespace quorvane {

// An hour key ("14:00") as a time of day in the locale's own style: "2:00 PM"
// in English, "14:00" in German. The hour is the number before the first
// ":", 0 when that is not a number.
QString localizedHourLabel(const QString& hourKey, const QString& localeName);

} // namespace quorvane
