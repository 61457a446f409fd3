#pragma once

#include "core/database/pending_sync_row.h"
#include "core/database/sync_status.h"
#include "core/database/tables/business_devices.h"
#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"
#include "core/sync/sync_recent_pushes.h"
#include "core/sync/sync_run_steps.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace quorvane {

class AppDatabase;

// Row ids by table, tables in the order first met.
class SyncIdGroups {
public:
    void add(const QString& table, const QString& id);
    bool isEmpty() const { return m_groups.isEmpty(); }
    const QList<std::pair<QString, QStringList>>& groups() const { return m_groups; }
    QStringList ids(const QString& table) const;
    bool contains(const QString& table, const QString& id) const;
    // "{table: count, ...}" for the log.
    QString counts() const;

private:
    QList<std::pair<QString, QStringList>> m_groups;
};

// Sends a business's waiting rows to the server and records, row by row,
// what it accepted. Pictures travel beside the rows: each is uploaded first
// and the row carries the server's asset marker in its place.
class SyncPush {
public:
    struct Dependencies {
        AppDatabase* database = nullptr;
        Scheduler* scheduler = nullptr;
        QString appType{};
        HttpLimits limits{};
        SyncLogger log{};
        // Told of every row a batch sends, before it goes.
        SyncRecentPushes* recent = nullptr;
        // Told when the server lost what this terminal had sent it and
        // everything was set to go again.
        std::function<void()> serverStartedOver{};
    };

    explicit SyncPush(Dependencies dependencies);

    // True when the server accepted the batch or none of its rows could be
    // sent. An error while preparing rows (other than a picture too large to
    // send) leaves the batch unmarked and reaches the caller.
    QCoro::Task<bool> pushBusinessBatch(SyncBusinessContext business, QList<PendingSyncRow> rows,
                                        std::optional<BusinessDevice> device);
    // The business row alone; marks no row. True when the server accepted it.
    QCoro::Task<bool> pushBusinessSeedFirst(SyncBusinessContext business, PendingSyncRow row,
                                            std::optional<BusinessDevice> device);

    // True when a 409 said the pairing code is linked elsewhere; the
    // business's sync switch is then turned off.
    QCoro::Task<bool> handleConflictResponse(QString body, QString businessId, int status);
    // Records the server's epoch after this terminal rotated the pairing code.
    QCoro::Task<void> applyPushAuthResponse(QString businessId, QJsonObject response);
    // Switches the business's sync off here; a failure is only logged.
    QCoro::Task<void> turnSyncOff(QString businessId, QString failure);

    // The latest row per table and row id, at the position of the first.
    static QList<PendingSyncRow> collapsePendingRows(const QList<PendingSyncRow>& rows);

private:
    struct Batch;
    QCoro::Task<std::optional<QVariantMap>> preparePayloadForPush(Batch& batch, PendingSyncRow row);
    QCoro::Task<std::optional<QString>> uploadAssetAndBuildMarker(QString column, QString filePath,
                                                                  QString rowId, QString table,
                                                                  SyncBusinessContext business);
    // Marks the sent rows group by group (only where unchanged since sent),
    // the deferred rows pending again, and stores the outcome and any epoch.
    using Marks = QList<std::pair<SyncIdGroups, SyncStatus>>;
    // `history`: the one the server's answer names, when it accepted the batch.
    QCoro::Task<void> recordBatch(const Batch& batch, Marks marks, std::optional<QString> outcome,
                                  std::optional<qint64> epoch = std::nullopt,
                                  std::optional<QString> history = std::nullopt);
    void logStartOver(const QString& businessId, const QString& history) const;
    static Marks allFailed(const Batch& batch);
    static std::optional<qint64> pushAuthEpoch(const QJsonObject& response);
    void logEpoch(const QString& businessId, qint64 epoch) const;
    QByteArray recordBody(const SyncBusinessContext& business, const std::optional<BusinessDevice>& device,
                          const QList<QByteArray>& records, bool withAppType) const;
    void log(const QString& line) const { m_deps.log(line); }

    Dependencies m_deps;
};

} // namespace quorvane
