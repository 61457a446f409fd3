/*
 * Runs the start-up steps through a provider and checks the log lines they leave and how a failure
 * is retried. Reading the provider starts an attempt, in which runAppBootstrap fetches the steps
 * and runs the migration before the seed. The steps here just count their calls, and the seed
 * fails on demand. Retries wait on the fake scheduler, so they happen when a test fires it.
 */
#include "core/diagnostics/crash_logger.h"
#include "core/providers/app_bootstrap.h"
#include "core/state/future_provider.h"
#include "support/fake_scheduler.h"
#include "support/temp_log_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::test {

namespace {

class AppBootstrapTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the temporary log directory exists
    // before the logger is initialized.
    AppBootstrapTest() { CrashLogger::initialize(); }

    QStringList bootstrapEntries() const {
        QStringList result;
        // Keeps the lines of the bootstrap and drops others, so additional log entries do not
        // upset the exact comparisons.
        for (const QString& entry : logDir.entries())
            if (entry.contains("bootstrap") || entry.contains("Asset path")) result << entry;
        return result;
    }

    TempLogDir logDir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    int opened = 0;
    int migrations = 0;
    int seeds = 0;
    bool seedFails = false;
    QList<qint64> attemptTimes;
    const qint64 start = clock.currentMSecsSinceEpoch();

    // Declared last because its callback uses the members above and it is given the scheduler.
    // Each attempt notes its time first, so the gaps between attempts can be worked out later.
    FutureProvider<Done> bootstrap{"appBootstrapProvider",
                                   [this](ProviderRef&) {
                                       attemptTimes << clock.currentMSecsSinceEpoch() - start;
                                       return runAppBootstrap([this] {
                                           ++opened;
                                           // The co_return makes each step a coroutine. Neither
                                           // step suspends, so an attempt can finish within the
                                           // read that started it.
                                           return AppBootstrapSteps{[this]() -> QCoro::Task<void> {
                                                                        ++migrations;
                                                                        co_return;
                                                                    },
                                                                    [this]() -> QCoro::Task<void> {
                                                                        ++seeds;
                                                                        if (seedFails)
                                                                            throw std::runtime_error(
                                                                                "no space left");
                                                                        co_return;
                                                                    }};
                                       });
                                   },
                                   scheduler};
};

} // namespace

TEST_F(AppBootstrapTest, RunsOnceAndLeavesItsBreadcrumbs) {
    EXPECT_EQ(bootstrap.read().kind(), AsyncValue<Done>::Kind::data);
    // The second read has to return the stored result, as the counters below must stay at 1.
    EXPECT_EQ(bootstrap.read().kind(), AsyncValue<Done>::Kind::data);
    EXPECT_EQ(migrations, 1);
    EXPECT_EQ(seeds, 1);
    EXPECT_EQ(bootstrapEntries(),
              (QStringList{"[INFO] Database bootstrap started", "[INFO] Asset path migration completed",
                           "[INFO] Database bootstrap completed"}));
}

TEST_F(AppBootstrapTest, AFailingSeedIsLoggedOnEveryAttemptAndRetriedWithDoublingDelays) {
    // Set before the first read, since that read already makes the first attempt.
    seedFails = true;
    const auto& first = bootstrap.read();
    // While a retry is still due, the value counts as loading and carries the error of the failed
    // attempt as well.
    EXPECT_TRUE(first.isLoading());
    ASSERT_TRUE(first.hasError());
    EXPECT_EQ(first.error()->message, "no space left");
    // Fires the waiting retries one after another and ends when none is left, so it relies on the
    // number of retries being limited.
    while (scheduler.fireNext()) {
    }

    QList<qint64> gaps;
    for (int i = 1; i < attemptTimes.size(); ++i)
        gaps << attemptTimes[i] - attemptTimes[i - 1];
    // Ten gaps mean eleven attempts. The delay doubles from 200 ms to 6400 and then stays there.
    EXPECT_EQ(gaps, (QList<qint64>{200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400}));

    const QStringList entries = bootstrapEntries();
    // Eleven attempts with three lines each make 33, so attempt n starts at entry 3n.
    ASSERT_EQ(entries.size(), 33);
    for (int attempt = 0; attempt < 11; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(entries[attempt * 3], "[INFO] Database bootstrap started");
        EXPECT_EQ(entries[attempt * 3 + 1], "[INFO] Asset path migration completed");
        EXPECT_TRUE(
            entries[attempt * 3 + 2].startsWith("[ERROR] Database bootstrap failed: no space left\n"));
    }
    EXPECT_EQ(bootstrap.read().kind(), AsyncValue<Done>::Kind::error);
    EXPECT_EQ(opened, 11);

    // It stays an error until it is invalidated.
    scheduler.advance(std::chrono::minutes(5));
    // Five minutes is far beyond the longest delay of 6.4 seconds, so a retry still waiting would
    // have raised the count.
    EXPECT_EQ(seeds, 11);
}

} // namespace quorvane::test
