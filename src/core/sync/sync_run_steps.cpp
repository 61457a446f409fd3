/*
 * Supplies the fallbacks for the owner's actions and a set of steps that works without a server.
 * The base-class actions throw, so steps that do reach a server have to override them. The local
 * steps report pushes and pulls as done without touching the rows they are given, and only the
 * check of the stored switch reads the database.
 */
#include "core/sync/sync_run_steps.h"

#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/sync/sync_service.h"
#include "core/utils/sync_codes.h"

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {
const char* const kUnavailable = "Cloud sync is not available in this build";
}

QCoro::Task<std::optional<bool>> SyncRunSteps::pairingCodeReplaced(SyncBusinessContext) {
    co_return false;
}

QCoro::Task<void> SyncRunSteps::pushRemoteSyncPolicy(QString, QString, bool, QString) {
    throw SyncUnavailableException(kUnavailable);
    // Never reached, but it makes the function a coroutine: the exception is held in the task and
    // rethrown where the caller awaits it, not thrown by the call itself.
    co_return;
}

QCoro::Task<QString> SyncRunSteps::regeneratePairingCode(QString) {
    throw SyncUnavailableException(kUnavailable);
    co_return QString();
}

QCoro::Task<int> SyncRunSteps::restoreFromSyncCode(QString, QString, bool) {
    throw SyncUnavailableException(kUnavailable);
    co_return 0;
}

QCoro::Task<int> SyncRunSteps::restoreFromRecoveryCode(QString, QString) {
    throw SyncUnavailableException(kUnavailable);
    co_return 0;
}

QCoro::Task<std::optional<bool>> LocalOnlySyncRunSteps::applyRemoteSyncPolicy(QString, bool, QString) {
    // None says there is no answer; false would read as the owner having switched sync off.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LocalOnlySyncRunSteps::ensureValidSyncCode(BusinessesData business) {
    if (isPlaceholderOrMissingSyncCode(business.syncCode)) co_return std::nullopt;
    co_return normalizePairingCodeInput(business.syncCode);
}

QCoro::Task<void> LocalOnlySyncRunSteps::refreshBusinessProfile(SyncBusinessContext) {
    co_return;
}

QCoro::Task<bool> LocalOnlySyncRunSteps::isBusinessSyncEnabled(QString businessId) {
    const auto row = co_await m_database.async(&BusinessDao::getById, businessId);
    // A missing row gives false before the switch is read through it.
    co_return row && row->syncEnabled;
}

QCoro::Task<bool> LocalOnlySyncRunSteps::pushBusinessSeedFirst(SyncBusinessContext, PendingSyncRow,
                                                               std::optional<BusinessDevice>) {
    co_return true;
}

QCoro::Task<bool> LocalOnlySyncRunSteps::pushBusinessBatch(SyncBusinessContext, QList<PendingSyncRow>,
                                                           std::optional<BusinessDevice>) {
    co_return true;
}

QCoro::Task<bool> LocalOnlySyncRunSteps::maybeRunSnapshotReconciliation(SyncBusinessContext) {
    co_return true;
}

QCoro::Task<bool> LocalOnlySyncRunSteps::pullBusinessChanges(SyncBusinessContext) {
    co_return true;
}

} // namespace quorvane
