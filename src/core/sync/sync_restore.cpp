#include "core/sync/sync_restore.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sale_numbering.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/json_text_body.h"
#include "core/sync/server_history.h"
#include "core/sync/snapshot_file.h"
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
#include <QTemporaryFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane {

namespace {

// Runs work on the pool and gives its result, or throws what it threw with
// its type kept (QtConcurrent would wrap it).
template <typename F>
QCoro::Task<std::invoke_result_t<F>> offTheWindowThread(F work) {
    using R = std::invoke_result_t<F>;
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr failure;
    };
    Outcome outcome = co_await QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome done;
        try {
            done.value.emplace(work());
        } catch (...) {
            done.failure = std::current_exception();
        }
        return done;
    });
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

// The tables whose synced rows an import deletes when the snapshot lacks them.
const QStringList& reconciledTables() {
    static const QStringList tables{"customers", "products", "categories", "restaurant_tables"};
    return tables;
}

// The snapshot's tables in the order they are written: parents before
// children whatever order the server kept; tables this store does not know
// come last, in the order of their names, and are refused row by row.
QStringList importOrder(QStringList names) {
    QStringList order;
    for (const AppDatabase::StoreTable& table : AppDatabase::storeTables())
        order << table.name;
    std::sort(names.begin(), names.end());
    std::stable_sort(names.begin(), names.end(), [&order](const QString& a, const QString& b) {
        const qsizetype ia = order.indexOf(a) < 0 ? order.size() : order.indexOf(a);
        const qsizetype ib = order.indexOf(b) < 0 ? order.size() : order.indexOf(b);
        return ia < ib;
    });
    return names;
}

// A file of its own for an answer, removed on the pool when it goes:
// removing hundreds of megabytes takes a while.
struct AnswerFile {
    AnswerFile() {
        QTemporaryFile file;
        if (!file.open()) throw std::runtime_error("Cannot keep the server's answer");
        file.setAutoRemove(false);
        path = file.fileName();
    }
    ~AnswerFile() {
        (void)QtConcurrent::run([path = path] { QFile::remove(path); });
    }
    AnswerFile(const AnswerFile&) = delete;
    AnswerFile& operator=(const AnswerFile&) = delete;

    QString path;
};

struct PageRead {
    QList<QJsonObject> rows;
    std::optional<QString> failure;
};

// The reader's next page, read on the pool.
QFuture<PageRead> readPage(std::shared_ptr<SnapshotFile::Rows> reading) {
    return QtConcurrent::run([reading = std::move(reading)] {
        PageRead read;
        try {
            read.rows = reading->next(SyncRestore::kImportPage);
        } catch (const std::exception& e) {
            read.failure = QString::fromUtf8(e.what());
        }
        return read;
    });
}

} // namespace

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
    const std::shared_ptr<const SnapshotFile> snapshot = co_await fetchSnapshot(
        {.method = "GET", .url = url, .syncCode = code}, QStringLiteral("restore_export"),
        QStringLiteral("Restore request failed (%1)"));
    if (!snapshot) throw std::runtime_error("Invalid restore payload");
    // A code the owner replaced still opens the business for a while, so
    // that devices can send what they hold. A device joining with it would
    // write it into the business and send it on, undoing the regeneration.
    if (!expectedBusinessId) {
        const std::optional<QString> current =
            snapshotPairingCode({{sync_tables::businesses, snapshot->allRows(sync_tables::businesses)}});
        if (current && *current != code) {
            log(QStringLiteral("Refused to join: the business has another pairing code now"));
            throw PairingCodeReplacedException("This pairing code was replaced by a newer one");
        }
    }
    co_return co_await importSnapshotFile(snapshot, base, code, reconcileMissingSyncedRows,
                                          std::move(expectedBusinessId));
}

