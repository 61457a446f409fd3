#pragma once

#include "core/database/pending_sync_row.h"
#include "core/database/tables/business_devices.h"
#include "core/database/tables/businesses.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppDatabase;

// What a run knows about the business it is working on.
struct SyncBusinessContext {
    QString businessId;
    QString deviceId;
    QString baseUrl;
    QString syncCode; // normalised
    bool isStartupRun = false;
};

// What the steps may ask of the engine that owns them.
struct SyncEngineHooks {
    // Starts a run, or queues one behind the run under way.
    std::function<void()> requestSync{};
    std::function<void()> clearRetryBackoff{};
    // The server answered (a socket came up, a notice arrived): the wait after
    // failed runs ends, while their count stays for the next failure.
    std::function<void()> endRetryWait{};
    // This installation's sync device id, made on first use.
    std::function<QString()> deviceId{};
    std::function<bool()> isStopped{};
    // The usable server address, none when there is none.
    std::function<std::optional<QString>()> baseUrl{};
    // Signs out and removes the business from this terminal once the run is over.
    std::function<void(const QString& businessId)> requestBusinessWipe{};
    std::function<void(bool inProgress)> setRestoreInProgress{};
    // The server lost what this terminal had sent it, and everything is set
    // to go again: the run found work to do, not a fault.
    std::function<void()> serverStartedOver{};
};

// The work of one run for one business that lives outside the run loop: the
// owner's remote switch and the pairing code, the start-up profile refresh,
// pushes and the pull. Each reports failure by its result and logs its own
// details; what it throws fails the whole run.
class SyncRunSteps {
public:
    virtual ~SyncRunSteps() = default;

    // The owner's switch as the server has it; none when there is no usable answer.
    virtual QCoro::Task<std::optional<bool>> applyRemoteSyncPolicy(QString businessId, bool localEnabled,
                                                                   QString baseUrl) = 0;
    // The business's normalised pairing code; none when none could be made.
    virtual QCoro::Task<std::optional<QString>> ensureValidSyncCode(BusinessesData business) = 0;
    // Start-up runs only.
    virtual QCoro::Task<void> refreshBusinessProfile(SyncBusinessContext business) = 0;
    // The stored switch read again; false when the business is gone.
    virtual QCoro::Task<bool> isBusinessSyncEnabled(QString businessId) = 0;
    // Whether the server counts a rotation of the business's pairing code
    // past the one this terminal holds, so that the code here is a replaced
    // one; none when the server could not tell. Steps that ask no server
    // never learn of one.
    virtual QCoro::Task<std::optional<bool>> pairingCodeReplaced(SyncBusinessContext business);
    // True when the business row alone was accepted.
    virtual QCoro::Task<bool> pushBusinessSeedFirst(SyncBusinessContext business, PendingSyncRow row,
                                                    std::optional<BusinessDevice> device) = 0;
    // True when the batch was accepted or none of its rows could be sent.
    virtual QCoro::Task<bool> pushBusinessBatch(SyncBusinessContext business, QList<PendingSyncRow> rows,
                                                std::optional<BusinessDevice> device) = 0;
    // True when done now or earlier.
    virtual QCoro::Task<bool> maybeRunSnapshotReconciliation(SyncBusinessContext business) = 0;
    // True when the pull succeeded.
    virtual QCoro::Task<bool> pullBusinessChanges(SyncBusinessContext business) = 0;

    // Realtime sockets: opened or refreshed after every run, closed for good on stop.
    virtual void refreshRealtimeConnections() {}
    virtual void closeRealtimeConnections() {}

    // Called once by the engine right after it made the steps.
    virtual void attach(SyncEngineHooks) {}

    // The owner's actions from business settings and onboarding. Steps that
    // send nothing throw SyncUnavailableException.
    virtual QCoro::Task<void> pushRemoteSyncPolicy(QString baseUrl, QString businessId, bool enabled,
                                                   QString syncCode);
    virtual QCoro::Task<QString> regeneratePairingCode(QString businessId);
    // code: normalised and not empty; gives the rows imported.
    virtual QCoro::Task<int> restoreFromSyncCode(QString baseUrl, QString code,
                                                 bool reconcileMissingSyncedRows);
    // code: as typed, with at least 16 letters and digits.
    virtual QCoro::Task<int> restoreFromRecoveryCode(QString baseUrl, QString code);
};

// Sends nothing: no remote switch, the stored pairing code, nothing pushed or
// pulled (which counts as done). Stands in until the steps talk to the server.
class LocalOnlySyncRunSteps : public SyncRunSteps {
public:
    explicit LocalOnlySyncRunSteps(AppDatabase& database)
        : m_database(database) {}

    QCoro::Task<std::optional<bool>> applyRemoteSyncPolicy(QString, bool, QString) override;
    QCoro::Task<std::optional<QString>> ensureValidSyncCode(BusinessesData business) override;
    QCoro::Task<void> refreshBusinessProfile(SyncBusinessContext) override;
    QCoro::Task<bool> isBusinessSyncEnabled(QString businessId) override;
    QCoro::Task<bool> pushBusinessSeedFirst(SyncBusinessContext, PendingSyncRow,
                                            std::optional<BusinessDevice>) override;
    QCoro::Task<bool> pushBusinessBatch(SyncBusinessContext, QList<PendingSyncRow>,
                                        std::optional<BusinessDevice>) override;
    QCoro::Task<bool> maybeRunSnapshotReconciliation(SyncBusinessContext) override;
    QCoro::Task<bool> pullBusinessChanges(SyncBusinessContext) override;

private:
    AppDatabase& m_database;
};

} // namespace quorvane
