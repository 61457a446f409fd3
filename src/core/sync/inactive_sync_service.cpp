/*
 * Serves as the sync service when no server is configured: a run finishes at once, and actions
 * that need a server throw SyncUnavailableException.
 */
#include "core/sync/inactive_sync_service.h"

#include "core/utils/sync_codes.h"

namespace quorvane {

namespace {
// A restore that reached no server must not read as "nothing to restore".
const char* const kNoServer = "No sync server is configured";
constexpr int kRecoveryCodeMinLength = 32;
} // namespace

QCoro::Task<void> InactiveSyncService::runOnce(bool) {
    co_return;
}

QCoro::Task<void> InactiveSyncService::pushRemoteSyncPolicy(QString, bool, QString) {
    throw SyncUnavailableException("Cloud sync is not available in this build");
    // Not reached, but it makes this a coroutine, so the exception arrives when the task is
    // awaited.
    co_return;
}

QCoro::Task<QString> InactiveSyncService::regeneratePairingCode(QString) {
    throw SyncUnavailableException("Cloud sync is not available in this build");
    co_return QString();
}

QCoro::Task<int> InactiveSyncService::restoreBusinessFromSyncCode(QString code, bool) {
    // A blank code is nothing to restore, not an error.
    if (code.trimmed().isEmpty()) co_return 0;
    throw SyncUnavailableException(kNoServer);
}

QCoro::Task<int> InactiveSyncService::restoreBusinessFromRecoveryCode(QString code) {
    // Measured after normalising: 31 characters return 0, 32 throw.
    if (normalizeRecoveryCodeInput(code).size() < kRecoveryCodeMinLength) co_return 0;
    throw SyncUnavailableException(kNoServer);
}

} // namespace quorvane
