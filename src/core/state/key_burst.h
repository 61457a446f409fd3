#pragma once

#include "core/state/scheduler.h"

#include <chrono>
#include <functional>

namespace quorvane {

// A keyboard-wedge scanner types a code as one burst of keys, far closer
// together than a person types, and ends it with Return.
class KeyBurst {
public:
    // Keys closer than this come from a scanner.
    static constexpr std::chrono::milliseconds kGap{50};

    explicit KeyBurst(Scheduler& scheduler)
        : m_scheduler(scheduler) {}

    // One more key: true when it came inside the gap of the one before.
    // `paused` runs once no key has followed within the gap.
    bool key(QObject* context, std::function<void()> paused = {}) {
        const bool burst = m_gap.isActive();
        m_gap = m_scheduler.singleShot(
            kGap, context, paused ? std::move(paused) : [] {});
        return burst;
    }
    // The next key starts a burst of its own.
    void forget() { m_gap.cancel(); }

private:
    Scheduler& m_scheduler;
    TimerHandle m_gap;
};

} // namespace quorvane
