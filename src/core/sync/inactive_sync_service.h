#pragma once

#include "core/sync/sync_service.h"

namespace quorvane {

// Stands in until the sync engine exists: runs finish at once and nothing
// reaches the server. Restores of a real code fail, saying no server is
// configured; empty or too short codes import nothing, as with the engine.
class InactiveSyncService : public SyncService {
    Q_OBJECT
public:
    using SyncService::SyncService;

    QCoro::Task<void> runOnce(bool isStartupRun = false) override;
    QCoro::Task<void> pushRemoteSyncPolicy(QString businessId, bool enabled, QString syncCode) override;
    QCoro::Task<QString> regeneratePairingCode(QString businessId) override;
    QCoro::Task<int> restoreBusinessFromSyncCode(QString code,
                                                 bool reconcileMissingSyncedRows = false) override;
    QCoro::Task<int> restoreBusinessFromRecoveryCode(QString code) override;
    void stop() override {}
};

} // namespace quorvane
