/*
 * Runs timers on Qt's event loop. Each start builds a shared control around one QTimer and hands
 * it out in a TimerHandle. Cancelling the handle and destroying the control both end in the same
 * cancel().
 */
#include "core/state/scheduler.h"

#include <QTimer>

namespace quorvane {

namespace {

class QtTimerControl : public TimerHandle::Control, public std::enable_shared_from_this<QtTimerControl> {
public:
    QtTimerControl(std::chrono::milliseconds interval, bool singleShot, QObject* context,
                   std::function<void()> callback)
        : m_timer(new QTimer)
        , m_callback(std::move(callback)) {
        m_timer->setSingleShot(singleShot);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(interval);
        // Without a context the timer itself is the receiver. With one, Qt drops the connection
        // when the context is destroyed, so the callback cannot run on a dead object.
        QObject::connect(m_timer, &QTimer::timeout, context ? context : m_timer, [this] { fire(); });
        m_timer->start();
    }
    ~QtTimerControl() override { cancel(); }

    void cancel() override {
        // Null means already cancelled, which lets the destructor call this again after an
        // explicit cancel.
        if (!m_timer) return;
        m_timer->stop();
        // Deleting the timer from inside its own timeout would pull it out
        // from under Qt's event delivery.
        if (m_firing) {
            m_timer->deleteLater();
        } else {
            delete m_timer;
        }
        m_timer = nullptr;
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    void fire() {
        // The callback may drop the last handle; stay alive until it returned.
        const auto self = shared_from_this();
        // Tells cancel() that the timer is still delivering its timeout, so it must defer the
        // deletion.
        m_firing = true;
        m_callback();
        m_firing = false;
    }

    // Created without a parent, so cancel() has to delete it.
    QTimer* m_timer;
    bool m_firing = false;
    std::function<void()> m_callback;
};

class QtScheduler : public Scheduler {
public:
    using Scheduler::periodic;
    using Scheduler::singleShot;

    TimerHandle singleShot(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> callback) override {
        return TimerHandle(std::make_shared<QtTimerControl>(delay, true, context, std::move(callback)));
    }
    TimerHandle periodic(std::chrono::milliseconds interval, QObject* context,
                         std::function<void()> callback) override {
        return TimerHandle(std::make_shared<QtTimerControl>(interval, false, context, std::move(callback)));
    }
};

} // namespace

Scheduler& Scheduler::system() {
    static QtScheduler scheduler;
    return scheduler;
}

} // namespace quorvane
