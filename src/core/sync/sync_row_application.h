#pragma once

#include "core/sync/sync_http.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace quorvane {

class AppDatabase;
class SqlConnection;

// Writes rows that came from the cloud server into the local store: the pull,
// the restore and the profile refresh all go through here. Runs on the
// database worker, one statement at a time, inside whatever transaction the
// caller holds. Only the synchronised tables and their known columns ever
// reach a statement; server text never becomes a table or column name.
class SyncRowApplication {
public:
    explicit SyncRowApplication(SyncLogger log = {})
        : m_log(std::move(log)) {}

    // The columns a server row may write, by table; empty for any other table.
    static const QStringList& writableColumns(const QString& table);
    static bool isSyncedTable(const QString& table);

    // A row the server sent that cannot be stored as it is (a number out of
    // its column's range); the caller skips it and logs the reason.
    class RejectedRow : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Whether the payload, as far as it tells, belongs to the business: a
    // business id that is present must be this one (null or empty names no
    // business). Child rows carry none; rowOwnerOutside checks them through
    // their sale.
    static bool isPayloadForBusiness(const QString& businessId, const QJsonObject& payload,
                                     const QString& table);
    // The other business a write of this row would reach, through the stored
    // row with that id or, for a sale's item or payment part, through its
    // sale; none when every row it touches is the business's own.
    static std::optional<QString> rowOwnerOutside(SqlConnection& connection, const QString& businessId,
                                                  const QString& table, const QString& rowId,
                                                  const QJsonObject& payload);

    // Never fail: an unknown table, an empty id or a database error say false.
    static bool isRowPending(SqlConnection& connection, const QString& rowId, const QString& table);
    static bool rowExists(SqlConnection& connection, const QString& rowId, const QString& table);

    // Whether a business row already held here takes the pairing code that
    // arrives with it. Only a device joining by the code the server answers
    // to now does: any other version may carry a code replaced since, and
    // every request would then go out under it.
    enum class PairingCode { keepLocal, takeArriving };
    // Inserts or updates one row by id. A local row waiting to be sent keeps
    // its values, and so does one further on than the arriving version
    // (rivalOf, ties to the arriving one); a written row ends "synced" so it
    // is never sent back. True when a row was written. A number out of its
    // column's range throws RejectedRow before anything is written; database
    // errors reach the caller.
    // With unchanged given, a stored "synced" row that already holds every
    // value is left unwritten (no write, no live query woken) and counts as
    // written; *unchanged tells it apart.
    bool upsertFromPayload(SqlConnection& connection, const QString& table, const QJsonObject& payload,
                           PairingCode code = PairingCode::keepLocal, bool* unchanged = nullptr) const;

    // Which of two versions of a row stays. A sale closed, refunded or with
    // more paid, a kitchen item further on, a payment method or expense
    // removed stays; then the later edit of a row that dates its edits. Where
    // that cannot tell them apart, ties go to the greater values, column by
    // column, when each terminal sent its own before it had read the other's
    // (every terminal compares the same two versions alike, whichever it
    // holds); otherwise the arriving version came later and wins. Pictures,
    // local stock and a business's pairing code take no part.
    enum class Rival { same, local, remote };
    enum class Tie { greaterValues, arriving };
    static Rival rivalOf(SqlConnection& connection, const QString& table, const QString& rowId,
                         const QJsonObject& payload, Tie tie = Tie::greaterValues);
    // Two versions of a sale's line settle its kitchen status and its
    // quantity apart: the status only moves on, and a quantity changed on
    // one terminal stays over a version that still carries the one from
    // before (both changed it: the greater). When the line that stays is
    // neither version, or is to go out again over the other (`sentLately`:
    // this terminal's version may have reached the server after it), writes
    // it here to be sent and says true; otherwise rivalOf tells which of the
    // two stays.
    static bool mergeLine(SqlConnection& connection, const QString& rowId, const QJsonObject& payload,
                          bool sentLately = false);
    // The count of the choice that set a line's quantity, as a version of the
    // line carries it: every choice counts past all those its terminal had
    // heard of, so the greater is the later. None from a terminal or server
    // that does not carry it; the line is then weighed by its values alone.
    static std::optional<qint64> lineStampOf(const QJsonObject& payload);
    // A version of a line of this business that carried `stamp` was weighed
    // here: later choices count past it, and the quantity held now is counted
    // as that choice's at least, unless the line holds back a later version
    // (`held` false) that it is still to give way to.
    static void noteLineStamp(SqlConnection& connection, const QString& businessId, const QString& rowId,
                              qint64 stamp, bool held);
    // A product's stock as every terminal counts it: the sum of its
    // movements, below zero too. An SQL expression over a `products` row.
    static QString stockOfMovements();
    // Sets a synced row to be sent again, and back.
    static void sendAgain(SqlConnection& connection, const QString& table, const QString& rowId);
    static void settleAsSent(SqlConnection& connection, const QString& table, const QString& rowId);
    // Sets this terminal's sent delete of the row to be sent again; false
    // when it has none.
    static bool sendDeleteAgain(SqlConnection& connection, const QString& businessId, const QString& table,
                                const QString& rowId);

