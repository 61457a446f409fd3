#pragma once

#include "core/database/pending_sync_row.h"
#include "core/database/sql/database_executor.h"
#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"
#include "core/sync/sync_run_steps.h"
#include "core/sync/sync_service.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class AppDatabase;
class Clock;
class PreferenceStore;

// The cloud sync engine. It starts itself, runs every 10 seconds, half a
// second after local changes (two seconds at most while they keep coming)
// and when asked, one run at a time with at most
// one more queued behind it, and backs off after failed runs: a run starts
// as the backoff ends, or earlier once the server is heard from again. A run
// walks the businesses: remote switch, pairing code, pushes in batches, pull,
// health report and tombstone purge; the steps that talk to the server for
// one business come from SyncRunSteps.
class SyncEngine : public SyncService {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRunInterval{10};
    static constexpr std::chrono::milliseconds kLocalChangeDebounce{500};
    // However busy the counter, changes wait no longer than this for a run.
    static constexpr std::chrono::milliseconds kLocalChangeMaxWait{2000};
    static constexpr std::chrono::seconds kPolicyProbeInterval{180};
    static constexpr std::chrono::seconds kMaxRetryDelay{120};
    static constexpr int kBatchSize = 150;
    // Batches go out one after another while the server takes them, so a
    // backlog leaves in one run; the bound keeps one run from going on for ever.
    static constexpr int kMaxBatchesPerRun = 100;
    static constexpr qint64 kTombstoneRetentionSecs = 30LL * 24 * 60 * 60;

    using DatabaseProvider = Provider<std::shared_ptr<AppDatabase>>;
    using StepsFactory = std::function<std::unique_ptr<SyncRunSteps>(AppDatabase&)>;

    struct Dependencies {
        // Followed across rebuilds: a new database object restarts the engine over it.
        DatabaseProvider* database = nullptr;
        Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        PreferenceStore* preferences = nullptr;
        // Sent as app_type with every request.
        QString appType{};
        // Unset: steps that send nothing.
        StepsFactory steps{};
        // Unset: readSyncServerUrl.
        std::function<QString()> serverUrl{};
        HttpLimits limits{};
        // Unset: writeSyncLog.
        SyncLogger log{};
    };

    explicit SyncEngine(Dependencies dependencies, QObject* parent = nullptr);
    ~SyncEngine() override;

    void start() override;
    void stop() override;
    QCoro::Task<void> runOnce(bool isStartupRun = false) override;
    // The next request runs at once, whatever failed before.
    void clearRetryBackoff() override;
    // Starts a run, or queues one behind the run under way.
    void requestSync();
    // The server is reachable again: requests run at once instead of waiting
    // out the backoff. The count of failed runs stays, so failing again still
    // waits longer.
    void endRetryWait();

    QCoro::Task<void> pushRemoteSyncPolicy(QString businessId, bool enabled, QString syncCode) override;
    QCoro::Task<QString> regeneratePairingCode(QString businessId) override;
    QCoro::Task<int> restoreBusinessFromSyncCode(QString code,
                                                 bool reconcileMissingSyncedRows = false) override;
    QCoro::Task<int> restoreBusinessFromRecoveryCode(QString code) override;
    void setSessionHooks(SyncSessionHooks hooks) override { m_session = std::move(hooks); }

    bool isRunning() const { return m_running; }
    bool isStopped() const { return m_stopped; }
    int consecutiveFailures() const { return m_consecutiveFailures; }
    std::optional<QDateTime> nextRetryAt() const { return m_nextRetryAt; }
    std::optional<QDateTime> nextPolicyProbeAt() const { return m_nextPolicyProbeAt; }

    // The wait after a failed run when `failuresBefore` runs had failed in a
    // row: 2^n seconds within 2 to 120, for any count.
    static std::chrono::seconds retryDelayAfter(int failuresBefore);

private:
    // What belongs to one database object: dropped when the database is
    // replaced, kept alive by a run still using it until that run stops.
    struct DatabaseScope {
        std::shared_ptr<AppDatabase> database;
        std::unique_ptr<SyncRunSteps> steps;
        LiveQuerySubscription tableChanges;
        bool retired = false;
    };
    struct RunCancelled {};
    enum class RunEnd { skipped, succeeded, failed };

    std::shared_ptr<DatabaseScope> currentScope();
    void retireScope();
    void onDatabaseReplaced();
    QCoro::Task<RunEnd> runBusinesses(std::shared_ptr<DatabaseScope> scope, bool isStartupRun);
    QCoro::Task<void> reportSyncHealth(std::shared_ptr<DatabaseScope> scope, SyncBusinessContext business,
                                       std::optional<QString> lastError);
    QCoro::Task<void> checkLocalChanges(std::shared_ptr<DatabaseScope> scope);
    void scheduleLocalChangeSync();
    void recordOutcome(bool failed, const QString& failureLine);
    QString ensureDeviceId();
    SyncEngineHooks stepHooks();
    QCoro::Task<void> wipeRequestedBusinesses(std::shared_ptr<DatabaseScope> scope);
    // Takes the business row out of what a run sends, and marks it sent,
    // when the server has replaced the business's pairing code; leaves it
    // pending when the server could not tell.
    QCoro::Task<void> leaveOutBusinessRowUnderReplacedCode(AppDatabase& db, SyncRunSteps& steps,
                                                           SyncBusinessContext business,
                                                           std::optional<PendingSyncRow>& businessRow);
    // The usable server address; throws when there is none.
    QString requireBaseUrl() const;
    void log(const QString& message) const { m_log(message); }
    QString timeText(const QDateTime& time) const;

    Dependencies m_deps;
    SyncLogger m_log;
    // Expires with the engine; a run checks it after every wait.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    std::shared_ptr<DatabaseScope> m_scope;
    SignalConnection m_databaseWatch;

    TimerHandle m_periodicTimer;
    TimerHandle m_localChangeTimer;
    // The first local change the debounce is still holding back.
    std::optional<QDateTime> m_localChangeSince;
    TimerHandle m_restartTimer;
    // Starts the run that the backoff held back once it is over.
    TimerHandle m_retryTimer;
    bool m_running = false;
    bool m_rerunRequested = false;
    bool m_stopped = true;
    int m_consecutiveFailures = 0;
    // Whether the run under way failed to send rows after the server took
    // some of them.
    bool m_runCutShort = false;
    // Whether a cut-short run has restarted the wait since the count of
    // failures was last cleared.
    bool m_waitRestartedAfterCutShort = false;
    // Whether the run under way found that the server lost what this
    // terminal had sent it, and set everything to go again.
    bool m_runFoundServerStartedOver = false;
    // Whether such a run has restarted the wait since the count of failures
    // was last cleared.
    bool m_waitRestartedAfterStartOver = false;
    std::optional<QDateTime> m_nextRetryAt;
    std::optional<QDateTime> m_nextPolicyProbeAt;
    QString m_deviceId;
    SyncSessionHooks m_session;
    // Where the next run goes on sending each business's rows, after a run
    // that stopped at its bound of batches.
    QHash<QString, PendingSyncPosition> m_pushResumesAt;
    // Businesses to remove once the run under way is over.
    QStringList m_wipesRequested;
};

} // namespace quorvane