QCoro::Task<int> SyncRestore::restoreFromRecoveryCode(QString baseUrl, QString code) {
    const QString base = baseUrl.trimmed();
    const QString url = cloudSyncApiEndpoint(base, QStringLiteral("recover_business.php"));
    log(QStringLiteral("POST %1 for recovery restore").arg(url));
    const std::shared_ptr<const SnapshotFile> snapshot = co_await fetchSnapshot(
        {.method = "POST",
         .url = url,
         .json = QJsonObject{{QStringLiteral("recovery_code"), code},
                             {QStringLiteral("app_type"), m_deps.appType}}},
        QStringLiteral("recover_business"), QStringLiteral("Recovery request failed (%1)"));
    if (!snapshot) throw std::runtime_error("Invalid recovery payload");
    const QJsonValue business = snapshot->head().value(QLatin1String("business"));
    const QJsonValue named = business.toObject().value(QLatin1String("sync_code"));
    const QString syncCode =
        business.isObject() && named.isString() ? normalizePairingCodeInput(named.toString()) : QString();
    if (syncCode.isEmpty()) throw std::runtime_error("Server did not return a pairing code");
    co_return co_await importSnapshotFile(snapshot, base, syncCode, false);
}

QCoro::Task<std::shared_ptr<const SnapshotFile>> SyncRestore::fetchSnapshot(SyncRequest request, QString tag,
                                                                            QString failed) {
    // On disk as it arrives and read from there a page at a time: a year's
    // business is hundreds of megabytes as text and gigabytes as objects.
    auto answer = std::make_shared<AnswerFile>();
    request.bodyFile = answer->path;
    const SyncResponse response =
        co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    if (!response.isSuccess()) {
        const QString body = response.text();
        log(httpResponseLogLine(tag, body, response.status));
        throw std::runtime_error(serverErrorMessage(body, failed.arg(response.status)).toStdString());
    }
    const QString path = answer->path;
    auto file = std::shared_ptr<const SnapshotFile>(
        new SnapshotFile(co_await offTheWindowThread([path] { return SnapshotFile::open(path); })),
        // The file goes when the last reader of it does.
        [answer](const SnapshotFile* read) { delete read; });
    log(httpResponseLogLine(tag, file->textLength(), response.status));
    if (!file->isObject()) co_return std::shared_ptr<const SnapshotFile>();
    const QJsonValue ok = file->head().value(QLatin1String("ok"));
    if (!ok.isBool() || !ok.toBool()) co_return std::shared_ptr<const SnapshotFile>();
    co_return file;
}

