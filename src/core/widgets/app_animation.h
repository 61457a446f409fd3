#pragma once

#include "core/state/scheduler.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>

#include <chrono>

class QWidget;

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
    ~AppAnimation() override;

    void setEasing(QEasingCurve::Type easing) { m_easing = QEasingCurve(easing); }
    void setLooping(bool looping) { m_looping = looping; }
    // Ties the animation to the widget it draws on: its timer runs only while
    // the widget is shown and no sheet covers it. Started meanwhile, it
    // waits, and goes on from where it was once the widget can be seen.
    void setView(QWidget* view);
    // A sheet opened or closed: tied animations look at their widget again.
    static void coverChanged();
    // Starts from 0, also when running.
    void start();
    // Stops where it is, without finished().
    void stop();
    // The timer is running: started, not finished nor stopped, and seen.
    bool isRunning() const { return m_timer.isActive(); }
    // The eased progress.
    qreal value() const { return m_value; }

signals:
    void valueChanged(qreal value);
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    // Runs the timer when started and seen, holds it otherwise.
    void follow();

    std::chrono::milliseconds m_duration;
    std::chrono::milliseconds m_elapsed{0};
    QEasingCurve m_easing{QEasingCurve::Linear};
    bool m_looping = false;
    qreal m_value = 0;
    bool m_started = false;
    QPointer<QWidget> m_view;
    TimerHandle m_timer;
};

} // namespace quorvane
