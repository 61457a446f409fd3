#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace quorvane {

// One-shot timers for widgets that must keep time (toast durations), behind
// an interface so tests run them on a fake clock.
class WidgetTimers {
public:
    using TimerId = quint64;

    virtual ~WidgetTimers() = default;
    virtual TimerId startOneShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;

    // Real timers on the UI event loop; lives for the whole process.
    static WidgetTimers& system();
};

} // namespace quorvane
