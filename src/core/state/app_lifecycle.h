#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quorvane {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Where the application stands towards the user. A desktop rarely reports
// application states, so the main window stands in for them: minimised is
// paused, hidden is hidden, shown again is resumed.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    AppLifecycleState state() const { return m_state; }

    // Announces a new state; the same state again is not announced.
    void report(AppLifecycleState state);

    // Follows a top-level window from now on.
    void watchWindow(QWidget* window);

signals:
    void stateChanged(AppLifecycleState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppLifecycleState m_state = AppLifecycleState::resumed;
    QPointer<QWidget> m_window;
};

} // namespace quorvane
