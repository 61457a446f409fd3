#pragma once

#include "core/database/tables/businesses.h"
#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"
#include "core/sync/sync_run_steps.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppDatabase;
class SyncPull;
class SyncPush;

// The owner's sync switch as the server holds it, the business's pairing
// code, and the start-up refresh of the business profile.
class SyncPolicy {
public:
    static constexpr qint64 kProfileProbeCooldownMs = 120 * 1000;

    struct Dependencies {
        AppDatabase* database = nullptr;
        Scheduler* scheduler = nullptr;
        QString appType{};
        HttpLimits limits{};
        SyncLogger log{};
        // For a 409 that says the code is linked elsewhere.
        SyncPush* push = nullptr;
        // For the profile's logo.
        SyncPull* assets = nullptr;
        std::function<void()> clearRetryBackoff{};
        std::function<void(bool inProgress)> setRestoreInProgress{};
    };

    explicit SyncPolicy(Dependencies dependencies);

    static QString policyEpochKey(const QString& businessId);
    static QString profileFingerprintKey(const QString& businessId);
    static QString profileNextProbeKey(const QString& businessId);
    // The eight metadata values joined by "|", missing ones by their default.
    static QString businessMetaFingerprint(const QJsonObject& meta);

    // The server's switch, written locally when it differs or is newer;
    // nothing when the server gave no usable answer.
    QCoro::Task<std::optional<bool>> applyRemoteSyncPolicy(QString businessId, bool localEnabled,
                                                           QString baseUrl);
    // Throws with the server's outcome unless it was stored or a linked-code
    // conflict turned the switch off.
    QCoro::Task<void> pushRemoteSyncPolicy(QString baseUrl, QString businessId, bool enabled,
                                           QString syncCode);
    // The normalised code; a business without one gets a new code and is
    // sent again in full. Nothing when that failed.
    QCoro::Task<std::optional<QString>> ensureValidSyncCode(BusinessesData business);
    QCoro::Task<QString> regeneratePairingCode(QString businessId);
    // Whether the server counts a rotation of the pairing code past the one
    // this terminal holds its code under, as the pull's shut-out does. False
    // for a code made or joined here that the server has not counted yet,
    // and for a code the server refuses; none when the server gives no count.
    QCoro::Task<std::optional<bool>> pairingCodeReplaced(SyncBusinessContext business);
    // Fetches the business row when the server's metadata changed; a row
    // with unsent changes is left alone. Never throws for the server's faults.
    QCoro::Task<void> refreshBusinessProfile(SyncBusinessContext business);

private:
    QCoro::Task<std::optional<QJsonObject>> fetchBusinessExportMeta(QString baseUrl, QString syncCode);
    // None when no answer came.
    QCoro::Task<std::optional<SyncResponse>> requestBusinessExportMeta(QString baseUrl, QString syncCode);
    QCoro::Task<bool> shouldFetchBusinessProfile(QString businessId, QString baseUrl, QString syncCode);
    void armProfileProbeCooldown(const QString& businessId);
    QCoro::Task<QString> storeNewSyncCode(QString businessId);
    void log(const QString& line) const {
        if (m_deps.log) m_deps.log(line);
    }

    Dependencies m_deps;
};

} // namespace quorvane
