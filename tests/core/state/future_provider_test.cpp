/*
 * Exercises FutureProvider on a fake clock, so retry delays are measured instead of waited for.
 * The fixture's provider logs the fake time of a run and then fails or succeeds by failuresLeft,
 * which tests set before the read that starts the run. Retries are fired through the fake
 * scheduler, while runs that follow invalidate() are awaited with waitUntil, without moving the
 * fake clock.
 */
#include "core/state/future_provider.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

class FutureProviderTest : public ::testing::Test {
protected:
    // Declaration order matters: the scheduler is built on the clock, start reads the clock, and
    // the provider takes the scheduler. Destruction goes the other way, so the provider is gone
    // before what it uses.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    QList<qint64> attemptTimes; // ms since the test started
    // Runs still to fail. A positive count drops by one with each failure, zero lets the run
    // succeed, and a negative value is not decremented, so it fails without end.
    int failuresLeft = 0;
    std::function<std::exception_ptr()> failure = [] {
        return std::make_exception_ptr(std::runtime_error("seed failed"));
    };
    const qint64 start = clock.currentMSecsSinceEpoch();

    FutureProvider<int> provider{"appBootstrapProvider",
                                 [this](ProviderRef&) -> QCoro::Task<int> {
                                     // Logged before the failure check, so failed runs are counted
                                     // too.
                                     attemptTimes << clock.currentMSecsSinceEpoch() - start;
                                     if (failuresLeft != 0) {
                                         if (failuresLeft > 0) --failuresLeft;
                                         std::rethrow_exception(failure());
                                     }
                                     // The result is the number of the run that made it: after two
                                     // failures it is 3.
                                     co_return static_cast<int>(attemptTimes.size());
                                 },
                                 scheduler};
};

} // namespace

TEST_F(FutureProviderTest, RunsOnceOnTheFirstReadAndKeepsItsOutcome) {
    EXPECT_EQ(provider.runCount(), 0);
    EXPECT_EQ(provider.read().value(), 1);
    EXPECT_EQ(provider.read().value(), 1);
    EXPECT_EQ(provider.runCount(), 1);
}

