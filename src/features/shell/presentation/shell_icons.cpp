/*
 * Draws each shell symbol with QPainter calls in a 24 by 24 coordinate space and maps that space
 * onto the target rectangle. paintShellIcon() sets up the transform and hands over to drawGlyph(),
 * which picks the shapes by glyph.icon; shellIcon() wraps the same painting in a QIcon through
 * paintedIcon(). The glyph's filled flag fills some shapes, enlarges the dots of moreHoriz, and
 * makes no difference to symbols such as logout and chevron. drawGlyph() leaves pen and brush
 * changed, so it relies on the save and restore around it.
 */
#include "features/shell/presentation/shell_icons.h"

#include "core/widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvane {

namespace {

void drawGlyph(QPainter& p, ShellGlyph glyph, const QColor& color) {
    const QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // With NoBrush an unfilled glyph keeps only its outline. A case sets this brush just before
    // the shapes that should fill and clears it again before later ones that must stay open.
    const QBrush fill = glyph.filled ? QBrush(color) : QBrush(Qt::NoBrush);
    p.setBrush(Qt::NoBrush);
    switch (glyph.icon) {
    case ShellIcon::pointOfSale:
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(5, 3, 14, 8), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 13, 18, 8), 1.5, 1.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 13));
        p.drawLine(QPointF(7, 17), QPointF(17, 17));
        break;
    case ShellIcon::restaurantMenu:
    case ShellIcon::restaurant:
        // Fork and knife.
        p.drawLine(QPointF(7, 3), QPointF(7, 21));
        p.drawLine(QPointF(4.5, 3), QPointF(4.5, 8));
        p.drawLine(QPointF(9.5, 3), QPointF(9.5, 8));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 180 and sweeping 180 gives the lower half of a circle centred on (7, 8),
        // which joins the outer tines where they end at y = 8.
        p.drawArc(QRectF(4.5, 5.5, 5, 5), 180 * 16, 180 * 16);
        {
            QPainterPath knife;
            knife.moveTo(17, 21);
            knife.lineTo(17, 3);
            knife.cubicTo(20, 5, 20, 10, 17, 13);
            p.setBrush(fill);
            p.drawPath(knife);
        }
        break;
    case ShellIcon::tableRestaurant:
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(3, 6, 18, 4), 1, 1);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(6, 10), QPointF(6, 20));
        p.drawLine(QPointF(18, 10), QPointF(18, 20));
        p.drawLine(QPointF(6, 15), QPointF(18, 15));
        break;
    case ShellIcon::inventory:
        p.setBrush(fill);
        p.drawRect(QRectF(3, 4, 18, 5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 9, 15, 11));
        p.drawLine(QPointF(10, 13), QPointF(14, 13));
        break;
    case ShellIcon::menuBook: {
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
        p.drawPath(left);
        p.drawPath(right);
        p.drawLine(QPointF(12, 6), QPointF(12, 20));
        break;
    }
    case ShellIcon::qrCode:
        // Three corners carry a 7-unit frame with a 2-unit square in its middle: 2.5 + 2 + 2.5 =
        // 7. The fourth quadrant gets four loose squares below.
        for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(corner, QSizeF(7, 7)));
            p.setBrush(color);
            p.drawRect(QRectF(corner + QPointF(2.5, 2.5), QSizeF(2, 2)));
        }
        p.setBrush(color);
        p.drawRect(QRectF(14, 14, 2.5, 2.5));
        p.drawRect(QRectF(18.5, 18.5, 2.5, 2.5));
        p.drawRect(QRectF(18.5, 14, 2.5, 2.5));
        p.drawRect(QRectF(14, 18.5, 2.5, 2.5));
        break;
    case ShellIcon::soupKitchen: {
        QPainterPath bowl;
        bowl.moveTo(3, 12);
        bowl.lineTo(21, 12);
        bowl.cubicTo(21, 17, 17, 20, 12, 20);
        bowl.cubicTo(7, 20, 3, 17, 3, 12);
        p.setBrush(fill);
        p.drawPath(bowl);
        p.setBrush(Qt::NoBrush);
        for (const qreal x : {8.0, 12.0, 16.0}) {
            QPainterPath steam;
            steam.moveTo(x, 9);
            steam.cubicTo(x - 1.5, 7.5, x + 1.5, 5.5, x, 3.5);
            p.drawPath(steam);
        }
        break;
    }
    case ShellIcon::receiptLong: {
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
        p.setBrush(fill);
        p.drawPath(paper);
        // On filled paper, text lines in the icon colour would vanish, so they turn white.
        p.setPen(QPen(glyph.filled ? Qt::white : color, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    }
    case ShellIcon::dashboard:
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(3, 3, 8, 10), 1, 1);
        p.drawRoundedRect(QRectF(13, 3, 8, 6), 1, 1);
        p.drawRoundedRect(QRectF(3, 15, 8, 6), 1, 1);
        p.drawRoundedRect(QRectF(13, 11, 8, 10), 1, 1);
        break;
    case ShellIcon::moreHoriz:
        // The dots are solid in both states, so filled shows as a larger radius, 2.4 instead of
        // 2.0.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal x : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(x, 12), glyph.filled ? 2.4 : 2.0, glyph.filled ? 2.4 : 2.0);
        break;
    case ShellIcon::account:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 9.5), 3.2, 3.2);
        p.drawArc(QRectF(6.5, 14, 11, 8), 30 * 16, 120 * 16);
        break;
    case ShellIcon::manageAccount:
        p.drawEllipse(QPointF(10, 8), 4, 4);
        p.drawArc(QRectF(3, 14, 14, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(18.5, 17.5), 2.5, 2.5);
        break;
    case ShellIcon::logout: {
        p.drawPolyline(QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(11, 20)}));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    }
    case ShellIcon::chevron:
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
        break;
    case ShellIcon::check:
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case ShellIcon::storefront:
        p.setBrush(fill);
        p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(20, 4), QPointF(21.5, 10), QPointF(2.5, 10)}));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 10, 16, 10));
        p.drawRect(QRectF(9.5, 14, 5, 6));
        break;
    }
}

} // namespace

void paintShellIcon(QPainter& painter, const QRectF& rect, ShellGlyph glyph, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translate comes before scale so that the corner itself is not scaled. For a 48 by 48 rect at
    // (10, 10) the scale is 2 and grid point (12, 12) lands on (34, 34). A rect that is not square
    // stretches the symbol.
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    drawGlyph(painter, glyph, color);
    painter.restore();
}

// The lambda holds its own copy of the glyph, so it stays valid after this call returns.
QIcon shellIcon(ShellGlyph glyph, const QColor& color) {
    return paintedIcon(
        [glyph](QPainter& p, const QRectF& r, const QColor& c) { paintShellIcon(p, r, glyph, c); }, color);
}

} // namespace quorvane
