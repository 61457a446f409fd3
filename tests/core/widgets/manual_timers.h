/*
 * Keeps widget timer callbacks by id with their due time on the shared FakeClock, and runs them
 * inside advance() in due order, setting the clock to each one's time first.
 */
#pragma once

#include "core/widgets/widget_timers.h"
#include "support/fake_clock.h"

#include <map>

namespace quorvane::test {

// Timers that fire only when the test moves the fake clock past them.
class ManualTimers : public WidgetTimers {
public:
    explicit ManualTimers(FakeClock& clock)
        : m_clock(clock) {}

    TimerId startOneShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
        const TimerId id = ++m_nextId;
        m_pending[id] = {m_clock.now().addMSecs(delay.count()), std::move(callback)};
        return id;
    }
    void cancel(TimerId id) override { m_pending.erase(id); }

    void advance(std::chrono::milliseconds by) {
        const QDateTime target = m_clock.now().addMSecs(by.count());
        // Searches afresh after each callback, since a callback may start or cancel timers: in
        // advance(100ms), a timer due at 40 that starts another for 30 sees that one fire at 70.
        // On equal times the lower id goes first.
        for (;;) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->second.at <= target && (due == m_pending.end() || it->second.at < due->second.at))
                    due = it;
            }
            if (due == m_pending.end()) break;
            m_clock.set(due->second.at);
            // Taken out of the map before it runs, so the callback can change m_pending without
            // disturbing this loop.
            auto callback = std::move(due->second.callback);
            m_pending.erase(due);
            callback();
        }
        m_clock.set(target);
    }
    size_t pending() const { return m_pending.size(); }

private:
    struct Pending {
        QDateTime at;
        std::function<void()> callback;
    };
    FakeClock& m_clock;
    TimerId m_nextId = 0;
    std::map<TimerId, Pending> m_pending;
};

} // namespace quorvane::test
