#include "core/widgets/app_chip_scroller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace quorvane {

AppChipScroller::AppChipScroller(QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chips take the focus, and the row scrolls to the focused one.
    setFocusPolicy(Qt::NoFocus);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &AppChipScroller::fitHeight);
    fitHeight();
}

void AppChipScroller::setRowHeight(int height) {
    m_rowHeight = height;
    fitHeight();
}

bool AppChipScroller::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea watches its row already; a row that changes its chips may change its height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) fitHeight();
    return QScrollArea::eventFilter(watched, event);
}

void AppChipScroller::fitHeight() {
    int row = m_rowHeight;
    if (const QWidget* chips = widget()) row = std::max(row, chips->minimumSizeHint().height());
    const QScrollBar* bar = horizontalScrollBar();
    // The bar's range depends on the widths alone, so growing for it never takes it away again.
    const bool scrolls = bar->maximum() > bar->minimum();
    const int height = row + (scrolls ? bar->sizeHint().height() : 0) + 2 * frameWidth();
    if (height != minimumHeight() || height != maximumHeight()) setFixedHeight(height);
}

void AppChipScroller::wheelEvent(QWheelEvent* event) {
    QScrollBar* sideways = horizontalScrollBar();
    // At either end, or with nothing to scroll, the page takes the wheel.
    event->ignore();
    if (sideways->maximum() > sideways->minimum()) QCoreApplication::sendEvent(sideways, event);
}

} // namespace quorvane

#include "moc_app_chip_scroller.cpp"
