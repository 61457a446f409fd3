/*
 * Drives a SyncBootstrapController on a fake clock and scheduler and checks when it probes the
 * server, starts a sync run, shows its warning and refreshes the business list. The fixture hands
 * it callbacks that count their calls or answer from flags, so a test sets the flags, calls
 * start() or onResumed(), advances time and compares the counters. The sync service is a stub
 * whose runs can be held open. Probes come 12 seconds apart, and the probes counter also includes
 * the one made at start.
 */
#include "core/sync/sync_bootstrap_controller.h"
#include "core/sync/sync_service.h"
#include "support/fake_clock.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::test {

namespace {

// Counts runs; a run can be held open to show that runs do not overlap.
class RecordingSyncService : public SyncService {
public:
    // The count goes up before the run can suspend, so a second run started while one is held
    // would show as runs == 2. Each held run gets a promise of its own.
    QCoro::Task<void> runOnce(bool) override {
        ++runs;
        if (holdRuns) {
            held = std::make_shared<QPromise<void>>();
            held->start();
            co_await held->future();
        }
    }
    QCoro::Task<void> pushRemoteSyncPolicy(QString, bool, QString) override { co_return; }
    QCoro::Task<QString> regeneratePairingCode(QString) override { co_return QString(); }
    QCoro::Task<int> restoreBusinessFromSyncCode(QString, bool) override { co_return 0; }
    QCoro::Task<int> restoreBusinessFromRecoveryCode(QString) override { co_return 0; }
    void stop() override {}
    void start() override {}
    void clearRetryBackoff() override {}

    void setRestoring(bool restoring) { setRestoreInProgress(restoring); }
    void releaseRun() {
        if (held) held->finish();
    }

    int runs = 0;
    bool holdRuns = false;
    std::shared_ptr<QPromise<void>> held;
};

class SyncBootstrapControllerTest : public ::testing::Test {
protected:
    // Builds the controller without starting it. The callbacks read the fixture's flags when they
    // are called, so a test may change reachable between two probes. They capture the fixture,
    // which therefore has to outlive the controller.
    std::unique_ptr<SyncBootstrapController> make() {
        SyncBootstrapController::Dependencies deps;
        deps.syncService = [this]() -> SyncService& { return service; };
        deps.sendHeartbeat = [this] { ++heartbeats; };
        deps.serverReachable = [this]() -> QCoro::Task<bool> {
            ++probes;
            co_return reachable;
        };
        deps.bootstrapDone = [this]() -> QCoro::Task<void> {
            // Thrown inside a coroutine, the exception reaches the controller when it awaits the
            // task, not at the call itself.
            if (bootstrapFails) throw std::runtime_error("disk full");
            co_return;
        };
        deps.anyBusinessSyncEnabled = [this]() -> QCoro::Task<bool> { co_return syncEnabled; };
        deps.refreshBusinesses = [this] { ++businessRefreshes; };
        return std::make_unique<SyncBootstrapController>(std::move(deps), scheduler);
    }

