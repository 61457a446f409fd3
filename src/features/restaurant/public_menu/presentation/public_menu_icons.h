#pragma once

#include <QColor>
#include <QIcon>

namespace quorvane {

// Glyphs only the public menu page uses, drawn like the kit's on a 24-unit grid.
enum class PublicMenuIcon { globe, download, copy, openInNew, privacyTip };

QIcon publicMenuIcon(PublicMenuIcon kind, const QColor& color,
                     Qt::LayoutDirection direction = Qt::LeftToRight);

} // namespace quorvane
