#pragma once

#include "platform/ui_host.h"

#include <QMainWindow>
#include <QMargins>
#include <QRect>

namespace quorvane {

// The one window of the program; the application's root widget fills it.
class MainWindow : public QMainWindow, public UiHost {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{1280, 800};
    static constexpr QSize kMinimumSize{360, 480};

    explicit MainWindow(QWidget* parent = nullptr);

    void setRootWidget(QWidget* root) override;
    QWidget* window() const override { return const_cast<MainWindow*>(this); }

    // Where the window's inside goes so that the window with its frame fits
    // the screen's available area: the designed size or less, never under
    // the minimum, centred in that area.
    static QRect fittedGeometry(QSize designed, const QRect& available, const QMargins& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitToScreen();

    bool m_fitted = false;
};

} // namespace quorvane
