/*
 * Draws the application's glyphs as vector strokes and wraps painting callbacks as QIcons.
 * paintAppIcon sets up a 24-unit grid, a pen and a brush, and one switch case then draws the
 * glyph. appIcon captures the kind, direction and fill in a callback for paintedIcon, whose engine
 * runs it again at each size Qt asks for. paintTintedIcon works from the other end and recolours a
 * finished icon. The calls share no state except the painter they are given, and paintAppIcon
 * restores that before it returns.
 */
#include "core/widgets/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvane {

namespace {

// Keeps the callback and colour rather than a bitmap, so an icon is drawn afresh at the requested
// size instead of being scaled.
class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconPainter paint, QColor color)
        : m_paint(std::move(paint))
        , m_color(color) {}
    // The on/off state is ignored, so a checked and an unchecked action show the same picture.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        // This replaces the alpha instead of multiplying it: a colour at 0.5 becomes 0.38 when
        // disabled, not 0.19.
        if (mode == QIcon::Disabled) color.setAlphaF(0.38f);
        m_paint(*painter, rect, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new QPixmap has undefined contents; without this fill the area around the strokes
        // could show garbage.
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pm;
    }
    // QIcon calls this when a shared icon has to be detached; the caller owns the result, which
    // carries its own copy of the callback.
    QIconEngine* clone() const override { return new PaintedIconEngine(m_paint, m_color); }

private:
    IconPainter m_paint;
    QColor m_color;
};

// Kinds that turn round in a right-to-left layout. Other glyphs with a sideways direction, such as
// undo, logout and backspace, are drawn the same both ways; a new kind that should follow the
// reading direction has to be listed here.
bool pointsAlongLine(AppIconKind kind) {
    return kind == AppIconKind::arrowBack || kind == AppIconKind::arrowForward ||
           kind == AppIconKind::chevron;
}

// Two curves share the corners (2, 12) and (22, 12) and enclose the pupil. The eye and eyeOff
// cases both call it, so the struck-out eye matches the open one. It relies on the caller's pen
// and empty brush.
void drawEye(QPainter& p) {
    QPainterPath eye;
    eye.moveTo(2, 12);
    eye.cubicTo(6, 5, 18, 5, 22, 12);
    eye.cubicTo(18, 19, 6, 19, 2, 12);
    p.drawPath(eye);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

} // namespace

