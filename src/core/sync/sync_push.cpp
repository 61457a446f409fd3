/*
 * Sends a business's pending rows to the server as JSON records and writes down what became of
 * each one. A batch is first collapsed to the latest version per row, then each payload is
 * prepared, which may upload a picture and put a marker in its place, and a row whose picture
 * cannot be uploaded is held back. The answer sorts the sent rows into synced and failed, and
 * recordBatch stores those marks, the outcome and any rotation count in one transaction. An answer
 * naming a different server history sets the business's rows to go again. The seed push sends the
 * business row alone through the same request building, but marks no row.
 */
#include "core/sync/sync_push.h"

#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/sync/server_history.h"
#include "core/sync/sync_asset_preparation.h"
#include "core/sync/sync_server_url.h"
#include "core/sync/sync_table_names.h"
#include "core/sync/wire_numbers.h"
#include "core/utils/json_text.h"
#include "core/utils/local_asset_paths.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace quorvane {

namespace {

// The payload columns of each table, in the order the server reads them.
const QHash<QString, QStringList>& payloadColumns() {
    // This list gives an order and filters nothing: payloadJson still writes a column that is
    // missing here, after the listed ones. A column that must stay on the terminal has to be taken
    // out of the values beforehand, as preparePayloadForPush does with stock_qty.
    static const QHash<QString, QStringList> columns{
        {"businesses",
         {"id",
          "name",
          "logo",
          "phone",
          "address",
          "currency",
          "block_sale_when_out_of_stock",
          "allow_credit_sales",
          "discount_enabled",
          "discount_mode",
          "discount_value",
          "tax_percent",
          "service_charge_percent",
          "min_stock_quantity_alert",
          "sync_enabled",
          "sync_code",
          "recovery_code_hash",
          "recovery_code_acknowledged_at",
          "created_at",
          "sync_status"}},
        {"business_devices", {"id", "business_id", "device_code", "created_at", "sync_status"}},
        {"payment_methods", {"id", "business_id", "name", "sort_order", "deleted_at", "sync_status"}},
        {"categories", {"id", "business_id", "name", "icon_name", "created_at", "sync_status"}},
        {"restaurant_tables",
         {"id", "business_id", "name", "table_number", "capacity", "is_active", "created_at", "sync_status"}},
        {"products",
         {"id", "business_id", "name", "description", "price", "cost_price", "sku", "barcode", "image",
          "category_id", "is_available", "is_service", "tracks_stock", "created_at", "updated_at",
          "sync_status"}},
        {"staff_users",
         {"id", "business_id", "display_name", "role", "pin_salt", "pin_hash", "is_active", "created_at",
          "sync_status"}},
        {"customers",
         {"id", "business_id", "name", "phone", "email", "note", "is_walk_in", "created_at", "sync_status"}},
        {"sales",
         {"id",           "business_id",  "total_amount",    "discount_amount", "service_charge_amount",
          "tax_amount",   "final_amount", "payment_method",  "created_at",      "user_id",
          "device_id",    "device_code",  "device_sequence", "sale_number",     "refunded_at",
          "customer_id",  "sale_type",    "paid_amount",     "balance_amount",  "payment_status",
          "order_status", "table_name",   "table_number",    "sync_status"}},
        {"sale_payment_splits", {"id", "sale_id", "method_name", "amount", "sync_status", "business_id"}},
        {"sale_items",
         {"id", "sale_id", "product_id", "quantity", "price", "total", "item_status", "sync_status",
          "business_id"}},
        {"stock_adjustments",
         {"id", "business_id", "product_id", "quantity_delta", "reason_code", "note", "created_at", "user_id",
          "sync_status"}},
        {"expenses",
         {"id", "business_id", "category", "amount", "note", "expense_date", "payment_method", "user_id",
          "created_at", "updated_at", "deleted_at", "sync_status"}},
    };
    return columns;
}

// Appends one value as JSON by its stored type. Types without a case of their own, dates included,
// go through toString() and become JSON strings, so a number held as text is sent quoted.
void appendJsonValue(QByteArray& out, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        out += "null";
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no NaN or infinity, so those become null. Finite numbers get the shortest
        // digits that read back as the same double: 0.1 is written as 0.1, without a tail of
        // rounding digits.
        out += std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest)
                                     : QByteArray("null");
        return;
    }
    default:
        appendJsonString(out, value.toString());
    }
}

// `members` are already JSON texts.
QByteArray jsonObject(const QList<std::pair<QString, QByteArray>>& members) {
    // The values are appended as they are, which lets finished objects and arrays be nested. A
    // plain string must go through jsonText first, or the result is not valid JSON.
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, members[i].first);
        out += ':';
        out += members[i].second;
    }
    out += '}';
    return out;
}

