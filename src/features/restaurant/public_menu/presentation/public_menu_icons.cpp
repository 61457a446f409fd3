/*
 * Draws the public menu page's line glyphs with a QPainter, so they take any size and colour.
 * publicMenuIcon() wraps paintGlyph() in a callback for paintedIcon(), which supplies the painter,
 * the rectangle and the colour.
 */
#include "features/restaurant/public_menu/presentation/public_menu_icons.h"

#include "core/widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvane {

namespace {

void paintGlyph(QPainter& p, const QRectF& rect, PublicMenuIcon kind, const QColor& color,
                Qt::LayoutDirection direction) {
    // Paired with restore() at the end, so the transform, pen and brush do not leak into the
    // caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so the glyph stays square and centred: a 48 x 32 rectangle
    // gives 32 / 24, about 1.33 pixels a unit.
    const qreal side = std::min(rect.width(), rect.height());
    p.translate(rect.center());
    p.scale(side / 24.0, side / 24.0);
    // The arrow leaving its box points along the reading direction.
    if (direction == Qt::RightToLeft && kind == PublicMenuIcon::openInNew) p.scale(-1, 1);
    // Must follow the flip above: until here the origin is the glyph's centre, so the mirroring
    // turns about x = 12 and the arrow stays inside its box.
    p.translate(-12, -12);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case PublicMenuIcon::globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case PublicMenuIcon::download:
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        p.drawPolyline(QPolygonF(QList<QPointF>{{7, 10}, {12, 15}, {17, 10}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{4, 16}, {4, 20}, {20, 20}, {20, 16}}));
        break;
    case PublicMenuIcon::copy:
        p.drawRoundedRect(QRectF(8, 7, 12, 14), 2, 2);
        // The sheet behind is left open where the front one covers it, as the front one has no
        // fill to hide lines.
        p.drawPolyline(QPolygonF(QList<QPointF>{{5, 17}, {4, 17}, {4, 3}, {15, 3}, {15, 4}}));
        break;
    case PublicMenuIcon::openInNew:
        p.drawPolyline(QPolygonF(QList<QPointF>{{11, 4}, {4, 4}, {4, 20}, {20, 20}, {20, 13}}));
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        p.drawPolyline(QPolygonF(QList<QPointF>{{14, 4}, {20, 4}, {20, 10}}));
        break;
    case PublicMenuIcon::privacyTip: {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(20, 5.5);
        shield.cubicTo(20, 13, 17, 18.5, 12, 21.5);
        shield.cubicTo(7, 18.5, 4, 13, 4, 5.5);
        shield.closeSubpath();
        p.drawPath(shield);
        // The dot is filled without an outline, so the pen has to be set again before the stem is
        // drawn.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 8.5), 1.3, 1.3);
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 16));
        break;
    }
    }
    p.restore();
}

} // namespace

QIcon publicMenuIcon(PublicMenuIcon kind, const QColor& color, Qt::LayoutDirection direction) {
    return paintedIcon([kind, direction](QPainter& p, const QRectF& r,
                                         const QColor& c) { paintGlyph(p, r, kind, c, direction); },
                       color);
}

} // namespace quorvane
