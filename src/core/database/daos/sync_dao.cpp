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

struct PendingSource {
    const char* table;
    const char* businessKey;
    const char* sql;
    std::array<const char*, 7> moneyColumns;
};

// One select per table, in push order: parents before their children. Payment
// splits and items find their business through their sale.
const std::array<PendingSource, 14> kPendingSources{{
    {"businesses",
     "id",
     "SELECT id, name, logo, phone, address, currency, block_sale_when_out_of_stock, allow_credit_sales, "
     "discount_enabled, discount_mode, discount_value, tax_percent, service_charge_percent, "
     "min_stock_quantity_alert, sync_enabled, sync_code, recovery_code_hash, recovery_code_acknowledged_at, "
     "created_at, sync_status FROM businesses WHERE id = ? AND sync_status IN (?, ?)",
     {"discount_value"}},
    {"business_devices",
     "business_id",
     "SELECT id, business_id, device_code, created_at, sync_status FROM business_devices "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"payment_methods",
     "business_id",
     "SELECT id, business_id, name, sort_order, deleted_at, sync_status FROM payment_methods "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"categories",
     "business_id",
     "SELECT id, business_id, name, icon_name, created_at, sync_status FROM categories "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"restaurant_tables",
     "business_id",
     "SELECT id, business_id, name, table_number, capacity, is_active, created_at, sync_status "
     "FROM restaurant_tables WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"products",
     "business_id",
     "SELECT id, business_id, name, description, price, cost_price, stock_qty, sku, barcode, image, "
     "category_id, is_available, is_service, tracks_stock, created_at, updated_at, sync_status FROM products "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {"price", "cost_price"}},
    {"staff_users",
     "business_id",
     "SELECT id, business_id, display_name, role, pin_salt, pin_hash, is_active, created_at, sync_status "
     "FROM staff_users WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"customers",
     "business_id",
     "SELECT id, business_id, name, phone, email, note, is_walk_in, created_at, sync_status FROM customers "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"sales",
     "business_id",
     "SELECT id, business_id, total_amount, discount_amount, service_charge_amount, tax_amount, "
     "final_amount, payment_method, created_at, user_id, device_id, device_code, device_sequence, "
     "sale_number, refunded_at, customer_id, sale_type, paid_amount, balance_amount, payment_status, "
     "order_status, table_name, table_number, sync_status FROM sales "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {"total_amount", "discount_amount", "service_charge_amount", "tax_amount", "final_amount", "paid_amount",
      "balance_amount"}},
    {"sale_payment_splits",
     "business_id",
     "SELECT sps.id, sps.sale_id, sps.method_name, sps.amount, sps.sync_status, s.business_id "
     "FROM sale_payment_splits sps INNER JOIN sales s ON s.id = sps.sale_id "
     "WHERE s.business_id = ? AND sps.sync_status IN (?, ?)",
     {"amount"}},
    {"sale_items",
     "business_id",
     "SELECT si.id, si.sale_id, si.product_id, si.quantity, si.price, si.total, si.item_status, "
     "si.sync_status, s.business_id FROM sale_items si INNER JOIN sales s ON s.id = si.sale_id "
     "WHERE s.business_id = ? AND si.sync_status IN (?, ?)",
     {"price", "total"}},
    {"stock_adjustments",
     "business_id",
     "SELECT id, business_id, product_id, quantity_delta, reason_code, note, created_at, user_id, "
     "sync_status FROM stock_adjustments WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
    {"expenses",
     "business_id",
     "SELECT id, business_id, category, amount, note, expense_date, payment_method, user_id, created_at, "
     "updated_at, deleted_at, sync_status FROM expenses WHERE business_id = ? AND sync_status IN (?, ?)",
     {"amount"}},
    {"sync_tombstones",
     "business_id",
     "SELECT id, business_id, target_table, target_row_id, deleted_at, sync_status FROM sync_tombstones "
     "WHERE business_id = ? AND sync_status IN (?, ?)",
     {}},
}};

bool isMoneyColumn(const PendingSource& source, const QString& column) {
    for (const char* money : source.moneyColumns) {
        if (money && column == QLatin1String(money)) return true;
    }
    return false;
}

// Hundredths to an amount; only numbers are converted.
QVariant moneyAmount(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return double(value.toLongLong()) / 100.0;
    case QMetaType::Double:
        return double(qint64(value.toDouble())) / 100.0;
    default:
        return value;
    }
}