QByteArray jsonText(const QVariant& value) {
    QByteArray out;
    appendJsonValue(out, value);
    return out;
}

// The table's columns in payload order, then any others the row carries.
QByteArray payloadJson(const QString& table, const QVariantMap& values,
                       const QList<std::pair<QString, QVariant>>& extra = {}) {
    // A listed column the row does not carry is left out, not sent as null. A products row holding
    // sku, id and an unlisted zone is written as id, sku, zone; the unlisted ones follow in key
    // order, and the extras come last.
    QList<std::pair<QString, QByteArray>> members;
    const QStringList order = payloadColumns().value(table);
    for (const QString& column : order) {
        const auto it = values.constFind(column);
        if (it != values.cend()) members.append({column, jsonText(*it)});
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!order.contains(it.key())) members.append({it.key(), jsonText(*it)});
    }
    for (const auto& [key, value] : extra)
        members.append({key, jsonText(value)});
    return jsonObject(members);
}

// Wraps a payload in the envelope shared by upserts and deletes. The payload must already be JSON
// text, since it is placed in the object unquoted.
QByteArray recordJson(const QString& table, const QString& rowId, const QString& op,
                      const QByteArray& payload) {
    return jsonObject({{"table", jsonText(table)},
                       {"row_id", jsonText(rowId)},
                       {"op", jsonText(op)},
                       {"payload", payload}});
}

