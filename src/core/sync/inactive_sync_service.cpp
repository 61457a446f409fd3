#include "core/sync/inactive_sync_service.h"

#include <stdexcept>

namespace quorvane {

QCoro::Task<void> InactiveSyncService::runOnce(bool) {
    co_return;
}

QCoro::Task<void> InactiveSyncService::pushRemoteSyncPolicy(QString, bool, QString) {
    throw std::runtime_error("Cloud sync is not available in this build");
    co_return;
}

QCoro::Task<QString> InactiveSyncService::regeneratePairingCode(QString) {
    throw std::runtime_error("Cloud sync is not available in this build");
    co_return QString();
}

QCoro::Task<int> InactiveSyncService::restoreBusinessFromSyncCode(QString, bool) {
    co_return 0;
}

QCoro::Task<int> InactiveSyncService::restoreBusinessFromRecoveryCode(QString) {
    co_return 0;
}

} // namespace quorvane