// The pending rows of one source as the push sees them, optionally only those
// with the given ids.
void readPendingRows(SqlConnection& c, const PendingSource& source, const QString& businessId,
                     const QStringList& onlyIds, QList<PendingSyncRow>& into) {
    QVariantList params{businessId, syncStatusText(SyncStatus::pending), syncStatusText(SyncStatus::failed)};
    QString sql = QString::fromLatin1(source.sql);
    if (!onlyIds.isEmpty()) {
        sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") WHERE id IN (") +
              QStringList(onlyIds.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        for (const QString& id : onlyIds)
            params.append(id);
    }
    const QList<SqlRow> rows = c.select(sql, params);
    if (rows.isEmpty()) return;
    // Every row of one select has the same columns. The maps are filled in
    // key order, so each insert lands at the end without a search.
    const QStringList names = rows.first().columnNames();
    QList<int> byName(names.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [&](int a, int b) { return names.at(a) < names.at(b); });
    QList<bool> money;
    for (const QString& name : names)
        money.append(isMoneyColumn(source, name));
    const int idColumn = rows.first().indexOf(QStringLiteral("id"));
    const int businessColumn = rows.first().indexOf(QString::fromLatin1(source.businessKey));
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

bool sameApartFromStatus(const QVariantMap& a, const QVariantMap& b) {
    if (a.size() != b.size()) return false;
    for (auto it = a.cbegin(), other = b.cbegin(); it != a.cend(); ++it, ++other) {
        if (it.key() != other.key()) return false;
        if (it.key() == QLatin1String("sync_status")) continue;
        if (it.value() != other.value()) return false;
    }
    return true;
}

} // namespace

QList<PendingSyncRow> SyncDao::pendingSyncRowsForBusiness(SqlConnection& c, const QString& businessId) const {
    QList<PendingSyncRow> pending;
    for (const PendingSource& source : kPendingSources)
        readPendingRows(c, source, businessId, {}, pending);
    return pending;
}

QStringList SyncDao::markRowsSyncStatusIfUnchanged(SqlConnection& connection, const QString& businessId,
                                                   const QString& table, const QList<PendingSyncRow>& sent,
                                                   SyncStatus status) const {
    const auto source = std::find_if(kPendingSources.begin(), kPendingSources.end(),
                                     [&](const PendingSource& s) { return table == QLatin1String(s.table); });
    if (source == kPendingSources.end())
        throw InvalidArgumentException(QStringLiteral("Unknown sync table %1").arg(table));
    QStringList marked;
    if (sent.isEmpty()) return marked;
    connection.transaction([&](SqlConnection& c) {
        QHash<QString, const QVariantMap*> asSent;
        QStringList ids;
        for (const PendingSyncRow& row : sent) {
            asSent.insert(row.id, &row.data);
            ids.append(row.id);
        }
        QList<PendingSyncRow> now;
        readPendingRows(c, *source, businessId, ids, now);
        for (const PendingSyncRow& row : now) {
            const QVariantMap* before = asSent.value(row.id);
            if (!before || !sameApartFromStatus(*before, row.data)) continue;
            // Writing the status a row already has would read as a local edit.
            if (row.data.value(QStringLiteral("sync_status")).toString() == syncStatusText(status)) continue;
            marked.append(row.id);
        }
        markRowsSyncStatus(c, marked, status, table);
    });
    return marked;
}

PendingSyncCounts SyncDao::pendingSyncCountsForBusiness(SqlConnection& c, const QString& businessId) const {
    const QString failed = syncStatusText(SyncStatus::failed);
    const QVariantList params{failed, businessId, syncStatusText(SyncStatus::pending), failed};
    PendingSyncCounts counts;
    for (const PendingSource& source : kPendingSources) {
        // Same rows as the full read; SQLite keeps only the counted columns.
        const QString sql = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(sync_status = ?), 0) FROM (") +
                            QString::fromLatin1(source.sql) + QStringLiteral(") WHERE id IS NOT NULL AND ") +
                            QString::fromLatin1(source.businessKey) + QStringLiteral(" IS NOT NULL");
        const QList<SqlRow> rows = c.select(sql, params);
        if (rows.isEmpty()) continue;
        counts.total += rows.first().value(0).toLongLong();
        counts.failed += rows.first().value(1).toLongLong();
    }
    return counts;
}

