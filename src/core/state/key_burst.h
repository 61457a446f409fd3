#pragma once

#include "core/state/scheduler.h"

#include <QtGlobal>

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

    // One more key, pressed at `pressedAt` (its key event's timestamp, 0 when
    // it has none): true when it came inside the gap of the one before.
    // Judged by when the keys were pressed, so a scan the program is late to
    // handle is still one; a key without a time is judged by when it is
    // handled, as is the one after it, since the two clocks do not compare.
    // `paused` runs once no key has been handled within the gap.
    bool key(quint64 pressedAt, QObject* context, std::function<void()> paused = {}) {
        const bool burst = pressedAt != 0 && m_pressedAt != 0
                               ? pressedAt >= m_pressedAt && pressedAt - m_pressedAt < quint64(kGap.count())
                               : m_gap.isActive();
        m_pressedAt = pressedAt;
        m_gap = m_scheduler.singleShot(
            kGap, context, paused ? std::move(paused) : [] {});
        return burst;
    }
    // The next key starts a burst of its own.
    void forget() {
        m_gap.cancel();
        m_pressedAt = 0;
    }

private:
    Scheduler& m_scheduler;
    TimerHandle m_gap;       // runs from when the last key was handled
    quint64 m_pressedAt = 0; // when the last key was pressed, 0 when unknown
};

} // namespace quorvane
