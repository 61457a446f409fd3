/*
 * Asks the server for what changed in a business since a stored cursor and writes the answer into
 * the local database. Pages are read until one is not full; each page is fetched, checked for
 * signs that the server started over, given its pictures, then applied in one transaction on the
 * database's side. What could not be applied yet is either read again, because the cursor stays
 * where it was, or carried in memory to the next pull. The cursor is stored only after the rows
 * are committed, so a break in between repeats changes and loses none. A change sent from here
 * shortly before the request is weighed against the arriving version, and the winner may be sent
 * again.
 */
#include "core/sync/sync_pull.h"

#include "core/database/app_database.h"
#include "core/database/daos/sale_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sale_numbering.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/server_history.h"
#include "core/sync/sync_row_application.h"
#include "core/sync/sync_server_url.h"
#include "core/sync/sync_table_names.h"
#include "core/sync/wire_numbers.h"
#include "core/utils/local_asset_paths.h"
#include "platform/preference_store.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace quorvane {

namespace {

// Joins the three parts as "b1/products/p7". The business comes first so that stillHeldBack can
// pick out one business's entries by prefix and cut that prefix off for the log.
QString holdKey(const QString& businessId, const QString& table, const QString& rowId) {
    return businessId + '/' + table + '/' + rowId;
}

// Swaps each character other than an ASCII letter, a digit, "-" or "_" for "_", so "a/b.1" becomes
// "a_b_1". Slashes and dots go too, which keeps a row id or an extension from the server within a
// single file name.
QString safeName(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const bool ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == '-' || c == '_';
        if (!ok) c = '_';
    }
    return out;
}

// The text is trimmed for the test only; callers that need the bare marker trim or cut it
// themselves. A value that is not a string counts as no marker.
bool startsWithMarker(const QJsonValue& value) {
    return value.isString() && LocalAssetPaths::isSyncAssetMarker(value.toString().trimmed());
}

// The repair's statements do not set the sync status: a repaired row goes out again with its file.
QCoro::Task<void> writeAssetPath(AppDatabase* db, QString sql, QString path, QString id) {
    // The values are captured by copy because the statement runs in the database's own time, while
    // this coroutine is suspended.
    QFuture<void> written = db->run([sql, path, id](SqlConnection& c) {
        SyncRowApplication::runCustomStatement(c, sql, {path, id});
    });
    co_await written;
    written.waitForFinished(); // rethrows the worker's failure
}

} // namespace

SyncPull::SyncPull(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

// The list must not be empty, since its first entry is read without a check; pullPage calls this
// only when something was skipped. Three reasons give "pull_rows_skipped 3: ", the first reason,
// then " (and 2 more)".
QString SyncPull::skippedRowsError(const QStringList& skipped) {
    // The first reason in full; a sale whose number is taken here names it.
    QString text = QStringLiteral("pull_rows_skipped %1: %2").arg(skipped.size()).arg(skipped.first());
    if (skipped.size() > 1) text += QStringLiteral(" (and %1 more)").arg(skipped.size() - 1);
    return text;
}

// A 404 alone is not enough, because a true answer makes pullPage mark the whole business to be
// sent again: a wrong address must not cause that. The JSON "error" text is looked at first, then
// the raw body, so an answer that is not JSON is recognised as well. Letter case does not matter.
bool SyncPull::isUnknownSyncCodeResponse(const QString& body, int status) {
    if (status != 404) return false;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        const QJsonValue error = document.object().value(QLatin1String("error"));
        if (error.isString() && error.toString().toLower().contains(QLatin1String("unknown sync code")))
            return true;
    }
    return body.toLower().contains(QLatin1String("unknown sync code"));
}

// The same row and content hash give the same name. Table "products", row "p-1", column "image",
// hash "abcdef0123456789" and extension ".png" make "products_p-1_image_abcdef012345.png". With no
// hash the name depends on the row alone, so a newer picture takes the older one's place; with no
// extension it ends in ".jpg".
QString SyncPull::assetFileName(const QString& table, const QString& rowId, const QString& column,
                                const QString& hash, const QString& extension) {
    QString name = table + '_' + safeName(rowId) + '_' + column;
    if (!hash.isEmpty()) name += '_' + safeName(hash.left(12));
    QString ext = extension.trimmed();
    if (ext.startsWith('.')) ext.remove(0, 1);
    return name + (ext.isEmpty() ? QStringLiteral(".jpg") : '.' + safeName(ext));
}

