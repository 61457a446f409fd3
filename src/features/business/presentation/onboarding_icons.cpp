/*
 * Draws the onboarding symbols with QPainter, either by handing them to the shell and app icon
 * painters or as line art of its own on a 24-unit grid. The first switch in paintOnboardingIcon
 * picks the route, and whatever it does not return from goes on to drawOwn. That helper relies on
 * the transform, pen and empty brush set up just before the call. onboardingIcon wraps the same
 * painting in a QIcon, so a symbol has one drawing for both uses, and nothing is kept between
 * calls.
 */
#include "features/business/presentation/onboarding_icons.h"

#include "core/widgets/app_icons.h"
#include "features/shell/presentation/shell_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvane {

namespace {

// Drawn pointing left, with its tip at (5, 12). The caller mirrors it about x = 12 when it must
// point right, which puts the tip at (19, 12).
void drawArrow(QPainter& p) {
    p.drawLine(QPointF(19, 12), QPointF(5, 12));
    p.drawLine(QPointF(11, 6), QPointF(5, 12));
    p.drawLine(QPointF(11, 18), QPointF(5, 12));
}

void drawEye(QPainter& p) {
    QPainterPath eye;
    eye.moveTo(2, 12);
    // A cubic reaches only three quarters of the way to control points at equal height, so the lid
    // peaks at y = 6.75, not 5. That leaves room for the pupil, which starts at y = 9.
    eye.cubicTo(6, 5, 18, 5, 22, 12);
    eye.cubicTo(18, 19, 6, 19, 2, 12);
    p.drawPath(eye);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

// Symbols on the 24-unit grid; the painter is already scaled to it.
void drawOwn(QPainter& p, OnboardingIcon icon, const QColor& color) {
    switch (icon) {
    case OnboardingIcon::wave:
        // A waving hand: palm with three raised fingers and motion lines.
        p.drawRoundedRect(QRectF(7, 10, 10, 10), 4, 4);
        for (const qreal x : {8.5, 11.5, 14.5})
            p.drawLine(QPointF(x, 10), QPointF(x, 4.5));
        p.drawLine(QPointF(17, 14), QPointF(20, 10));
        // QPainter arcs count in sixteenths of a degree, counter-clockwise from three o'clock.
        // This one runs from the top to the left, and the one below from the bottom to the right.
        p.drawArc(QRectF(1, 3, 6, 6), 90 * 16, 90 * 16);
        p.drawArc(QRectF(17, 15, 6, 6), 270 * 16, 90 * 16);
        break;
    case OnboardingIcon::contactPhone:
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
        p.drawEllipse(QPointF(8, 10.5), 2, 2);
        p.drawArc(QRectF(4.5, 13.5, 7, 6), 0, 180 * 16);
        p.drawLine(QPointF(14, 10), QPointF(19, 10));
        p.drawLine(QPointF(14, 14), QPointF(18, 14));
        break;
    case OnboardingIcon::adminBadge:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawRect(QRectF(10, 4, 4, 5));
        p.drawEllipse(QPointF(9, 13), 2, 2);
        p.drawLine(QPointF(14, 12), QPointF(18, 12));
        p.drawLine(QPointF(14, 16), QPointF(17, 16));
        break;
    case OnboardingIcon::offline: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        cloud.cubicTo(2, 18, 2, 11, 7, 11);
        cloud.cubicTo(8, 5, 16, 5, 17, 10);
        cloud.cubicTo(22, 10, 22, 18, 17, 18);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(4, 4), QPointF(20, 21));
        break;
    }
    case OnboardingIcon::kitchen:
        // A pot with a lid and steam.
        p.drawRoundedRect(QRectF(4, 11, 16, 9), 2, 2);
        p.drawLine(QPointF(2, 11), QPointF(22, 11));
        p.drawLine(QPointF(10, 9), QPointF(14, 9));
        for (const qreal x : {9.0, 15.0})
            p.drawArc(QRectF(x - 1, 2, 2, 4), 90 * 16, 180 * 16);
        break;
    case OnboardingIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // Set only after the ring is drawn, or the ring would be filled too. The brush stays set
        // until the caller's restore().
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 0.6, 0.6);
        break;
    case OnboardingIcon::shield: {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(20, 6);
        shield.cubicTo(20, 13, 17, 18, 12, 21);
        shield.cubicTo(7, 18, 4, 13, 4, 6);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawLine(QPointF(9, 12), QPointF(11.5, 14.5));
        p.drawLine(QPointF(11.5, 14.5), QPointF(15.5, 9.5));
        break;
    }
    case OnboardingIcon::eye:
        drawEye(p);
        break;
    case OnboardingIcon::eyeOff:
        drawEye(p);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case OnboardingIcon::devices:
        p.drawRoundedRect(QRectF(2, 5, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(5, 19), QPointF(13, 19));
        p.drawLine(QPointF(9, 15), QPointF(9, 19));
        p.drawRoundedRect(QRectF(17, 9, 5, 11), 1.5, 1.5);
        break;
    case OnboardingIcon::key:
        p.drawEllipse(QPointF(7.5, 12), 4.5, 4.5);
        p.drawLine(QPointF(12, 12), QPointF(22, 12));
        p.drawLine(QPointF(18, 12), QPointF(18, 16));
        p.drawLine(QPointF(21, 12), QPointF(21, 15));
        break;
    case OnboardingIcon::money:
        p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // A line of no length leaves a round dot as wide as the pen, thanks to the round cap.
        p.drawLine(QPointF(5.5, 9.5), QPointF(5.5, 9.5));
        p.drawLine(QPointF(18.5, 14.5), QPointF(18.5, 14.5));
        break;
    case OnboardingIcon::arrowBack:
    case OnboardingIcon::arrowForward:
        drawArrow(p);
        break;
    // An icon without a case leaves its rectangle blank and raises no error.
    default:
        break;
    }
}

} // namespace