// Safe to call in the middle of other painting, since the painter's state is saved here and
// restored at the end. For that reason a case must leave by break and not by return. The filled
// flag matters only to cases that read it or the fill brush; the rest look the same either way.
void paintAppIcon(QPainter& p, const QRectF& rect, AppIconKind kind, const QColor& color,
                  Qt::LayoutDirection direction, bool filled) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Glyphs are drawn on a 24-unit grid, centred in the rectangle.
    const qreal side = std::min(rect.width(), rect.height());
    // The transform written last applies to the points first: the grid centre moves to the origin,
    // is mirrored if needed, scaled, then moved to the middle of rect. In a 48 by 30 rectangle the
    // scale is 30 / 24 = 1.25, so the point (22, 12) lands 12.5 to the right of the centre.
    p.translate(rect.center());
    p.scale(side / 24.0, side / 24.0);
    // The flip has to sit between the two translations to turn the glyph about its own middle: x =
    // 5 ends up where 19 would be. Anywhere else it would throw the glyph out of the rectangle.
    if (direction == Qt::RightToLeft && pointsAlongLine(kind)) p.scale(-1, 1);
    p.translate(-12, -12);
    // The width is in grid units and scales with the glyph: 2 pixels at size 24, 4 at size 48.
    // Half of it, plus the round caps, reaches one unit beyond the coordinates, so shapes should
    // stay at least one unit inside the 0 to 24 grid.
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Draws a solid spot with no outline, as the pen would add a unit all round. The inner save
    // and restore let a case go on with its own pen and brush afterwards.
    auto dot = [&](QPointF at) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at, 1.3, 1.3);
        p.restore();
    };
    // The solid parts of a filled glyph.
    const QBrush fill = filled ? QBrush(color) : QBrush(Qt::NoBrush);
    // Each case starts with the outline pen and no brush. When filled is false the fill brush is
    // empty too, so setBrush(fill) changes nothing and the same code draws both forms. A case that
    // fills one part must clear the brush before a closed shape that should stay hollow.
    switch (kind) {
    case AppIconKind::checkCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF(QList<QPointF>{{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}}));
        break;
    case AppIconKind::errorCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        dot({12, 16.5});
        break;
    case AppIconKind::warningTriangle:
        // drawPolygon joins the last point to the first and uses the brush; drawPolyline does
        // neither. The choice between them decides which shapes are closed and can be filled.
        p.drawPolygon(QPolygonF(QList<QPointF>{{12, 3.5}, {21.5, 20}, {2.5, 20}}));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        dot({12, 17});
        break;
    case AppIconKind::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        dot({12, 7.8});
        break;
    // The braces give the path a scope of its own, because C++ does not let later case labels jump
    // past an initialised local variable.
    case AppIconKind::cloudOutline: {
        QPainterPath cloud;
        cloud.moveTo(7, 19);
        // QPainterPath::arcTo takes whole degrees, unlike drawArc, and a negative sweep runs
        // clockwise. This arc goes from the bottom of the left lobe, (6, 19), round to its top,
        // (6, 11). arcTo also draws a line from the current point to where the arc starts, which
        // links the three lobes.
        cloud.arcTo(QRectF(2, 11, 8, 8), 270, -180);
        cloud.arcTo(QRectF(5.5, 5, 11, 11), 160, -150);
        cloud.arcTo(QRectF(15, 10, 7, 9), 80, -170);
        // Closing the path draws the flat base, from the bottom of the right lobe back to (7, 19).
        cloud.closeSubpath();
        p.drawPath(cloud);
        break;
    }
    case AppIconKind::brokenImage:
        // The picture is torn in two: this upper piece and the lower one below have matching
        // zigzag edges about 3.5 units apart, which leaves a visible gap between the 2-unit
        // strokes.
        p.drawPolyline(QPolygonF(QList<QPointF>{{20, 11}, {20, 4}, {4, 4}, {4, 13}, {8, 9}, {12, 13}, {16, 9}, {20, 13}}));
        p.drawPolyline(
            QPolygonF(QList<QPointF>{{4, 16}, {4, 20}, {20, 20}, {20, 16}, {16, 12.5}, {12, 16.5}, {8, 12.5}, {4, 16.5}}));
        break;
    case AppIconKind::image:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawPolyline(QPolygonF(QList<QPointF>{{4, 17}, {9, 12}, {13, 16}, {16, 13}, {20, 17}}));
        p.drawEllipse(QPointF(15.5, 9), 1.6, 1.6);
        break;
    case AppIconKind::home:
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 11}, {12, 3.5}, {21, 11}}));
        // Walls and doorway are a single line that steps in at x = 10 and 14. It starts at y =
        // 9.5, where the roof passes at about 8.9, so the strokes overlap and leave no gap.
        p.drawPolyline(QPolygonF(
            {{5.5, 9.5}, {5.5, 20}, {10, 20}, {10, 14}, {14, 14}, {14, 20}, {18.5, 20}, {18.5, 9.5}}));
        break;
    case AppIconKind::cart:
        // A single stroke forms the handle, the front of the basket, its floor, its back and its
        // rim. The rim ends at x = 6.5, next to the point where the front crosses that height.
        p.drawPolyline(QPolygonF(QList<QPointF>{{2.5, 4}, {5.5, 4}, {8, 15.5}, {18.5, 15.5}, {20.5, 7.5}, {6.5, 7.5}}));
        dot({9, 19.5});
        dot({17.5, 19.5});
        break;
    case AppIconKind::receipt:
        p.drawPolyline(QPolygonF(QList<QPointF>{{5, 21},
                                  {5, 3},
                                  {19, 3},
                                  {19, 21},
                                  {16.5, 19.5},
                                  {14, 21},
                                  {12, 19.5},
                                  {10, 21},
                                  {7.5, 19.5},
                                  {5, 21}}));
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        break;
    case AppIconKind::settings:
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // Eight teeth at 45-degree steps, drawn by turning the painter about the centre. Rotations
        // add up, so each turn is saved and restored; without that the angles would run 0, 45, 135
        // and so on.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -6.5), QPointF(0, -9.5));
            p.restore();
        }
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        break;
    case AppIconKind::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so 0 to 180
        // * 16 is the upper half of the ellipse. The box is 12 high but only its top 6 units show:
        // the shoulders rise from y = 20 to 14.
        p.drawArc(QRectF(4, 14, 16, 12), 0, 180 * 16);
        break;
    case AppIconKind::check:
        p.drawPolyline(QPolygonF(QList<QPointF>{{5, 12.5}, {10, 17.5}, {19.5, 7}}));
        break;
    case AppIconKind::pointOfSale:
        // Only the upper box is filled. The lower one contains a line in the same colour, which a
        // filled body would hide.
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(6, 3, 12, 6), 1, 1);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(9, 9), QPointF(8, 13));
        p.drawRoundedRect(QRectF(3.5, 13, 17, 7.5), 1.5, 1.5);
        p.drawLine(QPointF(7.5, 16.75), QPointF(16.5, 16.75));
        break;
    case AppIconKind::supervisor:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        p.drawArc(QRectF(2.5, 14, 13, 10), 0, 180 * 16);
        // The head behind starts at -60 degrees and sweeps 240, ending at 180. The open part is at
        // the lower left, on the side of the front figure, so it looks partly covered.
        p.drawArc(QRectF(13.5, 5, 6, 6), -60 * 16, 240 * 16);
        // The shoulders of the second figure stop just past the top, at 100 degrees, for the same
        // reason.
        p.drawArc(QRectF(15.5, 14.5, 7, 8), 0, 100 * 16);
        break;
    case AppIconKind::adminPanel:
        p.drawPolyline(QPolygonF(QList<QPointF>{{12, 2.5}, {19.5, 5.5}, {19.5, 11}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{12, 2.5}, {4.5, 5.5}, {4.5, 11}}));
        // The lower half of this ellipse forms the bottom of the shield. Its ends lie at y = 11.25
        // and the straight sides stop at 11, a gap the round caps cover.
        p.drawArc(QRectF(4.5, 0.5, 15, 21.5), 180 * 16, 180 * 16);
        p.drawEllipse(QPointF(12, 9.5), 2.2, 2.2);
        p.drawArc(QRectF(8, 13, 8, 6), 0, 180 * 16);
        break;
    case AppIconKind::roomService:
        p.drawLine(QPointF(2.5, 18.5), QPointF(21.5, 18.5));
        // Half of a box 19 high: the dome runs from y = 16.5 up to 7 and leaves a little air above
        // the tray line at 18.5.
        p.drawArc(QRectF(4, 7, 16, 19), 0, 180 * 16);
        p.drawLine(QPointF(10.5, 5), QPointF(13.5, 5));
        p.drawLine(QPointF(12, 5), QPointF(12, 7));
        break;
    case AppIconKind::kitchenPot: {
        QPainterPath pot;
        pot.moveTo(5, 10);
        pot.lineTo(5, 17.5);
        // quadTo rounds the two lower corners. The path is left open at the top, where the wider
        // rim line closes the pot.
        pot.quadTo(5, 20.5, 8, 20.5);
        pot.lineTo(16, 20.5);
        pot.quadTo(19, 20.5, 19, 17.5);
        pot.lineTo(19, 10);
        p.drawPath(pot);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(2.5, 13), QPointF(5, 13));
        p.drawLine(QPointF(19, 13), QPointF(21.5, 13));
        p.drawPolyline(QPolygonF(QList<QPointF>{{9, 6.5}, {10, 4.5}, {9, 2.5}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{14, 6.5}, {15, 4.5}, {14, 2.5}}));
        break;
    }
    case AppIconKind::arrowBack:
    case AppIconKind::arrowForward: {
        // Drawn pointing left; forward is its mirror.
        if (kind == AppIconKind::arrowForward) {
            // These two calls map x to 24 - x, so the tip at 5 moves to 19. In a right-to-left
            // layout the mirror set before the switch applies as well and the forward arrow points
            // left. The final restore undoes both.
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF(QList<QPointF>{{11, 6}, {5, 12}, {11, 18}}));
        break;
    }
    case AppIconKind::chevron:
        // Points right as drawn, and left once mirrored.
        p.drawPolyline(QPolygonF(QList<QPointF>{{9, 6}, {15, 12}, {9, 18}}));
        break;
    case AppIconKind::backspace: {
        QPainterPath outline;
        outline.moveTo(8, 5);
        outline.lineTo(20, 5);
        // Only the right-hand corners are rounded; the left side narrows to a point at (2, 12).
        outline.quadTo(22, 5, 22, 7);
        outline.lineTo(22, 17);
        outline.quadTo(22, 19, 20, 19);
        outline.lineTo(8, 19);
        outline.lineTo(2, 12);
        outline.closeSubpath();
        p.drawPath(outline);
        p.drawLine(QPointF(11, 9), QPointF(17, 15));
        p.drawLine(QPointF(17, 9), QPointF(11, 15));
        break;
    }
    case AppIconKind::eye:
        drawEye(p);
        break;
    case AppIconKind::eyeOff:
        drawEye(p);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case AppIconKind::wave:
        // A waving hand: palm with three raised fingers and motion lines.
        p.drawRoundedRect(QRectF(7, 10, 10, 10), 4, 4);
        // The fingers start on the palm's top edge, y = 10.
        for (const qreal x : {8.5, 11.5, 14.5})
            p.drawLine(QPointF(x, 10), QPointF(x, 4.5));
        p.drawLine(QPointF(17, 14), QPointF(20, 10));
        // Quarter arcs on opposite sides: this one covers the upper left of its circle, 90 to 180
        // degrees, and the next the lower right, 270 to 360.
        p.drawArc(QRectF(1, 3, 6, 6), 90 * 16, 90 * 16);
        p.drawArc(QRectF(17, 15, 6, 6), 270 * 16, 90 * 16);
        break;
    case AppIconKind::storefront:
        // The awning takes the fill. The brush is cleared before the shop front, since a solid
        // wall would swallow the door outline.
        p.setBrush(fill);
        p.drawPolygon(QPolygonF(QList<QPointF>{{4, 4}, {20, 4}, {21.5, 10}, {2.5, 10}}));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 10, 16, 10));
        p.drawRect(QRectF(9.5, 14, 5, 6));
        break;
    case AppIconKind::restaurant:
        // Fork and knife.
        p.drawLine(QPointF(7, 3), QPointF(7, 21));
        p.drawLine(QPointF(4.5, 3), QPointF(4.5, 8));
        p.drawLine(QPointF(9.5, 3), QPointF(9.5, 8));
        // The lower half of this circle has its ends at (4.5, 8) and (9.5, 8), exactly where the
        // outer tines stop, and so joins them to the handle.
        p.drawArc(QRectF(4.5, 5.5, 5, 5), 180 * 16, 180 * 16);
        p.drawLine(QPointF(17, 13), QPointF(17, 21));
        // The fork consists of strokes, so the blade is the one part with an area to fill.
        p.setBrush(fill);
        p.drawPolygon(QPolygonF(QList<QPointF>{{17, 13}, {14.5, 13}, {14.5, 7}, {17, 3}}));
        break;
    case AppIconKind::contactPhone:
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
        p.drawEllipse(QPointF(8, 10.5), 2, 2);
        p.drawArc(QRectF(4.5, 13.5, 7, 6), 0, 180 * 16);
        p.drawLine(QPointF(14, 10), QPointF(19, 10));
        p.drawLine(QPointF(14, 14), QPointF(18, 14));
        break;
    case AppIconKind::adminBadge:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawRect(QRectF(10, 4, 4, 5));
        p.drawEllipse(QPointF(9, 13), 2, 2);
        p.drawLine(QPointF(14, 12), QPointF(18, 12));
        p.drawLine(QPointF(14, 16), QPointF(17, 16));
        break;
    case AppIconKind::offline: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        cloud.cubicTo(2, 18, 2, 11, 7, 11);
        cloud.cubicTo(8, 5, 16, 5, 17, 10);
        cloud.cubicTo(22, 10, 22, 18, 17, 18);
        cloud.closeSubpath();
        p.drawPath(cloud);
        // The struck-out kinds draw their base glyph first and the slash last, so the slash lies
        // over it.
        p.drawLine(QPointF(4, 4), QPointF(20, 21));
        break;
    }
    case AppIconKind::inventory:
        // Only the lid is filled, which keeps the label line on the box visible.
        p.setBrush(fill);
        p.drawRect(QRectF(3, 4, 18, 5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 9, 15, 11));
        p.drawLine(QPointF(10, 13), QPointF(14, 13));
        break;
    case AppIconKind::table:
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.drawLine(QPointF(12, 9), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        p.drawLine(QPointF(4, 5), QPointF(4, 20));
        p.drawLine(QPointF(20, 5), QPointF(20, 20));
        break;
    case AppIconKind::shield: {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(20, 6);
        // The two curves mirror each other about x = 12: control points 20 and 17 here become 4
        // and 7 on the other side. Change them in pairs or the shield becomes lopsided.
        shield.cubicTo(20, 13, 17, 18, 12, 21);
        shield.cubicTo(7, 18, 4, 13, 4, 6);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawPolyline(QPolygonF(QList<QPointF>{{9, 12}, {11.5, 14.5}, {15.5, 9.5}}));
        break;
    }
    case AppIconKind::devices:
        p.drawRoundedRect(QRectF(2, 5, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(5, 19), QPointF(13, 19));
        p.drawLine(QPointF(9, 15), QPointF(9, 19));
        p.drawRoundedRect(QRectF(17, 9, 5, 11), 1.5, 1.5);
        break;
    case AppIconKind::key:
        p.drawEllipse(QPointF(7.5, 12), 4.5, 4.5);
        // The shaft starts at x = 12, the right edge of the ring (7.5 + 4.5), so it does not cross
        // the hole.
        p.drawLine(QPointF(12, 12), QPointF(22, 12));
        p.drawLine(QPointF(18, 12), QPointF(18, 16));
        p.drawLine(QPointF(21, 12), QPointF(21, 15));
        break;
    case AppIconKind::money:
        p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // Each dot is the other turned half round the centre: 5.5 + 18.5 and 9.5 + 14.5 both make
        // 24.
        dot({5.5, 9.5});
        dot({18.5, 14.5});
        break;
    case AppIconKind::dashboard:
        p.setBrush(fill);
        // Both columns span y = 3 to 21 with the tile heights swapped, 10 then 6 on the left and 6
        // then 10 on the right.
        p.drawRoundedRect(QRectF(3, 3, 8, 10), 1, 1);
        p.drawRoundedRect(QRectF(13, 3, 8, 6), 1, 1);
        p.drawRoundedRect(QRectF(3, 15, 8, 6), 1, 1);
        p.drawRoundedRect(QRectF(13, 11, 8, 10), 1, 1);
        break;
    case AppIconKind::manageAccount:
        p.drawEllipse(QPointF(10, 8), 4, 4);
        p.drawArc(QRectF(3, 14, 14, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(18.5, 17.5), 2.5, 2.5);
        break;
    case AppIconKind::menuBook: {
        QPainterPath left;
        left.moveTo(12, 6);
        left.cubicTo(9, 4, 5, 4, 3, 5);
        left.lineTo(3, 19);
        left.cubicTo(5, 18, 9, 18, 12, 20);
        QPainterPath right;
        right.moveTo(12, 6);
        right.cubicTo(15, 4, 19, 4, 21, 5);
        right.lineTo(21, 19);
        right.cubicTo(19, 18, 15, 18, 12, 20);
        p.setBrush(fill);
        // The page paths are left open at the spine. Qt closes an open path when it fills it but
        // not when it strokes it, so the outline form needs the separate spine line drawn last.
        p.drawPath(left);
        p.drawPath(right);
        p.drawLine(QPointF(12, 6), QPointF(12, 20));
        break;
    }
    case AppIconKind::qrCode:
        // Three corners get a hollow 7-unit square with a solid one in its middle, and the fourth
        // is left for the loose cells. The brush changes on each round because the outer square
        // must stay hollow whether or not the glyph is filled.
        for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(corner, QSizeF(7, 7)));
            p.setBrush(color);
            p.drawRect(QRectF(corner + QPointF(2.5, 2.5), QSizeF(2, 2)));
        }
        p.setBrush(color);
        for (const QPointF cell :
             {QPointF(14, 14), QPointF(18.5, 18.5), QPointF(18.5, 14), QPointF(14, 18.5)})
            p.drawRect(QRectF(cell, QSizeF(2.5, 2.5)));
        break;
    case AppIconKind::soupKitchen: {
        QPainterPath bowl;
        bowl.moveTo(3, 12);
        bowl.lineTo(21, 12);
        bowl.cubicTo(21, 17, 17, 20, 12, 20);
        // The curve ends at the starting point (3, 12), so the bowl needs no closeSubpath.
        bowl.cubicTo(7, 20, 3, 17, 3, 12);
        p.setBrush(fill);
        p.drawPath(bowl);
        // drawPath also fills open paths, so with the brush still set each wisp of steam would get
        // solid bulges between its bends.
        p.setBrush(Qt::NoBrush);
        for (const qreal x : {8.0, 12.0, 16.0}) {
            QPainterPath steam;
            steam.moveTo(x, 9);
            // The control points lie on opposite sides of x, which bends the wisp into an S that
            // begins and ends at the same x.
            steam.cubicTo(x - 1.5, 7.5, x + 1.5, 5.5, x, 3.5);
            p.drawPath(steam);
        }
        break;
    }
    case AppIconKind::receiptLong: {
        // No filled form: its lines would vanish into the paper.
        QPainterPath paper;
        paper.moveTo(5, 3);
        paper.lineTo(19, 3);
        paper.lineTo(19, 21);
        paper.lineTo(16.5, 19.5);
        paper.lineTo(14, 21);
        paper.lineTo(12, 19.5);
        paper.lineTo(10, 21);
        paper.lineTo(7.5, 19.5);
        paper.lineTo(5, 21);
        paper.closeSubpath();
        p.drawPath(paper);
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    }
    case AppIconKind::moreHoriz: {
        // The dots are solid in both forms, so the filled one differs by size: 4.8 units across
        // against 4. With no pen the radius is the final size.
        const qreal radius = filled ? 2.4 : 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal x : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(x, 12), radius, radius);
        break;
    }
    case AppIconKind::account:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // Set after the outer ring is drawn, so that only the head is filled; a filled ring would
        // hide everything inside it. The shoulders are unaffected, since drawArc does not use the
        // brush.
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 9.5), 3.2, 3.2);
        p.drawArc(QRectF(6.5, 14, 11, 8), 30 * 16, 120 * 16);
        break;
    case AppIconKind::logout:
        p.drawPolyline(QPolygonF(QList<QPointF>{{11, 4}, {4, 4}, {4, 20}, {11, 20}}));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF(QList<QPointF>{{16, 8}, {20, 12}, {16, 16}}));
        break;
    case AppIconKind::search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        // The rim at 45 degrees lies at 10 + 6 * 0.707, about 14.2, so the handle begins just
        // outside the lens.
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case AppIconKind::searchOff:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case AppIconKind::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case AppIconKind::add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case AppIconKind::remove:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case AppIconKind::deleteOutline:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF(QList<QPointF>{{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        // The bin narrows from 12 units at the top to 10 at the bottom.
        p.drawPolyline(QPolygonF(QList<QPointF>{{6, 6}, {7, 20.5}, {17, 20.5}, {18, 6}}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case AppIconKind::shoppingBag:
        p.drawRoundedRect(QRectF(4, 7, 16, 14), 2, 2);
        // The arch ends at y = 7 on the bag's top edge; the two lines after it carry the handle on
        // to y = 10, over the front of the bag.
        p.drawArc(QRectF(8, 3, 8, 8), 0, 180 * 16);
        p.drawLine(QPointF(8, 7), QPointF(8, 10));
        p.drawLine(QPointF(16, 7), QPointF(16, 10));
        break;
    case AppIconKind::touch:
        p.drawRoundedRect(QRectF(9, 3, 4, 12), 2, 2);
        // The hand begins and ends on the two sides of the finger, at x = 9 and 13, and is left
        // open there so no line cuts across it.
        p.drawPolyline(QPolygonF(QList<QPointF>{{9, 11}, {6, 13}, {10, 21}, {18, 21}, {19, 12}, {13, 10}}));
        break;
    case AppIconKind::layers:
        p.drawPolygon(QPolygonF(QList<QPointF>{{12, 3}, {21, 8}, {12, 13}, {3, 8}}));
        // The lower sheets show only their front edges, which makes them look covered by the one
        // above.
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 12.5}, {12, 17.5}, {21, 12.5}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 16.5}, {12, 21.5}, {21, 16.5}}));
        break;
    case AppIconKind::barcodeScanner:
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 8}, {3, 4}, {7, 4}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{17, 4}, {21, 4}, {21, 8}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{21, 16}, {21, 20}, {17, 20}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{7, 20}, {3, 20}, {3, 16}}));
        // The bars stand 3, 4 and 3 units apart.
        for (const qreal x : {7.0, 10.0, 14.0, 17.0})
            p.drawLine(QPointF(x, 8), QPointF(x, 16));
        break;
    case AppIconKind::personAdd:
        // The figure stands two units left of the one in the person case to make room for the plus
        // sign.
        p.drawEllipse(QPointF(10, 8), 4, 4);
        p.drawArc(QRectF(3, 14, 14, 12), 0, 180 * 16);
        p.drawLine(QPointF(19, 7), QPointF(19, 13));
        p.drawLine(QPointF(16, 10), QPointF(22, 10));
        break;
    case AppIconKind::phone: {
        QPainterPath handset;
        handset.moveTo(6, 3);
        handset.lineTo(9.5, 3);
        handset.lineTo(10.5, 8);
        handset.lineTo(8.5, 10);
        // This curve is the inner side of the handset; the long one from (18, 21) to (3, 6) is the
        // back. The last curve returns to (6, 3), where the round caps hide the seam.
        handset.cubicTo(9.5, 12.5, 11.5, 14.5, 14, 15.5);
        handset.lineTo(16, 13.5);
        handset.lineTo(21, 14.5);
        handset.lineTo(21, 18);
        handset.cubicTo(21, 19.5, 19.5, 21, 18, 21);
        handset.cubicTo(10, 20, 4, 14, 3, 6);
        handset.cubicTo(3, 4.5, 4.5, 3, 6, 3);
        p.drawPath(handset);
        break;
    }
    case AppIconKind::arrowDropDown:
        // Solid in both forms. Without the pen the triangle keeps its exact size; a stroke would
        // make it a unit larger on all sides.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF(QList<QPointF>{{7, 10}, {17, 10}, {12, 15}}));
        break;
    case AppIconKind::dinner:
        // A plate of pasta with a fork.
        p.drawEllipse(QPointF(11, 14), 8, 5);
        p.drawArc(QRectF(6, 10, 10, 6), 0, 180 * 16);
        p.drawArc(QRectF(8, 11, 6, 4), 0, 180 * 16);
        p.drawLine(QPointF(20, 3), QPointF(20, 11));
        p.drawLine(QPointF(18.5, 3), QPointF(18.5, 6));
        p.drawLine(QPointF(21.5, 3), QPointF(21.5, 6));
        break;
    case AppIconKind::lunch:
        // A hamburger.
        p.drawArc(QRectF(4, 4, 16, 12), 0, 180 * 16);
        // The arc's box is centred on y = 10, so this line joins the two ends of the bun.
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawPolyline(QPolygonF(QList<QPointF>{{4, 13}, {7, 14.5}, {10, 13}, {13, 14.5}, {16, 13}, {20, 13}}));
        p.drawRoundedRect(QRectF(4, 16, 16, 4), 2, 2);
        break;
    case AppIconKind::fastFood:
        // A hamburger with a drink cup.
        p.drawPolyline(QPolygonF(QList<QPointF>{{14, 4}, {22, 4}, {20.5, 20}, {15.5, 20}, {14.5, 10}}));
        p.drawLine(QPointF(18, 4), QPointF(19, 1.5));
        p.drawArc(QRectF(2, 10, 12, 8), 0, 180 * 16);
        // Again the line lies on the arc's centre height, 10 + 8 / 2 = 14, and closes the bun.
        p.drawLine(QPointF(2, 14), QPointF(14, 14));
        p.drawRoundedRect(QRectF(2, 17, 12, 3), 1.5, 1.5);
        break;
    case AppIconKind::drinks:
        // A cocktail glass.
        p.drawPolygon(QPolygonF(QList<QPointF>{{4, 4}, {20, 4}, {12, 13}}));
        p.drawLine(QPointF(12, 13), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        // The level of the drink. The sides are at about 6.7 and 17.3 at this height, so the line
        // ends within their strokes.
        p.drawLine(QPointF(6, 7), QPointF(18, 7));
        break;
    case AppIconKind::coffee:
        p.drawPolyline(QPolygonF(QList<QPointF>{{4, 8}, {4, 15}}));
        // The lower half of this circle begins and ends at y = 15, where the straight sides stop,
        // and rounds off the cup.
        p.drawArc(QRectF(4, 9, 12, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(4, 8), QPointF(16, 8));
        p.drawLine(QPointF(16, 8), QPointF(16, 15));
        // From -90 degrees through 180 gives the right half of the ellipse, the cup's handle.
        p.drawArc(QRectF(14, 9, 6, 5), -90 * 16, 180 * 16);
        p.drawLine(QPointF(8, 2.5), QPointF(8, 5));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 5));
        break;
    case AppIconKind::bakery: {
        // A croissant.
        QPainterPath croissant;
        croissant.moveTo(2, 15);
        croissant.cubicTo(4, 6, 20, 6, 22, 15);
        croissant.cubicTo(18, 12, 6, 12, 2, 15);
        p.drawPath(croissant);
        p.drawLine(QPointF(9, 9), QPointF(10, 12));
        p.drawLine(QPointF(15, 9), QPointF(14, 12));
        break;
    }
    case AppIconKind::dessert:
        // An ice-cream cone.
        p.drawEllipse(QPointF(12, 8), 5, 5);
        p.drawPolygon(QPolygonF(QList<QPointF>{{7, 10}, {17, 10}, {12, 21}}));
        break;
    case AppIconKind::cake:
        // A birthday cake with a candle.
        p.drawRect(QRectF(4, 12, 16, 9));
        // The icing meets both edges of the cake at the same height, y = 15.
        p.drawPolyline(QPolygonF(QList<QPointF>{{4, 15}, {8, 17}, {12, 15}, {16, 17}, {20, 15}}));
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawEllipse(QPointF(12, 4.5), 1, 1.5);
        break;
    case AppIconKind::noodles:
        // A bowl of noodles with chopsticks.
        p.drawArc(QRectF(3, 5, 18, 15), 180 * 16, 180 * 16);
        // The rim lies on the centre height of the bowl's arc, 5 + 15 / 2 = 12.5, and so closes
        // it.
        p.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
        p.drawLine(QPointF(14, 12), QPointF(20, 2));
        p.drawLine(QPointF(17, 12), QPointF(22, 4));
        p.drawPolyline(QPolygonF(QList<QPointF>{{8, 12.5}, {8, 8}, {10, 8}, {10, 12.5}}));
        break;
    case AppIconKind::breakfast: {
        // A slice of toast.
        QPainterPath toast;
        toast.moveTo(5, 21);
        toast.lineTo(5, 11);
        // The crust bulges out past the sides of the slice. The curve on the right is its mirror
        // about x = 12, with control points 1 and 2 turned into 23 and 22.
        toast.cubicTo(1, 10, 2, 3, 8, 3);
        toast.lineTo(16, 3);
        toast.cubicTo(22, 3, 23, 10, 19, 11);
        toast.lineTo(19, 21);
        toast.closeSubpath();
        p.drawPath(toast);
        break;
    }
    case AppIconKind::seafood: {
        // A fish on a plate.
        QPainterPath fish;
        fish.moveTo(4, 10);
        fish.cubicTo(8, 4, 14, 4, 17, 10);
        fish.cubicTo(14, 16, 8, 16, 4, 10);
        p.drawPath(fish);
        // The tail starts at (17, 10), where the two curves of the body meet.
        p.drawPolygon(QPolygonF(QList<QPointF>{{17, 10}, {21, 7}, {21, 13}}));
        p.drawLine(QPointF(2, 19), QPointF(22, 19));
        break;
    }
    case AppIconKind::wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawPolyline(QPolygonF(QList<QPointF>{{5, 6}, {16, 3}, {17, 6}}));
        // The clasp reaches x = 21 and shares the wallet's right edge.
        p.drawRoundedRect(QRectF(14, 11, 7, 5), 1.5, 1.5);
        dot({17, 13.5});
        break;
    case AppIconKind::percent:
        p.drawLine(QPointF(18, 5), QPointF(6, 19));
        p.drawEllipse(QPointF(7.5, 7.5), 2.5, 2.5);
        p.drawEllipse(QPointF(16.5, 16.5), 2.5, 2.5);
        break;
    case AppIconKind::insights:
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 18}, {9, 11}, {13, 15}, {21, 6}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{16, 6}, {21, 6}, {21, 11}}));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        break;
    case AppIconKind::category:
        p.setBrush(fill);
        p.drawPolygon(QPolygonF(QList<QPointF>{{12, 3}, {17, 11}, {7, 11}}));
        p.drawEllipse(QPointF(17, 17), 4, 4);
        p.drawRect(QRectF(3, 13, 8, 8));
        break;
    case AppIconKind::swapArrows:
        p.drawLine(QPointF(4, 8), QPointF(20, 8));
        p.drawPolyline(QPolygonF(QList<QPointF>{{16, 4}, {20, 8}, {16, 12}}));
        // The second arrow is the first turned half round the centre, so (4, 8) becomes (20, 16).
        p.drawLine(QPointF(20, 16), QPointF(4, 16));
        p.drawPolyline(QPolygonF(QList<QPointF>{{8, 12}, {4, 16}, {8, 20}}));
        break;
    case AppIconKind::history:
        // The arc starts at -120 degrees and sweeps 300, ending at 180, its leftmost point (4,
        // 12), where the arrowhead sits. The dial is centred on x = 13, not 12, and the hands
        // below meet at that point.
        p.drawArc(QRectF(4, 3, 18, 18), -120 * 16, 300 * 16);
        p.drawPolyline(QPolygonF(QList<QPointF>{{2, 9}, {4.5, 12}, {7.5, 9.5}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{13, 7}, {13, 12}, {16.5, 14}}));
        break;
    case AppIconKind::dateRange:
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        dot({8, 14.5});
        dot({12, 14.5});
        dot({16, 14.5});
        break;
    case AppIconKind::undo:
        p.drawPolyline(QPolygonF(QList<QPointF>{{8, 5}, {4, 9}, {8, 13}}));
        {
            // A plain block serves here instead of braces round the whole case; it likewise keeps
            // the path out of reach of the later labels.
            QPainterPath back;
            back.moveTo(4, 9);
            back.lineTo(14, 9);
            back.cubicTo(18.5, 9, 20.5, 12, 20.5, 14.5);
            back.cubicTo(20.5, 17, 18.5, 20, 14, 20);
            back.lineTo(9, 20);
            p.drawPath(back);
        }
        break;
    case AppIconKind::refresh:
        // Sweeping 290 degrees from 60 ends at 350 and leaves a gap at the upper right. The
        // arrowhead belongs to the start of the arc, near (16, 5).
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF(QList<QPointF>{{15, 3}, {16.5, 6.2}, {13, 7.5}}));
        break;
    case AppIconKind::share:
        p.drawEllipse(QPointF(18, 5), 2.5, 2.5);
        p.drawEllipse(QPointF(6, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(18, 19), 2.5, 2.5);
        // The lines stop at the rims so they do not show inside the hollow rings. From (6, 12)
        // towards (18, 5), a radius of 2.5 is reached at about (8.2, 10.7).
        p.drawLine(QPointF(8.2, 10.8), QPointF(15.8, 6.2));
        p.drawLine(QPointF(8.2, 13.2), QPointF(15.8, 17.8));
        break;
    case AppIconKind::split:
        p.drawLine(QPointF(12, 21), QPointF(12, 12));
        p.drawPolyline(QPolygonF(QList<QPointF>{{5, 3}, {12, 12}, {19, 3}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{5, 7}, {5, 3}, {9, 3}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{15, 3}, {19, 3}, {19, 7}}));
        break;
    case AppIconKind::calculator:
        p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
        p.drawRect(QRectF(8, 5.5, 8, 4));
        dot({9, 13.5});
        dot({12, 13.5});
        dot({15, 13.5});
        dot({9, 17.5});
        dot({12, 17.5});
        dot({15, 17.5});
        break;
    case AppIconKind::bank:
        p.drawPolygon(QPolygonF(QList<QPointF>{{3, 9}, {12, 3.5}, {21, 9}}));
        p.drawLine(QPointF(6, 11), QPointF(6, 17));
        p.drawLine(QPointF(10, 11), QPointF(10, 17));
        p.drawLine(QPointF(14, 11), QPointF(14, 17));
        p.drawLine(QPointF(18, 11), QPointF(18, 17));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        break;
    case AppIconKind::schedule:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF(QList<QPointF>{{12, 7}, {12, 12}, {15.5, 14}}));
        break;
    case AppIconKind::notes:
        p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    case AppIconKind::minusCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        break;
    case AppIconKind::link:
        // A corner radius of 4 is half the height of 8, so both links have fully round ends. They
        // touch at x = 12, and the line below crosses the joint.
        p.drawRoundedRect(QRectF(2, 8, 10, 8), 4, 4);
        p.drawRoundedRect(QRectF(12, 8, 10, 8), 4, 4);
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case AppIconKind::payments:
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
        p.drawLine(QPointF(2, 9.5), QPointF(22, 9.5));
        p.drawLine(QPointF(5, 15), QPointF(10, 15));
        break;
    case AppIconKind::groups:
        p.drawEllipse(QPointF(12, 8), 3, 3);
        p.drawArc(QRectF(7, 13, 10, 9), 0, 180 * 16);
        p.drawEllipse(QPointF(5, 10), 2, 2);
        // The outer figures' shoulders lack 20 degrees on the inner side, 0 to 20 on the left and
        // 160 to 180 on the right, which leaves room beside the middle figure.
        p.drawArc(QRectF(1, 14, 6, 6), 20 * 16, 160 * 16);
        p.drawEllipse(QPointF(19, 10), 2, 2);
        p.drawArc(QRectF(17, 14, 6, 6), 0, 160 * 16);
        break;
    case AppIconKind::printer:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        // The sheet overlaps the body from y = 14 to 17. It is drawn after the body, so in the
        // filled form it covers the body's lower edge.
        p.setBrush(fill);
        p.drawRect(QRectF(7, 14, 10, 7));
        p.setBrush(Qt::NoBrush);
        dot({17.5, 11});
        break;
    case AppIconKind::tune:
        p.drawLine(QPointF(3, 6), QPointF(21, 6));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(3, 18), QPointF(21, 18));
        // The knobs are solid in both forms to stand out from their tracks.
        p.setBrush(color);
        p.drawEllipse(QPointF(15, 6), 2, 2);
        p.drawEllipse(QPointF(8, 12), 2, 2);
        p.drawEllipse(QPointF(13, 18), 2, 2);
        break;
    case AppIconKind::feedback:
        p.drawPolygon(QPolygonF(QList<QPointF>{{3, 4}, {21, 4}, {21, 17}, {8, 17}, {3, 21}}));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 11.5));
        dot({12, 14});
        break;
    case AppIconKind::deleteForever:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF(QList<QPointF>{{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{6, 6}, {7, 21}, {17, 21}, {18, 6}}));
        // A cross takes the place of the two upright lines of deleteOutline.
        p.drawLine(QPointF(9.5, 11), QPointF(14.5, 16));
        p.drawLine(QPointF(14.5, 11), QPointF(9.5, 16));
        break;
    case AppIconKind::addBusiness:
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 10}, {4.5, 4}, {19.5, 4}, {21, 10}}));
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        // The wall stops halfway, at (12, 20), to leave the lower right corner to the plus sign.
        p.drawPolyline(QPolygonF(QList<QPointF>{{4.5, 10}, {4.5, 20}, {12, 20}}));
        p.drawLine(QPointF(18, 13), QPointF(18, 21));
        p.drawLine(QPointF(14, 17), QPointF(22, 17));
        break;
    case AppIconKind::edit:
        p.drawPolygon(QPolygonF(QList<QPointF>{{4, 20}, {4, 16}, {15.5, 4.5}, {19.5, 8.5}, {8, 20}}));
        // Runs parallel to the pencil's blunt end and marks off its cap.
        p.drawLine(QPointF(13, 7), QPointF(17, 11));
        break;
    case AppIconKind::flashOn:
    case AppIconKind::flashOff: {
        const QPolygonF bolt({{13, 2.5}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {18.5, 10}, {12.5, 10}});
        QPainterPath path;
        path.addPolygon(bolt);
        path.closeSubpath();
        // flashOn is solid whatever the flag says, while flashOff is solid only when filled.
        // fillPath takes its own brush, so the painter's stays empty and drawPath then adds just
        // the outline.
        p.fillPath(path, kind == AppIconKind::flashOn ? QBrush(color) : fill);
        p.drawPath(path);
        if (kind == AppIconKind::flashOff) p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    }
    case AppIconKind::trendingDown:
        p.drawPolyline(QPolygonF(QList<QPointF>{{3, 7}, {9, 13}, {13, 9}, {21, 17}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{15, 17}, {21, 17}, {21, 11}}));
        break;
    case AppIconKind::folder:
        p.drawPolygon(QPolygonF(QList<QPointF>{{3, 6}, {3, 19}, {21, 19}, {21, 8}, {11.5, 8}, {9.5, 5}, {3, 5}}));
        break;
    case AppIconKind::camera:
        p.drawRoundedRect(QRectF(2.5, 7, 19, 13), 2, 2);
        p.drawPolyline(QPolygonF(QList<QPointF>{{8, 7}, {9.5, 4.5}, {14.5, 4.5}, {16, 7}}));
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case AppIconKind::lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        // The arc's ends lie at y = 9, and these short legs take the shackle down to the body at
        // 10.5.
        p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        dot({12, 15.5});
        break;
    case AppIconKind::block:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // The ends lie on the ring: 6.4 units off centre each way is a distance of about 9.05,
        // against a radius of 9.
        p.drawLine(QPointF(5.6, 18.4), QPointF(18.4, 5.6));
        break;
    case AppIconKind::groupOff:
        p.drawEllipse(QPointF(12, 8), 3, 3);
        p.drawArc(QRectF(7, 13, 10, 9), 0, 180 * 16);
        p.drawEllipse(QPointF(5, 10), 2, 2);
        p.drawEllipse(QPointF(19, 10), 2, 2);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case AppIconKind::password:
        // Three asterisks, each made of three strokes that cross at (x, 10).
        for (const qreal x : {5.0, 12.0, 19.0}) {
            p.drawLine(QPointF(x, 6.5), QPointF(x, 13.5));
            p.drawLine(QPointF(x - 3, 8.5), QPointF(x + 3, 11.5));
            p.drawLine(QPointF(x - 3, 11.5), QPointF(x + 3, 8.5));
        }
        p.drawLine(QPointF(3, 18.5), QPointF(21, 18.5));
        break;
    case AppIconKind::lockReset:
        // Starting at 120 degrees and sweeping 300 ends at 60, which leaves the ring open across
        // the top.
        p.drawArc(QRectF(3, 3, 18, 18), 120 * 16, 300 * 16);
        p.drawPolyline(QPolygonF(QList<QPointF>{{4, 4.5}, {7.5, 7.5}, {3.5, 9}}));
        p.drawRoundedRect(QRectF(9, 11.5, 6, 4.5), 1, 1);
        p.drawArc(QRectF(10.25, 8.5, 3.5, 5), 0, 180 * 16);
        break;
    case AppIconKind::noteAdd:
        p.drawPolygon(QPolygonF(QList<QPointF>{{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}));
        p.drawPolyline(QPolygonF(QList<QPointF>{{14, 3}, {14, 8}, {19, 8}}));
        p.drawLine(QPointF(12.5, 11), QPointF(12.5, 18));
        p.drawLine(QPointF(9, 14.5), QPointF(16, 14.5));
        break;
    case AppIconKind::editNote:
        p.drawLine(QPointF(3, 6), QPointF(14, 6));
        p.drawLine(QPointF(3, 10.5), QPointF(14, 10.5));
        // Shorter than the two lines above to make room for the pencil.
        p.drawLine(QPointF(3, 15), QPointF(9, 15));
        p.drawPolygon(QPolygonF(QList<QPointF>{{12, 21}, {12, 18}, {18.5, 11.5}, {21.5, 14.5}, {15, 21}}));
        break;
    }
    // Pairs with the save at the top and gives back the caller's transform, pen and brush.
    p.restore();
}

