#include "main_window.h"

namespace quorvane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quorvane"));
    resize(kInitialSize);
    setMinimumSize(360, 480);
}

void MainWindow::setRootWidget(QWidget* root) {
    // Keep the designed frame: the root's size hint must not resize the window.
    const QRect frame = geometry();
    setCentralWidget(root);
    setGeometry(frame);
}

} // namespace quorvane

#include "moc_main_window.cpp"
