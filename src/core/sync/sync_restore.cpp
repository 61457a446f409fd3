#include "core/sync/sync_restore.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sale_numbering.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/json_text_body.h"
#include "core/sync/server_history.h"
#include "core/sync/sync_pull.h"
#include "core/sync/sync_row_application.h"
#include "core/sync/sync_server_url.h"
#include "core/sync/sync_service.h"
#include "core/sync/sync_table_names.h"
#include "core/sync/wire_numbers.h"
#include "core/utils/sync_codes.h"
#include "platform/preference_store.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane {

SyncRestore::SyncRestore(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

QString SyncRestore::snapshotReconciledKey(const QString& businessId) {
    return QStringLiteral("quorvane_sync_snapshot_reconciled_v11_") + businessId;
}

QCoro::Task<int> SyncRestore::restoreFromSyncCode(QString baseUrl, QString code,
                                                  bool reconcileMissingSyncedRows,
                                                  std::optional<QString> expectedBusinessId) {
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
    const std::optional<QJsonObject> snapshot = okJsonAnswer(body);
    if (!snapshot) throw std::runtime_error("Invalid restore payload");
    // A code the owner replaced still opens the business for a while, so
    // that devices can send what they hold. A device joining with it would
    // write it into the business and send it on, undoing the regeneration.
    if (!expectedBusinessId) {
        const std::optional<QString> current =
            snapshotPairingCode(collectSnapshotRows(snapshot->value(QLatin1String("tables")).toObject()));
        if (current && *current != code) {
            log(QStringLiteral("Refused to join: the business has another pairing code now"));
            throw PairingCodeReplacedException("This pairing code was replaced by a newer one");
        }
    }
    co_return co_await importExportPayload(*snapshot, base, code, reconcileMissingSyncedRows,
                                           std::move(expectedBusinessId));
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
    const std::optional<QJsonObject> snapshot = okJsonAnswer(body);
    if (!snapshot) throw std::runtime_error("Invalid recovery payload");
    const QJsonValue business = snapshot->value(QLatin1String("business"));
    const QJsonValue named = business.toObject().value(QLatin1String("sync_code"));
    const QString syncCode =
        business.isObject() && named.isString() ? normalizePairingCodeInput(named.toString()) : QString();
    if (syncCode.isEmpty()) throw std::runtime_error("Server did not return a pairing code");
    co_return co_await importExportPayload(*snapshot, base, syncCode, false);
}

QList<SyncRestore::SnapshotTable> SyncRestore::collectSnapshotRows(const QJsonObject& tables) {
    // Parents before children whatever order the server's object keeps;
    // tables this store does not know come last and are refused row by row.
    QList<SnapshotTable> ordered;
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
        SnapshotTable rows{name, {}};
        for (const QJsonValue& row : value.toArray()) {
            if (row.isObject()) rows.rows << row.toObject();
        }
        ordered << rows;
    }
    return ordered;
}

QString SyncRestore::snapshotBusinessId(const QList<SnapshotTable>& tables) {
    for (const SnapshotTable& rows : tables) {
        if (rows.table != sync_tables::businesses) continue;
        for (const QJsonObject& row : rows.rows) {
            const QJsonValue id = row.value(QLatin1String("id"));
            if (id.isString() && !id.toString().isEmpty()) return id.toString();
        }
    }
    return {};
}

std::optional<QString> SyncRestore::snapshotPairingCode(const QList<SnapshotTable>& tables) {
    const QString businessId = snapshotBusinessId(tables);
    for (const SnapshotTable& rows : tables) {
        if (rows.table != sync_tables::businesses) continue;
        for (const QJsonObject& row : rows.rows) {
            if (row.value(QLatin1String("id")) != QJsonValue(businessId)) continue;
            const QJsonValue named = row.value(QLatin1String("sync_code"));
            if (!named.isString() || isPlaceholderOrMissingSyncCode(named.toString())) return std::nullopt;
            return normalizePairingCodeInput(named.toString());
        }
    }
    return std::nullopt;
}

