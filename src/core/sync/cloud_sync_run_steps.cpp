/*
 * Joins the push, pull, restore, policy and realtime parts into one set of run steps that share a
 * database, scheduler, limits and log. Most methods forward to one part. The parts reach the
 * engine through callbacks that look up m_hooks when they run, so the steps can be built before
 * attach() fills the hooks. Snapshot restores meet in restoreSnapshot, whether they start from an
 * entered code, a pull or the one-time reconciliation, and it signals to the engine that a restore
 * is running.
 */
#include "core/sync/cloud_sync_run_steps.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"
#include "platform/preference_store.h"

namespace quorvane {

// Members are initialised in declaration order: m_log and m_recent must come before the parts that
// copy or point to them, and m_push and m_pull before m_restore and m_policy. The callbacks
// capture this, so the object has to stay at one address.
CloudSyncRunSteps::CloudSyncRunSteps(AppDatabase& database, Scheduler& scheduler, QString appType,
                                     HttpLimits limits, SyncLogger log)
    : LocalOnlySyncRunSteps(database)
    , m_db(database)
    , m_log(log ? std::move(log) : SyncLogger(writeSyncLog))
    , m_recent(&database.preferenceStore())
    , m_push({.database = &database,
              .scheduler = &scheduler,
              .appType = appType,
              .limits = limits,
              .log = m_log,
              .recent = &m_recent,
              .serverStartedOver =
                  [this] {
                      // The check is needed because calling an empty std::function throws. Until
                      // attach() sets the hook, the event is dropped.
                      if (m_hooks.serverStartedOver) m_hooks.serverStartedOver();
                  }})
    , m_pull({.database = &database,
              .scheduler = &scheduler,
              .appType = appType,
              .limits = limits,
              .log = m_log,
              .requestBusinessWipe =
                  [this](const QString& id) {
                      // Nothing is wiped here; the pull's request is passed on to the engine with
                      // the business id.
                      if (m_hooks.requestBusinessWipe) m_hooks.requestBusinessWipe(id);
                  },
              .restoreFromSnapshot =
                  [this](SyncBusinessContext business) { return restoreOwnSnapshot(business); },
              .recent = &m_recent,
              .serverStartedOver =
                  [this] {
                      // The same hook as the push uses, so the engine hears of it alike from
                      // either direction.
                      if (m_hooks.serverStartedOver) m_hooks.serverStartedOver();
                  }})
    , m_restore({.database = &database,
                 .scheduler = &scheduler,
                 .appType = appType,
                 .limits = limits,
                 .log = m_log,
                 .assets = &m_pull,
                 .deviceId = [this] { return m_hooks.deviceId ? m_hooks.deviceId() : QString(); }})
    , m_policy({.database = &database,
                .scheduler = &scheduler,
                .appType = appType,
                .limits = limits,
                .log = m_log,
                .push = &m_push,
                .assets = &m_pull,
                .clearRetryBackoff =
                    [this] {
                        if (m_hooks.clearRetryBackoff) m_hooks.clearRetryBackoff();
                    },
                .setRestoreInProgress =
                    [this](bool on) {
                        // The restores below raise and lower this same hook around their own work.
                        if (m_hooks.setRestoreInProgress) m_hooks.setRestoreInProgress(on);
                    }})
    , m_realtime({.database = &database,
                  .scheduler = &scheduler,
                  .appType = appType,
                  .limits = limits,
                  .log = m_log,
                  .baseUrl = [this] { return m_hooks.baseUrl ? m_hooks.baseUrl() : std::nullopt; },
                  .deviceId = [this] { return m_hooks.deviceId ? m_hooks.deviceId() : QString(); },
                  // Without an engine nothing asks for sockets.
                  .isStopped = [this] { return !m_hooks.isStopped || m_hooks.isStopped(); },
                  .requestSync =
                      [this] {
                          if (m_hooks.requestSync) m_hooks.requestSync();
                      },
                  .serverReached =
                      [this] {
                          // Reaching the server over the realtime part is passed on as the end of
                          // the engine's retry wait.
                          if (m_hooks.endRetryWait) m_hooks.endRetryWait();
                      }}) {}

// Taken from SyncRestore instead of being built here, so both classes agree on the preference key.
QString CloudSyncRunSteps::snapshotReconciledKey(const QString& businessId) {
    return SyncRestore::snapshotReconciledKey(businessId);
}

// Arguments arrive by value so that the coroutine frame owns them while it is suspended, and are
// then moved on to the part. The other forwarding steps follow the same pattern.
QCoro::Task<std::optional<bool>>
CloudSyncRunSteps::applyRemoteSyncPolicy(QString businessId, bool localEnabled, QString baseUrl) {
    co_return co_await m_policy.applyRemoteSyncPolicy(std::move(businessId), localEnabled,
                                                      std::move(baseUrl));
}

QCoro::Task<std::optional<QString>> CloudSyncRunSteps::ensureValidSyncCode(BusinessesData business) {
    co_return co_await m_policy.ensureValidSyncCode(std::move(business));
}

QCoro::Task<void> CloudSyncRunSteps::refreshBusinessProfile(SyncBusinessContext business) {
    co_await m_policy.refreshBusinessProfile(std::move(business));
}

QCoro::Task<std::optional<bool>> CloudSyncRunSteps::pairingCodeReplaced(SyncBusinessContext business) {
    co_return co_await m_policy.pairingCodeReplaced(std::move(business));
}

QCoro::Task<bool> CloudSyncRunSteps::pushBusinessSeedFirst(SyncBusinessContext business, PendingSyncRow row,
                                                           std::optional<BusinessDevice> device) {
    co_return co_await m_push.pushBusinessSeedFirst(std::move(business), std::move(row), std::move(device));
}

QCoro::Task<bool> CloudSyncRunSteps::pushBusinessBatch(SyncBusinessContext business,
                                                       QList<PendingSyncRow> rows,
                                                       std::optional<BusinessDevice> device) {
    co_return co_await m_push.pushBusinessBatch(std::move(business), std::move(rows), std::move(device));
}

// True means the reconciliation is done, now or on an earlier call; false leaves it to be tried
// again on a later call.
QCoro::Task<bool> CloudSyncRunSteps::maybeRunSnapshotReconciliation(SyncBusinessContext business) {
    PreferenceStore& preferences = m_db.preferenceStore();
    const QString key = snapshotReconciledKey(business.businessId);
    // The flag is kept per business, and an unset preference counts as not done.
    if (preferences.getBool(key).value_or(false)) co_return true;
    try {
        // Passes a copy, since the business id is still needed for the log lines afterwards.
        const int restored = co_await restoreOwnSnapshot(business);
        // A restore that reports 0 leaves the flag unset, so the next call runs it again; 1 or
        // more completes it for good.
        if (restored < 1) co_return false;
        // Set after the restore has returned. Set any earlier, a failed restore would be skipped
        // from then on.
        preferences.setBool(key, true);
        log(QStringLiteral("Completed v11 snapshot reconciliation for %1").arg(business.businessId));
        co_return true;
    } catch (const std::exception& e) {
        // A failure is logged and turned into false instead of reaching the caller, and the flag
        // stays unset. Exceptions not derived from std::exception still pass through.
        log(QStringLiteral("Deferred v11 snapshot reconciliation for %1: %2")
                .arg(business.businessId, QString::fromUtf8(e.what())));
    }
    co_return false;
}

// A pull can call back into restoreOwnSnapshot through the restoreFromSnapshot callback, so this
// step may also raise the restore hook.
QCoro::Task<bool> CloudSyncRunSteps::pullBusinessChanges(SyncBusinessContext business) {
    co_return co_await m_pull.pullBusinessChanges(std::move(business));
}

QCoro::Task<void> CloudSyncRunSteps::pushRemoteSyncPolicy(QString baseUrl, QString businessId, bool enabled,
                                                          QString syncCode) {
    co_await m_policy.pushRemoteSyncPolicy(std::move(baseUrl), std::move(businessId), enabled,
                                           std::move(syncCode));
}

QCoro::Task<QString> CloudSyncRunSteps::regeneratePairingCode(QString businessId) {
    co_return co_await m_policy.regeneratePairingCode(std::move(businessId));
}

// No expected business is given, so the code alone decides which one is restored.
// restoreOwnSnapshot, by contrast, ties the restore to one id.
QCoro::Task<int> CloudSyncRunSteps::restoreFromSyncCode(QString baseUrl, QString code,
                                                        bool reconcileMissingSyncedRows) {
    co_return co_await restoreSnapshot(std::move(baseUrl), std::move(code), reconcileMissingSyncedRows,
                                       std::nullopt);
}

// Asks for missing synced rows to be reconciled as well, which restoreFromSyncCode leaves to its
// caller.
QCoro::Task<int> CloudSyncRunSteps::restoreOwnSnapshot(SyncBusinessContext business) {
    // The business's own code names its snapshot; one of any other business
    // must not touch that business's rows here.
    co_return co_await restoreSnapshot(business.baseUrl, business.syncCode, true, business.businessId);
}

// Brackets the restore with the in-progress hook, turning it on before the first request and off
// again on success and failure alike.
QCoro::Task<int> CloudSyncRunSteps::restoreSnapshot(QString baseUrl, QString code,
                                                    bool reconcileMissingSyncedRows,
                                                    std::optional<QString> expectedBusinessId) {
    if (m_hooks.setRestoreInProgress) m_hooks.setRestoreInProgress(true);
    std::exception_ptr failure;
    int restored = 0;
    try {
        restored = co_await m_restore.restoreFromSyncCode(
            std::move(baseUrl), std::move(code), reconcileMissingSyncedRows, std::move(expectedBusinessId));
    } catch (...) {
        // Held instead of left to propagate, so that the hook is turned off before the caller sees
        // the error.
        failure = std::current_exception();
    }
    if (m_hooks.setRestoreInProgress) m_hooks.setRestoreInProgress(false);
    // Rethrows the same exception with its type intact; the 0 still in restored is not returned as
    // a result.
    if (failure) std::rethrow_exception(failure);
    co_return restored;
}

// Uses the same bracket as restoreSnapshot, but a recovery code goes to its own restore call, with
// neither an expected business nor a reconcile choice.
QCoro::Task<int> CloudSyncRunSteps::restoreFromRecoveryCode(QString baseUrl, QString code) {
    if (m_hooks.setRestoreInProgress) m_hooks.setRestoreInProgress(true);
    std::exception_ptr failure;
    int restored = 0;
    try {
        restored = co_await m_restore.restoreFromRecoveryCode(std::move(baseUrl), std::move(code));
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on both paths, because the catch above lets nothing skip it.
    if (m_hooks.setRestoreInProgress) m_hooks.setRestoreInProgress(false);
    if (failure) std::rethrow_exception(failure);
    co_return restored;
}

} // namespace quorvane
