/*
 * Keeps the local side of syncing: which rows wait to be sent, what became of those sent, how far
 * pulls have come, and which rows were deleted. A table of sources describes how to select each
 * synced table, and the full read, the paged read, the counts and the status update are all built
 * from it. Rows leave as PendingSyncRow maps, and the same maps come back to be compared with the
 * stored row before its status changes. For sale lines, separate notes record the quantity the
 * server is known to hold, those sent since, and a stamp that orders changes.
 */
#include "core/database/daos/sync_dao.h"

#include "core/database/app_database.h"

#include "core/utils/uuid.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <numeric>

namespace quorvane {

namespace {

// Describes how one synced table is read. The texts are spliced into SQL as they stand, so they
// must be fixed names and never come from data.
struct PendingSource {
    const char* table;
    const char* columns;
    const char* from;
    // The business and status tests, and the sort key of a page.
    const char* businessColumn;
    // Carries the alias for joined tables, such as "sps.sync_status", because both sides of the
    // join have a column of that name.
    const char* statusColumn;
    const char* idColumn;
    // The columns a page is sorted by and resumed after. positionOf must return one value per
    // column here, in this order.
    const char* key;
    // Bare result names without an alias, compared by isMoneyColumn. Unused places are null
    // pointers; sales fills all seven, so an eighth money column there needs a larger array.
    std::array<const char*, 7> moneyColumns;
    // Payment splits and items find their business through their sale.
    bool throughSale = false;
};

// One select per table, in the order of the full read: parents before their
// children.
const std::array<PendingSource, 14> kPendingSources{{
    {"businesses",
     "id, name, logo, phone, address, currency, block_sale_when_out_of_stock, allow_credit_sales, "
     "discount_enabled, discount_mode, discount_value, tax_percent, service_charge_percent, "
     "min_stock_quantity_alert, sync_enabled, sync_code, recovery_code_hash, recovery_code_acknowledged_at, "
     "created_at, sync_status",
     "businesses",
     "id",
     "sync_status",
     "id",
     "id",
     {"discount_value"}},
    {"business_devices",
     "id, business_id, device_code, created_at, sync_status",
     "business_devices",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"payment_methods",
     "id, business_id, name, sort_order, deleted_at, sync_status",
     "payment_methods",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"categories",
     "id, business_id, name, icon_name, created_at, sync_status",
     "categories",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"restaurant_tables",
     "id, business_id, name, table_number, capacity, is_active, created_at, sync_status",
     "restaurant_tables",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"products",
     "id, business_id, name, description, price, cost_price, stock_qty, sku, barcode, image, category_id, "
     "is_available, is_service, tracks_stock, created_at, updated_at, sync_status",
     "products",
     "business_id",
     "sync_status",
     "id",
     "id",
     {"price", "cost_price"}},
    {"staff_users",
     "id, business_id, display_name, role, pin_salt, pin_hash, is_active, created_at, sync_status",
     "staff_users",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"customers",
     "id, business_id, name, phone, email, note, is_walk_in, created_at, sync_status",
     "customers",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"sales",
     "id, business_id, total_amount, discount_amount, service_charge_amount, tax_amount, final_amount, "
     "payment_method, created_at, user_id, device_id, device_code, device_sequence, sale_number, "
     "refunded_at, "
     "customer_id, sale_type, paid_amount, balance_amount, payment_status, order_status, table_name, "
     "table_number, sync_status",
     "sales",
     "business_id",
     "sync_status",
     "id",
     "id",
     {"total_amount", "discount_amount", "service_charge_amount", "tax_amount", "final_amount", "paid_amount",
      "balance_amount"}},
    {"sale_payment_splits",
     "sps.id, sps.sale_id, sps.method_name, sps.amount, sps.sync_status, s.business_id",
     "sale_payment_splits sps INNER JOIN sales s ON s.id = sps.sale_id",
     "s.business_id",
     "sps.sync_status",
     "sps.id",
     "sps.sale_id, sps.id",
     {"amount"},
     true},
    {"sale_items",
     "si.id, si.sale_id, si.product_id, si.quantity, si.price, si.total, si.item_status, si.sync_status, "
     "s.business_id, COALESCE((SELECT st.stamp FROM sync_line_stamps st WHERE st.item_id = si.id), 0) AS "
     "quantity_stamp",
     "sale_items si INNER JOIN sales s ON s.id = si.sale_id",
     "s.business_id",
     "si.sync_status",
     "si.id",
     "si.sale_id, si.id",
     {"price", "total"},
     true},
    {"stock_adjustments",
     "id, business_id, product_id, quantity_delta, reason_code, note, created_at, user_id, sync_status",
     "stock_adjustments",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
    {"expenses",
     "id, business_id, category, amount, note, expense_date, payment_method, user_id, created_at, "
     "updated_at, "
     "deleted_at, sync_status",
     "expenses",
     "business_id",
     "sync_status",
     "id",
     "id",
     {"amount"}},
    {"sync_tombstones",
     "id, business_id, target_table, target_row_id, deleted_at, sync_status",
     "sync_tombstones",
     "business_id",
     "sync_status",
     "id",
     "id",
     {}},
}};

// Binds three values in this order: the business id and the two waiting statuses.
QString fullReadSql(const PendingSource& source) {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 IN (?, ?)")
        .arg(QLatin1String(source.columns), QLatin1String(source.from), QLatin1String(source.businessColumn),
             QLatin1String(source.statusColumn));
}

// The waiting rows of a table as the indexes over them hold them: with the
// statuses written out, so that SQLite can use those partial indexes.
QString waitingTest(const PendingSource& source) {
    return QStringLiteral("%1 IN ('%2', '%3')")
        .arg(QLatin1String(source.statusColumn), syncStatusText(SyncStatus::pending),
             syncStatusText(SyncStatus::failed));
}

// The rows of a sale's children come from their own index first; the sale is
// looked up for each, so a page reads only its rows.
QString waitingFirstFrom(const PendingSource& source) {
    // SQLite keeps the left table of a CROSS JOIN as the outer loop, where it may reorder an INNER
    // JOIN and start from all sales of the business. The result is the same. A source with a
    // single table has nothing to replace.
    return QString::fromLatin1(source.from)
        .replace(QLatin1String(" INNER JOIN "), QLatin1String(" CROSS JOIN "));
}

// The reference points into a constant array that lives as long as the program, so callers may
// keep it. An unknown name throws, so a table has to be listed in kPendingSources before its rows
// can be paged or marked.
const PendingSource& sourceOf(const QString& table) {
    const auto source = std::find_if(kPendingSources.begin(), kPendingSources.end(),
                                     [&](const PendingSource& s) { return table == QLatin1String(s.table); });
    if (source == kPendingSources.end())
        throw InvalidArgumentException(QStringLiteral("Unknown sync table %1").arg(table));
    return *source;
}

// The sources in the order the engine sends them: by table name.
const std::array<const PendingSource*, 14>& sourcesInPushOrder() {
    // Sorted once, on first use. The order differs from that of the full read: "_" sorts before
    // letters, so "business_devices" comes before "businesses" and "sale_items" before "sales".
    static const std::array<const PendingSource*, 14> ordered = [] {
        std::array<const PendingSource*, 14> sources{};
        std::transform(kPendingSources.begin(), kPendingSources.end(), sources.begin(),
                       [](const PendingSource& s) { return &s; });
        // Must compare as pendingSyncRowsPage does when it looks for its place; with two different
        // orders a later page would skip or repeat tables.
        std::sort(sources.begin(), sources.end(), [](const PendingSource* a, const PendingSource* b) {
            return QString::fromLatin1(a->table) < QString::fromLatin1(b->table);
        });
        return sources;
    }();
    return ordered;
}

// The null test is needed because most sources fill fewer than seven places.
bool isMoneyColumn(const PendingSource& source, const QString& column) {
    for (const char* money : source.moneyColumns) {
        if (money && column == QLatin1String(money)) return true;
    }
    return false;
}

// Hundredths to an amount; only numbers are converted.
QVariant moneyAmount(const QVariant& value) {
    // A stored 1250 goes out as 12.5. A double is first cut to whole hundredths, so 1250.7 also
    // gives 12.5. Null and text pass through unchanged.
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return double(value.toLongLong()) / 100.0;
    case QMetaType::Double:
        return double(qint64(value.toDouble())) / 100.0;
    default:
        return value;
    }
}

// Rows of one source as the push sees them; rows without an id or business
// are left out.
void appendPendingRows(const PendingSource& source, const QList<SqlRow>& rows, QList<PendingSyncRow>& into) {
    if (rows.isEmpty()) return;
    // Every row of one select has the same columns. The maps are filled in
    // key order, so each insert lands at the end without a search.
    const QStringList names = rows.first().columnNames();
    // Holds column positions sorted by name: for the columns id, business_id, name it becomes 1,
    // 0, 2. The values can then be read by position while the map grows in key order.
    QList<int> byName(names.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [&](int a, int b) { return names.at(a) < names.at(b); });
    QList<bool> money;
    for (const QString& name : names)
        money.append(isMoneyColumn(source, name));
    // Positions are looked up once, from the first row, and reused for the rest. A business row is
    // its own business, so its id takes the place of business_id.
    const int idColumn = rows.first().indexOf(QStringLiteral("id"));
    const int businessColumn = rows.first().indexOf(QLatin1String(source.table) == QLatin1String("businesses")
                                                        ? QStringLiteral("id")
                                                        : QStringLiteral("business_id"));
    const QString table = QString::fromLatin1(source.table);
    into.reserve(into.size() + rows.size());
    for (const SqlRow& row : rows) {
        const QVariant id = row.value(idColumn);
        if (!id.isValid() || !row.value(businessColumn).isValid()) continue;
        QVariantMap data;
        for (const int i : byName)
            data.insert(data.cend(), names.at(i), money.at(i) ? moneyAmount(row.value(i)) : row.value(i));
        into.append({table, id.toString(), std::move(data)});
    }
}

// Walks both maps side by side, which works because a QVariantMap is sorted by key. Equal sizes
// are checked first, so the second iterator cannot run past its end. The status is skipped, so a
// row sent while "pending" and now "failed" still counts as unchanged.
bool sameApartFromStatus(const QVariantMap& a, const QVariantMap& b) {
    if (a.size() != b.size()) return false;
    for (auto it = a.cbegin(), other = b.cbegin(); it != a.cend(); ++it, ++other) {
        if (it.key() != other.key()) return false;
        if (it.key() == QLatin1String("sync_status")) continue;
        if (it.value() != other.value()) return false;
    }
    return true;
}

// A count of 3 gives "?, ?, ?".
QString placeholders(qsizetype count) {
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// Up to `limit` waiting rows of one table, after the given key or from its start.
void readPendingPage(SqlConnection& c, const PendingSource& source, const QString& businessId,
                     const QStringList& after, int limit, QList<PendingSyncRow>& into) {
    // Sorting and resuming use the same key text. Its last column is the row id, so no two rows
    // tie and a page border falls between two definite rows.
    const QString key = QString::fromLatin1(source.key);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 = ?")
                      .arg(QLatin1String(source.columns), waitingFirstFrom(source), waitingTest(source),
                           QLatin1String(source.businessColumn));
    QVariantList params{businessId};
    if (!after.isEmpty()) {
        // SQLite compares row values from left to right. After sale "s1", item "i5" come "s1",
        // "i6" and then "s2", "i1", but not "s1", "i4". Values are bound in the order business,
        // key, limit, as their placeholders appear.
        sql += QStringLiteral(" AND (%1) > (%2)").arg(key, placeholders(after.size()));
        for (const QString& value : after)
            params.append(value);
    }
    sql += QStringLiteral(" ORDER BY %1 LIMIT ?").arg(key);
    params.append(limit);
    appendPendingRows(source, c.select(sql, params), into);
}

} // namespace

// Reads every waiting row of the business at once, with tables in the order of kPendingSources.
// Within a table no order is asked for, so a page position cannot be taken from this result.
QList<PendingSyncRow> SyncDao::pendingSyncRowsForBusiness(SqlConnection& c, const QString& businessId) const {
    const QVariantList params{businessId, syncStatusText(SyncStatus::pending),
                              syncStatusText(SyncStatus::failed)};
    QList<PendingSyncRow> pending;
    for (const PendingSource& source : kPendingSources)
        appendPendingRows(source, c.select(fullReadSql(source), params), pending);
    return pending;
}

QList<PendingSyncRow> SyncDao::pendingSyncRowsPage(SqlConnection& c, const QString& businessId,
                                                   const std::optional<PendingSyncPosition>& after,
                                                   int limit) const {
    QList<PendingSyncRow> page;
    // Without a position the first table is read from its start; otherwise tables are skipped
    // until the place is found.
    bool started = !after;
    for (const PendingSource* source : sourcesInPushOrder()) {
        // Leaving here once the page is full also keeps the remaining limit above zero, which
        // matters because SQLite reads a negative LIMIT as no limit.
        if (qsizetype(limit) <= page.size()) break;
        QStringList from;
        if (!started) {
            // After the position "customers", "c7" the tables sorting before customers are
            // skipped, customers resumes after "c7", and expenses and the later ones are read from
            // their start.
            const int order = QString::fromLatin1(source->table).compare(after->table);
            if (order < 0) continue;
            if (order == 0) from = after->key;
            started = true;
        }
        // Each table may fill only what is left of the page: with a limit of 100 and 30 rows
        // found, the next is asked for 70.
        readPendingPage(c, *source, businessId, from, limit - int(page.size()), page);
    }
    return page;
}

// Turns the last row of a page into the place where the next one starts. A child of a sale needs
// its sale_id in front of its id, matching the two-column key of its source; other rows need the
// id alone.
PendingSyncPosition SyncDao::positionOf(const PendingSyncRow& row) {
    const PendingSource& source = sourceOf(row.table);
    if (source.throughSale)
        return {row.table, {row.data.value(QStringLiteral("sale_id")).toString(), row.id}};
    return {row.table, {row.id}};
}

// The business column of this source is the id itself, so a single row can match. Nothing comes
// back when the business has no waiting change.
std::optional<PendingSyncRow> SyncDao::pendingBusinessRow(SqlConnection& c, const QString& businessId) const {
    QList<PendingSyncRow> rows;
    readPendingPage(c, sourceOf(QStringLiteral("businesses")), businessId, {}, 1, rows);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

// A page of one row suffices: the search ends at the first table that yields a row.
bool SyncDao::hasPendingSyncRows(SqlConnection& c, const QString& businessId) const {
    return !pendingSyncRowsPage(c, businessId, std::nullopt, 1).isEmpty();
}

// Sets the status of sent rows, but only where the stored row still equals what was sent. A row
// edited while the answer was under way keeps waiting, so the edit goes out next time. Returns the
// ids that were really marked, which can be fewer than were sent or none.
QStringList SyncDao::markRowsSyncStatusIfUnchanged(SqlConnection& connection, const QString& businessId,
                                                   const QString& table, const QList<PendingSyncRow>& sent,
                                                   SyncStatus status) const {
    // Looked up before the empty test, so an unknown table throws even when no rows were sent.
    const PendingSource& source = sourceOf(table);
    QStringList marked;
    if (sent.isEmpty()) return marked;
    // Comparing and updating share one transaction, so the row that was compared is the row that
    // gets the status.
    connection.transaction([&](SqlConnection& c) {
        // Holds pointers into the caller's list, which stays alive for the whole call. If an id
        // occurs twice, the later row replaces the earlier one.
        QHash<QString, const QVariantMap*> asSent;
        QVariantList ids;
        for (const PendingSyncRow& row : sent) {
            asSent.insert(row.id, &row.data);
            ids.append(row.id);
        }
        // By id alone: the rows are found through their key, however many wait.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                .arg(QLatin1String(source.columns), waitingFirstFrom(source),
                                     QLatin1String(source.idColumn), placeholders(ids.size()));
        // Built by the same function as the sent rows, so amounts have been converted alike and
        // can be compared directly.
        QList<PendingSyncRow> now;
        appendPendingRows(source, c.select(sql, ids), now);
        const QString businessKey =
            table == QLatin1String("businesses") ? QStringLiteral("id") : QStringLiteral("business_id");
        for (const PendingSyncRow& row : now) {
            const QVariantMap* before = asSent.value(row.id);
            // For sale items the data includes quantity_stamp. A line whose quantity went from 3
            // to 4 and back to 3 still differs, provided keepLineQuantityBase ran for those
            // changes.
            if (!before || !sameApartFromStatus(*before, row.data)) continue;
            // The select went by id alone, so the business is tested here.
            if (row.data.value(businessKey).toString() != businessId) continue;
            // A text that is no known status gives an empty optional, which equals neither waiting
            // status, and the row is passed over.
            const std::optional<SyncStatus> current =
                syncStatusFromText(row.data.value(QStringLiteral("sync_status")).toString());
            // Only rows still waiting; writing the status a row already has
            // would read as a local edit.
            if (current != SyncStatus::pending && current != SyncStatus::failed) continue;
            // Such a row is also missing from the returned ids: marking a "failed" row as failed
            // again reports nothing.
            if (current == status) continue;
            marked.append(row.id);
        }
        markRowsSyncStatus(c, marked, status, table);
    });
    return marked;
}

// Counts waiting rows without loading them. total includes the failed ones: three pending and two
// failed rows in a table add 5 to total and 2 to failed.
PendingSyncCounts SyncDao::pendingSyncCountsForBusiness(SqlConnection& c, const QString& businessId) const {
    PendingSyncCounts counts;
    for (const PendingSource& source : kPendingSources) {
        // Through the indexes over the waiting rows: a sale's waiting children
        // come from their own and find their business in the one of sales by
        // id, so no row is read and nothing already sent is looked at.
        const QString from = waitingFirstFrom(source);
        // In SQLite a comparison yields 1 or 0, so SUM counts the failed rows. Over no rows SUM is
        // NULL, which COALESCE turns into 0. Rows with a null id are left out, as
        // appendPendingRows also does.
        const QString sql =
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(%1 = '%2'), 0) FROM %3 WHERE %4 AND "
                           "%5 = ? AND %6 IS NOT NULL")
                .arg(QLatin1String(source.statusColumn), syncStatusText(SyncStatus::failed), from,
                     waitingTest(source), QLatin1String(source.businessColumn),
                     QLatin1String(source.idColumn));
        const std::optional<SqlRow> row = c.selectOne(sql, {businessId});
        if (!row) continue;
        counts.total += row->value(0).toLongLong();
        counts.failed += row->value(1).toLongLong();
    }
    return counts;
}

