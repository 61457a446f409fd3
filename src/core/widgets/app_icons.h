#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

namespace quorvane {

// The few glyphs the shared widgets need, drawn as vectors so they stay
// sharp at every size and take any colour.
enum class AppIconKind {
    checkCircle,
    errorCircle, // exclamation in a circle
    warningTriangle,
    info,
    cloudOutline,
    brokenImage,
    image,
    home,
    cart,
    receipt,
    settings,
    person,
    check,
    // Staff roles.
    pointOfSale,
    supervisor, // two people
    adminPanel,
    roomService, // a service bell
    kitchenPot,
};

void paintAppIcon(QPainter& painter, const QRectF& rect, AppIconKind kind, const QColor& color);
QIcon appIcon(AppIconKind kind, const QColor& color);

// An icon drawn fresh at every size by paint, in one colour that fades when
// the icon is disabled.
using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
QIcon paintedIcon(IconPainter paint, const QColor& color);
// Paints any icon in one colour (its shape, not its own colours).
void paintTintedIcon(QPainter& painter, const QRect& rect, const QIcon& icon, const QColor& color);

} // namespace quorvane
