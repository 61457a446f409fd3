/*
 * Switches the main window in and out of full screen. The window is held weakly, so once it is
 * destroyed setFullScreen() throws and isFullScreen() gives false.
 */
#include "platform/linux/widget_window_manager.h"

#include <stdexcept>

namespace quorvane {

WidgetWindowManager::WidgetWindowManager(QWidget* window)
    : m_window(window) {}

void WidgetWindowManager::ensureInitialized() {
    if (!m_window) throw std::runtime_error("The main window is gone");
}

void WidgetWindowManager::setFullScreen(bool fullScreen) {
    ensureInitialized();
    // Only the full screen bit changes, so a maximized window (2) becomes 6 and returns to 2.
    m_window->setWindowState(fullScreen ? (m_window->windowState() | Qt::WindowFullScreen)
                                        : (m_window->windowState() & ~Qt::WindowFullScreen));
}

bool WidgetWindowManager::isFullScreen() const {
    return m_window && m_window->isFullScreen();
}

} // namespace quorvane
