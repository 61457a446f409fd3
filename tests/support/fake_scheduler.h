#pragma once

#include "core/state/scheduler.h"
#include "support/fake_clock.h"

#include <QList>

#include <chrono>
#include <memory>
#include <vector>

namespace quorvane::test {

// Timers that fire only when the test moves the fake clock forward with
// advance(), in due order, each with the clock set to its due time.
class FakeScheduler : public Scheduler {
public:
    using Scheduler::periodic;
    using Scheduler::singleShot;

    explicit FakeScheduler(FakeClock& clock)
        : m_clock(clock) {}

    TimerHandle singleShot(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> callback) override;
    TimerHandle periodic(std::chrono::milliseconds interval, QObject* context,
                         std::function<void()> callback) override;

    // Moves the clock by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Moves the clock to the next due timer and fires it; false when none.
    bool fireNext();

    // Timers still waiting to fire.
    int pendingCount() const;
    // Delays (single-shot) or intervals (periodic) of the pending timers, by due time.
    QList<std::chrono::milliseconds> pendingDelays() const;
    // Delay from now to the next due timer; -1 ms when none.
    std::chrono::milliseconds timeToNext() const;

    FakeClock& clock() const { return m_clock; }

private:
    struct Entry;
    class Control;

    TimerHandle add(std::chrono::milliseconds delay, bool periodic, QObject* context,
                    std::function<void()> callback);
    std::shared_ptr<Entry> nextDue(qint64 until) const;
    void fire(const std::shared_ptr<Entry>& entry);
    qint64 nowMs() const { return m_clock.currentMSecsSinceEpoch(); }

    FakeClock& m_clock;
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> m_entries =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
    quint64 m_sequence = 0;
};

} // namespace quorvane::test