// Text of nothing but spaces counts as blank too, so such a picture path or deletion time is
// treated like a missing one.
bool isBlankText(const QVariant& value) {
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

QString text(const QVariant& value) {
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

QString describe(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The prepared upload, the reason it was refused, or the read error.
struct Preparation {
    std::optional<PreparedSyncAsset> asset;
    QString refused;
    QString error;
};

// Runs on a worker thread and turns exceptions into fields, so the caller can tell a refusal for
// size, which only holds the row back, from a failure to read. The size handler has to stand
// first, because the general one would catch that exception as well.
Preparation prepareOffThread(const QString& path) {
    try {
        return {prepareSyncAssetUploadFile(path), {}, {}};
    } catch (const SyncAssetTooLargeException& e) {
        return {std::nullopt, describe(e), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, {}, describe(e)};
    }
}

// A quote would end the quoted filename in the part's header early, and a line break would start
// another header line. a"b.png therefore goes out as a_b.png.
QString escapeMultipartFilename(QString name) {
    name.replace(QLatin1Char('"'), QLatin1Char('_'));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

// A random boundary that occurs nowhere in the parts it separates.
QByteArray multipartBoundary(const QList<QByteArray>& parts) {
    // Draws again until no part contains the boundary, since a receiver would cut a part at the
    // spot where it occurs. The parts must be complete by now, the file's bytes included.
    for (;;) {
        QByteArray boundary = "quorvane-";
        for (int i = 0; i < 4; ++i)
            boundary +=
                QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
        const bool clash = std::any_of(parts.begin(), parts.end(),
                                       [&](const QByteArray& part) { return part.contains(boundary); });
        if (!clash) return boundary;
    }
}

// Tells apart two kinds of unusable answer: text that does not parse sets notJson, while valid
// JSON that is no object, such as [1], gives nothing and leaves the flag alone. The flag is never
// reset here, so callers start it at false.
std::optional<QJsonObject> parseObject(const QString& body, bool* notJson) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        *notJson = true;
        return std::nullopt;
    }
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

// Only a JSON true counts. A 1, the text "true" or a missing member is taken as a refusal.
bool okIsTrue(const QJsonObject& object) {
    const QJsonValue ok = object.value(QLatin1String("ok"));
    return ok.isBool() && ok.toBool();
}

} // namespace

// ---- SyncIdGroups

void SyncIdGroups::add(const QString& table, const QString& id) {
    // Groups keep the order in which their tables first appeared. An id added twice is kept twice,
    // and counts() counts it twice.
    for (auto& [name, ids] : m_groups) {
        if (name == table) {
            ids.append(id);
            return;
        }
    }
    m_groups.append({table, {id}});
}

QStringList SyncIdGroups::ids(const QString& table) const {
    for (const auto& [name, ids] : m_groups) {
        if (name == table) return ids;
    }
    return {};
}

bool SyncIdGroups::contains(const QString& table, const QString& id) const {
    for (const auto& [name, ids] : m_groups) {
        if (name == table) return ids.contains(id);
    }
    return false;
}

// Builds a short text for the log, such as {sales: 2, products: 1}.
QString SyncIdGroups::counts() const {
    QStringList parts;
    for (const auto& [name, ids] : m_groups)
        parts << QStringLiteral("%1: %2").arg(name).arg(ids.size());
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// ---- SyncPush

struct SyncPush::Batch {
    SyncBusinessContext business;
    QString pushUrl;
    // Keyed by the row's own table and id, even for a tombstone, whose record names the row it
    // deletes instead. A row is in sent or in deferred, not in both.
    SyncIdGroups sent{};
    SyncIdGroups deferred{};
    // What was sent of each row, to mark only rows that did not change since.
    QHash<QString, QList<PendingSyncRow>> sentRows{};
};

SyncPush::SyncPush(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {
    // Without a logger from the caller the lines go to writeSyncLog.
    if (!m_deps.log) m_deps.log = writeSyncLog;
}

// Keeps one entry per table and id. The last version wins but takes the place of the first, so the
// order between rows holds: sale 1, item 5, then sale 1 again gives the newer sale 1 followed by
// item 5.
QList<PendingSyncRow> SyncPush::collapsePendingRows(const QList<PendingSyncRow>& rows) {
    if (rows.size() < 2) return rows;
    QList<PendingSyncRow> collapsed;
    QHash<QString, qsizetype> positions;
    for (const PendingSyncRow& row : rows) {
        const QString key = row.table + QStringLiteral("::") + row.id;
        const auto it = positions.constFind(key);
        if (it == positions.cend()) {
            positions.insert(key, collapsed.size());
            collapsed.append(row);
        } else {
            collapsed[*it] = row;
        }
    }
    return collapsed;
}

// Prepares, sends and records one batch. True means the server accepted the request, or that there
// was nothing to send; single rows may still have been marked failed. False means the whole batch
// was recorded as failed, with an outcome code saying why.
QCoro::Task<bool> SyncPush::pushBusinessBatch(SyncBusinessContext business, QList<PendingSyncRow> rows,
                                              std::optional<BusinessDevice> device) {
    Batch batch{.business = business,
                .pushUrl = cloudSyncApiEndpoint(business.baseUrl, QStringLiteral("sync_push.php"))};
    const QList<PendingSyncRow> collapsed = collapsePendingRows(rows);
    if (collapsed.size() < rows.size()) {
        log(QStringLiteral("Collapsed pending rows from %1 to %2 (latest per table+row_id)")
                .arg(rows.size())
                .arg(collapsed.size()));
    }

    QList<QByteArray> records;
    // Names the rows as the server knows them, unlike batch.sentRows, which names them as stored
    // here. For a tombstone t1 that deletes product p7, this list gets products/p7 and the batch
    // gets t1.
    QList<std::pair<QString, QString>> sentRows;
    for (const PendingSyncRow& row : collapsed) {
        const std::optional<QVariantMap> payload = co_await preparePayloadForPush(batch, row);
        // No payload means the picture could not be uploaded. The row is already among the batch's
        // deferred ones and must not enter sent, or it would be marked failed rather than pending.
        if (!payload) continue;
        batch.sent.add(row.table, row.id);
        // Keeps the row as it was read, not the prepared payload, because recordBatch later
        // compares it with the stored row to see whether that changed meanwhile.
        batch.sentRows[row.table].append(row);

        if (row.table == sync_tables::tombstones) {
            const QString target = text(payload->value(QStringLiteral("target_table")));
            const QString targetId = text(payload->value(QStringLiteral("target_row_id")));
            if (target.isEmpty() || targetId.isEmpty()) {
                log(QStringLiteral("Invalid tombstone payload for row=%1; skipping").arg(row.id));
                continue;
            }
            // A deletion carries just the business and the time. The table and id of the deleted
            // row go into the record's envelope.
            const QByteArray tombstone =
                jsonObject({{"business_id", jsonText(payload->value(QStringLiteral("business_id")))},
                            {"deleted_at", jsonText(payload->value(QStringLiteral("deleted_at")))}});
            records.append(recordJson(target, targetId, QStringLiteral("delete"), tombstone));
            sentRows.append({target, targetId});
            continue;
        }
        // These two tables keep a deleted row and set its deleted_at. Such a row goes out as a
        // delete but with its full payload, unlike a tombstone, which has only two fields to send.
        const bool softDelete =
            (row.table == QLatin1String("payment_methods") || row.table == QLatin1String("expenses")) &&
            !isBlankText(payload->value(QStringLiteral("deleted_at")));
        QList<std::pair<QString, QVariant>> extra;
        if (row.table == sync_tables::businesses) extra.append({QStringLiteral("app_type"), m_deps.appType});
        records.append(recordJson(row.table, row.id,
                                  softDelete ? QStringLiteral("delete") : QStringLiteral("upsert"),
                                  payloadJson(row.table, *payload, extra)));
        sentRows.append({row.table, row.id});
    }

    if (records.isEmpty()) {
        // Nothing goes to the server, yet the batch is still recorded: the deferred rows are
        // written as pending and the push time is stored, without an error.
        co_await recordBatch(batch, Marks(), std::nullopt);
        log(QStringLiteral("Skipped push: all rows deferred for asset retry %1")
                .arg(batch.deferred.counts()));
        co_return true;
    }

    // Before the request: a lost answer may still have left the rows on the server.
    if (m_deps.recent) {
        for (const auto& [table, id] : sentRows)
            m_deps.recent->add(business.businessId, table, id);
        m_deps.recent->keep(business.businessId);
    }
    log(QStringLiteral("POST %1 (records=%2/%3)").arg(batch.pushUrl).arg(collapsed.size()).arg(rows.size()));
    // Carries the error text out of the handler below. C++ does not allow co_await inside a catch
    // block, so recording the failed batch has to wait until after it.
    QString failure;
    try {
        SyncRequest request{.method = "POST",
                            .url = batch.pushUrl,
                            .syncCode = business.syncCode,
                            .body = recordBody(business, device, records, true),
                            .contentType = "application/json; charset=utf-8"};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        const QString body = response.text();
        log(httpResponseLogLine(QStringLiteral("sync_push"), body, response.status));

        if (!response.isSuccess()) {
            // A conflict turns sync off for the business, but the batch is recorded as failed
            // either way, for example as push_http_409. The flag only decides on the log line,
            // since the conflict has logged its own.
            const bool conflict = co_await handleConflictResponse(body, business.businessId, response.status);
            co_await recordBatch(batch, allFailed(batch),
                                 QStringLiteral("push_http_%1").arg(response.status));
            if (!conflict) log(QStringLiteral("Marked failed: non-2xx response"));
            co_return false;
        }
        bool notJson = false;
        const std::optional<QJsonObject> answer = parseObject(body, &notJson);
        // Thrown to reach the handler below, so a body that is not JSON is recorded as
        // push_exception. JSON that lacks a true ok is recorded as push_invalid_payload instead.
        if (notJson) throw SyncRequestError("The server's answer is not JSON");
        if (!answer || !okIsTrue(*answer)) {
            const QString outcome = QStringLiteral("push_invalid_payload");
            co_await recordBatch(batch, allFailed(batch), outcome);
            log(QStringLiteral("Marked failed: invalid response payload"));
            co_return false;
        }

        // The optional applied member maps table names to arrays of row ids. When it is there,
        // only what it confirms is synced; when it is missing or no object, the ok alone settles
        // the whole batch.
        const QJsonValue appliedValue = answer->value(QLatin1String("applied"));
        if (appliedValue.isObject()) {
            const QStringList& known = AppDatabase::syncMarkableTableNames();
            SyncIdGroups applied;
            const QJsonObject appliedMap = appliedValue.toObject();
            for (auto it = appliedMap.begin(); it != appliedMap.end(); ++it) {
                // Entries of an unexpected shape are passed over, not treated as an error. A sent
                // row whose id is lost this way counts as unconfirmed and is marked failed.
                if (!it.value().isArray() || !known.contains(it.key())) continue;
                for (const QJsonValue& id : it.value().toArray()) {
                    if (id.isString()) applied.add(it.key(), id.toString());
                }
            }
            // The server confirms the deleted row, not the tombstone, of which it was never told
            // the id. If applied holds products: [p7], the tombstone t1 that targets p7 is settled
            // by it.
            SyncIdGroups appliedTombstones;
            for (const PendingSyncRow& row : batch.sentRows.value(sync_tables::tombstones)) {
                const QString target = text(row.data.value(QStringLiteral("target_table")));
                const QString targetId = text(row.data.value(QStringLiteral("target_row_id")));
                if (!target.isEmpty() && !targetId.isEmpty() && applied.contains(target, targetId))
                    appliedTombstones.add(sync_tables::tombstones, row.id);
            }

            SyncIdGroups failed;
            // Whatever was sent and is confirmed neither by its own id nor through its target ends
            // up failed, so no sent row is left without a mark.
            for (const auto& [table, ids] : batch.sent.groups()) {
                for (const QString& id : ids) {
                    if (applied.contains(table, id)) continue;
                    if (table == sync_tables::tombstones &&
                        appliedTombstones.contains(sync_tables::tombstones, id))
                        continue;
                    failed.add(table, id);
                }
            }
            // The applied group may hold ids that are no rows of this batch, such as the targets
            // of tombstones. recordBatch leaves those out when it matches the marks against
            // batch.sentRows.
            const Marks marks{{appliedTombstones, SyncStatus::synced},
                              {applied, SyncStatus::synced},
                              {failed, SyncStatus::failed}};
            co_await recordBatch(batch, marks, std::nullopt, pushAuthEpoch(*answer),
                                 server_history::named(*answer));
            log(QStringLiteral("Applied/synced groups: %1, failed groups: %2, deferred asset groups: %3")
                    .arg(applied.counts(), failed.counts(), batch.deferred.counts()));
        } else {
            const Marks marks{{batch.sent, SyncStatus::synced}};
            co_await recordBatch(batch, marks, std::nullopt, pushAuthEpoch(*answer),
                                 server_history::named(*answer));
            log(QStringLiteral("Marked all rows synced (no applied map provided)"));
        }
        if (const auto epoch = pushAuthEpoch(*answer)) logEpoch(business.businessId, *epoch);
        co_return true;
    } catch (const std::exception& e) {
        failure = describe(e);
    }
    log(QStringLiteral("Push failed: ") + failure);
    const QString outcome = QStringLiteral("push_exception");
    co_await recordBatch(batch, allFailed(batch), outcome);
    co_return false;
}

// Gives the columns to send, or nothing when the row has to wait for its picture, in which case it
// is added to the batch's deferred rows. Only products and businesses hold a picture; other tables
// pass through unchanged. The edits are made on a copy, so row.data stays as it was read.
QCoro::Task<std::optional<QVariantMap>> SyncPush::preparePayloadForPush(Batch& batch, PendingSyncRow row) {
    QVariantMap values = row.data;
    QString column;
    if (row.table == sync_tables::products) {
        // The payload order does not list stock_qty, so payloadJson would append it at the end if
        // it were still here.
        values.remove(QStringLiteral("stock_qty"));
        column = QStringLiteral("image");
    } else if (row.table == sync_tables::businesses) {
        values.remove(QStringLiteral("recovery_code_acknowledged_at"));
        column = QStringLiteral("logo");
    } else {
        co_return values;
    }

    const QVariant stored = values.value(column);
    // An empty column needs no upload, and a marker means the picture is already on the server, so
    // both go as stored.
    if (isBlankText(stored) || stored.toString().startsWith(LocalAssetPaths::kSyncAssetPrefix))
        co_return values;
    const QString trimmed = stored.toString().trimmed();
    // The stored text is resolved to a full path first. If that gives nothing or a marker, the
    // normalized form decides, which may itself turn out to be a marker and is then handled below.
    std::optional<QString> path = LocalAssetPaths::resolveToAbsolutePathNow(trimmed);
    if (!path || LocalAssetPaths::isSyncAssetMarker(*path))
        path = LocalAssetPaths::normalizeStoredPath(trimmed);
    if (path && LocalAssetPaths::isSyncAssetMarker(*path)) {
        // A marker already: the row keeps it, a logo goes without.
        if (row.table == sync_tables::businesses) values.remove(column);
        co_return values;
    }
    // Only pictures in the application's own folders ever leave the terminal.
    const bool usable = path && LocalAssetPaths::isInsideImageFolders(*path) && QFileInfo(*path).isFile();
    if (!usable) {
        log(QStringLiteral("Asset file missing for %1/%2 %3: %4 -> %5. Omitting %3 field.")
                .arg(row.table, row.id, column, stored.toString(), path.value_or(QString())));
        // A missing file cannot be mended by trying again, so the row is sent without the column.
        // A failed upload is different: it holds the whole row back for a later push.
        values.remove(column);
        co_return values;
    }
    const std::optional<QString> marker =
        co_await uploadAssetAndBuildMarker(column, *path, row.id, row.table, batch.business);
    if (!marker) {
        batch.deferred.add(row.table, row.id);
        log(QStringLiteral(
                "Asset upload skipped for %1/%2 %3. Deferring row and skipping push for this record.")
                .arg(row.table, row.id, column));
        co_return std::nullopt;
    }
    // The marker goes only into the outgoing copy. The row's own data keeps the local path, which
    // the later comparison with the stored row depends on.
    values.insert(column, *marker);
    co_return values;
}

// Uploads one picture as a multipart form and gives the marker built from the server's key. A
// refusal for size, a failed request or an unusable answer gives nothing, which the caller takes
// as a reason to defer the row.
QCoro::Task<std::optional<QString>> SyncPush::uploadAssetAndBuildMarker(QString column, QString filePath,
                                                                        QString rowId, QString table,
                                                                        SyncBusinessContext business) {
    if (!QFileInfo(filePath).isFile()) {
        log(QStringLiteral("Asset file missing: ") + filePath);
        co_return std::nullopt;
    }
    const QString url = cloudSyncApiEndpoint(cloudSyncApiEndpoint(business.baseUrl, "sync_push.php"),
                                             QStringLiteral("upload_asset.php"));
    // Decoding a large picture takes a while: not on the event loop.
    const Preparation prepared = co_await QtConcurrent::run(prepareOffThread, filePath);
    if (!prepared.refused.isEmpty()) {
        log(QStringLiteral("Asset upload rejected safely: %1 (%2)").arg(filePath, prepared.refused));
        co_return std::nullopt;
    }
    // Sits outside the try below, so a read error leaves this method as an exception and is not
    // turned into a missing marker.
    if (!prepared.asset) throw std::runtime_error(prepared.error.toStdString());

    const QString fileName = prepared.asset->fileName;
    const QList<std::pair<QByteArray, QString>> fields{
        {"sync_code", business.syncCode},
        {"app_type", m_deps.appType},
        {"table", table},
        {"row_id", rowId},
        {"column", column},
        {"filename", fileName},
    };
    // Each part is its header, an empty line and its content. The boundary lines are added only
    // afterwards, because the boundary is chosen by searching these finished parts.
    QList<QByteArray> parts;
    for (const auto& [name, value] : fields)
        parts.append("Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value.toUtf8());
    parts.append("Content-Disposition: form-data; name=\"file\"; filename=\"" +
                 escapeMultipartFilename(fileName).toUtf8() +
                 "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + prepared.asset->bytes);
    const QByteArray boundary = multipartBoundary(parts);
    QByteArray body;
    // With a boundary B the body reads --B, part, --B, part and finally --B--, where the two
    // closing dashes mark the end of the form.
    for (const QByteArray& part : parts)
        body += "--" + boundary + "\r\n" + part + "\r\n";
    body += "--" + boundary + "--\r\n";

    try {
        SyncRequest request{.method = "POST",
                            .url = url,
                            .syncCode = business.syncCode,
                            .body = body,
                            .contentType = "multipart/form-data; boundary=" + boundary};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        const QString text = response.text();
        if (!response.isSuccess()) {
            log(httpResponseLogLine(QStringLiteral("upload_asset failed"), text, response.status));
            co_return std::nullopt;
        }
        bool notJson = false;
        const std::optional<QJsonObject> answer = parseObject(text, &notJson);
        if (answer && okIsTrue(*answer)) {
            const QJsonValue key = answer->value(QLatin1String("asset_key"));
            // The key is trimmed before the prefix goes in front. A blank key is refused, since
            // the marker would name no picture.
            if (key.isString() && !key.toString().trimmed().isEmpty())
                co_return LocalAssetPaths::kSyncAssetPrefix + key.toString().trimmed();
            log(QStringLiteral("upload_asset missing asset_key: ") + text);
            co_return std::nullopt;
        }
        if (notJson) throw SyncRequestError("The server's answer is not JSON");
        log(QStringLiteral("upload_asset invalid payload: ") + text);
    } catch (const std::exception& e) {
        log(QStringLiteral("upload_asset exception: ") + describe(e));
    }
    co_return std::nullopt;
}

// Sends the business row alone. It marks no row as sent and stores no push outcome; what it takes
// from a good answer is the rotation count and the server's history. False means the seed was not
// accepted.
QCoro::Task<bool> SyncPush::pushBusinessSeedFirst(SyncBusinessContext business, PendingSyncRow row,
                                                  std::optional<BusinessDevice> device) {
    QVariantMap values = row.data;
    values.remove(QStringLiteral("sync_status"));
    // Overrides the stored code with the one the request itself is sent under, so that the record
    // and the request agree.
    values.insert(QStringLiteral("sync_code"), business.syncCode);
    const QVariant logo = values.value(QStringLiteral("logo"));
    // No picture is uploaded here, so a logo that is still a local path is left out. Only a logo
    // that is already a marker goes along.
    if (isBlankText(logo) || !logo.toString().startsWith(LocalAssetPaths::kSyncAssetPrefix))
        values.remove(QStringLiteral("logo"));
    const QByteArray record = recordJson(
        sync_tables::businesses, row.id, QStringLiteral("upsert"),
        payloadJson(sync_tables::businesses, values, {{QStringLiteral("app_type"), m_deps.appType}}));
    const QString url = cloudSyncApiEndpoint(business.baseUrl, QStringLiteral("sync_push.php"));
    log(QStringLiteral("POST %1 (seed only, %2 record)").arg(url).arg(1));
    try {
        // The application type is left out of the request body here, as the single record already
        // carries it in its payload.
        SyncRequest request{.method = "POST",
                            .url = url,
                            .syncCode = business.syncCode,
                            .body = recordBody(business, device, {record}, false),
                            .contentType = "application/json; charset=utf-8"};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        const QString body = response.text();
        log(httpResponseLogLine(QStringLiteral("seed_push"), body, response.status));
        if (!response.isSuccess()) {
            // Any other refusal is tried again with the next run's seed.
            co_await handleConflictResponse(body, business.businessId, response.status);
            co_return false;
        }
        bool notJson = false;
        const std::optional<QJsonObject> answer = parseObject(body, &notJson);
        if (!answer || !okIsTrue(*answer)) co_return false;
        co_await applyPushAuthResponse(business.businessId, *answer);
        const std::optional<QString> history = server_history::named(*answer);
        // A changed history means that rows sent earlier are gone from the server, so everything
        // is set to go again before the listener is told. The log line below reads *history, which
        // relies on `changed` being given only when the answer named one.
        if (server_history::meet(*m_deps.database, business.businessId, history) ==
            server_history::Meeting::changed) {
            co_await server_history::startOver(m_deps.database, business.businessId, history,
                                               QStringLiteral("push_server_history_changed_seed_pending"));
            logStartOver(business.businessId, *history);
            if (m_deps.serverStartedOver) m_deps.serverStartedOver();
        }
        co_return true;
    } catch (const std::exception& e) {
        log(QStringLiteral("Seed push error: ") + describe(e));
    }
    co_return false;
}

// Both the status and the message must match, in any letter case. A 409 with another text gives
// false and leaves sync on, to be handled like any other refusal.
QCoro::Task<bool> SyncPush::handleConflictResponse(QString body, QString businessId, int status) {
    if (status != 409 || !body.toLower().contains(QLatin1String("sync code already linked"))) co_return false;
    log(QStringLiteral("Sync code conflict for business %1: server claims code linked elsewhere")
            .arg(businessId));
    co_await turnSyncOff(businessId, QStringLiteral("Failed to disable sync after code conflict: "));
    co_return true;
}

// Only the id and the switch are set in the companion. An error is logged behind the given text
// and goes no further, so the caller carries on with its own failure handling.
QCoro::Task<void> SyncPush::turnSyncOff(QString businessId, QString failure) {
    try {
        BusinessesCompanion off;
        off.id = businessId;
        off.syncEnabled = false;
        co_await m_deps.database->async(&BusinessDao::updateBusiness, off);
    } catch (const std::exception& e) {
        log(failure + describe(e));
    }
}

// An auth_epoch counts only when the answer also says that the code changed, as true or as 1. An
// answer with auth_epoch 5 and no such flag gives nothing, so nothing is stored for it.
std::optional<qint64> SyncPush::pushAuthEpoch(const QJsonObject& response) {
    const QJsonValue epoch = response.value(QLatin1String("auth_epoch"));
    const QJsonValue changed = response.value(QLatin1String("pairing_code_changed"));
    const bool rotated =
        (changed.isBool() && changed.toBool()) || (changed.isDouble() && changed.toDouble() == 1);
    if (!rotated) return std::nullopt;
    return wireWholeNumber(epoch, 0);
}

void SyncPush::logEpoch(const QString& businessId, qint64 epoch) const {
    log(QStringLiteral("Recorded auth_epoch=%1 after pairing rotation push for business %2")
            .arg(epoch)
            .arg(businessId));
}

// Used by the seed push, which has no transaction of its own. A batch hands its count to
// recordBatch instead, to be stored together with the marks.
QCoro::Task<void> SyncPush::applyPushAuthResponse(QString businessId, QJsonObject response) {
    const std::optional<qint64> epoch = pushAuthEpoch(response);
    if (!epoch) co_return;
    co_await m_deps.database->async(&SyncDao::setLastKnownAuthEpochForBusiness, businessId, *epoch);
    logEpoch(businessId, *epoch);
}

// Builds the request body around finished record texts. The numbering device is added only when
// one is given; without it the member is absent, not null.
QByteArray SyncPush::recordBody(const SyncBusinessContext& business,
                                const std::optional<BusinessDevice>& device, const QList<QByteArray>& records,
                                bool withAppType) const {
    QList<std::pair<QString, QByteArray>> members{{"sync_code", jsonText(business.syncCode)},
                                                  {"device_id", jsonText(business.deviceId)}};
    if (withAppType) members.append({"app_type", jsonText(m_deps.appType)});
    // The time comes from the database's clock, not straight from the system, and is converted to
    // UTC so that terminals in different zones send comparable times.
    const QDateTime now = m_deps.database->clock().now().toUTC();
    members.append({"sent_at", jsonText(now.toString(Qt::ISODateWithMs))});
    if (device) {
        members.append({"numbering_device", jsonObject({{"local_device_row_id", jsonText(device->id)},
                                                        {"device_code", jsonText(device->deviceCode)}})});
    }
    // Joined by hand because the records are already JSON; jsonText would turn each one into a
    // quoted string.
    QByteArray list = "[";
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0) list += ',';
        list += records[i];
    }
    list += ']';
    members.append({"records", list});
    return jsonObject(members);
}

// Covers only the rows that were sent. Deferred ones are written as pending by recordBatch,
// whatever the marks say.
SyncPush::Marks SyncPush::allFailed(const Batch& batch) {
    return {{batch.sent, SyncStatus::failed}};
}

void SyncPush::logStartOver(const QString& businessId, const QString& history) const {
    log(QStringLiteral("Server history of business %1 is now %2: it lost what it had. Marked local tree "
                       "pending for re-seed.")
            .arg(businessId, history));
}

// Stores the result of a batch: first it works out on the calling side which rows get which
// status, then it writes everything in one transaction. The batch is taken by reference, so the
// caller has to keep it alive until this task is finished, as pushBusinessBatch does by awaiting
// it. The other arguments are copies that outlive each suspension.
QCoro::Task<void> SyncPush::recordBatch(const Batch& batch, Marks marks, std::optional<QString> outcome,
                                        std::optional<qint64> epoch, std::optional<QString> history) {
    const QString businessId = batch.business.businessId;
    // The batch went into the history its answer names: when that is not the
    // one this terminal sent its earlier rows to, those are lost and go
    // again, while this batch's rows stay sent.
    const bool startsOver =
        server_history::meet(*m_deps.database, businessId, history) == server_history::Meeting::changed;
    // Replaces the outcome the caller passed, and the same text is stored with the cursor that is
    // set back below.
    if (startsOver) outcome = QStringLiteral("push_server_history_changed_seed_pending");
    struct Write {
        QString table;
        QList<PendingSyncRow> rows;
        SyncStatus status;
    };
    QList<Write> writes;
    // Narrows the marks to rows that really were in the batch. If the answer confirms sales s1 and
    // x9 but only s1 was sent, only s1 is written, and a table left with no rows gets no write.
    for (const auto& [groups, status] : marks) {
        for (const auto& [table, ids] : groups.groups()) {
            // Table names can come from the server's answer: only the store's own reach a statement.
            if (ids.isEmpty() || !AppDatabase::syncMarkableTableNames().contains(table)) continue;
            // Only rows this batch sent, as they were sent.
            QList<PendingSyncRow> rows;
            for (const PendingSyncRow& row : batch.sentRows.value(table)) {
                if (ids.contains(row.id)) rows.append(row);
            }
            if (!rows.isEmpty()) writes.append({table, std::move(rows), status});
        }
    }
    QList<std::pair<QString, QStringList>> deferred;
    for (const auto& [table, ids] : batch.deferred.groups()) {
        if (AppDatabase::syncMarkableTableNames().contains(table)) deferred.append({table, ids});
    }
    AppDatabase* db = m_deps.database;
    // Sent, whatever the answer: a lost one may still have left them on the server.
    const QList<PendingSyncRow> lines = batch.sentRows.value(sync_tables::saleItems);
    // The sale lines confirmed by a synced mark. After a failed push this stays empty while lines
    // still holds every line sent, so the quantity note can tell sent from accepted.
    QSet<QString> accepted;
    for (const auto& [groups, status] : marks) {
        for (const PendingSyncRow& line : lines) {
            if (status == SyncStatus::synced && groups.contains(sync_tables::saleItems, line.id))
                accepted.insert(line.id);
        }
    }
    // One transaction: the marks and the outcome land together, with one wait.
    QFuture<void> written = db->transaction(
        [db, businessId, writes, deferred, outcome, epoch, startsOver, lines, accepted](SqlConnection& c) {
            const SyncDao& dao = db->syncDao();
            dao.noteSentLineQuantities(c, lines, accepted);
            // Has to run before the marks below. Say s1 was sent earlier and s2 in this batch:
            // both become pending here, then s2 is marked synced again and only s1 goes once more.
            // In the other order s2 would be sent twice. The pull cursor returns to 0 because it
            // counted in the lost history.
            if (startsOver) {
                dao.markBusinessTreePending(c, businessId);
                dao.updatePullCursorForBusiness(c, businessId, 0, outcome);
            }
            // A row edited while the request was under way no longer matches what was sent and is
            // not marked, so the newer version is still pushed.
            for (const Write& write : writes)
                dao.markRowsSyncStatusIfUnchanged(c, businessId, write.table, write.rows, write.status);
            // Needs no comparison with the sent version: pending only asks for another push, so an
            // edit made meanwhile is not lost.
            for (const auto& [table, ids] : deferred)
                dao.markRowsSyncStatus(c, ids, SyncStatus::pending, table);
            if (epoch) dao.setLastKnownAuthEpochForBusiness(c, businessId, *epoch);
            dao.markPushAtForBusiness(c, businessId, outcome);
        });
    co_await written;
    if (!startsOver) co_return;
    written.waitForFinished(); // rethrows the worker's failure before the name is kept
    // The name is kept last. Were it stored although the transaction had failed, the next answer
    // would match it and the lost rows would not be set to go again.
    server_history::remember(db->preferenceStore(), businessId, history);
    logStartOver(businessId, *history);
    if (m_deps.serverStartedOver) m_deps.serverStartedOver();
}

} // namespace quorvane