void SyncRestore::reconcileMissingSyncedSnapshotRows(SqlConnection& c, const QString& businessId,
                                                     const QHash<QString, QSet<QString>>& snapshotIds,
                                                     const SyncLogger& log) {
    const SyncRowApplication rows(log);
    for (const QString table : {"customers", "products", "categories", "restaurant_tables"}) {
        const QSet<QString> ids = snapshotIds.value(table);
        QString sql = "SELECT id FROM " + table + " WHERE business_id = ? AND sync_status = 'synced'";
        QVariantList values{businessId};
        if (!ids.isEmpty()) {
            QStringList marks(ids.size(), QStringLiteral("?"));
            sql += " AND id NOT IN (" + marks.join(", ") + ")";
            for (const QString& id : ids)
                values << id;
        }
        for (const SqlRow& row : c.select(sql, values))
            rows.deleteBusinessRow(c, businessId, table, row.value(0).toString());
    }
}

SyncRestore::ImportedRows SyncRestore::importSnapshotRows(SqlConnection& c, AppDatabase& database,
                                                          const QList<SnapshotTable>& tables,
                                                          const SnapshotImport& import) {
    ImportedRows imported;
    const auto say = [&imported](const QString& line) { imported.lines << line; };
    if (import.businessId.isEmpty()) {
        // Without its business row nothing tells whose rows these are.
        say(QStringLiteral("Skipping snapshot without a business row"));
        return imported;
    }
    // Before any row: a pending row keeps its local values against the snapshot's.
    if (import.serverStartedOver) {
        database.syncDao().markBusinessTreePending(c, import.businessId);
        say(QStringLiteral("Server history of business %1 changed: it lost what it had. Marked local tree "
                           "pending for re-seed.")
                .arg(import.businessId));
    }
    // Businesses this terminal did not hold before: it joins them now.
    QSet<QString> joined;
    const SyncRowApplication rows(say);
    QSet<QString> touched;
    QHash<QString, QSet<QString>> snapshotIds;
    for (const SnapshotTable& group : tables) {
        for (QJsonObject row : group.rows) {
            const QJsonValue idValue = row.value(QLatin1String("id"));
            if (idValue.isUndefined()) continue;
            if (!idValue.isString() && !idValue.isNull())
                throw InvalidRowId(("A " + group.table + " row id is not text").toStdString());
            const QString id = idValue.toString();
            if (id.isEmpty()) continue;
            if (!SyncRowApplication::isPayloadForBusiness(import.businessId, row, group.table)) {
                say(QStringLiteral("Skipping cross-business snapshot row for table=%1 row=%2 business=%3")
                        .arg(group.table, id, import.businessId));
                continue;
            }
            snapshotIds[group.table].insert(id);
            bool isNew = false;
            try {
                const bool written = c.transaction([&](SqlConnection& c) {
                    if (const auto owner =
                            SyncRowApplication::rowOwnerOutside(c, import.businessId, group.table, id, row)) {
                        say(QStringLiteral("Skipping cross-business snapshot row for table=%1 row=%2 "
                                           "business=%3 stored_business=%4")
                                .arg(group.table, id, import.businessId, *owner));
                        return false;
                    }
                    if (SyncRowApplication::isRowPending(c, id, group.table)) return false;
                    if (group.table == sync_tables::businesses) {
                        isNew = c.select("SELECT 1 FROM businesses WHERE id = ?", {id}).isEmpty();
                        row.insert(QStringLiteral("sync_enabled"), true);
                        row.insert(QStringLiteral("sync_code"), import.syncCode);
                    }
                    if (group.table == QLatin1String("business_devices"))
                        SyncRowApplication::yieldDeviceCodeTo(c, database, import.businessId, row, say);
                    row.insert(QStringLiteral("sync_status"), QStringLiteral("synced"));
                    // The code this restore was answered under is the business's now.
                    return rows.upsertFromPayload(c, group.table, row,
                                                  SyncRowApplication::PairingCode::takeArriving);
                });
                if (!written) continue;
            } catch (const std::exception& e) {
                say(QStringLiteral("Skipped snapshot row for table=%1 row=%2: %3")
                        .arg(group.table, id, QString::fromUtf8(e.what())));
                continue;
            }
            if (group.table == sync_tables::businesses) {
                if (!imported.restored.contains(id)) imported.restored << id;
                if (isNew) {
                    joined.insert(id);
                    imported.joined << id;
                }
            }
            touched.insert(group.table);
            ++imported.count;
        }
    }
    // Its own row, pending now, was not written, yet the cursor and the
    // stock follow the snapshot.
    if (import.serverStartedOver && !imported.restored.contains(import.businessId) &&
        !c.select("SELECT 1 FROM businesses WHERE id = ?", {import.businessId}).isEmpty())
        imported.restored << import.businessId;
    for (const QString& businessId : std::as_const(imported.restored)) {
        if (import.reconcileMissingSyncedRows && !import.serverStartedOver)
            reconcileMissingSyncedSnapshotRows(c, businessId, snapshotIds, say);
        // Stock is what the adjustments say, below zero too: a pull moves it
        // by each adjustment's whole amount, and a terminal that joins must
        // count the same stock as those that pulled; synced products stay synced.
        const QString stock = SyncRowApplication::stockOfMovements();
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
        database.syncDao().markRowsSyncStatus(c, settled, SyncStatus::synced, QStringLiteral("products"));
        touched.insert(QStringLiteral("products"));
        if (import.deviceCode && !import.deviceCode->isEmpty()) {
            const BusinessDevice numbering =
                sale_numbering::ensureLocalDevice(c, database.businessDevices(), database.preferenceStore(),
                                                  database.clock().now(), businessId, *import.deviceCode);
            say(QStringLiteral("Claimed server device code for %1: %2").arg(businessId, *import.deviceCode));
            if (numbering.deviceCode != *import.deviceCode)
                say(QStringLiteral("Kept own device code %1: %2 is another device's")
                        .arg(numbering.deviceCode, *import.deviceCode));
        }
        if (import.serverCursor >= 1 || import.serverStartedOver) {
            database.syncDao().updatePullCursorForBusiness(c, businessId, import.serverCursor, std::nullopt);
            say(QStringLiteral("Set pull cursor to server_cursor=%1 after restore for %2")
                    .arg(import.serverCursor)
                    .arg(businessId));
        }
        // A terminal that joins holds the current code: it starts from the
        // server's epoch, or from the first one its pulls meet when the
        // snapshot names none. Else its first pull would take a regeneration
        // from before it joined for a new one and wipe the business.
        if (joined.contains(businessId)) {
            const qint64 epoch = import.authEpoch.value_or(SyncDao::kAuthEpochToLearn);
            database.syncDao().setLastKnownAuthEpochForBusiness(c, businessId, epoch);
            say(QStringLiteral("Recorded auth_epoch=%1 after joining business %2")
                    .arg(epoch)
                    .arg(businessId));
        }
    }
    SyncRowApplication::notifyTablesUpdated(c, QStringList(touched.begin(), touched.end()));
    return imported;
}

