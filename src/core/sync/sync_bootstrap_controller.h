#pragma once

#include "core/state/scheduler.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quorvane {

class SyncService;

// Looks after the link to the cloud server for the whole run: after start and
// after every return to the foreground it sends the usage heartbeat, decides
// whether the offline banner shows, and probes the server every 12 seconds,
// at most six times; the first probe that reaches it asks for one sync run.
class SyncBootstrapController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kProbeInterval{12};
    static constexpr int kMaxProbes = 6;

    struct Dependencies {
        // Reading it the first time creates the sync engine.
        std::function<SyncService&()> syncService;
        // Started, never awaited; it handles its own failures.
        std::function<void()> sendHeartbeat;
        // Whether the cloud server answers.
        std::function<QCoro::Task<bool>()> serverReachable;
        // Completes when the database bootstrap has, throws when it failed.
        std::function<QCoro::Task<void>()> bootstrapDone;
        // Whether any stored business has online sync on.
        std::function<QCoro::Task<bool>()> anyBusinessSyncEnabled;
        // Reads the business list again (a restore has just ended).
        std::function<void()> refreshBusinesses;
    };

    SyncBootstrapController(Dependencies dependencies, Scheduler& scheduler, QObject* parent = nullptr);
    ~SyncBootstrapController() override;

    // After the first frame: heartbeat, restore listener, banner check, probing.
    void start();
    // The application came back to the foreground.
    void onResumed();

    bool warningShown() const { return m_warningShown; }
    bool isProbing() const { return m_probeTimer.isActive(); }
    int probeCount() const { return m_probeCount; }

signals:
    void warningShownChanged(bool shown);

private:
    void scheduleSyncAttempt();
    QCoro::Task<void> probe();
    QCoro::Task<void> updateBackendWarning(bool reachable);
    QCoro::Task<void> refreshBackendWarning();
    QCoro::Task<void> runSyncNow();
    void onRestoreInProgressChanged(bool inProgress);

    Dependencies m_deps;
    Scheduler& m_scheduler;
    TimerHandle m_probeTimer;
    QPointer<SyncService> m_listenedService;
    int m_probeCount = 0;
    bool m_syncRunning = false;
    bool m_warningShown = false;
    bool m_lastRestoreState = false;
};

} // namespace quorvane
