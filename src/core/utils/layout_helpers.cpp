/*
 * Turns a window's logical width or height into layout choices through fixed bounds. The overloads
 * taking numbers hold the rules, and the QWidget overloads fetch the window's size and pass it on,
 * so both kinds agree. Nothing is cached between calls.
 */
#include "core/utils/layout_helpers.h"

#include <QWidget>

#include <algorithm>

namespace quorvane {

namespace {
QSizeF windowSize(const QWidget* context) {
    // A default QSizeF has a width and height of -1, so a null widget gets the narrowest layout
    // and a sheet height of 0.
    if (!context) return {};
    return context->window()->size();
}
} // namespace

bool useWideLayout(qreal windowWidth) {
    return windowWidth >= kWideLayoutMinWidth;
}

bool useWideLayout(const QWidget* context) {
    return useWideLayout(windowSize(context).width());
}

QMargins screenPadding(qreal windowWidth) {
    if (windowWidth >= 1200) return {24, 24, 24, 24};
    if (windowWidth >= 600) return {16, 16, 16, 16};
    return {12, 8, 12, 8};
}

QMargins screenPadding(const QWidget* context) {
    return screenPadding(windowSize(context).width());
}

bool useSideCart(qreal windowWidth) {
    return windowWidth >= 800;
}

bool useSideCart(const QWidget* context) {
    return useSideCart(windowSize(context).width());
}

int productGridCrossAxisCount(qreal windowWidth) {
    if (windowWidth >= 1400) return 5;
    if (windowWidth >= 1100) return 4;
    if (windowWidth >= 800) return 3;
    return 2;
}

int productGridCrossAxisCount(const QWidget* context) {
    return productGridCrossAxisCount(windowSize(context).width());
}

qreal cartSheetHeight(QSizeF windowSize, qreal topInset) {
    const qreal height = windowSize.height();
    const qreal belowInset = height - topInset - 52 - 8;
    const qreal share = 0.73 * height;
    // Below 240 the floor would exceed the window; the window height is then
    // the only height that still fits.
    if (height < 240) return std::max<qreal>(height, 0);
    // The check above keeps the lower bound from exceeding the upper one, which std::clamp
    // requires. Without an inset, a height of 800 gives min(740, 584) = 584, while 300 gives 219,
    // raised to 240.
    return std::clamp(std::min(belowInset, share), qreal(240), height);
}

qreal cartSheetHeight(const QWidget* context) {
    return cartSheetHeight(windowSize(context));
}

} // namespace quorvane
