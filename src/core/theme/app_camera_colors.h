#pragma once

#include <QColor>

namespace quorvane {

// A camera picture looks the same in every palette, and so does what is drawn over it.
namespace AppCameraColors {
inline const QColor background = QColor::fromRgba(0xFF000000);
inline const QColor titleBar = QColor::fromRgba(0xDE000000); // black at 87 %
inline const QColor onCamera = QColor::fromRgba(0xFFFFFFFF);
inline const QColor error = QColor::fromRgba(0xB3FFFFFF); // white at 70 %
inline const QColor textShadow = QColor::fromRgba(0x8A000000);
} // namespace AppCameraColors

} // namespace quorvane
