#pragma once

#include "features/shell/presentation/app_destination.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace quorvane {

// The shell's symbols as vectors on a 24-unit grid, any size and colour.
void paintShellIcon(QPainter& painter, const QRectF& rect, ShellGlyph glyph, const QColor& color);
QIcon shellIcon(ShellGlyph glyph, const QColor& color = Qt::black);

} // namespace quorvane
