#pragma once

#include "platform/ui_host.h"

#include <QMainWindow>

namespace quorvane {

// The one window of the program; the application's root widget fills it.
class MainWindow : public QMainWindow, public UiHost {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{1280, 800};

    explicit MainWindow(QWidget* parent = nullptr);

    void setRootWidget(QWidget* root) override;
    QWidget* window() const override { return const_cast<MainWindow*>(this); }
};

} // namespace quorvane