void SyncDao::markRowsSyncStatus(SqlConnection& c, const QStringList& ids, SyncStatus status,
                                 const QString& table) const {
    // The name can come from a tombstone that travelled through the server:
    // refused before it reaches any SQL.
    if (!AppDatabase::syncMarkableTableNames().contains(table))
        throw InvalidArgumentException(QStringLiteral("Unknown sync table %1").arg(table));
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

qint64 SyncDao::lastPulledCursorForBusiness(SqlConnection& c, const QString& businessId) const {
    const auto row = syncStateRow(c, businessId);
    return row ? row->lastPulledCursor : 0;
}

qint64 SyncDao::lastKnownAuthEpochForBusiness(SqlConnection& c, const QString& businessId) const {
    const auto row = syncStateRow(c, businessId);
    return row ? row->lastKnownAuthEpoch : 0;
}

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
    fill(row);
    m_db.syncStates().insertOrUpdate(c, row);
}

void SyncDao::updatePullCursorForBusiness(SqlConnection& c, const QString& businessId, qint64 cursor,
                                          const std::optional<QString>& lastError) const {
    const QDateTime now = m_db.clock().now();
    writeSyncState(c, businessId, [&](SyncStatesCompanion& row) {
        row.lastPulledCursor = cursor;
        row.lastPullAt = std::optional<QDateTime>(now);
        row.lastError = lastError;
    });
}

void SyncDao::markPushAtForBusiness(SqlConnection& c, const QString& businessId,
                                    const std::optional<QString>& lastError) const {
    const QDateTime now = m_db.clock().now();
    writeSyncState(c, businessId, [&](SyncStatesCompanion& row) {
        row.lastPushAt = std::optional<QDateTime>(now);
        row.lastError = lastError;
    });
}

void SyncDao::setLastKnownAuthEpochForBusiness(SqlConnection& c, const QString& businessId,
                                               qint64 epoch) const {
    writeSyncState(c, businessId, [&](SyncStatesCompanion& row) { row.lastKnownAuthEpoch = epoch; });
}

void SyncDao::queueSyncDeleteTombstone(SqlConnection& c, const QString& businessId, const QString& rowId,
                                       const QString& table,
                                       const std::optional<QDateTime>& deletedAt) const {
    const QDateTime when = deletedAt.value_or(m_db.clock().now());
    c.execute(QStringLiteral("INSERT INTO sync_tombstones (id, business_id, target_table, "
                             "target_row_id, deleted_at, sync_status) VALUES (?, ?, ?, ?, ?, ?)"),
              {generateUuid(), businessId, table, rowId,
               QVariant::fromValue<qint64>(when.toMSecsSinceEpoch()), syncStatusText(SyncStatus::pending)});
}

void SyncDao::keepLineQuantityBase(SqlConnection& c, const SaleItem& item) const {
    // Only a sync moves what the server is known to hold, never a change made
    // here, sent or not: a line without a note holds what the others hold.
    c.execute(QStringLiteral("INSERT INTO sync_line_quantity_bases (item_id, quantity, changed_here) VALUES "
                             "(?, ?, 1) ON CONFLICT(item_id) DO UPDATE SET changed_here = 1"),
              {item.id, item.quantity});
}