TEST_F(FutureProviderTest, ReadersDuringARunShareIt) {
    QPromise<int> gate;
    gate.start();
    int runs = 0;
    FutureProvider<int> slow(
        "slow",
        [&](ProviderRef&) -> QCoro::Task<int> {
            ++runs;
            co_return co_await gate.future();
        },
        scheduler);
    EXPECT_TRUE(slow.read().isLoading());
    // Asked for while the first run is still held at the gate, so it has to join that run; a run
    // of its own would bring runs to 2.
    const auto waiting = slow.future();
    EXPECT_TRUE(slow.read().isLoading());
    gate.addResult(5);
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return !slow.read().isLoading(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(slow.read().value(), 5);
    ASSERT_TRUE(waitUntil([&] { return waiting.isFinished(); }));
    EXPECT_EQ(waiting.result(), 5);
}

TEST_F(FutureProviderTest, AFailureIsRetriedTenTimesWithDoublingDelaysThenStaysAnError) {
    failuresLeft = -1;
    const auto& first = provider.read();
    // The run has no suspension point, so it has already failed when read() returns. Loading
    // together with an error means that a retry is pending.
    EXPECT_TRUE(first.isLoading());
    ASSERT_TRUE(first.hasError());
    EXPECT_EQ(first.error()->message, "seed failed");

    // Fires one retry per turn. After the last one nothing is pending, so the checks inside are
    // skipped and the loop ends with the final error in place.
    while (scheduler.fireNext()) {
        // While retrying the provider reports loading and keeps the last error.
        if (scheduler.pendingCount() > 0) {
            EXPECT_TRUE(provider.read().isLoading());
            EXPECT_TRUE(provider.read().hasError());
        }
    }
    QList<qint64> gaps;
    for (int i = 1; i < attemptTimes.size(); ++i)
        gaps << attemptTimes[i] - attemptTimes[i - 1];
    // Eleven runs give ten gaps: 200 ms doubled five times is 6400 ms, where the delay stays.
    EXPECT_EQ(gaps, (QList<qint64>{200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400}));
    EXPECT_EQ(provider.read().kind(), AsyncValue<int>::Kind::error);

    const auto outcome = provider.future();
    ASSERT_TRUE(outcome.isFinished());
    // The future raises the exception with its own type, not just its message.
    EXPECT_THROW(outcome.result(), std::runtime_error);
}

TEST_F(FutureProviderTest, ASuccessfulRetryEndsTheRetries) {
    failuresLeft = 2;
    provider.read();
    scheduler.advance(10s);
    // Failures at 0 and 200 ms are followed by success at 200 + 400 = 600 ms. Advancing by 10 s
    // leaves room for a further retry to show itself.
    EXPECT_EQ(attemptTimes, (QList<qint64>{0, 200, 600}));
    EXPECT_EQ(provider.read().kind(), AsyncValue<int>::Kind::data);
    EXPECT_FALSE(provider.read().hasError());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(FutureProviderTest, AProgrammingErrorIsNotRetried) {
    failuresLeft = -1;
    failure = [] { return std::make_exception_ptr(std::logic_error("bad state")); };
    EXPECT_EQ(provider.read().kind(), AsyncValue<int>::Kind::error);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(FutureProviderTest, InvalidatingRunsItAgainWithTheRetriesReset) {
    failuresLeft = -1;
    provider.read();
    while (scheduler.fireNext()) {
    }
    // The first run and its ten retries.
    ASSERT_EQ(attemptTimes.size(), 11);

    // Run 12 fails and uses up this one failure, so its retry is run 13 and yields 13.
    failuresLeft = 1;
    provider.invalidate();
    EXPECT_TRUE(provider.read().isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return attemptTimes.size() == 12; }));
    EXPECT_EQ(scheduler.timeToNext(), 200ms) << "a fresh series of retries";
    scheduler.advance(200ms);
    EXPECT_EQ(provider.read().value(), 13);
}

TEST_F(FutureProviderTest, InvalidatingDuringARetryDropsThePendingRetry) {
    failuresLeft = 1;
    provider.read();
    ASSERT_EQ(scheduler.pendingCount(), 1);
    provider.invalidate();
    // Checked before the event loop turns: invalidate() itself cancels the timer. The new run does
    // not come from that timer either, as the clock is not advanced.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return provider.read().kind() == AsyncValue<int>::Kind::data; }));
    EXPECT_EQ(attemptTimes.size(), 2);
}

TEST(FutureProvider, ARebuiltDependencyAndAnInvalidationMadeTogetherGiveOneNewRun) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    int databases = 0;
    QList<int> bootstrappedOn;
    Provider<int> database("databaseProvider", [&](ProviderRef&) { return ++databases; });
    FutureProvider<Done> bootstrap(
        "appBootstrapProvider",
        [&](ProviderRef& ref) -> QCoro::Task<Done> {
            bootstrappedOn << ref.watch(database);
            co_return Done{};
        },
        scheduler);

    bootstrap.read();
    bootstrap.read();
    EXPECT_EQ(bootstrappedOn, QList<int>{1});

    database.invalidate();
    EXPECT_TRUE(bootstrap.read().isReloading());
    // Both causes of a rerun are raised before the event loop turns, so they have to merge into
    // one run.
    bootstrap.invalidate();
    ASSERT_TRUE(waitUntil([&] { return bootstrap.read().kind() == AsyncValue<Done>::Kind::data; }));
    // Gives a second queued run the chance to happen; it would show as a third entry below.
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrappedOn, (QList<int>{1, 2}));
}

TEST(FutureProvider, ARunStillWaitingWhenItsProviderIsGoneEndsQuietly) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    QPromise<int> gate;
    // The gate is outside the inner scope, so the suspended run can still be resumed after its
    // provider has been destroyed.
    gate.start();
    int finished = 0;
    {
        FutureProvider<int> provider(
            "slow",
            [&](ProviderRef&) -> QCoro::Task<int> {
                const int value = co_await gate.future();
                ++finished;
                co_return value;
            },
            scheduler);
        EXPECT_TRUE(provider.read().isLoading());
    }
    gate.addResult(1);
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    // Handles whatever the finished run has queued, now that there is no provider to receive the
    // result.
    QCoreApplication::processEvents();
}

} // namespace quorvane::test
