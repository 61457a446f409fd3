#include "core/widgets/app_chip_scroller.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace quorvane {

AppChipScroller::AppChipScroller(QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chips take the focus, and the row scrolls to the focused one.
    setFocusPolicy(Qt::NoFocus);
}

void AppChipScroller::wheelEvent(QWheelEvent* event) {
    QScrollBar* sideways = horizontalScrollBar();
    // At either end, or with nothing to scroll, the page takes the wheel.
    event->ignore();
    if (sideways->maximum() > sideways->minimum()) QCoreApplication::sendEvent(sideways, event);
}

} // namespace quorvane

#include "moc_app_chip_scroller.cpp"
