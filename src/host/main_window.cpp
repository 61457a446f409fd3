#include "main_window.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace quorvane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quorvane"));
    setMinimumSize(kMinimumSize);
    // The frame is not known before the window is shown; it is fitted again
    // once it is (eventFilter).
    fitToScreen();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_fitted && windowHandle()) windowHandle()->installEventFilter(this);
}

QRect MainWindow::fittedGeometry(QSize designed, const QRect& available, const QMargins& frame) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = designed.boundedTo(room).expandedTo(kMinimumSize);
    const QSize outer(size.width() + frame.left() + frame.right(),
                      size.height() + frame.top() + frame.bottom());
    // Centred; a window larger than the area keeps its top left corner in it.
    const int x = available.left() + std::max(0, (available.width() - outer.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    return {QPoint(x + frame.left(), y + frame.top()), size};
}

void MainWindow::fitToScreen() {
    const QScreen* display = screen();
    if (!display) {
        resize(kInitialSize);
        return;
    }
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    setGeometry(fittedGeometry(kInitialSize, display->availableGeometry(), frame));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Under a window manager the title bar and borders are known once the
    // window is on screen: the designed size plus them may not fit (1280x800
    // on a screen 800 high), so it is fitted once more, before the user has
    // moved or resized it.
    if (!m_fitted && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_fitted = true;
        windowHandle()->removeEventFilter(this);
        const QScreen* display = screen();
        if (display && !display->availableGeometry().contains(frameGeometry())) fitToScreen();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setRootWidget(QWidget* root) {
    // Keep the designed frame: the root's size hint must not resize the window.
    const QRect frame = geometry();
    setCentralWidget(root);
    setGeometry(frame);
}

} // namespace quorvane

#include "moc_main_window.cpp"