// Writes the status without comparing anything, unlike markRowsSyncStatusIfUnchanged, which picks
// the ids first. The business is not tested either, so the caller answers for the ids.
void SyncDao::markRowsSyncStatus(SqlConnection& c, const QStringList& ids, SyncStatus status,
                                 const QString& table) const {
    // The name can come from a tombstone that travelled through the server:
    // refused before it reaches any SQL.
    if (!AppDatabase::syncMarkableTableNames().contains(table))
        throw InvalidArgumentException(QStringLiteral("Unknown sync table %1").arg(table));
    // Comes after the name check, so an unknown table is refused even without ids.
    if (ids.isEmpty()) return;
    const QString sql =
        QStringLiteral("UPDATE ") + table + QStringLiteral(" SET sync_status = ? WHERE id IN (") +
        QStringList(ids.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    QVariantList params{syncStatusText(status)};
    for (const QString& id : ids)
        params.append(id);
    c.execute(sql, params);
}

std::optional<SyncState> SyncDao::syncStateRow(SqlConnection& c, const QString& businessId) const {
    return m_db.syncStates().selectOne(c, QStringLiteral("business_id = ?"), {businessId});
}

// A business without a state row reads as cursor 0, the same value writeSyncState gives a new row.
qint64 SyncDao::lastPulledCursorForBusiness(SqlConnection& c, const QString& businessId) const {
    const auto row = syncStateRow(c, businessId);
    return row ? row->lastPulledCursor : 0;
}

qint64 SyncDao::lastKnownAuthEpochForBusiness(SqlConnection& c, const QString& businessId) const {
    const auto row = syncStateRow(c, businessId);
    return row ? row->lastKnownAuthEpoch : 0;
}

// Changes some columns of the state row and keeps the rest: the stored values are copied into a
// full row first, then fill overwrites its own. A column added to the table has to be copied here
// as well, or each write would reset it.
void SyncDao::writeSyncState(SqlConnection& c, const QString& businessId,
                             const std::function<void(SyncStatesCompanion&)>& fill) const {
    const std::optional<SyncState> existing = syncStateRow(c, businessId);
    // Every column is written, so one form serves both the insert and the
    // overwrite of an existing row.
    SyncStatesCompanion row = SyncStatesCompanion::insert(businessId);
    row.lastPulledCursor = existing ? existing->lastPulledCursor : 0;
    row.lastPullAt = existing ? existing->lastPullAt : std::nullopt;
    row.lastPushAt = existing ? existing->lastPushAt : std::nullopt;
    row.lastError = existing ? existing->lastError : std::nullopt;
    row.lastKnownAuthEpoch = existing ? existing->lastKnownAuthEpoch : 0;
    // Has to run after the copies, otherwise the old values would replace the new ones.
    fill(row);
    m_db.syncStates().insertOrUpdate(c, row);
}

// Stores the cursor as given, even when it is lower than the one before. An absent lastError
// clears the stored error.
void SyncDao::updatePullCursorForBusiness(SqlConnection& c, const QString& businessId, qint64 cursor,
                                          const std::optional<QString>& lastError) const {
    const QDateTime now = m_db.clock().now();
    writeSyncState(c, businessId, [&](SyncStatesCompanion& row) {
        row.lastPulledCursor = cursor;
        row.lastPullAt = std::optional<QDateTime>(now);
        row.lastError = lastError;
    });
}

// The pull cursor and pull time stay as they were. The error column is shared with the pull, so
// whichever finished last decides what it shows.
void SyncDao::markPushAtForBusiness(SqlConnection& c, const QString& businessId,
                                    const std::optional<QString>& lastError) const {
    const QDateTime now = m_db.clock().now();
    writeSyncState(c, businessId, [&](SyncStatesCompanion& row) {
        row.lastPushAt = std::optional<QDateTime>(now);
        row.lastError = lastError;
    });
}

// Leaves both times and the error alone, so learning a new epoch does not hide an earlier failure.
void SyncDao::setLastKnownAuthEpochForBusiness(SqlConnection& c, const QString& businessId,
                                               qint64 epoch) const {
    writeSyncState(c, businessId, [&](SyncStatesCompanion& row) { row.lastKnownAuthEpoch = epoch; });
}

// Records a local deletion as a pending row, which then travels with the other waiting rows. Each
// call adds a row with a fresh id, even if the same target was queued before.
void SyncDao::queueSyncDeleteTombstone(SqlConnection& c, const QString& businessId, const QString& rowId,
                                       const QString& table,
                                       const std::optional<QDateTime>& deletedAt) const {
    // The given time wins over the clock. It is stored in milliseconds, and purgeSyncedTombstones
    // compares in the same unit.
    const QDateTime when = deletedAt.value_or(m_db.clock().now());
    c.execute(QStringLiteral("INSERT INTO sync_tombstones (id, business_id, target_table, "
                             "target_row_id, deleted_at, sync_status) VALUES (?, ?, ?, ?, ?, ?)"),
              {generateUuid(), businessId, table, rowId,
               QVariant::fromValue<qint64>(when.toMSecsSinceEpoch()), syncStatusText(SyncStatus::pending)});
}

// To be called with the line as it was before the change, because the first call stores
// item.quantity as the quantity the server holds. Going from 2 to 3 and then to 5 keeps the base
// at 2, as the second call only sets changed_here again. The stamp is raised each time: with stamp
// 4 and clock 7 both become 8, since SQLite works out both sums from the old row.
void SyncDao::keepLineQuantityBase(SqlConnection& c, const SaleItem& item) const {
    // Only a sync moves what the server is known to hold, never a change made
    // here, sent or not: a line without a note holds what the others hold.
    c.execute(QStringLiteral("INSERT INTO sync_line_quantity_bases (item_id, quantity, changed_here) VALUES "
                             "(?, ?, 1) ON CONFLICT(item_id) DO UPDATE SET changed_here = 1"),
              {item.id, item.quantity});
    // A choice made here comes after every one this terminal has heard of.
    c.execute(QStringLiteral("INSERT INTO sync_line_stamps (item_id, stamp, clock) VALUES (?, 1, 1) "
                             "ON CONFLICT(item_id) DO UPDATE SET stamp = clock + 1, clock = clock + 1"),
              {item.id});
}

namespace {

// A quantity sent from here and not known to be taken ends in "?".
constexpr QChar kUnanswered = u'?';

// One the server held before that change ends in "^".
constexpr QChar kHeldBefore = u'^';

// Works on a copy and strips the marks, so "3", "3?" and "3^" are recognised as the same quantity.
QString bare(const QString& noted) {
    return QString(noted).remove(kUnanswered).remove(kHeldBefore).remove(u'!');
}

// The quantities a line was sent with since a change made here, the latest
// last, a few at most.
QString withQuantity(const QVariant& kept, const QString& sent) {
    // Bounds the note for a line that is changed over and over; the oldest entries go first.
    constexpr qsizetype kKept = 8;
    QStringList quantities = kept.toString().split(' ', Qt::SkipEmptyParts);
    const QString quantity = bare(sent);
    // An older entry of the same quantity is removed before the new one is added, whatever its
    // mark. "2^ 3? 4" with "3" sent becomes "2^ 4 3": the open entry is replaced by the answered
    // one and moves to the end.
    quantities.removeIf([&quantity](const QString& q) { return bare(q) == quantity; });
    quantities << sent;
    if (quantities.size() > kKept) quantities.remove(0, quantities.size() - kKept);
    return quantities.join(' ');
}

} // namespace

// Notes what each changed line was sent with, taken from the sent row and not from the line as it
// is now. Rows without a changed note are skipped. Called before an answer with nothing accepted,
// it leaves "3?"; called again with the line accepted, it turns that into "3".
void SyncDao::noteSentLineQuantities(SqlConnection& c, const QList<PendingSyncRow>& sent,
                                     const QSet<QString>& accepted) const {
    for (const PendingSyncRow& row : sent) {
        const auto held = c.selectOne(
            QStringLiteral(
                "SELECT sent FROM sync_line_quantity_bases WHERE item_id = ? AND changed_here != 0 "
                "LIMIT 1"),
            {row.id});
        if (!held) continue;
        QString quantity = QString::number(row.data.value(QStringLiteral("quantity")).toLongLong());
        // An id missing from accepted covers both a refusal and no answer at all, and both leave
        // the quantity open.
        if (!accepted.contains(row.id)) quantity += kUnanswered;
        c.execute(QStringLiteral("UPDATE sync_line_quantity_bases SET sent = ? WHERE item_id = ?"),
                  {withQuantity(held->value(0), quantity), row.id});
    }
}

// Makes the last accepted quantity the new base of each line. With base 2 and sent "3", replaced
// becomes 2, quantity 3 and sent "2^ 3". Run it after noteSentLineQuantities has noted the answer,
// since a last entry that is still open leaves the line untouched.
void SyncDao::settleLineQuantityBases(SqlConnection& c, const QStringList& itemIds) const {
    c.transaction([&itemIds](SqlConnection& c) {
        for (const QString& id : itemIds) {
            const auto held =
                c.selectOne(QStringLiteral("SELECT sent, quantity FROM sync_line_quantity_bases "
                                           "WHERE item_id = ? AND changed_here != 0 LIMIT 1"),
                            {id});
            if (!held) continue;
            // Refused, or its answer lost: the server may hold it or not
            // until it goes out again.
            const QString last = held->value(0).toString().section(' ', -1, -1, QString::SectionSkipEmpty);
            if (last.isEmpty() || last.endsWith(kUnanswered)) continue;
            // Whether or not the line waits to go out again with a kitchen
            // step merged into it. The quantities before stay noted, as a
            // terminal that had not read them may still send one back, and
            // the change stays this terminal's until one from another is taken.
            QString kept = held->value(0).toString();
            // The old base is noted with "^" unless it already stands in the list as sent or
            // unanswered. An earlier "^" entry does not count as standing there; withQuantity then
            // just moves it.
            const QString before = held->value(1).toString();
            if (!kept.split(' ').contains(before) && !kept.split(' ').contains(before + kUnanswered))
                kept = withQuantity(kept, before + kHeldBefore);
            // Adding the old base put it at the end, so the accepted quantity is moved behind it
            // again. The next call reads the last entry as the latest one sent.
            kept = withQuantity(kept, last);
            // The numbered placeholders let the id and the quantity be used several times while
            // being bound once. SQLite reads the old row on the right-hand sides, so replaced
            // receives the base from before this update. changed_here becomes 2 when the line
            // agrees with the accepted quantity and stays 1 when it was changed again meanwhile.
            c.execute(
                QStringLiteral("UPDATE sync_line_quantity_bases SET replaced = CASE WHEN quantity = ?2 "
                               "THEN replaced ELSE quantity END, quantity = ?2, sent = ?3, changed_here = "
                               "CASE WHEN EXISTS (SELECT 1 FROM sale_items WHERE id = ?1 AND quantity != "
                               "?2) THEN 1 ELSE 2 END WHERE item_id = ?1"),
                {id, last.toLongLong(), kept});
        }
    });
}

// Stores a deletion that came from the server as already synced, so the waiting reads do not pick
// it up and send it back.
void SyncDao::rememberPulledDelete(SqlConnection& c, const QString& businessId, const QString& rowId,
                                   const QString& table, const QDateTime& deletedAt) const {
    // The last three values repeat the business, table and row for the NOT EXISTS test. A
    // tombstone already there, in whatever status, is kept as it is, so pulling the same deletion
    // twice leaves one row.
    c.execute(
        QStringLiteral("INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, "
                       "deleted_at, sync_status) SELECT ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM "
                       "sync_tombstones WHERE business_id = ? AND target_table = ? AND target_row_id = ?)"),
        {generateUuid(), businessId, table, rowId, QVariant::fromValue<qint64>(deletedAt.toMSecsSinceEpoch()),
         syncStatusText(SyncStatus::synced), businessId, table, rowId});
}

// Deletes only tombstones the server has; pending and failed ones stay however old they are,
// because their deletion has still to be sent. One dated exactly at the cutoff goes too.
void SyncDao::purgeSyncedTombstones(SqlConnection& c, const QString& businessId,
                                    const QDateTime& cutoff) const {
    c.execute(QStringLiteral("DELETE FROM sync_tombstones WHERE business_id = ? AND sync_status = ? "
                             "AND deleted_at <= ?"),
              {businessId, syncStatusText(SyncStatus::synced),
               QVariant::fromValue<qint64>(cutoff.toMSecsSinceEpoch())});
}

// Queues the whole business to be sent again, whatever status its rows have. This includes
// tombstones, so deletions learned from a pull go out as well. A newly synced table needs a line
// here as well as in kPendingSources.
void SyncDao::markBusinessTreePending(SqlConnection& connection, const QString& businessId) const {
    static const std::array<const char*, 14> statements{
        "UPDATE businesses SET sync_status = ? WHERE id = ?",
        "UPDATE business_devices SET sync_status = ? WHERE business_id = ?",
        "UPDATE payment_methods SET sync_status = ? WHERE business_id = ?",
        "UPDATE categories SET sync_status = ? WHERE business_id = ?",
        "UPDATE restaurant_tables SET sync_status = ? WHERE business_id = ?",
        "UPDATE customers SET sync_status = ? WHERE business_id = ?",
        "UPDATE products SET sync_status = ? WHERE business_id = ?",
        "UPDATE staff_users SET sync_status = ? WHERE business_id = ?",
        "UPDATE sales SET sync_status = ? WHERE business_id = ?",
        "UPDATE sale_payment_splits SET sync_status = ? WHERE sale_id IN "
        "(SELECT id FROM sales WHERE business_id = ?)",
        "UPDATE sale_items SET sync_status = ? WHERE sale_id IN (SELECT id FROM sales WHERE business_id = ?)",
        "UPDATE stock_adjustments SET sync_status = ? WHERE business_id = ?",
        "UPDATE expenses SET sync_status = ? WHERE business_id = ?",
        "UPDATE sync_tombstones SET sync_status = ? WHERE business_id = ?",
    };
    connection.transaction([&](SqlConnection& c) {
        // One list serves all statements because each takes the status first and the business
        // second.
        const QVariantList params{syncStatusText(SyncStatus::pending), businessId};
        for (const char* sql : statements)
            c.execute(QString::fromLatin1(sql), params);
    });
}

// Deletes the rows of one business and leaves the others on the device alone, in one transaction
// so that a failure halfway removes nothing.
void SyncDao::wipeBusinessData(SqlConnection& connection, const QString& businessId) const {
    connection.transaction([&businessId](SqlConnection& c) {
        // These notes have no business column and find theirs through sale_items and sales, so
        // they must go while those rows still exist.
        for (const char* table : {"sync_line_quantity_bases", "sync_line_stamps"}) {
            c.execute(QStringLiteral("DELETE FROM %1 WHERE item_id IN (SELECT i.id FROM sale_items i JOIN "
                                     "sales s ON s.id = i.sale_id WHERE s.business_id = ?)")
                          .arg(QLatin1String(table)),
                      {businessId});
        }
        for (const QString& table : AppDatabase::wipeOrder()) {
            // Both child tables are found through sales, so wipeOrder has to name them before
            // sales; afterwards the subselect would be empty and their rows would stay.
            if (table == QLatin1String("sale_items") || table == QLatin1String("sale_payment_splits")) {
                c.execute("DELETE FROM " + table +
                              " WHERE sale_id IN (SELECT id FROM sales WHERE business_id = ?)",
                          {businessId});
            } else if (table == QLatin1String("businesses")) {
                c.execute("DELETE FROM businesses WHERE id = ?", {businessId});
            } else {
                c.execute("DELETE FROM " + table + " WHERE business_id = ?", {businessId});
            }
            // Reported for every table in the order, also when the delete matched no row.
            c.markTableChanged(table);
        }
    });
}

// Empties the tables for all businesses, with no condition on the rows.
void SyncDao::wipeAllUserData(SqlConnection& connection) const {
    connection.transaction([](SqlConnection& c) {
        // Only our own tables: an older store keeps tables it no longer uses,
        // and a newer one may hold tables this version does not know.
        c.execute(QStringLiteral("DELETE FROM sync_line_quantity_bases"));
        c.execute(QStringLiteral("DELETE FROM sync_line_stamps"));
        // The same list drives the deletes and the check after them, so a table missing from
        // wipeOrder would be neither emptied nor noticed.
        const QStringList tables = AppDatabase::wipeOrder();
        for (const QString& table : tables)
            c.execute(QStringLiteral("DELETE FROM ") + table);
        // The device wipe trusts this to leave nothing behind, even where a
        // trigger quietly skipped a delete.
        for (const QString& table : tables) {
            // Runs only after all deletes, as a second pass. A single remaining row is enough to
            // throw, and since that happens inside the transaction, the wipe fails as a whole
            // instead of passing for complete.
            if (c.selectOne(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" LIMIT 1")))
                throw StateException(QStringLiteral("User data is left in %1 after the wipe").arg(table));
        }
    });
}

} // namespace quorvane