    // Applies a remote delete to a row of the business; true when it was
    // applied. Foreign keys are not enforced here, so the declared ON DELETE
    // actions are done by hand: a product that a sale item or a stock
    // movement names is kept (RESTRICT), a deleted category's products and a
    // deleted customer's sales lose the reference (SET NULL).
    bool applyDeleteFromPayload(SqlConnection& connection, const QString& businessId,
                                const QJsonObject& payload, const QString& rowId, const QString& table,
                                const QDateTime& now) const;
    // Deletes one products, categories, customers or restaurant_tables row of
    // the business the same way; false (logged) when a reference keeps it.
    bool deleteBusinessRow(SqlConnection& connection, const QString& businessId, const QString& table,
                           const QString& rowId) const;

    // Reads a wire or stored value as a date-time: seconds since the epoch
    // (number or digits) or ISO 8601.
    static std::optional<QDateTime> toDateTimeOrNull(const QVariant& value);
    static std::optional<QDateTime> toDateTimeOrNull(const QJsonValue& value);

    // Date-times bind as whole seconds, the unit of every date-time column.
    static QVariant toSqliteBindValue(const QVariant& value);
    static int runCustomStatement(SqlConnection& connection, const QString& sql, const QVariantList& values);

    // Announces the synchronised tables among these as changed, once each.
    static void notifyTablesUpdated(SqlConnection& connection, const QStringList& tables);

    // Before a business_devices row of the business is written: when this
    // terminal numbers with another row of the same code and the arriving row
    // is the older, this terminal's device moves onto a free code first, so
    // that both rows can be stored.
    static void yieldDeviceCodeTo(SqlConnection& connection, AppDatabase& database, const QString& businessId,
                                  const QJsonObject& payload, const SyncLogger& log);

    // A stored picture reference a server row may carry: a marker, or a path
    // relative to one of the image folders that cannot climb out of it.
    static bool isAcceptableAssetReference(const QString& value);

private:
    void log(const QString& line) const {
        if (m_log) m_log(line);
    }
    // Writes the line that stays of two versions when it is neither as it
    // is here nor the arriving one to be taken as it stands (see mergeLine).
    static bool writeMergedLine(SqlConnection& connection, const QString& rowId, const QVariantList& mine,
                                const QVariantList& theirs, bool theirAmounts, qsizetype myStep,
                                qsizetype theirStep, const QVariant& myStatus, const QVariant& theirStatus,
                                bool sentLately, bool unchangedHere);
    // Sets "synced" on a row whose change the update trigger just turned
    // back to pending.
    static void settleSynced(SqlConnection& connection, const QString& table, const QString& id);
    // Whether the stored row is "synced" and holds these values already.
    static bool holdsAlready(SqlConnection& connection, const QString& table, const QStringList& columns,
                             const QVariantList& values, PairingCode code);

    SyncLogger m_log;
};

} // namespace quorvane
