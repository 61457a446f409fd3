/*
 * Turns the events of one watched window into application states and announces the changes.
 */
#include "core/state/app_lifecycle.h"

#include <QEvent>
#include <QWidget>

namespace quorvane {

void AppLifecycle::report(AppLifecycleState state) {
    if (state == m_state) return;
    // Stored before the signal, so a slot that calls state() sees the new value.
    m_state = state;
    emit stateChanged(state);
}

void AppLifecycle::watchWindow(QWidget* window) {
    if (m_window == window) return;
    // The QPointer is null once the old window is destroyed, so there is no filter to remove then.
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (window) window->installEventFilter(this);
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // Minimised is tested first because Qt also counts a minimised window as visible.
            if (m_window->isMinimized()) {
                report(AppLifecycleState::paused);
            } else if (m_window->isVisible()) {
                report(AppLifecycleState::resumed);
            }
            break;
        case QEvent::Hide:
            // A minimised window is hidden too on some desktops; paused stays.
            if (m_state == AppLifecycleState::resumed || m_state == AppLifecycleState::inactive)
                report(AppLifecycleState::hidden);
            break;
        case QEvent::Show:
            if (!m_window->isMinimized()) report(AppLifecycleState::resumed);
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the window still receives the events seen here.
    return QObject::eventFilter(watched, event);
}

} // namespace quorvane

#include "moc_app_lifecycle.cpp"
