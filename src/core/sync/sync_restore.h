#pragma once

#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvane {

class AppDatabase;
class SnapshotFile;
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
    // server's error text or the failure. With an expected business, a
    // snapshot of any other imports nothing. Without one (a device joining),
    // a snapshot whose business names another code throws
    // PairingCodeReplacedException and writes nothing.
    QCoro::Task<int> restoreFromSyncCode(QString baseUrl, QString code, bool reconcileMissingSyncedRows,
                                         std::optional<QString> expectedBusinessId = std::nullopt);
    // code: as typed.
    QCoro::Task<int> restoreFromRecoveryCode(QString baseUrl, QString code);

    // Writes a snapshot a page of rows at a time, each page in a transaction
    // of its own, so that the counter can write between them; what ends the
    // import (deletes, stock, cursor, device) goes in a last one. A row that
    // cannot be written is skipped and logged. Stopped half way, the rows
    // written stay "synced" and the next import writes them again.
    QCoro::Task<int> importSnapshotFile(std::shared_ptr<const SnapshotFile> snapshot, QString baseUrl,
                                        QString syncCode, bool reconcileMissingSyncedRows,
                                        std::optional<QString> expectedBusinessId = std::nullopt);
    // Rows a page holds: enough that a transaction's cost is shared out, few
    // enough that a sale waits for one only briefly.
    static constexpr qsizetype kImportPage = 2000;

    // The preference that says a business had its one-time reconciliation
    // with the server's snapshot.
    static QString snapshotReconciledKey(const QString& businessId);

    // A snapshot's rows by table, parents before children.
    struct SnapshotTable {
        QString table;
        QList<QJsonObject> rows;
    };
    static QList<SnapshotTable> collectSnapshotRows(const QJsonObject& tables);
    // The business a snapshot is of: the id of its first businesses row.
    static QString snapshotBusinessId(const QList<SnapshotTable>& tables);
    // The pairing code the snapshot's business row names, normalised; none
    // when it names none or the placeholder.
    static std::optional<QString> snapshotPairingCode(const QList<SnapshotTable>& tables);

    struct ImportedRows {
        int count = 0;
        QStringList restored;
        // Restored businesses this terminal did not hold before.
        QStringList joined;
        QStringList lines;
        QSet<QString> touched;
    };
    struct SnapshotImport {
        QString businessId; // the snapshot's business; rows of any other are refused
        QString syncCode;
        qint64 serverCursor = 0;
        std::optional<qint64> authEpoch;
        bool reconcileMissingSyncedRows = false;
        // The numbering device the server gave this terminal, written with
        // the rows it restores.
        std::optional<QString> deviceCode{};
        // The server lost what this terminal had sent it (its history has
        // another name now): every row here goes again and stays as it is,
        // and rows missing from the snapshot were lost, not deleted.
        bool serverStartedOver = false;
    };
    // A row whose id is neither text nor null: nothing of the snapshot can be
    // trusted, so the whole import is undone.
    struct InvalidRowId : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // The import's database part, inside the caller's transaction: each row
    // in a savepoint of its own, so one that breaks a rule of the store is
    // skipped and logged and the rest still go in.
    static ImportedRows importSnapshotRows(SqlConnection& c, AppDatabase& database,
                                           const QList<SnapshotTable>& tables, const SnapshotImport& import);
    // The same in parts, each inside a transaction of the caller's: begin,
    // the pages in order (parents' tables first), then finish.
    static void beginSnapshotImport(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                    ImportedRows& imported);
    static void importSnapshotPage(SqlConnection& c, AppDatabase& database, const QString& table,
                                   QList<QJsonObject> rows, const SnapshotImport& import,
                                   ImportedRows& imported);
    static void finishSnapshotImport(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                     ImportedRows& imported);
    // The device code the server gave this terminal, as its number series.
    static void takeClaimedDeviceCode(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                      const QString& businessId, const SyncLogger& say);
    // A business this terminal did not hold: its number series and the
    // pairing-code count it starts from.
    static void settleJoinedBusiness(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                     const QString& businessId, const SyncLogger& say);
    // This terminal's device code for the business's sale numbers; nothing on any failure.
    // Tried again after a lost connection, with a growing pause.
    QCoro::Task<std::optional<QString>> claimServerDeviceCode(QString baseUrl, QString syncCode);
    // Throws SyncRequestError when no answer came; else nothing or the code.
    QCoro::Task<std::optional<QString>> claimServerDeviceCodeOnce(QString baseUrl, QString syncCode);
    static constexpr int kDeviceClaimAttempts = 5;
    static constexpr std::chrono::milliseconds kDeviceClaimRetryDelay{1000};

    // Deletes the business's synced customers, products, categories and
    // tables whose ids the import did not meet, as a remote delete does (a
    // product that sales or movements name stays). The ids met are kept in
    // a temporary table of the connection, not in memory.
    static void reconcileMissingSyncedSnapshotRows(SqlConnection& c, const QString& businessId,
                                                   const SyncLogger& log = {});

private:
    // Sends the request with its answer kept on disk and checks it there;
    // none when it is not a JSON object with "ok" true. An answer outside
    // 2xx throws the server's words, or failed with its status.
    QCoro::Task<std::shared_ptr<const SnapshotFile>> fetchSnapshot(SyncRequest request, QString tag,
                                                                   QString failed);

    void log(const QString& line) const {
        if (m_deps.log) m_deps.log(line);
    }

    Dependencies m_deps;
};

} // namespace quorvane
