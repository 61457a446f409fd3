/*
 * Starts a sync once the server can be reached and keeps a warning flag for when it cannot.
 * start() and onResumed() both send a heartbeat, refresh the warning and begin a round of timed
 * probes; a probe that gets an answer stops the timer and runs the sync. The coroutines may
 * outlive the controller, so each holds a QPointer to it and checks that after waiting, before
 * touching members.
 */
#include "core/sync/sync_bootstrap_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/sync/sync_service.h"

namespace quorvane {

SyncBootstrapController::SyncBootstrapController(Dependencies dependencies, Scheduler& scheduler,
                                                 QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_scheduler(scheduler) {}

SyncBootstrapController::~SyncBootstrapController() {
    m_probeTimer.cancel();
    if (m_listenedService) disconnect(m_listenedService, nullptr, this, nullptr);
}

void SyncBootstrapController::start() {
    m_deps.sendHeartbeat();
    SyncService& service = m_deps.syncService();
    // Taken before connecting, so that the end of a restore already under way is still noticed.
    m_lastRestoreState = service.restoreInProgress();
    m_listenedService = &service;
    connect(&service, &SyncService::restoreInProgressChanged, this,
            &SyncBootstrapController::onRestoreInProgressChanged);
    spawnGuarded(refreshBackendWarning());
    scheduleSyncAttempt();
}

void SyncBootstrapController::onResumed() {
    m_deps.sendHeartbeat();
    spawnGuarded(refreshBackendWarning());
    scheduleSyncAttempt();
}

void SyncBootstrapController::onRestoreInProgressChanged(bool inProgress) {
    // Only the end of a restore brings new businesses.
    if (m_lastRestoreState && !inProgress) m_deps.refreshBusinesses();
    m_lastRestoreState = inProgress;
}

void SyncBootstrapController::scheduleSyncAttempt() {
    // Each round gets its full number of probes, even when an earlier one used them up.
    m_probeCount = 0;
    m_probeTimer = m_scheduler.periodic(kProbeInterval, this, [this] { spawnGuarded(probe()); });
}

QCoro::Task<void> SyncBootstrapController::probe() {
    // The tick after the last allowed probe only stops the timer; a probe still waiting may yet
    // succeed and run the sync.
    if (m_probeCount >= kMaxProbes) {
        m_probeTimer.cancel();
        co_return;
    }
    // Ticks do not wait for each other: a slow probe may overlap the next one.
    ++m_probeCount;
    QPointer self(this);
    const bool reachable = co_await m_deps.serverReachable();
    if (!self) co_return;
    co_await updateBackendWarning(reachable);
    if (!self || !reachable) co_return;
    m_probeTimer.cancel();
    co_await runSyncNow();
}

QCoro::Task<void> SyncBootstrapController::updateBackendWarning(bool reachable) {
    QPointer self(this);
    bool warning = false;
    if (!reachable) {
        try {
            co_await m_deps.bootstrapDone();
            if (!self) co_return;
            warning = co_await m_deps.anyBusinessSyncEnabled();
        } catch (...) {
            // No banner when the businesses cannot be read.
            warning = false;
        }
    }
    // Only a change is announced, so repeated probes with the same outcome emit nothing.
    if (!self || warning == m_warningShown) co_return;
    m_warningShown = warning;
    emit warningShownChanged(warning);
}

QCoro::Task<void> SyncBootstrapController::refreshBackendWarning() {
    QPointer self(this);
    const bool reachable = co_await m_deps.serverReachable();
    if (!self) co_return;
    co_await updateBackendWarning(reachable);
}

QCoro::Task<void> SyncBootstrapController::runSyncNow() {
    // Overlapping probes can both reach the server; the second one returns here instead of
    // starting another run.
    if (m_syncRunning) co_return;
    m_syncRunning = true;
    QPointer self(this);
    try {
        co_await m_deps.bootstrapDone();
        if (self) co_await m_deps.syncService().runOnce();
    } catch (...) {
        // The engine keeps its own retry schedule; nothing to report here.
    }
    // Failures are swallowed above, so the flag is cleared after them too; left set, it would
    // block every later sync.
    if (self) m_syncRunning = false;
}

} // namespace quorvane

#include "moc_sync_bootstrap_controller.cpp"
