#pragma once

#include "core/widgets/app_animation.h"
#include "support/fake_clock.h"
#include "support/fake_scheduler.h"

namespace quorvane::test {

// Puts the widget kit's timers and animations on a clock of their own that
// moves only when the test says, for as long as it lives.
class FakeWidgetTime {
public:
    FakeWidgetTime() { setWidgetScheduler(&m_scheduler); }
    ~FakeWidgetTime() { setWidgetScheduler(nullptr); }
    FakeWidgetTime(const FakeWidgetTime&) = delete;
    FakeWidgetTime& operator=(const FakeWidgetTime&) = delete;

    void advance(std::chrono::milliseconds by) { m_scheduler.advance(by); }
    // Long enough for every transition of the kit to end.
    void settle() { advance(std::chrono::seconds(1)); }

private:
    FakeClock m_clock;
    FakeScheduler m_scheduler{m_clock};
};

} // namespace quorvane::test
