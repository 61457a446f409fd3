#pragma once

#include "core/database/pending_sync_row.h"
#include "core/database/sql/sql_connection.h"
#include "core/database/sync_status.h"
#include "core/database/tables/sale_items.h"
#include "core/database/tables/sync_states.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane {

class AppDatabase;

struct PendingSyncCounts {
    qint64 total = 0; // "pending" and "failed"
    qint64 failed = 0;

    bool operator==(const PendingSyncCounts&) const = default;
};

// The sync engine's bookkeeping. Raw SQL except the sync state writes, so
// live queries do not re-run for the engine's own marks. Worker forms only;
// callers go through AppDatabase::async or pass their transaction's connection.
class SyncDao {
public:
    explicit SyncDao(AppDatabase& db)
        : m_db(db) {}

    // Every row of the business that is "pending" or "failed", table by table,
    // the business row first; money columns as amounts.
    QList<PendingSyncRow> pendingSyncRowsForBusiness(SqlConnection& c, const QString& businessId) const;
    // Up to `limit` of the rows pendingSyncRowsForBusiness gives, in the
    // order they are sent: tables by name, rows by key, starting after
    // `after`. Each page is a search of the indexes over the waiting rows, so
    // it costs the same whether a hundred rows wait or a year of them.
    QList<PendingSyncRow> pendingSyncRowsPage(SqlConnection& c, const QString& businessId,
                                              const std::optional<PendingSyncPosition>& after,
                                              int limit) const;
    // Where a page ending with this row ended.
    static PendingSyncPosition positionOf(const PendingSyncRow& row);
    // The business's own row while it waits to be sent.
    std::optional<PendingSyncRow> pendingBusinessRow(SqlConnection& c, const QString& businessId) const;
    bool hasPendingSyncRows(SqlConnection& c, const QString& businessId) const;
    // How many rows pendingSyncRowsForBusiness would give, and how many of
    // them are "failed", without reading the rows.
    PendingSyncCounts pendingSyncCountsForBusiness(SqlConnection& c, const QString& businessId) const;
    // Sets the status of those sent rows of one table that still hold the
    // values they were sent with (their status aside), in one transaction: a
    // row edited while the server answered keeps its status and goes next
    // run. Rows already in that status are left alone. Gives the ids marked.
    QStringList markRowsSyncStatusIfUnchanged(SqlConnection& c, const QString& businessId,
                                              const QString& table, const QList<PendingSyncRow>& sent,
                                              SyncStatus status) const;
    // Refuses any table outside AppDatabase::syncMarkableTableNames().
    void markRowsSyncStatus(SqlConnection& c, const QStringList& ids, SyncStatus status,
                            const QString& table) const;

    qint64 lastPulledCursorForBusiness(SqlConnection& c, const QString& businessId) const;
    void updatePullCursorForBusiness(SqlConnection& c, const QString& businessId, qint64 cursor,
                                     const std::optional<QString>& lastError) const;
    void markPushAtForBusiness(SqlConnection& c, const QString& businessId,
                               const std::optional<QString>& lastError) const;
    // The pairing-code rotation count of a business held under a code this
    // terminal made or joined with, before the server named its count: the
    // next count met is that code's own, not a rotation made elsewhere.
    static constexpr qint64 kAuthEpochToLearn = -1;
    qint64 lastKnownAuthEpochForBusiness(SqlConnection& c, const QString& businessId) const;
    void setLastKnownAuthEpochForBusiness(SqlConnection& c, const QString& businessId, qint64 epoch) const;

    // deletedAt defaults to now; kept to the millisecond.
    void queueSyncDeleteTombstone(SqlConnection& c, const QString& businessId, const QString& rowId,
                                  const QString& table,
                                  const std::optional<QDateTime>& deletedAt = std::nullopt) const;
    // Before this terminal changes a line's quantity: notes the change, and
    // the quantity the server holds if none is known yet (see
    // AppDatabase::ensureLineQuantityTables).
    void keepLineQuantityBase(SqlConnection& c, const SaleItem& item) const;
    // These lines went out as they are, whether the server answered or not;
    // it took those `accepted`.
    void noteSentLineQuantities(SqlConnection& c, const QList<PendingSyncRow>& sent,
                                const QSet<QString>& accepted) const;
    // These lines were sent and a pull read to the server's end after them:
    // the quantity last sent is the server's, and a quantity that arrives now
    // was set later. A line changed again since keeps its change noted.
    void settleLineQuantityBases(SqlConnection& c, const QStringList& itemIds) const;
    // Remembers a delete read from the server, unless one of the row is
    // kept already, so that an edit made without knowing of it cannot bring
    // the row back; stored as sent and forgotten like any sent delete.
    void rememberPulledDelete(SqlConnection& c, const QString& businessId, const QString& rowId,
                              const QString& table, const QDateTime& deletedAt) const;
    // Forgets accepted deletions made at or before the cutoff.
    void purgeSyncedTombstones(SqlConnection& c, const QString& businessId, const QDateTime& cutoff) const;

    // Marks the business and every row of it pending, in one transaction.
    void markBusinessTreePending(SqlConnection& c, const QString& businessId) const;

    // Deletes one business and every row that hangs off it, in one transaction.
    void wipeBusinessData(SqlConnection& c, const QString& businessId) const;

    // Empties every table of the store in one transaction.
    void wipeAllUserData(SqlConnection& c) const;

private:
    std::optional<SyncState> syncStateRow(SqlConnection& c, const QString& businessId) const;
    void writeSyncState(SqlConnection& c, const QString& businessId,
                        const std::function<void(SyncStatesCompanion&)>& fill) const;

    AppDatabase& m_db;
};

} // namespace quorvane