void paintOnboardingIcon(QPainter& p, const QRectF& rect, OnboardingIcon icon, const QColor& color,
                         bool rtl) {
    // These return before the painter is touched, and rtl has no effect on them.
    switch (icon) {
    case OnboardingIcon::storefront:
        paintShellIcon(p, rect, ShellGlyph{ShellIcon::storefront, false}, color);
        return;
    case OnboardingIcon::restaurant:
        paintShellIcon(p, rect, ShellGlyph{ShellIcon::restaurant, false}, color);
        return;
    case OnboardingIcon::inventory:
        paintShellIcon(p, rect, ShellGlyph{ShellIcon::inventory, false}, color);
        return;
    case OnboardingIcon::receipt:
        paintShellIcon(p, rect, ShellGlyph{ShellIcon::receiptLong, false}, color);
        return;
    case OnboardingIcon::table:
        paintShellIcon(p, rect, ShellGlyph{ShellIcon::tableRestaurant, false}, color);
        return;
    case OnboardingIcon::check:
        paintAppIcon(p, rect, AppIconKind::check, color);
        return;
    default:
        break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so symbols stay square and centred in an oblong rectangle.
    const qreal side = std::min(rect.width(), rect.height());
    p.translate(rect.center());
    p.scale(side / 24.0, side / 24.0);
    // The back arrow points to the start of the line, the forward one to its end.
    const bool pointsRight = (icon == OnboardingIcon::arrowForward) != rtl;
    // The icon test is needed because in right-to-left layouts pointsRight is also true for
    // symbols that must not be mirrored.
    if (pointsRight && (icon == OnboardingIcon::arrowBack || icon == OnboardingIcon::arrowForward))
        p.scale(-1, 1);
    // Puts grid point (12, 12) on the rectangle's centre. It has to follow the mirroring, so that
    // the flip turns about the symbol's middle.
    p.translate(-12, -12);
    // The width is in grid units and scales along: in a 48-pixel square the stroke is 3.6 pixels
    // wide.
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawOwn(p, icon, color);
    p.restore();
}

// The direction is captured when the icon is made, so a change of reading direction needs a new
// icon.
QIcon onboardingIcon(OnboardingIcon icon, const QColor& color, bool rtl) {
    return paintedIcon([icon, rtl](QPainter& p, const QRectF& r,
                                   const QColor& c) { paintOnboardingIcon(p, r, icon, c, rtl); },
                       color);
}

} // namespace quorvane
