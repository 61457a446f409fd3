#pragma once

#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"
#include "core/sync/sync_recent_pushes.h"
#include "core/sync/sync_run_steps.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quorvane {

class AppDatabase;
class SqlConnection;

// Brings a business's changes from its other terminals: asks the server for
// what follows the stored cursor, writes each change unless this terminal
// still has to send that row, and moves the cursor only when nothing was
// held back. A read from the start moves it anyway and keeps what it held
// back for the next pull: a terminal at cursor 0 could not tell that the
// server lost what it was sent.
class SyncPull {
public:
    static constexpr int kPageSize = 400;
    // Full pages pulled one after another in one run, at most.
    static constexpr int kMaxPagesPerRun = 50;
    // A change that held the cursor back this many pulls in a row stops
    // holding it, so one stuck row cannot freeze the business's later changes.
    static constexpr int kMaxHoldBacks = 3;

    struct Dependencies {
        AppDatabase* database = nullptr;
        Scheduler* scheduler = nullptr;
        QString appType{};
        HttpLimits limits{};
        SyncLogger log{};
        // Asked to sign out and wipe the business once the run is over.
        std::function<void(const QString& businessId)> requestBusinessWipe{};
        // A full snapshot import with reconciliation, for a cursor the server
        // no longer keeps history for; gives the rows imported. Unset: fails.
        std::function<QCoro::Task<int>(SyncBusinessContext business)> restoreFromSnapshot{};
        // The rows the push sent whose place at the server is not known yet.
        SyncRecentPushes* recent = nullptr;
        // Told when the server lost what this terminal had sent it and
        // everything was set to go again.
        std::function<void()> serverStartedOver{};
    };

    explicit SyncPull(Dependencies dependencies);

    // True when the answers were applied; failures store their code and give
    // false. Pages follow one another while they come back full.
    QCoro::Task<bool> pullBusinessChanges(SyncBusinessContext business);

    // Fetches the picture a marker names into the image folders; gives its
    // stored relative path, or nothing (logged) when it could not be had.
    QCoro::Task<std::optional<QString>> downloadAssetToLocalPath(QString marker, QString column,
                                                                 QString rowId, QString baseUrl,
                                                                 QString syncCode, QString table);
    // "{table}_{row}_{column}[_{hash12}]{ext}" with every character that could
    // leave the folder replaced.
    static QString assetFileName(const QString& table, const QString& rowId, const QString& column,
                                 const QString& hash, const QString& extension);
    static constexpr qint64 kMaxAssetBytes = 20 * 1024 * 1024;

    // Puts a downloaded local path in place of the marker in a product's
    // image or a business's logo; a failed download leaves the marker.
    QCoro::Task<QJsonObject> materializeAssetReferencesInPayload(QJsonObject payload, QString rowId,
                                                                 QString baseUrl, QString syncCode,
                                                                 QString table);
    // Fetches every picture of the business still stored as a marker, and a
    // logo remembered from a failed pull. Failed downloads change nothing.
    QCoro::Task<void> repairLocalAssetMarkersForBusiness(QString businessId, QString baseUrl,
                                                         QString syncCode);

    static QString pendingBusinessLogoAssetRefKey(const QString& businessId);
    std::optional<QString> pendingBusinessLogoAssetRef(const QString& businessId) const;
    void setPendingBusinessLogoAssetRef(const QString& marker, const QString& businessId);
    void clearPendingBusinessLogoAssetRef(const QString& businessId);

    // The error stored with the cursor when changes of an answer could not
    // be written: the cursor moves on, so they would otherwise go unnoticed.
    static QString skippedRowsError(const QStringList& skipped);

    // A 404 that names an unknown pairing code.
    static bool isUnknownSyncCodeResponse(const QString& body, int status);

    // What writing one answer's changes did.
    struct Applied {
        QString counts;
        QStringList heldKeys;
        // Those of them waiting for a picture.
        QSet<QString> assetKeys;
        // Written on the worker, logged on return.
        QStringList lines;
        // Logo markers that could not be fetched, kept to fetch later.
        QStringList pendingLogos;
        // "table/row: reason" of each change that could not be written.
        QStringList skipped;
        bool assetsDeferred = false;
        bool localDeferred = false;
    };
    // Writes an answer's changes for the business inside the caller's
    // transaction, each change in a savepoint of its own: a change that
    // cannot be written (another business's row, a broken rule, a number out
    // of range) is skipped and logged and the rest still go in.
    //
    // A change of a row in `recentlySent` may have reached the server before
    // this terminal's own version: of the two, the one every terminal keeps
    // (SyncRowApplication::rivalOf) stays and is sent again, so that it is
    // the last the server takes and reaches every terminal. Any other change
    // came after what this terminal holds, yet may carry an older version (a
    // terminal that had not read this one, a page read again): it is weighed
    // the same way, ties going to it, and a version kept over it is sent
    // again. An edit of a row deleted here stays deleted.
    static Applied applyChanges(SqlConnection& connection, AppDatabase& database, const QString& businessId,
                                const QJsonArray& changes, const QDateTime& now,
                                const QSet<QString>& recentlySent = {});

private:
    // failed: stored its error code; full: applied, and more waits after it.
    enum class Page { failed, last, full };
    // The first page of a pull writes the changes carried from the last one first.
    QCoro::Task<Page> pullPage(SyncBusinessContext business, bool firstPage);
    QCoro::Task<void> storeCursor(QString businessId, qint64 cursor, std::optional<QString> error);
    QCoro::Task<void> startOver(QString businessId, std::optional<QString> history, QString reason);
    // The rows sent before a pull that read to the server's end have their
    // place among the others' changes.
    QCoro::Task<void> settleSent(QString businessId, QSet<QString> placed);
    // named: the rotation count the answer names, if it names one.
    QCoro::Task<void> checkAuthEpoch(QString businessId, std::optional<qint64> named);
    // Counts the hold-backs of this pull; gives the keys that still hold.
    QSet<QString> stillHeldBack(const QString& businessId, const QStringList& heldKeys, bool firstPage);
    void log(const QString& line) const {
        if (m_deps.log) m_deps.log(line);
    }

    Dependencies m_deps;
    // "business/table/row" to the number of pulls in a row it held back.
    QHash<QString, int> m_holdBacks;
    // Per business, changes held back by a read from the start, in the order
    // the server gave them; written first by the next pull. Lost with the
    // program: the rows they touch are still to be sent, and go as they are.
    QHash<QString, QJsonArray> m_carried;
};

} // namespace quorvane