QList<SyncRestore::SnapshotTable> SyncRestore::collectSnapshotRows(const QJsonObject& tables) {
    QList<SnapshotTable> ordered;
    for (const QString& name : importOrder(tables.keys())) {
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
                                                     const SyncLogger& log) {
    const SyncRowApplication rows(log);
    for (const QString& table : reconciledTables()) {
        const QString sql = "SELECT id FROM " + table +
                            " WHERE business_id = ? AND sync_status = 'synced' AND id NOT IN (SELECT id FROM "
                            "temp.snapshot_row_ids WHERE row_table = ?)";
        for (const SqlRow& row : c.select(sql, {businessId, table}))
            rows.deleteBusinessRow(c, businessId, table, row.value(0).toString());
    }
}

void SyncRestore::beginSnapshotImport(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                      ImportedRows& imported) {
    // On the connection that writes the pages; gone with it.
    c.execute("CREATE TEMP TABLE IF NOT EXISTS snapshot_row_ids (row_table TEXT NOT NULL, id TEXT NOT NULL, "
              "PRIMARY KEY (row_table, id)) WITHOUT ROWID");
    c.execute("DELETE FROM temp.snapshot_row_ids");
    // Before any row: a pending row keeps its local values against the snapshot's.
    if (import.serverStartedOver && !import.businessId.isEmpty()) {
        database.syncDao().markBusinessTreePending(c, import.businessId);
        imported.lines << QStringLiteral("Server history of business %1 changed: it lost what it had. Marked "
                                         "local tree pending for re-seed.")
                              .arg(import.businessId);
    }
}

void SyncRestore::importSnapshotPage(SqlConnection& c, AppDatabase& database, const QString& table,
                                     QList<QJsonObject> page, const SnapshotImport& import,
                                     ImportedRows& imported) {
    const auto say = [&imported](const QString& line) { imported.lines << line; };
    const SyncRowApplication rows(say);
    const bool keepsIds = reconciledTables().contains(table);
    for (QJsonObject& row : page) {
        const QJsonValue idValue = row.value(QLatin1String("id"));
        if (idValue.isUndefined()) continue;
        if (!idValue.isString() && !idValue.isNull())
            throw InvalidRowId(("A " + table + " row id is not text").toStdString());
        const QString id = idValue.toString();
        if (id.isEmpty()) continue;
        if (!SyncRowApplication::isPayloadForBusiness(import.businessId, row, table)) {
            say(QStringLiteral("Skipping cross-business snapshot row for table=%1 row=%2 business=%3")
                    .arg(table, id, import.businessId));
            continue;
        }
        if (keepsIds) c.execute("INSERT OR IGNORE INTO temp.snapshot_row_ids VALUES (?, ?)", {table, id});
        bool isNew = false;
        bool unchanged = false;
        try {
            const bool written = c.transaction([&](SqlConnection& c) {
                if (const auto owner =
                        SyncRowApplication::rowOwnerOutside(c, import.businessId, table, id, row)) {
                    say(QStringLiteral("Skipping cross-business snapshot row for table=%1 row=%2 "
                                       "business=%3 stored_business=%4")
                            .arg(table, id, import.businessId, *owner));
                    return false;
                }
                if (SyncRowApplication::isRowPending(c, id, table)) return false;
                if (table == sync_tables::businesses) {
                    isNew = c.select("SELECT 1 FROM businesses WHERE id = ?", {id}).isEmpty();
                    row.insert(QStringLiteral("sync_enabled"), true);
                    row.insert(QStringLiteral("sync_code"), import.syncCode);
                }
                if (table == QLatin1String("business_devices"))
                    SyncRowApplication::yieldDeviceCodeTo(c, database, import.businessId, row, say);
                row.insert(QStringLiteral("sync_status"), QStringLiteral("synced"));
                // The code this restore was answered under is the business's now.
                const bool taken = rows.upsertFromPayload(
                    c, table, row, SyncRowApplication::PairingCode::takeArriving, &unchanged);
                if (const auto stamp =
                        table == sync_tables::saleItems ? SyncRowApplication::lineStampOf(row) : std::nullopt;
                    taken && stamp)
                    SyncRowApplication::noteLineStamp(c, import.businessId, id, *stamp, true);
                return taken;
            });
            if (!written) continue;
        } catch (const std::exception& e) {
            say(QStringLiteral("Skipped snapshot row for table=%1 row=%2: %3")
                    .arg(table, id, QString::fromUtf8(e.what())));
            continue;
        }
        if (table == sync_tables::businesses) {
            if (!imported.restored.contains(id)) imported.restored << id;
            if (isNew && !imported.joined.contains(id)) {
                imported.joined << id;
                // With the row that brings the business, in its transaction:
                // a terminal stopped before the last page would otherwise hold
                // it without its own number series, or take a code regenerated
                // before it joined for a new one.
                settleJoinedBusiness(c, database, import, id, say);
            }
        }
        // A row that held these values already changed nothing to announce.
        if (!unchanged) imported.touched.insert(table);
        ++imported.count;
    }
}

void SyncRestore::takeClaimedDeviceCode(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                        const QString& businessId, const SyncLogger& say) {
    if (!import.deviceCode || import.deviceCode->isEmpty()) return;
    const BusinessDevice numbering =
        sale_numbering::ensureLocalDevice(c, database.businessDevices(), database.preferenceStore(),
                                          database.clock().now(), businessId, *import.deviceCode);
    say(QStringLiteral("Claimed server device code for %1: %2").arg(businessId, *import.deviceCode));
    if (numbering.deviceCode != *import.deviceCode)
        say(QStringLiteral("Kept own device code %1: %2 is another device's")
                .arg(numbering.deviceCode, *import.deviceCode));
}

void SyncRestore::settleJoinedBusiness(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                       const QString& businessId, const SyncLogger& say) {
    takeClaimedDeviceCode(c, database, import, businessId, say);
    // A terminal that joins holds the current code: it starts from the
    // server's epoch, or from the first one its pulls meet when the snapshot
    // names none. Else its first pull would take a regeneration from before
    // it joined for a new one and wipe the business.
    const qint64 epoch = import.authEpoch.value_or(SyncDao::kAuthEpochToLearn);
    database.syncDao().setLastKnownAuthEpochForBusiness(c, businessId, epoch);
    say(QStringLiteral("Recorded auth_epoch=%1 after joining business %2").arg(epoch).arg(businessId));
}

void SyncRestore::finishSnapshotImport(SqlConnection& c, AppDatabase& database, const SnapshotImport& import,
                                       ImportedRows& imported) {
    const auto say = [&imported](const QString& line) { imported.lines << line; };
    // Its own row, pending now, was not written, yet the cursor and the
    // stock follow the snapshot.
    if (import.serverStartedOver && !imported.restored.contains(import.businessId) &&
        !c.select("SELECT 1 FROM businesses WHERE id = ?", {import.businessId}).isEmpty())
        imported.restored << import.businessId;
    for (const QString& businessId : std::as_const(imported.restored)) {
        if (import.reconcileMissingSyncedRows && !import.serverStartedOver)
            reconcileMissingSyncedSnapshotRows(c, businessId, say);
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
        imported.touched.insert(QStringLiteral("products"));
        // A business joined just now took it with its row.
        if (!imported.joined.contains(businessId))
            takeClaimedDeviceCode(c, database, import, businessId, say);
        if (import.serverCursor >= 1 || import.serverStartedOver) {
            database.syncDao().updatePullCursorForBusiness(c, businessId, import.serverCursor, std::nullopt);
            say(QStringLiteral("Set pull cursor to server_cursor=%1 after restore for %2")
                    .arg(import.serverCursor)
                    .arg(businessId));
        }
    }
    c.execute("DELETE FROM temp.snapshot_row_ids");
    SyncRowApplication::notifyTablesUpdated(c, QStringList(imported.touched.begin(), imported.touched.end()));
}

SyncRestore::ImportedRows SyncRestore::importSnapshotRows(SqlConnection& c, AppDatabase& database,
                                                          const QList<SnapshotTable>& tables,
                                                          const SnapshotImport& import) {
    ImportedRows imported;
    if (import.businessId.isEmpty()) {
        // Without its business row nothing tells whose rows these are.
        imported.lines << QStringLiteral("Skipping snapshot without a business row");
        return imported;
    }
    beginSnapshotImport(c, database, import, imported);
    for (const SnapshotTable& group : tables)
        importSnapshotPage(c, database, group.table, group.rows, import, imported);
    finishSnapshotImport(c, database, import, imported);
    return imported;
}

QCoro::Task<int> SyncRestore::importSnapshotFile(std::shared_ptr<const SnapshotFile> snapshot,
                                                 QString baseUrl, QString syncCode,
                                                 bool reconcileMissingSyncedRows,
                                                 std::optional<QString> expectedBusinessId) {
    if (!snapshot->hasTables()) co_return 0;
    const QList<SnapshotTable> businesses{
        {sync_tables::businesses, snapshot->allRows(sync_tables::businesses)}};
    SnapshotImport import{.businessId = snapshotBusinessId(businesses),
                          .syncCode = syncCode,
                          .reconcileMissingSyncedRows = reconcileMissingSyncedRows};
    if (expectedBusinessId && import.businessId != *expectedBusinessId) {
        log(QStringLiteral("Skipping snapshot of business %1 asked for business %2")
                .arg(import.businessId, *expectedBusinessId));
        co_return 0;
    }
    // A number no cursor or epoch can be makes the snapshot unusable.
    const QJsonObject& head = snapshot->head();
    const QJsonValue cursorValue = head.value(QLatin1String("server_cursor"));
    const QJsonValue epochValue = head.value(QLatin1String("auth_epoch"));
    const std::optional<qint64> cursor = wireWholeNumber(cursorValue, 0);
    import.authEpoch = wireWholeNumber(epochValue, 0);
    if ((cursorValue.isDouble() && !cursor) || (epochValue.isDouble() && !import.authEpoch))
        throw std::runtime_error("Invalid restore payload");
    import.serverCursor = cursor.value_or(0);
    const std::optional<QString> history = server_history::named(head);
    if (!import.businessId.isEmpty()) {
        import.serverStartedOver = server_history::meet(*m_deps.database, import.businessId, history) ==
                                   server_history::Meeting::changed;
    }
    // A snapshot with a row id that is not text is refused before anything
    // is asked or written.
    if (const std::optional<QString>& table = snapshot->tableWithInvalidRowId())
        throw InvalidRowId(("A " + *table + " row id is not text").toStdString());
    if (import.businessId.isEmpty()) {
        // Without its business row nothing tells whose rows these are.
        log(QStringLiteral("Skipping snapshot without a business row"));
        co_return 0;
    }
    // Asked before the rows are written: a terminal stopped after them would
    // otherwise hold the business without its own number series and make one
    // up at its first sale, maybe another terminal's.
    import.deviceCode = co_await claimServerDeviceCode(baseUrl, syncCode);

    AppDatabase* db = m_deps.database;
    auto imported = std::make_shared<ImportedRows>();
    const auto flushLines = [this, imported] {
        for (const QString& line : std::as_const(imported->lines))
            log(line);
        imported->lines.clear();
    };
    co_await db->transaction(
        [db, import, imported](SqlConnection& c) { beginSnapshotImport(c, *db, import, *imported); });
    flushLines();
    for (const QString& table : importOrder(snapshot->tables())) {
        // One reader per table, one page at a time: the next page is read
        // while the one before it is written.
        auto reading = std::make_shared<SnapshotFile::Rows>(snapshot->rows(table));
        if (reading->atEnd()) continue;
        QFuture<PageRead> next = readPage(reading);
        for (;;) {
            PageRead read = co_await next;
            if (read.failure) {
                log(QStringLiteral("Snapshot read failed: ") + *read.failure);
                throw std::runtime_error("Invalid restore payload");
            }
            const bool more = !reading->atEnd();
            if (more) next = readPage(reading);
            QList<QJsonObject> page = std::move(read.rows);
            if (m_deps.assets && (table == sync_tables::businesses || table == QLatin1String("products"))) {
                for (QJsonObject& row : page) {
                    const QJsonValue id = row.value(QLatin1String("id"));
                    if (!id.isString() || id.toString().isEmpty()) continue;
                    row = co_await m_deps.assets->materializeAssetReferencesInPayload(
                        row, id.toString(), baseUrl, syncCode, table);
                }
            }
            co_await db->transaction([db, table, page = std::move(page), import, imported](SqlConnection& c) {
                importSnapshotPage(c, *db, table, page, import, *imported);
            });
            flushLines();
            if (!more) break;
        }
    }
    co_await db->transaction(
        [db, import, imported](SqlConnection& c) { finishSnapshotImport(c, *db, import, *imported); });
    flushLines();
    // Kept once the rows are marked to go again, never before.
    if (import.serverStartedOver) server_history::remember(db->preferenceStore(), import.businessId, history);

    for (const QString& businessId : std::as_const(imported->joined)) {
        // Everything here came from the server's snapshot just now: the
        // one-time reconciliation would fetch and write all of it again, at
        // the first quiet moment, however large the business has grown by then.
        db->preferenceStore().setBool(snapshotReconciledKey(businessId), true);
    }
    for (const QString& businessId : std::as_const(imported->restored)) {
        db->markBusinessAsRestoredLocally(businessId);
        if (m_deps.assets)
            co_await m_deps.assets->repairLocalAssetMarkersForBusiness(businessId, baseUrl, syncCode);
    }
    co_return imported->count;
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
