#pragma once

#include "core/state/scheduler.h"

#include <QEasingCurve>
#include <QObject>

#include <chrono>

namespace quorvane {

// The scheduler behind every timer and animation of the widget kit. Tests
// swap in one on a fake clock (nullptr restores the real one), so a view
// test moves time instead of sleeping.
Scheduler& widgetScheduler();
void setWidgetScheduler(Scheduler* scheduler);

// A value from 0 to 1 over a duration, eased, ticking on the widget
// scheduler. A looping one starts over at 0 until stopped.
class AppAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit AppAnimation(std::chrono::milliseconds duration, QObject* parent = nullptr);

    void setEasing(QEasingCurve::Type easing) { m_easing = QEasingCurve(easing); }
    void setLooping(bool looping) { m_looping = looping; }
    // Starts from 0, also when running.
    void start();
    // Stops where it is, without finished().
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // The eased progress.
    qreal value() const { return m_value; }

signals:
    void valueChanged(qreal value);
    void finished();

private:
    void tick();

    std::chrono::milliseconds m_duration;
    std::chrono::milliseconds m_elapsed{0};
    QEasingCurve m_easing{QEasingCurve::Linear};
    bool m_looping = false;
    qreal m_value = 0;
    TimerHandle m_timer;
};

} // namespace quorvane