QCoro::Task<int> SyncRestore::importExportPayload(QJsonObject snapshot, QString baseUrl, QString syncCode,
                                                  bool reconcileMissingSyncedRows,
                                                  std::optional<QString> expectedBusinessId) {
    const QJsonValue tablesValue = snapshot.value(QLatin1String("tables"));
    if (!tablesValue.isObject()) co_return 0;
    QList<SnapshotTable> tables = collectSnapshotRows(tablesValue.toObject());

    SnapshotImport import{.businessId = snapshotBusinessId(tables),
                          .syncCode = syncCode,
                          .reconcileMissingSyncedRows = reconcileMissingSyncedRows};
    if (expectedBusinessId && import.businessId != *expectedBusinessId) {
        log(QStringLiteral("Skipping snapshot of business %1 asked for business %2")
                .arg(import.businessId, *expectedBusinessId));
        co_return 0;
    }
    // A number no cursor or epoch can be makes the snapshot unusable.
    const QJsonValue cursorValue = snapshot.value(QLatin1String("server_cursor"));
    const QJsonValue epochValue = snapshot.value(QLatin1String("auth_epoch"));
    const std::optional<qint64> cursor = wireWholeNumber(cursorValue, 0);
    import.authEpoch = wireWholeNumber(epochValue, 0);
    if ((cursorValue.isDouble() && !cursor) || (epochValue.isDouble() && !import.authEpoch))
        throw std::runtime_error("Invalid restore payload");
    import.serverCursor = cursor.value_or(0);
    const std::optional<QString> history = server_history::named(snapshot);
    if (!import.businessId.isEmpty()) {
        import.serverStartedOver = server_history::meet(*m_deps.database, import.businessId, history) ==
                                   server_history::Meeting::changed;
    }

    if (m_deps.assets && !import.businessId.isEmpty()) {
        for (SnapshotTable& rows : tables) {
            if (rows.table != sync_tables::businesses && rows.table != QLatin1String("products")) continue;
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

    // Asked before the rows are written, and written with them: a terminal
    // stopped in between would otherwise hold the business without its own
    // number series and make one up at its first sale, maybe another
    // terminal's. A snapshot with a row id that is not text is refused first.
    for (const SnapshotTable& rows : std::as_const(tables)) {
        for (const QJsonObject& row : rows.rows) {
            const QJsonValue id = row.value(QLatin1String("id"));
            if (!id.isUndefined() && !id.isString() && !id.isNull())
                throw InvalidRowId(("A " + rows.table + " row id is not text").toStdString());
        }
    }
    if (!import.businessId.isEmpty()) import.deviceCode = co_await claimServerDeviceCode(baseUrl, syncCode);

    AppDatabase* db = m_deps.database;
    const QFuture<ImportedRows> importing = db->transaction(
        [db, tables, import](SqlConnection& c) { return importSnapshotRows(c, *db, tables, import); });
    const ImportedRows imported = co_await importing;
    for (const QString& line : imported.lines)
        log(line);
    // Kept once the rows are marked to go again, never before.
    if (import.serverStartedOver) server_history::remember(db->preferenceStore(), import.businessId, history);

    for (const QString& businessId : imported.joined) {
        // Everything here came from the server's snapshot just now: the
        // one-time reconciliation would fetch and write all of it again, at
        // the first quiet moment, however large the business has grown by then.
        db->preferenceStore().setBool(snapshotReconciledKey(businessId), true);
    }
    for (const QString& businessId : imported.restored) {
        db->markBusinessAsRestoredLocally(businessId);
        if (m_deps.assets)
            co_await m_deps.assets->repairLocalAssetMarkersForBusiness(businessId, baseUrl, syncCode);
    }
    co_return imported.count;
}

QCoro::Task<std::optional<QString>> SyncRestore::claimServerDeviceCode(QString baseUrl, QString syncCode) {
    // Without its code a joining terminal numbers its sales with one it makes
    // itself, which can be another terminal's: then neither takes the other's
    // sales. A connection lost for a moment is worth waiting out; a server
    // that lets requests run out their time is not waited for much longer.
    QElapsedTimer trying;
    trying.start();
    for (int attempt = 1;; ++attempt) {
        try {
            co_return co_await claimServerDeviceCodeOnce(baseUrl, syncCode);
        } catch (const SyncRequestError& e) {
            if (attempt >= kDeviceClaimAttempts ||
                std::chrono::milliseconds(trying.elapsed()) > kDeviceClaimRetryDelay * 10) {
                log(QStringLiteral("claim_device exception: ") + QString::fromUtf8(e.what()));
                co_return std::nullopt;
            }
            log(QStringLiteral("claim_device attempt %1 failed: %2")
                    .arg(attempt)
                    .arg(QString::fromUtf8(e.what())));
        }
        auto waited = std::make_shared<QPromise<void>>();
        waited->start();
        const QFuture<void> pause = waited->future();
        TimerHandle timer =
            m_deps.scheduler->singleShot(kDeviceClaimRetryDelay * attempt, [waited] { waited->finish(); });
        co_await pause;
    }
}

QCoro::Task<std::optional<QString>> SyncRestore::claimServerDeviceCodeOnce(QString baseUrl,
                                                                           QString syncCode) {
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
        const std::optional<QJsonObject> answer = okJsonAnswer(body);
        if (!answer) {
            log(QStringLiteral("claim_device invalid payload: ") + body);
            co_return std::nullopt;
        }
        const QJsonValue code = answer->value(QLatin1String("device_code"));
        if (!code.isString()) co_return std::nullopt;
        co_return code.toString().trimmed().toUpper();
    } catch (const SyncRequestError&) {
        throw;
    } catch (const std::exception& e) {
        log(QStringLiteral("claim_device exception: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace quorvane