// Fetches the picture a marker names and stores it under the support folder. Nothing is returned
// for a marker without a key, a refused request, an empty or too large body, or a failed write;
// none of these throws, so callers leave the marker in place and can try again on a later pull.
QCoro::Task<std::optional<QString>> SyncPull::downloadAssetToLocalPath(QString marker, QString column,
                                                                       QString rowId, QString baseUrl,
                                                                       QString syncCode, QString table) {
    const qsizetype at = marker.indexOf(LocalAssetPaths::kSyncAssetPrefix);
    const QString key =
        at < 0 ? QString() : marker.mid(at + LocalAssetPaths::kSyncAssetPrefix.size()).trimmed();
    if (key.isEmpty()) co_return std::nullopt;
    try {
        // Both values go into one arg() call because they are percent-encoded: the key "a/b"
        // becomes "a%2Fb", and a second, separate arg() would take its "%2" for the place of the
        // app type.
        const QString url = cloudSyncApiEndpoint(
            baseUrl, QStringLiteral("download_asset.php?asset_key=%1&format=binary&app_type=%2")
                         .arg(QString::fromUtf8(QUrl::toPercentEncoding(key)),
                              QString::fromUtf8(QUrl::toPercentEncoding(m_deps.appType))));
        SyncRequest request{.method = "GET", .url = url, .syncCode = syncCode};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        if (!response.isSuccess()) {
            log(httpResponseLogLine(QStringLiteral("download_asset failed"), QString::fromUtf8(response.body),
                                    response.status));
            co_return std::nullopt;
        }
        if (response.body.isEmpty()) {
            log(QStringLiteral("download_asset empty body for key=%1").arg(key));
            co_return std::nullopt;
        }
        // A body of exactly kMaxAssetBytes is still accepted. The check comes before anything is
        // written, so a refused picture leaves no file.
        if (response.body.size() > kMaxAssetBytes) {
            log(QStringLiteral("download_asset too large for key=%1 (%2 bytes)")
                    .arg(key)
                    .arg(response.body.size()));
            co_return std::nullopt;
        }
        const QString folder = table == sync_tables::businesses ? LocalAssetPaths::kBusinessLogosDir
                                                                : LocalAssetPaths::kProductImagesDir;
        const QString name = assetFileName(
            table, rowId, column, QString::fromUtf8(response.headers.value("x-content-hash")).trimmed(),
            QString::fromUtf8(response.headers.value("x-asset-ext")));
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a full disk or
        // a crash midway leaves an existing picture of that name whole. A short write counts as a
        // failure as well.
        const QDir root = LocalAssetPaths::supportRoot();
        if (!root.mkpath(folder)) throw std::runtime_error("Could not create the image folder");
        QSaveFile file(root.filePath(folder + '/' + name));
        if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() ||
            !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        // The path is relative to the support root, for example "folder/name.png"; this is the
        // form stored in the row.
        co_return folder + '/' + name;
    } catch (const std::exception& e) {
        log(QStringLiteral("download_asset exception: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// One preference entry per business, so that a logo waiting for one business is not taken for
// another's.
QString SyncPull::pendingBusinessLogoAssetRefKey(const QString& businessId) {
    return QStringLiteral("quorvane_pending_business_logo_asset_ref_") + businessId;
}

std::optional<QString> SyncPull::pendingBusinessLogoAssetRef(const QString& businessId) const {
    return m_deps.database->preferenceStore().getString(pendingBusinessLogoAssetRefKey(businessId));
}

// applyChanges takes an unresolved logo marker out of the row before writing it, so the business
// row does not show that a logo is due. This preference keeps the marker until
// repairLocalAssetMarkersForBusiness has fetched the picture.
void SyncPull::setPendingBusinessLogoAssetRef(const QString& marker, const QString& businessId) {
    m_deps.database->preferenceStore().setString(pendingBusinessLogoAssetRefKey(businessId), marker);
}

void SyncPull::clearPendingBusinessLogoAssetRef(const QString& businessId) {
    m_deps.database->preferenceStore().remove(pendingBusinessLogoAssetRefKey(businessId));
}

// Swaps the marker in a product's image or a business's logo for a local path. The payload comes
// back unchanged for other tables, for a column that holds no marker, and when the download
// failed, so the caller must still expect a marker in the result.
QCoro::Task<QJsonObject> SyncPull::materializeAssetReferencesInPayload(QJsonObject payload, QString rowId,
                                                                       QString baseUrl, QString syncCode,
                                                                       QString table) {
    const QString column = table == sync_tables::products     ? QStringLiteral("image")
                           : table == sync_tables::businesses ? QStringLiteral("logo")
                                                              : QString();
    if (column.isEmpty() || !startsWithMarker(payload.value(column))) co_return payload;
    const QString marker = payload.value(column).toString();
    const std::optional<QString> path =
        co_await downloadAssetToLocalPath(marker, column, rowId, baseUrl, syncCode, table);
    if (path) payload[column] = *path;
    co_return payload;
}

// Second chance for pictures that could not be fetched when their row arrived. It reads the marked
// rows in one go, then downloads with no database work open, since a slow server would otherwise
// hold up other writes. Each path is stored as soon as its file is there, so a break midway keeps
// the pictures already done.
QCoro::Task<void> SyncPull::repairLocalAssetMarkersForBusiness(QString businessId, QString baseUrl,
                                                               QString syncCode) {
    struct Marked {
        QList<std::pair<QString, QString>> products;
        std::optional<QString> logo;
    };
    AppDatabase* db = m_deps.database;
    const QFuture<Marked> reading = db->run([businessId](SqlConnection& c) {
        Marked marked;
        const QVariantList params{businessId, LocalAssetPaths::kSyncAssetPrefix + '%'};
        // LIKE may match more loosely than the prefix itself, through letter case or wildcard
        // characters, so startsWith decides. The prefix must be at the very start, and a row whose
        // id is not text is passed over.
        for (const auto& row :
             c.select("SELECT id, image FROM products WHERE business_id = ? AND image LIKE ?", params)) {
            const QString image = row.value(1).toString();
            if (row.value(0).typeId() == QMetaType::QString &&
                image.startsWith(LocalAssetPaths::kSyncAssetPrefix))
                marked.products.append({row.value(0).toString(), image});
        }
        if (const auto row =
                c.selectOne("SELECT id, logo FROM businesses WHERE id = ? AND logo LIKE ?", params)) {
            const QString logo = row->value(1).toString();
            if (logo.startsWith(LocalAssetPaths::kSyncAssetPrefix)) marked.logo = logo;
        }
        return marked;
    });
    const Marked marked = co_await reading;

    QStringList touched;
    const auto write = [db](QString sql, QString path, QString id) {
        return writeAssetPath(db, std::move(sql), std::move(path), std::move(id));
    };
    for (const auto& [id, marker] : marked.products) {
        const std::optional<QString> path = co_await downloadAssetToLocalPath(
            marker, QStringLiteral("image"), id, baseUrl, syncCode, sync_tables::products);
        // The row keeps its marker, so the next repair finds it again; one missing picture does
        // not stop the others.
        if (!path) continue;
        co_await write(QStringLiteral("UPDATE products SET image = ? WHERE id = ?"), *path, id);
        if (!touched.contains(sync_tables::products)) touched << sync_tables::products;
    }
    const QString logoSql = QStringLiteral("UPDATE businesses SET logo = ? WHERE id = ?");
    if (marked.logo) {
        const std::optional<QString> path = co_await downloadAssetToLocalPath(
            *marked.logo, QStringLiteral("logo"), businessId, baseUrl, syncCode, sync_tables::businesses);
        if (path) {
            co_await write(logoSql, *path, businessId);
            // The logo is in place now, and forgetting the remembered marker keeps the step below
            // from downloading a logo a second time and writing it over this one.
            clearPendingBusinessLogoAssetRef(businessId);
            touched << sync_tables::businesses;
        }
    }
    // Read after the step above, which may just have cleared it. This covers a business whose row
    // holds no marker because applyChanges took it out, and gives another try when the logo named
    // in the row could not be fetched.
    const std::optional<QString> pending = pendingBusinessLogoAssetRef(businessId);
    if (pending && pending->startsWith(LocalAssetPaths::kSyncAssetPrefix)) {
        const std::optional<QString> path = co_await downloadAssetToLocalPath(
            *pending, QStringLiteral("logo"), businessId, baseUrl, syncCode, sync_tables::businesses);
        if (path) {
            co_await write(logoSql, *path, businessId);
            clearPendingBusinessLogoAssetRef(businessId);
            if (!touched.contains(sync_tables::businesses)) touched << sync_tables::businesses;
        }
    }
    if (touched.isEmpty()) co_return;
    // The updates are plain SQL, so the tables are announced by hand, once for all pictures rather
    // than once for each. With nothing fetched there is no announcement.
    const QFuture<void> announced =
        db->run([touched](SqlConnection& c) { SyncRowApplication::notifyTablesUpdated(c, touched); });
    co_await announced;
}

// Stores the position together with the outcome of the read. On a failure callers pass the cursor
// they began with and a short reason, so the next run asks from the same place; on success they
// pass the new cursor and no error, or the text about skipped rows.
QCoro::Task<void> SyncPull::storeCursor(QString businessId, qint64 cursor, std::optional<QString> error) {
    const QFuture<void> stored =
        m_deps.database->async(&SyncDao::updatePullCursorForBusiness, businessId, cursor, error);
    co_await stored;
}

// Ends the special treatment of rows sent shortly before the request. The set passed in must be
// the one taken before that request: a row sent while the answer was on its way may still meet a
// rival version, so it must not be settled here.
QCoro::Task<void> SyncPull::settleSent(QString businessId, QSet<QString> placed) {
    if (!m_deps.recent) co_return;
    m_deps.recent->settle(businessId, placed);
    // A line's quantity set here is no longer weighed against one set
    // elsewhere: what arrives from now on was set after it.
    const QString lines = SyncRecentPushes::key(sync_tables::saleItems, QString());
    QStringList itemIds;
    for (const QString& key : std::as_const(placed)) {
        if (key.startsWith(lines)) itemIds << key.mid(lines.size());
    }
    if (itemIds.isEmpty()) co_return;
    const QFuture<void> settled = m_deps.database->async(&SyncDao::settleLineQuantityBases, itemIds);
    co_await settled;
}

// The callback comes after the reset has finished, so whoever listens finds the rows already
// marked to be sent. Callers drop m_carried for the business first, since changes carried from the
// lost history must not be applied on top of the new one.
QCoro::Task<void> SyncPull::startOver(QString businessId, std::optional<QString> history, QString reason) {
    co_await server_history::startOver(m_deps.database, businessId, std::move(history), std::move(reason));
    if (m_deps.serverStartedOver) m_deps.serverStartedOver();
}

// Decides which of the held changes may go on holding, and limits for how long. The first page
// moves the business's old counts aside, and each key held again is stored with its count plus
// one. A key counted twice in a pull before gets 3 now: with a limit of 3 it is let go, with a
// higher one it holds on. Other businesses' counts are not touched.
QSet<QString> SyncPull::stillHeldBack(const QString& businessId, const QStringList& heldKeys,
                                      bool firstPage) {
    // A pull's first page starts the count again, so a change that no longer
    // holds is forgotten; its later pages add to what the first one counted.
    const QString prefix = businessId + '/';
    QHash<QString, int> before;
    if (firstPage) {
        for (auto it = m_holdBacks.begin(); it != m_holdBacks.end();) {
            if (it.key().startsWith(prefix)) {
                before.insert(it.key(), it.value());
                it = m_holdBacks.erase(it);
            } else {
                ++it;
            }
        }
    }
    QSet<QString> holding;
    for (const QString& key : heldKeys) {
        // A row changed twice in one answer is listed twice but counted once.
        if (holding.contains(key)) continue;
        // Counted on an earlier page of this same pull, so it holds without a further count;
        // otherwise a pull of many pages would use up the limit in one run.
        if (!firstPage && m_holdBacks.contains(key)) {
            holding.insert(key);
            continue;
        }
        const int times = before.value(key) + 1;
        // The change is left out of the result, so it no longer keeps the cursor nor is carried
        // on. Its count is not stored either: should it be held back in a later pull, it starts
        // again at 1.
        if (times >= kMaxHoldBacks) {
            log(QStringLiteral("Skipped change %1 after it held the pull back %2 times")
                    .arg(key.mid(prefix.size()))
                    .arg(times));
            continue;
        }
        m_holdBacks.insert(key, times);
        holding.insert(key);
    }
    return holding;
}

// Gives true when the pages read were applied, even if more are waiting at the page limit, and
// false when a page failed. Pages before a failed one stay applied with their cursor stored, so
// the next run goes on from there.
QCoro::Task<bool> SyncPull::pullBusinessChanges(SyncBusinessContext business) {
    // A full page means more is waiting: catching up takes one run, not one
    // run per page, yet a server that keeps sending full pages cannot hold
    // the run for ever.
    for (int page = 1;; ++page) {
        // Only page 1 takes the start-up step back, applies the carried changes and restarts the
        // hold-back counts. Doing these on each page would read or apply the same changes over
        // again.
        const Page result = co_await pullPage(business, page == 1);
        if (result != Page::full) co_return result == Page::last;
        if (page >= kMaxPagesPerRun) {
            log(QStringLiteral("Pull of %1 stopped after %2 full pages; the rest follows next run")
                    .arg(business.businessId)
                    .arg(page));
            co_return true;
        }
    }
}

// Reads and applies one page. "full" asks the caller for another page, "last" ends the run well,
// and "failed" covers every answer that was not applied, including those after which the business
// is marked to start over.
QCoro::Task<SyncPull::Page> SyncPull::pullPage(SyncBusinessContext business, bool firstPage) {
    const QString businessId = business.businessId;
    const bool stepBack = firstPage && business.isStartupRun;
    qint64 cursor = 0;
    try {
        const QFuture<qint64> read =
            m_deps.database->async(&SyncDao::lastPulledCursorForBusiness, businessId);
        cursor = co_await read;
    } catch (const std::exception& e) {
        log(QStringLiteral("Pull failed: %1").arg(QString::fromUtf8(e.what())));
        // The cursor itself could not be read, so there is no position to store an error with.
        co_return Page::failed;
    }
    // A start-up run reads the last ten positions again: a cursor of 57 asks from 47, and one of 4
    // asks from 0. Rows met twice must therefore do no harm when applied, which is why stock
    // movements are counted only when new.
    const qint64 after = std::max<qint64>(0, stepBack ? cursor - 10 : cursor);
    // Taken before the request: a row sent before it has its place within
    // what the server answers up to its end.
    const QSet<QString> recent = m_deps.recent ? m_deps.recent->of(businessId) : QSet<QString>();

    // The message is carried out of the try block because C++ allows no co_await inside a catch
    // handler, and the cursor is stored with one.
    QString failure;
    try {
        // The device id and app type share one arg() call, since a "%" in their encoded form would
        // be taken for a placeholder by a following call.
        const QString url =
            cloudSyncApiEndpoint(business.baseUrl, QStringLiteral("sync_pull.php")) +
            QStringLiteral("?after_cursor=%1&limit=%2&device_id=%3&app_type=%4&exclude_device_id=1")
                .arg(after)
                .arg(kPageSize)
                .arg(QString::fromUtf8(QUrl::toPercentEncoding(business.deviceId)),
                     QString::fromUtf8(QUrl::toPercentEncoding(m_deps.appType)));
        log(QStringLiteral("GET ") + url);
        SyncRequest request{.method = "GET", .url = url, .syncCode = business.syncCode};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        const QString body = response.text();
        log(httpResponseLogLine(QStringLiteral("sync_pull"), body, response.status));

        if (!response.isSuccess()) {
            if (response.status == 409 &&
                body.toLower().contains(QLatin1String("sync code already linked"))) {
                log(QStringLiteral("Sync code conflict for business %1: server claims code linked elsewhere")
                        .arg(businessId));
                // Turns the switch off here, so this terminal stops presenting a code the server
                // ties to another business. The table is marked as changed by hand because the
                // statement is plain SQL. The cursor stays, so turning sync on again goes on from
                // the same place.
                const QFuture<void> off = m_deps.database->run([businessId](SqlConnection& c) {
                    c.execute("UPDATE businesses SET sync_enabled = 0 WHERE id = ?", {businessId});
                    c.markTableChanged(QStringLiteral("businesses"));
                });
                co_await off;
                co_await storeCursor(businessId, cursor, QStringLiteral("pull_conflict_409"));
            } else if (isUnknownSyncCodeResponse(body, response.status)) {
                m_carried.remove(businessId);
                // No history is passed: a refusal names none.
                co_await startOver(businessId, std::nullopt,
                                   QStringLiteral("pull_unknown_sync_code_seed_pending"));
                log(QStringLiteral(
                        "Server does not know sync code for business %1. Marked local tree pending "
                        "for re-seed.")
                        .arg(businessId));
            } else {
                // Any other refusal is taken as passing: the cursor stays, no row is marked, and
                // the status goes into the reason, as in "pull_http_503".
                co_await storeCursor(businessId, cursor, QStringLiteral("pull_http_%1").arg(response.status));
            }
            co_return Page::failed;
        }

        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
        // Goes to the catch block below and is stored as "pull_exception". An answer that is JSON
        // but lacks a true "ok" is stored as "pull_invalid_payload" instead; "ok" must be a real
        // boolean, so 1 or "true" is refused.
        if (parseError.error != QJsonParseError::NoError)
            throw SyncRequestError("The server's answer is not JSON");
        const QJsonObject answer = document.object();
        if (!document.isObject() || !answer.value(QLatin1String("ok")).isBool() ||
            !answer.value(QLatin1String("ok")).toBool()) {
            co_await storeCursor(businessId, cursor, QStringLiteral("pull_invalid_payload"));
            co_return Page::failed;
        }

        // Before anything of the answer is written: rows and a cursor of
        // another history would be taken as following what this terminal
        // holds as synced.
        const std::optional<QString> history = server_history::named(answer);
        if (server_history::meet(*m_deps.database, businessId, history) == server_history::Meeting::changed) {
            m_carried.remove(businessId);
            // The page ends as failed although the answer was readable: its rows are dropped, and
            // the next run reads the new history from its start.
            co_await startOver(businessId, history,
                               QStringLiteral("pull_server_history_changed_seed_pending"));
            log(QStringLiteral("Server history of business %1 is now %2: it lost what it had. Marked local "
                               "tree pending for re-seed.")
                    .arg(businessId, *history));
            co_return Page::failed;
        }

        // The server no longer keeps changes as far back as this cursor, so going on would leave a
        // gap. Only a restore that brought at least one row counts as success. One that brought
        // none, threw or is not set up keeps the cursor, and the next pull meets the same answer
        // and tries again.
        if (answer.value(QLatin1String("reset_required")).toBool()) {
            log(QStringLiteral("Pull cursor for %1 predates retained history; recovering from a full server "
                               "snapshot")
                    .arg(businessId));
            int restored = 0;
            // Used when the restore returns 0 without throwing; an exception puts its own message
            // here.
            QString restoreError = QStringLiteral("Server snapshot was empty");
            try {
                if (!m_deps.restoreFromSnapshot) throw std::runtime_error("Restoring is not available");
                restored = co_await m_deps.restoreFromSnapshot(business);
            } catch (const std::exception& e) {
                restoreError = QString::fromUtf8(e.what());
            }
            if (restored > 0) co_return Page::last;
            co_await storeCursor(businessId, cursor, QStringLiteral("pull_snapshot_recovery_failed"));
            log(QStringLiteral("Snapshot recovery failed: ") + restoreError);
            co_return Page::failed;
        }

        // A number no cursor or epoch can be makes the answer unusable.
        const QJsonValue serverCursor = answer.value(QLatin1String("server_cursor"));
        const QJsonValue epochValue = answer.value(QLatin1String("auth_epoch"));
        const std::optional<qint64> named = wireWholeNumber(serverCursor, 0);
        const std::optional<qint64> namedEpoch = wireWholeNumber(epochValue, 0);
        // Only a number that cannot be used is refused. A missing cursor or epoch passes: the
        // position then stays at the stored one, and checkAuthEpoch does nothing.
        if ((serverCursor.isDouble() && !named) || (epochValue.isDouble() && !namedEpoch)) {
            log(QStringLiteral("Pull answer for %1 names a cursor or epoch out of range").arg(businessId));
            co_await storeCursor(businessId, cursor, QStringLiteral("pull_invalid_payload"));
            co_return Page::failed;
        }
        const qint64 next = named.value_or(cursor);

        // A cursor that goes back: the server lost what it had sent here
        // (restarted without its data, restored from an older copy), and with
        // it what this terminal had sent. Both sides start over: everything
        // goes out again and is read again from the start.
        if (next < after) {
            // With 500 stored, a server cursor of 120 leads here. On a start-up run the comparison
            // is with 490, so 495 passes. Equal values are normal and mean that nothing new came.
            m_carried.remove(businessId);
            co_await startOver(businessId, history, QStringLiteral("pull_server_behind_seed_pending"));
            log(QStringLiteral("Server cursor %1 is behind this terminal's %2 for business %3. Marked local "
                               "tree pending for re-seed.")
                    .arg(next)
                    .arg(after)
                    .arg(businessId));
            co_return Page::failed;
        }

        const QJsonValue changes = answer.value(QLatin1String("changes"));
        // Only the first page applies the carried changes. Later pages leave them in m_carried,
        // and what those pages add is appended further down.
        const QJsonArray carried = firstPage ? m_carried.value(businessId) : QJsonArray();
        if (!changes.isArray() && carried.isEmpty()) {
            co_await settleSent(businessId, recent);
            co_await storeCursor(businessId, next, std::nullopt);
            co_await checkAuthEpoch(businessId, namedEpoch);
            co_return Page::last;
        }

        // What an earlier read held back came before this answer's changes.
        QJsonArray list = carried;
        const QJsonArray answeredChanges = changes.toArray();
        // Counts the server's changes alone. With the carried ones included, a short page could
        // look full and cause a needless request.
        const qsizetype answered = answeredChanges.size();
        for (const QJsonValue& entry : answeredChanges)
            list.append(entry);
        // Pictures first, so the answer's rows are then written in one go.
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject entry = list.at(i).toObject();
            const QString table = entry.value("table").toString();
            const QString column = table == sync_tables::products     ? QStringLiteral("image")
                                   : table == sync_tables::businesses ? QStringLiteral("logo")
                                                                      : QString();
            QJsonObject payload = entry.value("payload").toObject();
            if (column.isEmpty() || entry.value("op").toString().toLower() == QLatin1String("delete") ||
                !entry.value("row_id").isString() || !startsWithMarker(payload.value(column)) ||
                !SyncRowApplication::isPayloadForBusiness(businessId, payload, table))
                continue;
            const QString marker = payload.value(column).toString();
            const QString rowId = entry.value("row_id").toString();
            const std::optional<QString> path = co_await downloadAssetToLocalPath(
                marker, column, rowId, business.baseUrl, business.syncCode, table);
            if (!path) continue;
            payload[column] = *path;
            entry["payload"] = payload;
            // Qt's JSON values are copies, so the payload goes back into the entry and the entry
            // back into the list; without both steps the local path would be lost.
            list[i] = entry;
        }

        AppDatabase* db = m_deps.database;
        const QDateTime now = db->clock().now();
        // One answer in one transaction: a crash leaves it wholly applied or
        // not at all, and the file is synced once rather than per row.
        const QFuture<Applied> applying =
            db->transaction([db, businessId, list, now, recent](SqlConnection& c) {
                return applyChanges(c, *db, businessId, list, now, recent);
            });
        const Applied applied = co_await applying;
        for (const QString& line : applied.lines)
            log(line);
        // Done after the commit, so a rolled back answer leaves no marker behind, and before the
        // repair, which reads these markers and tries the download once more.
        for (const QString& marker : applied.pendingLogos)
            setPendingBusinessLogoAssetRef(marker, businessId);
        co_await repairLocalAssetMarkersForBusiness(businessId, business.baseUrl, business.syncCode);

        const QSet<QString> holding = stillHeldBack(businessId, applied.heldKeys, firstPage);
        // From the start a row still to be sent does not keep the cursor: at
        // 0 no answer could show that the server lost what this terminal
        // sends it meanwhile. Its change is carried to the next pull instead
        // of read again. A picture still to come keeps the cursor anywhere.
        const bool fromStart = after == 0;
        const auto keyOf = [&](qsizetype i) {
            const QJsonObject entry = list.at(i).toObject();
            return holdKey(businessId, entry.value("table").toString(), entry.value("row_id").toString());
        };
        bool held = false;
        // Starts past the carried changes: they are kept in memory and need no second reading, so
        // they never hold the cursor. One held change of this answer is enough to keep it, because
        // a cursor cannot skip a single row.
        for (qsizetype i = carried.size(); i < list.size() && !held; ++i) {
            const QString key = keyOf(i);
            held = holding.contains(key) && (!fromStart || applied.assetKeys.contains(key));
        }
        // A carried change is not read again, whatever the cursor does.
        QJsonArray carry = firstPage ? QJsonArray() : m_carried.value(businessId);
        // With 2 carried changes and 5 new ones, a kept cursor lets only the first 2 be looked at,
        // as the server will send the other 5 again. When the cursor moves on, a new change that
        // still holds is carried as well, or it would be lost.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i >= carried.size() && held) break;
            if (holding.contains(keyOf(i))) carry.append(list.at(i));
        }
        if (carry.isEmpty()) {
            m_carried.remove(businessId);
        } else {
            m_carried.insert(businessId, carry);
        }
        const std::optional<QString> skipped =
            applied.skipped.isEmpty() ? std::nullopt
                                      : std::optional<QString>(skippedRowsError(applied.skipped));
        if (skipped) log(QStringLiteral("Pull error for business %1: %2").arg(businessId, *skipped));
        // Skipped rows do not hold the cursor. It moves past them with their reason stored, so one
        // row that can never be written does not block all that follow.
        co_await storeCursor(businessId, held ? cursor : next, skipped);
        log(QStringLiteral("Pull applied: %1 cursor=%2 afterCursor=%3 deferred_assets=%4 deferred_local=%5")
                .arg(applied.counts)
                .arg(next)
                .arg(after)
                .arg(applied.assetsDeferred ? "true" : "false", applied.localDeferred ? "true" : "false"));
        co_await checkAuthEpoch(businessId, namedEpoch);
        // All three conditions are needed to ask again: a kept cursor would bring the same page,
        // and so would one that did not move, while a page below kPageSize means the server has no
        // more.
        const bool full = !held && next > after && answered >= kPageSize;
        // Waits for the last page, because a later page may still hold rivals of the rows sent,
        // and waits while a change is held, since that change will be weighed again.
        if (!held && !full) co_await settleSent(businessId, recent);
        co_return full ? Page::full : Page::last;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    log(QStringLiteral("Pull failed: ") + failure);
    // The page counts as unread and is asked for again from its old start, even if its rows were
    // committed before the failure.
    co_await storeCursor(businessId, cursor, QStringLiteral("pull_exception"));
    co_return Page::failed;
}

// Applies the changes in order inside the caller's transaction, each in a savepoint of its own.
// Work that needs the whole answer comes after the loop: rows to be sent again, local deletes that
// no longer count, and order totals. Log lines, held keys and logo markers are only collected, and
// pullPage acts on them once the transaction has committed.
SyncPull::Applied SyncPull::applyChanges(SqlConnection& c, AppDatabase& database, const QString& businessId,
                                         const QJsonArray& changes, const QDateTime& now,
                                         const QSet<QString>& recentlySent) {
    Applied applied;
    const auto say = [&applied](const QString& line) { applied.lines << line; };
    const SyncRowApplication rows(say);
    QSet<QString> touched;
    // A list rather than a hash, so the counts in the log follow the order in which tables were
    // first applied.
    QList<std::pair<QString, QStringList>> appliedIds;
    const auto addApplied = [&](const QString& table, const QString& id) {
        for (auto& [name, ids] : appliedIds) {
            if (name == table) {
                ids << id;
                return;
            }
        }
        appliedIds.append({table, {id}});
    };
    QStringList touchedSales;
    // Rows this answer set to be sent again: pending only for that, so a
    // later change of one in the same answer is weighed, not held back.
    QSet<QString> resent;
    // Rows kept over an older version, to be sent again once the answer is
    // written, unless a later change in it took their place.
    QHash<QString, std::pair<QString, QString>> kept;

    for (const QJsonValue& entryValue : changes) {
        // Entries without the expected shape are passed over and do not appear among the skipped
        // rows, so they store no error.
        if (!entryValue.isObject()) continue;
        const QJsonObject entry = entryValue.toObject();
        if (!entry.value("table").isString() || !entry.value("row_id").isString() ||
            !entry.value("payload").isObject())
            continue;
        const QString table = entry.value("table").toString();
        const QString rowId = entry.value("row_id").toString();
        QJsonObject payload = entry.value("payload").toObject();
        const bool isDelete = entry.value("op").toString().toLower() == QLatin1String("delete");

        // Tests the business the payload claims. The stored row's owner is tested separately
        // inside the savepoint, as a payload may name this business while its id belongs to
        // another one's row here.
        if (!SyncRowApplication::isPayloadForBusiness(businessId, payload, table)) {
            say(QStringLiteral("Skipping cross-business payload for table=%1 row=%2 business=%3 "
                               "payload_business=%4")
                    .arg(table, rowId, businessId, payload.value("business_id").toVariant().toString()));
            continue;
        }

        // What this change did; kept only when its savepoint commits.
        struct Outcome {
            QSet<QString> touched;
            QStringList sales;
            bool applied = false;
            bool localDeferred = false;
            bool assetsDeferred = false;
            std::optional<QString> pendingLogo;
            bool resent = false;
            bool kept = false;
        };
        // Weighs one change against the local row and writes it if it wins. Returning early
        // commits whatever was done so far, while an exception undoes it; for that reason results
        // go into "done" and reach the shared sets only after the commit. The order matters:
        // owner, unsent local edits, deletes, then the comparisons for rows that may be written.
        const auto apply = [&](SqlConnection& c) {
            Outcome done;
            if (const auto owner =
                    SyncRowApplication::rowOwnerOutside(c, businessId, table, rowId, payload)) {
                say(QStringLiteral("Skipping cross-business row for table=%1 row=%2 business=%3 "
                                   "stored_business=%4")
                        .arg(table, rowId, businessId, *owner));
                return done;
            }
            if (table == sync_tables::sales) {
                done.sales << rowId;
            } else if (table == sync_tables::saleItems || table == QLatin1String("sale_payment_splits")) {
                const QString saleId = payload.value("sale_id").toString();
                if (!saleId.isEmpty()) {
                    done.sales << saleId;
                } else if (isDelete) {
                    // The delete of a line may name no sale, so the sale is looked up while the
                    // line still exists; afterwards its total could not be corrected.
                    if (const auto row =
                            c.selectOne("SELECT sale_id FROM sale_items WHERE id = ? LIMIT 1", {rowId}))
                        done.sales << row->value(0).toString();
                }
            }

            const QString key = SyncRecentPushes::key(table, rowId);
            const bool resentHere = resent.contains(key);
            // A kitchen step and a change of quantity of one line made
            // apart both stay; the line goes out again as it now stands.
            const auto mergedLine = [&](bool sentLately) {
                if (isDelete || table != sync_tables::saleItems ||
                    !SyncRowApplication::mergeLine(c, rowId, payload, sentLately))
                    return false;
                say(QStringLiteral("Kept the kitchen status and the quantity of %1/%2 from both versions; "
                                   "sending it again")
                        .arg(table, rowId));
                done.touched.insert(table);
                return true;
            };
            // A row with unsent edits is not overwritten. A merged line stays pending and goes out
            // with its next push, an arriving version that does not win is dropped, and a winning
            // one is held until the local edit is sent. Deletes are always held here.
            if (!resentHere && SyncRowApplication::isRowPending(c, rowId, table)) {
                if (mergedLine(true)) return done;
                // The version still to be sent is the one every terminal
                // keeps of the two, or the same: nothing to wait for. Held,
                // it would be weighed the same way once sent, and a row
                // sent again and again would hold every page it is in.
                if (!isDelete && SyncRowApplication::rivalOf(c, table, rowId, payload) !=
                                     SyncRowApplication::Rival::remote)
                    return done;
                // A refund is taken over at once, though the rest of the sale has to wait, so the
                // sale is not treated as unrefunded meanwhile. A refund date already held here is
                // kept.
                if (table == sync_tables::sales && payload.contains("refunded_at")) {
                    const auto remote = SyncRowApplication::toDateTimeOrNull(payload.value("refunded_at"));
                    const auto local =
                        c.selectOne("SELECT refunded_at FROM sales WHERE id = ? LIMIT 1", {rowId});
                    if (remote &&
                        !(local && SyncRowApplication::toDateTimeOrNull(local->value(0)).has_value())) {
                        SyncRowApplication::runCustomStatement(
                            c, "UPDATE sales SET refunded_at = ? WHERE id = ?", {*remote, rowId});
                        done.touched.insert(sync_tables::sales);
                    }
                }
                done.localDeferred = true;
                return done;
            }

            if (isDelete) {
                // Worked out before the delete, since the row's presence cannot be asked for
                // afterwards.
                const bool rival = (resentHere || recentlySent.contains(key)) &&
                                   SyncRowApplication::rowExists(c, rowId, table);
                if (rows.applyDeleteFromPayload(c, businessId, payload, rowId, table, now)) {
                    done.touched.insert(table);
                    done.applied = true;
                    // When the row is still there after the delete was applied, no tombstone is
                    // written for it.
                    if (SyncRowApplication::rowExists(c, rowId, table)) return done;
                    // Edited here and sent while another terminal deleted it: the
                    // delete wins, and this terminal sends it too, since its edit
                    // may have reached the server after the delete.
                    if (rival) {
                        say(QStringLiteral("Took another terminal's delete of %1/%2 over an edit sent at "
                                           "the same time; sending it on")
                                .arg(table, rowId));
                        database.syncDao().queueSyncDeleteTombstone(c, businessId, rowId, table, now);
                        done.resent = true;
                    } else {
                        // Notes the delete without sending it, so an edit that arrives later from
                        // a terminal that had not read it can be recognised instead of bringing
                        // the row back.
                        database.syncDao().rememberPulledDelete(c, businessId, rowId, table, now);
                    }
                }
                return done;
            }

            // Stock is built up from the movements in stock_adjustments. Taking the product's own
            // figure too would overwrite movements made here that the sender had not seen.
            if (table == sync_tables::products) payload.remove("stock_qty");
            // Must be read before the write, as the steps after it need to know whether the row
            // was new.
            const bool existed = SyncRowApplication::rowExists(c, rowId, table);
            // Deleted here, or read deleted, before an edit made without
            // knowing it arrives: the delete wins on every terminal, and
            // goes again so it is the last the server gets.
            if (!existed && SyncRowApplication::sendDeleteAgain(c, businessId, table, rowId)) {
                say(QStringLiteral("Kept the delete of %1/%2 over an edit made without it; sending it "
                                   "again")
                        .arg(table, rowId));
                done.resent = true;
                return done;
            }
            const bool rival = resentHere || recentlySent.contains(key);
            // The merge has already written the line, so the arriving payload is not written over
            // it. The line is marked as resent because the server holds neither version in merged
            // form.
            if (existed && mergedLine(rival)) {
                done.applied = true;
                done.resent = true;
                return done;
            }
            // A version older than the one held here, sent before it
            // reached the server or by a terminal that had not read it:
            // this one stays and is sent again, so the server's latest
            // is the one every terminal keeps.
            if (existed && !rival &&
                SyncRowApplication::rivalOf(c, table, rowId, payload, SyncRowApplication::Tie::arriving) ==
                    SyncRowApplication::Rival::local) {
                say(QStringLiteral("Kept this terminal's %1/%2 over an older version that arrived after "
                                   "it")
                        .arg(table, rowId));
                // Only noted for now. Marked to be sent at once, the row would look pending to a
                // later change in this same answer, and that change would be held back instead of
                // weighed.
                done.kept = true;
                return done;
            }
            bool sendOn = false;
            // Both versions were sent at about the same time, so the server's order does not tell
            // which one should stay. Each terminal weighs the pair itself and sends the result on;
            // equal versions need neither a write nor another send.
            if (existed && rival) {
                switch (SyncRowApplication::rivalOf(c, table, rowId, payload)) {
                case SyncRowApplication::Rival::same:
                    return done;
                case SyncRowApplication::Rival::local:
                    say(QStringLiteral("Kept this terminal's %1/%2 over another sent at the same time; "
                                       "sending it again")
                            .arg(table, rowId));
                    SyncRowApplication::sendAgain(c, table, rowId);
                    done.resent = true;
                    return done;
                case SyncRowApplication::Rival::remote:
                    say(QStringLiteral("Took another terminal's %1/%2 over this one's sent at the same "
                                       "time; sending it on")
                            .arg(table, rowId));
                    // Set to be sent by this answer itself: the write goes over it.
                    if (resentHere) SyncRowApplication::settleAsSent(c, table, rowId);
                    sendOn = true;
                    break;
                }
            }
            // A marker left at this point means the download failed. The rest of the row is
            // written without the picture column, and the change is reported as held so that it
            // comes again.
            if (table == sync_tables::products && startsWithMarker(payload.value("image"))) {
                say(QStringLiteral("Deferred remote products image materialization for row=%1").arg(rowId));
                payload.remove("image");
                done.assetsDeferred = true;
            } else if (table == sync_tables::businesses && startsWithMarker(payload.value("logo"))) {
                say(QStringLiteral("Deferred remote business logo materialization for row=%1").arg(rowId));
                done.pendingLogo = payload.value("logo").toString().trimmed();
                payload.remove("logo");
                done.assetsDeferred = true;
            }
            if (table == QLatin1String("business_devices"))
                SyncRowApplication::yieldDeviceCodeTo(c, database, businessId, payload, say);
            // Runs before the write, so that the local sale has given up the number by the time
            // the arriving sale is stored with it.
            if (table == sync_tables::sales &&
                sale_numbering::yieldNumberHeldTwice(c, database.businessDevices(),
                                                     database.preferenceStore(), businessId,
                                                     payload.value("sale_number").toString(), rowId)) {
                say(QStringLiteral("Sale number %1 of business %2 was given twice: this terminal's own sale "
                                   "takes the code it numbers with now")
                        .arg(payload.value("sale_number").toString(), businessId));
                done.touched.insert(sync_tables::sales);
            }
            // Nothing was written, so the change does not count as applied: a local delete of the
            // row stays due, and no stock is worked out.
            if (!rows.upsertFromPayload(c, table, payload)) return done;
            done.touched.insert(table);
            done.applied = true;
            // After the write, so that what goes out is the version just taken and not the one it
            // replaced.
            if (sendOn) {
                SyncRowApplication::sendAgain(c, table, rowId);
                done.resent = true;
            }
            // A product new here counts the movements that came before it
            // (a pull from the start may bring them first); each one moved
            // the stock of no row.
            if (table == sync_tables::products && !existed) {
                SyncRowApplication::runCustomStatement(
                    c,
                    "UPDATE products SET stock_qty = " + SyncRowApplication::stockOfMovements() +
                        " WHERE id = ? AND business_id = ?",
                    {rowId, businessId});
            }

            // Counts a movement only when its row is new here. The start-up step back and carried
            // changes can bring the same movement again, and a second count would shift the stock.
            // A delta that cannot be read as a whole number counts as 0.
            if (table == QLatin1String("stock_adjustments") && !existed) {
                const QString productId = payload.value("product_id").toString();
                const qint64 whole = wireWholeNumber(payload.value("quantity_delta")).value_or(0);
                if (!productId.isEmpty() && whole != 0) {
                    // Only a product of this business moves, and only its stock:
                    // updated_at dates its details, compared with pulled ones.
                    // Not held at zero: a product sold below it here before its
                    // movements arrived would lose them, and the terminals'
                    // stock of the same movements would differ for good.
                    SyncRowApplication::runCustomStatement(
                        c, "UPDATE products SET stock_qty = stock_qty + ? WHERE id = ? AND business_id = ?",
                        {whole, productId, businessId});
                    done.touched.insert(sync_tables::products);
                }
            }
            return done;
        };
        Outcome outcome;
        const std::optional<qint64> lineStamp = !isDelete && table == sync_tables::saleItems
                                                    ? SyncRowApplication::lineStampOf(payload)
                                                    : std::nullopt;
        try {
            // A nested transaction, which acts as a savepoint: a failing change is undone alone
            // and the rest of the answer goes on. The line's stamp is written in the same
            // savepoint, so it cannot be stored for a change that was undone.
            outcome = c.transaction([&](SqlConnection& c) {
                const Outcome done = apply(c);
                // A line held back still gives way to this version later.
                if (lineStamp)
                    SyncRowApplication::noteLineStamp(c, businessId, rowId, *lineStamp, !done.localDeferred);
                return done;
            });
        } catch (const std::exception& e) {
            say(QStringLiteral("Skipped change for table=%1 row=%2: %3")
                    .arg(table, rowId, QString::fromUtf8(e.what())));
            applied.skipped << QStringLiteral("%1/%2: %3").arg(table, rowId, QString::fromUtf8(e.what()));
            continue;
        }
        touched.unite(outcome.touched);
        touchedSales << outcome.sales;
        const QString key = SyncRecentPushes::key(table, rowId);
        if (outcome.kept) kept.insert(key, {table, rowId});
        if (outcome.applied) {
            addApplied(table, rowId);
            // A newer version of the row was written after all, so the one kept earlier in this
            // answer no longer exists to be sent again.
            kept.remove(key);
        }
        if (outcome.resent) resent.insert(key);
        if (outcome.localDeferred) applied.localDeferred = true;
        if (outcome.assetsDeferred) applied.assetsDeferred = true;
        // Both reasons hold the change, but only pictures go into assetKeys too: pullPage lets
        // those keep the cursor even when reading from the start.
        if (outcome.localDeferred || outcome.assetsDeferred)
            applied.heldKeys << holdKey(businessId, table, rowId);
        if (outcome.assetsDeferred) applied.assetKeys.insert(holdKey(businessId, table, rowId));
        if (outcome.pendingLogo) applied.pendingLogos << *outcome.pendingLogo;
    }

    for (const auto& [table, rowId] : std::as_const(kept))
        SyncRowApplication::sendAgain(c, table, rowId);

    // Open orders are checked even when this answer did not name them; closed ones only when one
    // of its changes touched them.
    for (const auto& row :
         c.select("SELECT id FROM sales WHERE business_id = ? AND order_status = 'open'", {businessId}))
        touchedSales << row.value(0).toString();

    // A local delete of a row the server has just sent is not sent any more,
    // unless it is one this answer has just set to be sent.
    for (const QString table : {"products", "categories", "customers", "sale_items"}) {
        for (const auto& [name, taken] : appliedIds) {
            if (name != table) continue;
            QStringList ids;
            for (const QString& id : taken) {
                if (!resent.contains(SyncRecentPushes::key(table, id))) ids << id;
            }
            // An empty list would make "IN ()", which has nothing to match.
            if (ids.isEmpty()) continue;
            // One placeholder per id: two ids give "?, ?", and the values follow as status,
            // business, table, then the two ids. The order must match the statement below.
            QStringList marks(ids.size(), QStringLiteral("?"));
            QVariantList values{QStringLiteral("synced"), businessId, table};
            for (const QString& id : ids)
                values << id;
            c.execute("UPDATE sync_tombstones SET sync_status = ? WHERE business_id = ? AND "
                      "target_table = ? AND target_row_id IN (" +
                          marks.join(", ") + ")",
                      values);
        }
    }

    // A sale that came with four lines is listed five times and needs its totals worked out once.
    touchedSales.removeDuplicates();
    for (const QString& saleId : std::as_const(touchedSales)) {
        // An order whose pulled lines add up past any amount stays as it was.
        try {
            // Totals are brought in line with the lines first, because whether a sale is overpaid
            // depends on them. A failure is caught for each sale, so one odd order does not undo
            // the whole answer.
            if (database.saleDao().reconcilePulledSaleTotals(c, businessId, saleId))
                touched.insert(sync_tables::sales);
            if (database.saleDao().settleOverpaidSale(c, businessId, saleId)) {
                say(QStringLiteral("Sale %1 was paid on two terminals at once: it keeps every payment part "
                                   "and shows what they add up to")
                        .arg(saleId));
                touched.insert(sync_tables::sales);
            }
        } catch (const std::exception& e) {
            say(QStringLiteral("Kept the totals of order %1: %2").arg(saleId, QString::fromUtf8(e.what())));
        }
    }
    SyncRowApplication::notifyTablesUpdated(c, QStringList(touched.begin(), touched.end()));

    QStringList counts;
    for (const auto& [name, ids] : appliedIds)
        counts << QStringLiteral("%1: %2").arg(name).arg(ids.size());
    // Gives text such as "{products: 3, sales: 1}"; a row applied twice in one answer counts
    // twice.
    applied.counts = '{' + counts.join(", ") + '}';
    return applied;
}

// Finds out whether the pairing code was replaced since this terminal got it. With 3 stored, a
// server count of 3 or less ends the check. A count of 4 leads to a wipe request, but only once no
// rows wait to be sent, since a wipe would lose them; until then each pull checks again.
QCoro::Task<void> SyncPull::checkAuthEpoch(QString businessId, std::optional<qint64> named) {
    // An answer that names no count tells nothing of a rotation.
    if (!named) co_return;
    const qint64 serverEpoch = *named;
    const QFuture<qint64> readEpoch =
        m_deps.database->async(&SyncDao::lastKnownAuthEpochForBusiness, businessId);
    const qint64 local = co_await readEpoch;
    // kAuthEpochToLearn has to be below the counts a server names, or a business waiting to learn
    // its count would stop here and never record one.
    if (serverEpoch <= local) co_return;
    const QFuture<PendingSyncCounts> readPending =
        m_deps.database->async(&SyncDao::pendingSyncCountsForBusiness, businessId);
    const PendingSyncCounts pending = co_await readPending;
    // A business held under a code this terminal made or joined with takes
    // the count once its rows are sent: the code is at the server by then.
    const bool ownCode = local == SyncDao::kAuthEpochToLearn;
    if (pending.total > 0) {
        if (ownCode) co_return;
        log(QStringLiteral(
                "Server auth_epoch=%1 > local=%2 for business %3; deferring device wipe until pending "
                "uploads complete (%4 rows).")
                .arg(serverEpoch)
                .arg(local)
                .arg(businessId)
                .arg(pending.total));
        co_return;
    }
    if (ownCode) {
        // Recording the count replaces the "to learn" value, so from the next pull on a higher
        // count means a real rotation.
        const QFuture<void> recorded =
            m_deps.database->async(&SyncDao::setLastKnownAuthEpochForBusiness, businessId, serverEpoch);
        co_await recorded;
        log(QStringLiteral("Recorded auth_epoch=%1 of the pairing code business %2 holds")
                .arg(serverEpoch)
                .arg(businessId));
        co_return;
    }
    // The code held here is older than the rotation, whether or not anyone
    // is signed in: recording the new count would let the next sign-in go on
    // syncing the business the owner shut this terminal out of.
    log(QStringLiteral("Pairing code was regenerated elsewhere; wiping this business from the device "
                       "(auth_epoch %1, business %2).")
            .arg(serverEpoch)
            .arg(businessId));
    // Only asks for the wipe, and leaves the stored count as it is. If the business is still here
    // at the next pull, the same comparison asks for it again.
    if (m_deps.requestBusinessWipe) m_deps.requestBusinessWipe(businessId);
}

} // namespace quorvane
