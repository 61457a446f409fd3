/*
 * Runs callbacks once after a delay on Qt timers, kept in a map by the id handed out so they can
 * be cancelled early.
 */
#include "core/widgets/widget_timers.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace quorvane {

namespace {

class QtWidgetTimers : public WidgetTimers {
public:
    TimerId startOneShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
        const TimerId id = ++m_nextId;
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, callback = std::move(callback)] {
            // The id is gone from the map before the callback runs, so cancelling it there does
            // nothing.
            cancel(id);
            callback();
        });
        m_timers.insert(id, timer);
        timer->start(delay);
        return id;
    }

    void cancel(TimerId id) override {
        // take gives null for an unknown or spent id.
        if (QTimer* timer = m_timers.take(id)) {
            timer->stop();
            // Not deleted at once, since cancel may run inside this timer's own timeout, whose
            // lambda holds the callback.
            timer->deleteLater();
        }
    }

private:
    TimerId m_nextId = 0;
    QHash<TimerId, QTimer*> m_timers;
};

} // namespace

WidgetTimers& WidgetTimers::system() {
    static QtWidgetTimers timers;
    return timers;
}

} // namespace quorvane
