#pragma once

#include "core/sync/sync_policy.h"
#include "core/sync/sync_pull.h"
#include "core/sync/sync_push.h"
#include "core/sync/sync_realtime.h"
#include "core/sync/sync_restore.h"
#include "core/sync/sync_run_steps.h"

namespace quorvane {

// The steps of a run that talk to the cloud server, and the owner's actions
// (switch, pairing code, restores) that share their requests.
class CloudSyncRunSteps : public LocalOnlySyncRunSteps {
public:
    // An unset log is writeSyncLog.
    CloudSyncRunSteps(AppDatabase& database, Scheduler& scheduler, QString appType, HttpLimits limits = {},
                      SyncLogger log = {});

    void attach(SyncEngineHooks hooks) override { m_hooks = std::move(hooks); }

    QCoro::Task<std::optional<bool>> applyRemoteSyncPolicy(QString businessId, bool localEnabled,
                                                           QString baseUrl) override;
    QCoro::Task<std::optional<QString>> ensureValidSyncCode(BusinessesData business) override;
    QCoro::Task<void> refreshBusinessProfile(SyncBusinessContext business) override;
    QCoro::Task<std::optional<bool>> pairingCodeReplaced(SyncBusinessContext business) override;
    QCoro::Task<bool> pushBusinessSeedFirst(SyncBusinessContext business, PendingSyncRow row,
                                            std::optional<BusinessDevice> device) override;
    QCoro::Task<bool> pushBusinessBatch(SyncBusinessContext business, QList<PendingSyncRow> rows,
                                        std::optional<BusinessDevice> device) override;
    QCoro::Task<bool> maybeRunSnapshotReconciliation(SyncBusinessContext business) override;
    QCoro::Task<bool> pullBusinessChanges(SyncBusinessContext business) override;

    QCoro::Task<void> pushRemoteSyncPolicy(QString baseUrl, QString businessId, bool enabled,
                                           QString syncCode) override;
    QCoro::Task<QString> regeneratePairingCode(QString businessId) override;
    QCoro::Task<int> restoreFromSyncCode(QString baseUrl, QString code,
                                         bool reconcileMissingSyncedRows) override;
    QCoro::Task<int> restoreFromRecoveryCode(QString baseUrl, QString code) override;

    void refreshRealtimeConnections() override { m_realtime.refresh(); }
    void closeRealtimeConnections() override { m_realtime.closeAll(); }
    const SyncRealtime& realtime() const { return m_realtime; }

    static QString snapshotReconciledKey(const QString& businessId);

private:
    // The snapshot behind a pull the server can no longer answer, and the
    // one-time reconciliation: only this business's rows may be written.
    QCoro::Task<int> restoreOwnSnapshot(SyncBusinessContext business);
    QCoro::Task<int> restoreSnapshot(QString baseUrl, QString code, bool reconcileMissingSyncedRows,
                                     std::optional<QString> expectedBusinessId);
    void log(const QString& line) const {
        if (m_log) m_log(line);
    }

    AppDatabase& m_db;
    SyncLogger m_log;
    // Read when called: the engine attaches after making the steps.
    SyncEngineHooks m_hooks;
    // Shared by the push, which adds the rows it sends, and the pull, which
    // weighs changes of those rows against this terminal's own.
    SyncRecentPushes m_recent;
    SyncPush m_push;
    SyncPull m_pull;
    SyncRestore m_restore;
    SyncPolicy m_policy;
    SyncRealtime m_realtime;
};

} // namespace quorvane
