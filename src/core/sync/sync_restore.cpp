#include "core/sync/sync_restore.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/sync_pull.h"
#include "core/sync/sync_row_application.h"
#include "core/sync/sync_server_url.h"
#include "core/utils/sync_codes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane {

namespace {

const QString kBusinesses = QStringLiteral("businesses");

std::optional<QJsonObject> okObject(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue ok = object.value(QLatin1String("ok"));
    if (!ok.isBool() || !ok.toBool()) return std::nullopt;
    return object;
}

struct TableRows {
    QString table;
    QList<QJsonObject> rows;
};

// Parents before children whatever order the server's object keeps;
// tables this store does not know come last and are refused row by row.
QList<TableRows> collectRows(const QJsonObject& tables) {
    QList<TableRows> ordered;
    QStringList order;
    for (const AppDatabase::StoreTable& table : AppDatabase::storeTables())
        order << table.name;
    QStringList names = tables.keys();
    std::stable_sort(names.begin(), names.end(), [&order](const QString& a, const QString& b) {
        const qsizetype ia = order.indexOf(a) < 0 ? order.size() : order.indexOf(a);
        const qsizetype ib = order.indexOf(b) < 0 ? order.size() : order.indexOf(b);
        return ia < ib;
    });
    for (const QString& name : names) {
        const QJsonValue value = tables.value(name);
        if (!value.isArray()) continue;
        TableRows rows{name, {}};
        for (const QJsonValue& row : value.toArray()) {
            if (row.isObject()) rows.rows << row.toObject();
        }
        ordered << rows;
    }
    return ordered;
}

struct Imported {
    int count = 0;
    QStringList restored;
    QStringList lines;
};

} // namespace