namespace {

// A quantity sent from here and not known to be taken ends in "?".
constexpr QChar kUnanswered = u'?';

// One the server held before that change ends in "^".
constexpr QChar kHeldBefore = u'^';

QString bare(const QString& noted) {
    return QString(noted).remove(kUnanswered).remove(kHeldBefore).remove(u'!');
}

// The quantities a line was sent with since a change made here, the latest
// last, a few at most.
QString withQuantity(const QVariant& kept, const QString& sent) {
    constexpr qsizetype kKept = 8;
    QStringList quantities = kept.toString().split(' ', Qt::SkipEmptyParts);
    const QString quantity = bare(sent);
    quantities.removeIf([&quantity](const QString& q) { return bare(q) == quantity; });
    quantities << sent;
    if (quantities.size() > kKept) quantities.remove(0, quantities.size() - kKept);
    return quantities.join(' ');
}

} // namespace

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
        if (!accepted.contains(row.id)) quantity += kUnanswered;
        c.execute(QStringLiteral("UPDATE sync_line_quantity_bases SET sent = ? WHERE item_id = ?"),
                  {withQuantity(held->value(0), quantity), row.id});
    }
}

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
            const QString before = held->value(1).toString();
            if (!kept.split(' ').contains(before) && !kept.split(' ').contains(before + kUnanswered))
                kept = withQuantity(kept, before + kHeldBefore);
            kept = withQuantity(kept, last);
            c.execute(
                QStringLiteral("UPDATE sync_line_quantity_bases SET replaced = CASE WHEN quantity = ?2 "
                               "THEN replaced ELSE quantity END, quantity = ?2, sent = ?3, changed_here = "
                               "CASE WHEN EXISTS (SELECT 1 FROM sale_items WHERE id = ?1 AND quantity != "
                               "?2) THEN 1 ELSE 2 END WHERE item_id = ?1"),
                {id, last.toLongLong(), kept});
        }
    });
}

void SyncDao::rememberPulledDelete(SqlConnection& c, const QString& businessId, const QString& rowId,
                                   const QString& table, const QDateTime& deletedAt) const {
    c.execute(
        QStringLiteral("INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, "
                       "deleted_at, sync_status) SELECT ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM "
                       "sync_tombstones WHERE business_id = ? AND target_table = ? AND target_row_id = ?)"),
        {generateUuid(), businessId, table, rowId, QVariant::fromValue<qint64>(deletedAt.toMSecsSinceEpoch()),
         syncStatusText(SyncStatus::synced), businessId, table, rowId});
}

void SyncDao::purgeSyncedTombstones(SqlConnection& c, const QString& businessId,
                                    const QDateTime& cutoff) const {
    c.execute(QStringLiteral("DELETE FROM sync_tombstones WHERE business_id = ? AND sync_status = ? "
                             "AND deleted_at <= ?"),
              {businessId, syncStatusText(SyncStatus::synced),
               QVariant::fromValue<qint64>(cutoff.toMSecsSinceEpoch())});
}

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
        const QVariantList params{syncStatusText(SyncStatus::pending), businessId};
        for (const char* sql : statements)
            c.execute(QString::fromLatin1(sql), params);
    });
}

void SyncDao::wipeBusinessData(SqlConnection& connection, const QString& businessId) const {
    connection.transaction([&businessId](SqlConnection& c) {
        c.execute(QStringLiteral("DELETE FROM sync_line_quantity_bases WHERE item_id IN (SELECT i.id FROM "
                                 "sale_items i JOIN sales s ON s.id = i.sale_id WHERE s.business_id = ?)"),
                  {businessId});
        for (const QString& table : AppDatabase::wipeOrder()) {
            if (table == QLatin1String("sale_items") || table == QLatin1String("sale_payment_splits")) {
                c.execute("DELETE FROM " + table +
                              " WHERE sale_id IN (SELECT id FROM sales WHERE business_id = ?)",
                          {businessId});
            } else if (table == QLatin1String("businesses")) {
                c.execute("DELETE FROM businesses WHERE id = ?", {businessId});
            } else {
                c.execute("DELETE FROM " + table + " WHERE business_id = ?", {businessId});
            }
            c.markTableChanged(table);
        }
    });
}

void SyncDao::wipeAllUserData(SqlConnection& connection) const {
    connection.transaction([](SqlConnection& c) {
        // Only our own tables: an older store keeps tables it no longer uses,
        // and a newer one may hold tables this version does not know.
        c.execute(QStringLiteral("DELETE FROM sync_line_quantity_bases"));
        const QStringList tables = AppDatabase::wipeOrder();
        for (const QString& table : tables)
            c.execute(QStringLiteral("DELETE FROM ") + table);
        // The device wipe trusts this to leave nothing behind, even where a
        // trigger quietly skipped a delete.
        for (const QString& table : tables) {
            if (c.selectOne(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" LIMIT 1")))
                throw StateException(QStringLiteral("User data is left in %1 after the wipe").arg(table));
        }
    });
}

} // namespace quorvane
