#pragma once

#include "core/widgets/app_icons.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// The icon keys a category can store, in the order a picker offers them.
const QStringList& categoryIconKeys();

// The icon of a stored key; an absent, empty or unknown key (keys are
// case-sensitive) gives the fork and knife of "restaurant".
AppIconKind categoryIcon(const std::optional<QString>& iconName);

} // namespace quorvane