SyncRestore::SyncRestore(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

QCoro::Task<int> SyncRestore::restoreFromSyncCode(QString baseUrl, QString code,
                                                  bool reconcileMissingSyncedRows) {
    const QString base = baseUrl.trimmed();
    const QString url =
        cloudSyncApiEndpoint(base, QStringLiteral("export_business.php?app_type=") +
                                       QString::fromUtf8(QUrl::toPercentEncoding(m_deps.appType)));
    log(QStringLiteral("GET %1 for restore").arg(url));
    SyncRequest request{.method = "GET", .url = url, .syncCode = code};
    const SyncResponse response =
        co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    const QString body = response.text();
    log(httpResponseLogLine(QStringLiteral("restore_export"), body, response.status));
    if (!response.isSuccess()) {
        throw std::runtime_error(
            serverErrorMessage(body, QStringLiteral("Restore request failed (%1)").arg(response.status))
                .toStdString());
    }
    const std::optional<QJsonObject> snapshot = okObject(body);
    if (!snapshot) throw std::runtime_error("Invalid restore payload");
    co_return co_await importExportPayload(*snapshot, base, code, reconcileMissingSyncedRows);
}

QCoro::Task<int> SyncRestore::restoreFromRecoveryCode(QString baseUrl, QString code) {
    const QString base = baseUrl.trimmed();
    const QString url = cloudSyncApiEndpoint(base, QStringLiteral("recover_business.php"));
    log(QStringLiteral("POST %1 for recovery restore").arg(url));
    SyncRequest request{.method = "POST",
                        .url = url,
                        .json = QJsonObject{{QStringLiteral("recovery_code"), code},
                                            {QStringLiteral("app_type"), m_deps.appType}}};
    const SyncResponse response =
        co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    const QString body = response.text();
    log(httpResponseLogLine(QStringLiteral("recover_business"), body, response.status));
    if (!response.isSuccess()) {
        throw std::runtime_error(
            serverErrorMessage(body, QStringLiteral("Recovery request failed (%1)").arg(response.status))
                .toStdString());
    }
    const std::optional<QJsonObject> snapshot = okObject(body);
    if (!snapshot) throw std::runtime_error("Invalid recovery payload");
    const QJsonValue business = snapshot->value(QLatin1String("business"));
    const QJsonValue named = business.toObject().value(QLatin1String("sync_code"));
    const QString syncCode =
        business.isObject() && named.isString() ? normalizePairingCodeInput(named.toString()) : QString();
    if (syncCode.isEmpty()) throw std::runtime_error("Server did not return a pairing code");
    co_return co_await importExportPayload(*snapshot, base, syncCode, false);
}

void SyncRestore::reconcileMissingSyncedSnapshotRows(SqlConnection& c, const QString& businessId,
                                                     const QHash<QString, QSet<QString>>& snapshotIds) {
    for (const QString table : {"customers", "products", "categories", "restaurant_tables"}) {
        const QSet<QString> ids = snapshotIds.value(table);
        QString sql = "DELETE FROM " + table + " WHERE business_id = ? AND sync_status = 'synced'";
        QVariantList values{businessId};
        if (!ids.isEmpty()) {
            QStringList marks(ids.size(), QStringLiteral("?"));
            sql += " AND id NOT IN (" + marks.join(", ") + ")";
            for (const QString& id : ids)
                values << id;
        }
        c.execute(sql, values);
    }
}

QCoro::Task<int> SyncRestore::importExportPayload(QJsonObject snapshot, QString baseUrl, QString syncCode,
                                                  bool reconcileMissingSyncedRows) {
    const QJsonValue tablesValue = snapshot.value(QLatin1String("tables"));
    if (!tablesValue.isObject()) co_return 0;
    QList<TableRows> tables = collectRows(tablesValue.toObject());

    // The business the snapshot is of; rows naming another are refused.
    QString snapshotBusiness;
    for (const TableRows& rows : std::as_const(tables)) {
        if (rows.table != kBusinesses) continue;
        for (const QJsonObject& row : rows.rows) {
            if (row.value(QLatin1String("id")).isString() &&
                !row.value(QLatin1String("id")).toString().isEmpty()) {
                snapshotBusiness = row.value(QLatin1String("id")).toString();
                break;
            }
        }
    }

    if (m_deps.assets) {
        for (TableRows& rows : tables) {
            if (rows.table != kBusinesses && rows.table != QLatin1String("products")) continue;
            for (QJsonObject& row : rows.rows) {
                const QJsonValue id = row.value(QLatin1String("id"));
                if (!id.isString() || id.toString().isEmpty()) continue;
                const QString rowId = id.toString();
                const QString table = rows.table;
                row = co_await m_deps.assets->materializeAssetReferencesInPayload(row, rowId, baseUrl,
                                                                                  syncCode, table);
            }
        }
    }

    const QJsonValue cursorValue = snapshot.value(QLatin1String("server_cursor"));
    const qint64 serverCursor = cursorValue.isDouble() ? qint64(cursorValue.toDouble()) : 0;
    const QJsonValue epochValue = snapshot.value(QLatin1String("auth_epoch"));
    const std::optional<qint64> authEpoch =
        epochValue.isDouble() ? std::optional<qint64>(qint64(epochValue.toDouble())) : std::nullopt;
    AppDatabase* db = m_deps.database;
    const QFuture<Imported> importing = db->transaction([db, tables, syncCode, snapshotBusiness, serverCursor,
                                                         authEpoch,
                                                         reconcileMissingSyncedRows](SqlConnection& c) {
        Imported imported;
        // Businesses this terminal did not hold before: it joins them now.
        QSet<QString> joined;
        const SyncRowApplication rows([&imported](const QString& line) { imported.lines << line; });
        QSet<QString> touched;
        QHash<QString, QSet<QString>> snapshotIds;
        for (const TableRows& group : tables) {
            for (QJsonObject row : group.rows) {
                const QJsonValue idValue = row.value(QLatin1String("id"));
                if (idValue.isUndefined()) continue;
                if (!idValue.isString() && !idValue.isNull())
                    throw std::runtime_error(("A " + group.table + " row id is not text").toStdString());
                const QString id = idValue.toString();
                if (id.isEmpty()) continue;
                if (!snapshotBusiness.isEmpty() &&
                    !SyncRowApplication::isPayloadForBusiness(snapshotBusiness, row, group.table)) {
                    imported.lines << QStringLiteral(
                                          "Skipping cross-business snapshot row for table=%1 row=%2 "
                                          "business=%3")
                                          .arg(group.table, id, snapshotBusiness);
                    continue;
                }
                snapshotIds[group.table].insert(id);
                if (SyncRowApplication::isRowPending(c, id, group.table)) continue;
                if (group.table == kBusinesses) {
                    if (!imported.restored.contains(id)) imported.restored << id;
                    if (c.select("SELECT 1 FROM businesses WHERE id = ?", {id}).isEmpty()) joined.insert(id);
                    row.insert(QStringLiteral("sync_enabled"), true);
                    row.insert(QStringLiteral("sync_code"), syncCode);
                }
                row.insert(QStringLiteral("sync_status"), QStringLiteral("synced"));
                if (!rows.upsertFromPayload(c, group.table, row)) continue;
                touched.insert(group.table);
                ++imported.count;
            }
        }
        for (const QString& businessId : std::as_const(imported.restored)) {
            if (reconcileMissingSyncedRows) reconcileMissingSyncedSnapshotRows(c, businessId, snapshotIds);
            // Stock is what the adjustments say; synced products stay synced.
            const QString stock = QStringLiteral("MAX(0, COALESCE((SELECT SUM(a.quantity_delta) FROM "
                                                 "stock_adjustments a WHERE a.business_id = "
                                                 "products.business_id AND a.product_id = products.id), 0))");
            QStringList settled;
            for (const auto& row : c.select("SELECT id FROM products WHERE business_id = ? AND sync_status = "
                                            "'synced' AND stock_qty != " +
                                                stock,
                                            {businessId}))
                settled << row.value(0).toString();
            // Only rows whose stock moves: any update would send the row back.
            c.execute("UPDATE products SET stock_qty = " + stock +
                          " WHERE business_id = ? AND stock_qty != " + stock,
                      {businessId});
            db->syncDao().markRowsSyncStatus(c, settled, SyncStatus::synced, QStringLiteral("products"));
            touched.insert(QStringLiteral("products"));
            if (serverCursor >= 1) {
                db->syncDao().updatePullCursorForBusiness(c, businessId, serverCursor, std::nullopt);
                imported.lines << QStringLiteral("Set pull cursor to server_cursor=%1 after restore for %2")
                                      .arg(serverCursor)
                                      .arg(businessId);
            }
            // A terminal that joins after the pairing code was regenerated starts
            // from the server's epoch; else its first pull would take that
            // earlier regeneration for a new one and sign it out.
            if (authEpoch && joined.contains(businessId)) {
                db->syncDao().setLastKnownAuthEpochForBusiness(c, businessId, *authEpoch);
                imported.lines << QStringLiteral("Recorded auth_epoch=%1 after joining business %2")
                                      .arg(*authEpoch)
                                      .arg(businessId);
            }
        }
        SyncRowApplication::notifyTablesUpdated(c, QStringList(touched.begin(), touched.end()));
        return imported;
    });
    const Imported imported = co_await importing;
    for (const QString& line : imported.lines)
        log(line);

    for (const QString& businessId : imported.restored) {
        db->markBusinessAsRestoredLocally(businessId);
        const std::optional<QString> deviceCode = co_await claimServerDeviceCode(baseUrl, syncCode);
        if (deviceCode && !deviceCode->isEmpty()) {
            const QFuture<BusinessDevice> ensured = db->ensureLocalBusinessDevice(businessId, *deviceCode);
            co_await ensured;
            log(QStringLiteral("Claimed server device code for %1: %2").arg(businessId, *deviceCode));
        }
        if (m_deps.assets)
            co_await m_deps.assets->repairLocalAssetMarkersForBusiness(businessId, baseUrl, syncCode);
    }
    co_return imported.count;
}

QCoro::Task<std::optional<QString>> SyncRestore::claimServerDeviceCode(QString baseUrl, QString syncCode) {
    try {
        const QString deviceId = m_deps.deviceId ? m_deps.deviceId() : QString();
        SyncRequest request{.method = "POST",
                            .url = cloudSyncApiEndpoint(baseUrl, QStringLiteral("claim_device.php")),
                            .json = QJsonObject{{QStringLiteral("sync_code"), syncCode},
                                                {QStringLiteral("device_id"), deviceId},
                                                {QStringLiteral("app_type"), m_deps.appType}}};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        const QString body = response.text();
        if (!response.isSuccess()) {
            log(httpResponseLogLine(QStringLiteral("claim_device failed"), body, response.status));
            co_return std::nullopt;
        }
        const std::optional<QJsonObject> answer = okObject(body);
        if (!answer) {
            log(QStringLiteral("claim_device invalid payload: ") + body);
            co_return std::nullopt;
        }
        const QJsonValue code = answer->value(QLatin1String("device_code"));
        if (!code.isString()) co_return std::nullopt;
        co_return code.toString().trimmed().toUpper();
    } catch (const std::exception& e) {
        log(QStringLiteral("claim_device exception: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace quorvane
