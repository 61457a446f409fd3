#pragma once

#include <QMargins>
#include <QSizeF>

class QWidget;

namespace quorvane {

// Layout decisions that depend only on the window's logical size. Each bound
// belongs to the wider layout. The QWidget overloads read the size of the
// widget's window, so calling them on every layout pass follows a resize.

// Setup and sign-in show a side panel beside their card from this width on.
inline constexpr int kWideLayoutMinWidth = 900;
bool useWideLayout(qreal windowWidth);
bool useWideLayout(const QWidget* context);

QMargins screenPadding(qreal windowWidth);
QMargins screenPadding(const QWidget* context);

// The sale screen shows its cart beside the products (true) or in a sheet.
bool useSideCart(qreal windowWidth);
bool useSideCart(const QWidget* context);

int productGridCrossAxisCount(qreal windowWidth);
int productGridCrossAxisCount(const QWidget* context);

// Height of the sale screen's cart sheet. topInset is the part of the window
// covered by system bars (none on a desktop).
qreal cartSheetHeight(QSizeF windowSize, qreal topInset = 0);
qreal cartSheetHeight(const QWidget* context);

} // namespace quorvane
