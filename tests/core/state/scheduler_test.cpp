/*
 * Checks the system scheduler on real timers: callbacks stop once the TimerHandle is dropped or
 * cancelled, or the context object is gone.
 */
#include "core/state/scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace quorvane::test {

using namespace std::chrono_literals;

TEST(SystemScheduler, SingleShotFiresOnceAndACancelledOneNever) {
    auto& scheduler = Scheduler::system();
    int fired = 0;
    int cancelledFired = 0;
    auto handle = scheduler.singleShot(1ms, [&] { ++fired; });
    {
        // The handle dies at the closing brace, which cancels the timer just as cancel() does
        // below.
        auto dropped = scheduler.singleShot(1ms, [&] { ++cancelledFired; });
    }
    auto cancelled = scheduler.singleShot(1ms, [&] { ++cancelledFired; });
    cancelled.cancel();
    EXPECT_TRUE(handle.isActive());
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }));
    // Long past the 1 ms delay, so a second firing or a cancelled timer would show.
    QTest::qWait(20);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(handle.isActive());
    EXPECT_EQ(cancelledFired, 0);
}

TEST(SystemScheduler, PeriodicRepeatsUntilItsOwnCallbackDropsIt) {
    int fired = 0;
    TimerHandle handle;
    handle = Scheduler::system().periodic(1ms, [&] {
        // Replaces the handle from inside the callback it controls, ending the timer while it is
        // firing.
        if (++fired == 3) handle = TimerHandle();
    });
    ASSERT_TRUE(waitUntil([&] { return fired == 3; }));
    QTest::qWait(20);
    EXPECT_EQ(fired, 3);
}

TEST(SystemScheduler, ATimerWhoseContextIsGoneDoesNotCallBack) {
    int fired = 0;
    auto context = std::make_unique<QObject>();
    // This handle stays alive, so the loss of the context alone has to stop the timer.
    auto handle = Scheduler::system().singleShot(1ms, context.get(), [&] { ++fired; });
    context.reset();
    QTest::qWait(20);
    EXPECT_EQ(fired, 0);
}

} // namespace quorvane::test
