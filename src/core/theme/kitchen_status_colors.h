#pragma once

#include <QColor>

namespace quorvane {

// Kitchen items being cooked and waiting to be served, the same in every palette.
namespace KitchenStatusColors {
inline const QColor preparing = QColor::fromRgba(0xFFFF9800);
inline const QColor ready = QColor::fromRgba(0xFF4CAF50);
} // namespace KitchenStatusColors

} // namespace quorvane
