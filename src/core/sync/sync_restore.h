#pragma once

#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quorvane {

class AppDatabase;
class SqlConnection;
class SyncPull;

// Brings a whole business from the server onto this terminal: by its
// pairing code (onboarding, a pull whose cursor the server forgot, the
// one-time reconciliation) or by its recovery code. Rows waiting to be sent
// from here keep their values; imported rows end "synced".
class SyncRestore {
public:
    struct Dependencies {
        AppDatabase* database = nullptr;
        Scheduler* scheduler = nullptr;
        QString appType{};
        HttpLimits limits{};
        SyncLogger log{};
        // Downloads and repairs pictures.
        SyncPull* assets = nullptr;
        std::function<QString()> deviceId{};
    };

    explicit SyncRestore(Dependencies dependencies);

    // code: normalised, not empty. Gives the rows imported; throws the
    // server's error text or the failure.
    QCoro::Task<int> restoreFromSyncCode(QString baseUrl, QString code, bool reconcileMissingSyncedRows);
    // code: as typed.
    QCoro::Task<int> restoreFromRecoveryCode(QString baseUrl, QString code);

    // Writes a snapshot in one transaction; a failure rolls all of it back.
    QCoro::Task<int> importExportPayload(QJsonObject snapshot, QString baseUrl, QString syncCode,
                                         bool reconcileMissingSyncedRows);
    // This terminal's device code for the business's sale numbers; nothing on any failure.
    QCoro::Task<std::optional<QString>> claimServerDeviceCode(QString baseUrl, QString syncCode);

    // Deletes the business's synced customers, products, categories and
    // tables whose ids the snapshot does not hold.
    static void reconcileMissingSyncedSnapshotRows(SqlConnection& c, const QString& businessId,
                                                   const QHash<QString, QSet<QString>>& snapshotIds);

private:
    void log(const QString& line) const {
        if (m_deps.log) m_deps.log(line);
    }

    Dependencies m_deps;
};

} // namespace quorvane