    // The held run completes through the event loop.
    static void letTheRunFinish() {
        // The condition is never true, so the wait lasts its full 100 ms.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }

    void advanceSeconds(int seconds) { scheduler.advance(std::chrono::seconds(seconds)); }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    RecordingSyncService service;
    bool reachable = true;
    bool syncEnabled = false;
    bool bootstrapFails = false;
    int probes = 0;
    int heartbeats = 0;
    int businessRefreshes = 0;
};

} // namespace

TEST_F(SyncBootstrapControllerTest, AReachableServerIsProbedOnceAfterTwelveSecondsAndSyncedOnce) {
    auto controller = make();
    controller->start();
    EXPECT_EQ(heartbeats, 1);
    EXPECT_EQ(probes, 1); // the banner check at start
    EXPECT_FALSE(controller->warningShown());

    advanceSeconds(11);
    EXPECT_EQ(probes, 1);
    advanceSeconds(1);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(service.runs, 1);
    EXPECT_FALSE(controller->isProbing());
    // Ten more intervals pass. The successful probe ended the series, so neither counter moves.
    advanceSeconds(120);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(service.runs, 1);
}

TEST_F(SyncBootstrapControllerTest, AnUnreachableServerIsProbedSixTimesWithoutBannerWhenNoBusinessSyncs) {
    reachable = false;
    auto controller = make();
    controller->start();
    // Six intervals of 12 s. The check made at start is not part of probeCount(), hence 6 there
    // and 7 in the fixture's counter.
    advanceSeconds(72);
    EXPECT_EQ(controller->probeCount(), 6);
    EXPECT_EQ(probes, 1 + 6);
    // A seventh probe would fall at 84 s, but the series is over by then.
    advanceSeconds(12);
    EXPECT_FALSE(controller->isProbing());
    advanceSeconds(600);
    EXPECT_EQ(probes, 1 + 6);
    EXPECT_EQ(service.runs, 0);
    EXPECT_FALSE(controller->warningShown());

    controller->onResumed(); // a new series
    EXPECT_EQ(heartbeats, 2);
    advanceSeconds(12);
    EXPECT_EQ(controller->probeCount(), 1);
}

TEST_F(SyncBootstrapControllerTest, TheBannerShowsWhileASyncingBusinessCannotReachTheServer) {
    reachable = false;
    syncEnabled = true;
    auto controller = make();
    QList<bool> changes;
    QObject::connect(controller.get(), &SyncBootstrapController::warningShownChanged,
                     [&](bool shown) { changes << shown; });
    controller->start();
    EXPECT_TRUE(controller->warningShown());

    advanceSeconds(12);
    EXPECT_TRUE(controller->warningShown());
    reachable = true;
    advanceSeconds(12);
    EXPECT_FALSE(controller->warningShown());
    // The check at start and the probe at 12 s both find the server away, yet true is signalled
    // once: the signal reports changes, not probe results.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
    EXPECT_EQ(service.runs, 1);
}

TEST_F(SyncBootstrapControllerTest, NoBannerWhenTheBusinessesCannotBeRead) {
    reachable = false;
    syncEnabled = true;
    bootstrapFails = true;
    auto controller = make();
    controller->start();
    // Takes in the probes at 12 s and 24 s besides the check at start. With the server away and
    // the switch on the banner would show, so it is the failed read that keeps it hidden.
    advanceSeconds(24);
    EXPECT_FALSE(controller->warningShown());
}

TEST_F(SyncBootstrapControllerTest, AReturnWithinTwelveSecondsStartsTheSeriesAgainFromZero) {
    reachable = false;
    auto controller = make();
    controller->start();
    advanceSeconds(12);
    EXPECT_EQ(controller->probeCount(), 1);
    advanceSeconds(6);
    // Resumed at 18 s, so the new series has its first probe at 30 s. The 11 s that follow end at
    // 29 s, past the old series' tick.
    controller->onResumed();
    EXPECT_EQ(controller->probeCount(), 0);
    advanceSeconds(11);
    EXPECT_EQ(controller->probeCount(), 0); // the old series' tick at 24 s is gone
    advanceSeconds(1);
    EXPECT_EQ(controller->probeCount(), 1);
}

TEST_F(SyncBootstrapControllerTest, ASuccessfulProbeDuringARunStartsNoSecondRun) {
    service.holdRuns = true;
    auto controller = make();
    controller->start();
    advanceSeconds(12);
    EXPECT_EQ(service.runs, 1);
    // This starts a new series, whose probe at 24 s succeeds while the first run is still held.
    controller->onResumed();
    advanceSeconds(12);
    EXPECT_EQ(service.runs, 1);

    service.releaseRun();
    letTheRunFinish();
    controller->onResumed();
    advanceSeconds(12);
    EXPECT_EQ(service.runs, 2);
    // The second run is held as well and is let go before the controller and the service are
    // destroyed.
    service.releaseRun();
    letTheRunFinish();
}

TEST_F(SyncBootstrapControllerTest, OnlyTheEndOfARestoreRefreshesTheBusinessList) {
    auto controller = make();
    service.setRestoring(true); // before start: remembered as the last state
    controller->start();
    // The list is refreshed on the change from true to false. This first end counts because the
    // controller took over the true state when it started.
    service.setRestoring(false);
    EXPECT_EQ(businessRefreshes, 1);
    service.setRestoring(true);
    EXPECT_EQ(businessRefreshes, 1);
    service.setRestoring(false);
    EXPECT_EQ(businessRefreshes, 2);

    controller.reset(); // removed: no longer listening
    service.setRestoring(true);
    service.setRestoring(false);
    EXPECT_EQ(businessRefreshes, 2);
}

} // namespace quorvane::test