// Direction and fill are fixed when the icon is made, so a change of layout direction calls for a
// new icon. The colour is passed separately so that the engine can dim it for the disabled mode.
QIcon appIcon(AppIconKind kind, const QColor& color, Qt::LayoutDirection direction, bool filled) {
    return paintedIcon(
        [kind, direction, filled](QPainter& p, const QRectF& r, const QColor& c) {
            paintAppIcon(p, r, kind, c, direction, filled);
        },
        color);
}

// The QIcon owns the engine. The callback runs later, whenever the icon is drawn, so it must not
// hold references to anything that may be gone by then.
QIcon paintedIcon(IconPainter paint, const QColor& color) {
    return QIcon(new PaintedIconEngine(std::move(paint), color));
}

// Keeps the icon's shape but replaces its colours, so it works for icons whose own colours cannot
// be chosen.
void paintTintedIcon(QPainter& painter, const QRect& rect, const QIcon& icon, const QColor& color) {
    if (icon.isNull() || rect.isEmpty()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Asking with the device's pixel ratio keeps the icon sharp: a 24 by 24 rectangle at ratio 2
    // asks for 48 by 48 pixels.
    QPixmap shape = icon.pixmap(rect.size(), dpr);
    QPainter tint(&shape);
    // SourceIn multiplies the new colour by the alpha already there: clear pixels stay clear, and
    // a half-covered edge pixel gets the colour at half strength, which preserves smooth edges.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(shape.rect(), color);
    // Painting on the pixmap has to finish before it is used as a source.
    tint.end();
    // Drawing into rect stretches the result if the icon supplied a smaller pixmap than requested.
    painter.drawPixmap(rect, shape);
}

} // namespace quorvane
