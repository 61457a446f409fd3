#pragma once

#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace quorvane {

// Full screen for the host's main window.
class WidgetWindowManager : public WindowManager {
public:
    explicit WidgetWindowManager(QWidget* window);

    void ensureInitialized() override;
    void setFullScreen(bool fullScreen) override;
    bool isFullScreen() const override;

private:
    QPointer<QWidget> m_window;
};

} // namespace quorvane
