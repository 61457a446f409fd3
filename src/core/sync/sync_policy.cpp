/*
 * Settles, for one business at a time, whether online sync is on, which pairing code it uses and
 * whether its profile row matches the server. Short status and metadata answers are compared with
 * epochs and a fingerprint kept locally, and a difference leads to a database write or a full
 * profile request. Preferences hold the policy epoch, the fingerprint and the next probe time,
 * while the last known auth epoch is read through the sync DAO. Row changes are awaited before the
 * epoch or fingerprint that marks them as current is saved, so a failed write is not mistaken for
 * a finished one. Asking the server gives an empty result on failure, whereas pushing the switch
 * and regenerating the code throw.
 */
#include "core/sync/sync_policy.h"

#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/sql/sql_connection.h"
#include "core/sync/json_text_body.h"
#include "core/sync/sync_pull.h"
#include "core/sync/sync_push.h"
#include "core/sync/sync_row_application.h"
#include "core/sync/sync_server_url.h"
#include "core/sync/wire_numbers.h"
#include "core/utils/sync_codes.h"
#include "platform/preference_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace quorvane {

namespace {

// A policy epoch: 0 when absent, none when it is a number out of range.
std::optional<qint64> epochOf(const QJsonValue& value) {
    // Anything that is not a JSON number counts as absent, so null and the string "7" both give 0.
    if (!value.isDouble()) return 0;
    return wireWholeNumber(value, 0);
}

// Keeps a value whole inside a query string: "a&b" becomes "a%26b" instead of starting a second
// parameter.
QString encoded(const QString& text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

} // namespace

SyncPolicy::SyncPolicy(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

// Changing this prefix orphans the stored epochs: they would read as 0, and the next status answer
// with a positive epoch would be applied again.
QString SyncPolicy::policyEpochKey(const QString& businessId) {
    return QStringLiteral("quorvane_sync_policy_epoch_") + businessId;
}

// Holds the fingerprint of the metadata fetched after the last stored profile. Without a value
// here shouldFetchBusinessProfile answers true.
QString SyncPolicy::profileFingerprintKey(const QString& businessId) {
    return QStringLiteral("quorvane_startup_business_meta_fingerprint_") + businessId;
}

QString SyncPolicy::profileNextProbeKey(const QString& businessId) {
    return QStringLiteral("quorvane_startup_business_meta_next_probe_at_ms_") + businessId;
}

// Joins eight fields in a fixed order, with defaults for missing ones, so that equal metadata
// gives equal text. Metadata with only business_id "b1" and updated_at "t" becomes
// "b1|t|0|true|0|0||0". Changing the order, a default or the separator makes stored fingerprints
// differ from new ones, which costs a profile request for the businesses concerned.
QString SyncPolicy::businessMetaFingerprint(const QJsonObject& meta) {
    const auto text = [&](const char* key) {
        const QJsonValue value = meta.value(QLatin1String(key));
        if (value.isString()) return value.toString();
        if (value.isDouble()) {
            // Out of range it cannot be a cursor or an epoch; the text still
            // tells one answer from another.
            const std::optional<qint64> whole = wireWholeNumber(value);
            return whole ? QString::number(*whole) : QString::number(value.toDouble());
        }
        if (value.isBool()) return QString::fromLatin1(value.toBool() ? "true" : "false");
        // Missing fields, nulls, arrays and objects all become empty text, which the callers below
        // may replace with a default.
        return QString();
    };
    const auto number = [&](const char* key) {
        const QString value = text(key);
        return value.isEmpty() ? QStringLiteral("0") : value;
    };
    // A missing switch counts as on, so an answer that leaves it out and one that says true give
    // the same fingerprint.
    const QString enabled = text("sync_enabled_remote");
    return QStringList{text("business_id"),          text("updated_at"),
                       number("auth_epoch"),         enabled.isEmpty() ? QStringLiteral("true") : enabled,
                       number("sync_policy_epoch"),  number("snapshots_count"),
                       text("snapshots_updated_at"), number("server_cursor")}
        .join('|');
}

// Returns the server's switch, or nothing when it could not be learned; the caller must keep those
// two apart, since an empty result does not mean off. Nothing is written until the answer has
// passed every check.
QCoro::Task<std::optional<bool>> SyncPolicy::applyRemoteSyncPolicy(QString businessId, bool localEnabled,
                                                                   QString baseUrl) {
    try {
        SyncRequest request{.method = "GET",
                            .url = cloudSyncApiEndpoint(
                                baseUrl, QStringLiteral("sync_policy_status.php?business_id=%1&app_type=%2")
                                             .arg(encoded(businessId), encoded(m_deps.appType)))};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        if (!response.isSuccess()) co_return std::nullopt;
        const std::optional<QJsonObject> answer = okJsonAnswer(response.text());
        if (!answer) co_return std::nullopt;
        // Only the JSON boolean true means on; a missing field, 1 or "true" counts as off.
        const bool remote = answer->value(QLatin1String("sync_enabled_remote")) == QJsonValue(true);
        const std::optional<qint64> named = epochOf(answer->value(QLatin1String("sync_policy_epoch")));
        // An epoch out of range discards the whole answer, switch included.
        if (!named) co_return std::nullopt;
        const qint64 epoch = *named;
        PreferenceStore& preferences = m_deps.database->preferenceStore();
        const qint64 stored = preferences.getInt(policyEpochKey(businessId)).value_or(0);
        // A newer epoch or a differing switch is enough to write. With 4 stored, an answer of
        // epoch 4 is written when the switches differ and ignored when they agree; epoch 5 is
        // written even when they agree.
        if (stored < epoch || localEnabled != remote) {
            BusinessesCompanion change;
            change.id = businessId;
            change.syncEnabled = remote;
            const QFuture<int> written = m_deps.database->async(&BusinessDao::updateBusiness, change);
            co_await written;
            // Saved after the row update has been awaited: if that throws, the old epoch stays and
            // a newer one from the server still counts as news next time.
            preferences.setInt(policyEpochKey(businessId), epoch);
            if (remote && m_deps.clearRetryBackoff) m_deps.clearRetryBackoff();
            log(QStringLiteral("Applied remote sync policy for %1: enabled=%2 epoch=%3 local_epoch=%4")
                    .arg(businessId, remote ? "true" : "false")
                    .arg(epoch)
                    .arg(stored));
        }
        co_return remote;
    } catch (const std::exception& e) {
        log(QStringLiteral("Remote sync policy unavailable for %1: %2")
                .arg(businessId, QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

// Tells the server the switch and remembers the epoch it names. The local business row is not
// changed here, and apart from a handled conflict every failure throws.
QCoro::Task<void> SyncPolicy::pushRemoteSyncPolicy(QString baseUrl, QString businessId, bool enabled,
                                                   QString syncCode) {
    SyncRequest request{.method = "POST",
                        .url = cloudSyncApiEndpoint(baseUrl.trimmed(), QStringLiteral("set_sync_policy.php")),
                        .json = QJsonObject{{QStringLiteral("business_id"), businessId},
                                            {QStringLiteral("sync_code"), syncCode},
                                            {QStringLiteral("sync_enabled"), enabled},
                                            {QStringLiteral("app_type"), m_deps.appType}}};
    const SyncResponse response =
        co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    const QString body = response.text();
    if (response.isSuccess()) {
        const std::optional<QJsonObject> answer = okJsonAnswer(body);
        // An ok answer without an epoch gives 0 and is accepted; an answer that is not ok, or an
        // epoch out of range, gives none and throws.
        const std::optional<qint64> epoch =
            answer ? epochOf(answer->value(QLatin1String("sync_policy_epoch"))) : std::nullopt;
        if (!epoch) throw std::runtime_error("set_sync_policy invalid response");
        // Lets applyRemoteSyncPolicy recognise this change as known: after storing 5, a status
        // answer of epoch 5 with the same switch writes nothing.
        m_deps.database->preferenceStore().setInt(policyEpochKey(businessId), *epoch);
        co_return;
    }
    // A conflict that the push step reports as handled ends normally, with no epoch stored here.
    // Without a push step, or when it declines, a 409 throws like any other refused status.
    if (response.status == 409 && m_deps.push) {
        const bool handled = co_await m_deps.push->handleConflictResponse(body, businessId, response.status);
        if (handled) co_return;
    }
    throw std::runtime_error(
        QStringLiteral("set_sync_policy %1: %2").arg(response.status).arg(body).toStdString());
}

// Stores a fresh code and returns it once the transaction has finished. The server is not
// contacted, so the new code is known only locally at this point.
QCoro::Task<QString> SyncPolicy::storeNewSyncCode(QString businessId) {
    const QString code = generateSyncCode();
    AppDatabase* db = m_deps.database;
    // The code and the epoch reset belong in one transaction. If the code changed while a known
    // epoch of 3 stayed, pairingCodeReplaced would see the server's 4 for the new code and report
    // this terminal's own code as replaced.
    QFuture<void> written = db->transaction([db, businessId, code](SqlConnection& c) {
        BusinessesCompanion change;
        change.id = businessId;
        change.syncCode = code;
        change.syncStatus = QStringLiteral("pending");
        db->businessDao().updateBusiness(c, change);
        db->syncDao().markBusinessTreePending(c, businessId);
        // The next epoch the server names is this code's own, even when the
        // push that moved the business to it lost its answer.
        db->syncDao().setLastKnownAuthEpochForBusiness(c, businessId, SyncDao::kAuthEpochToLearn);
    });
    co_await written;
    // Does not block, as the future has already finished; it rethrows an exception held by the
    // future, so a failed transaction cannot return a code that was not stored.
    written.waitForFinished();
    co_return code;
}

// Gives the code to use for this business, normalized, or a newly stored one when the row has none
// or a placeholder. The passed row is a copy and keeps its old code, so go on with the returned
// value. A failure to store is logged and gives an empty result.
QCoro::Task<std::optional<QString>> SyncPolicy::ensureValidSyncCode(BusinessesData business) {
    if (!isPlaceholderOrMissingSyncCode(business.syncCode))
        co_return normalizePairingCodeInput(business.syncCode);
    try {
        const QString code = co_await storeNewSyncCode(business.id);
        log(QStringLiteral("Auto-generated sync code for enabled business %1").arg(business.id));
        co_return code;
    } catch (const std::exception& e) {
        log(QStringLiteral("Failed to generate sync code for business %1: %2")
                .arg(business.id, QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

// Unlike ensureValidSyncCode, this replaces a valid code too and lets errors reach the caller.
// Both checks come before the write, so a refused request leaves the old code in place.
QCoro::Task<QString> SyncPolicy::regeneratePairingCode(QString businessId) {
    const QFuture<std::optional<BusinessesData>> reading =
        m_deps.database->async(&BusinessDao::getById, businessId);
    const std::optional<BusinessesData> business = co_await reading;
    if (!business) throw std::runtime_error("Business not found");
    if (!business->syncEnabled)
        throw std::runtime_error("Turn on online sync before regenerating the pairing code.");
    const QString code = co_await storeNewSyncCode(businessId);
    log(QStringLiteral("Regenerated pairing code for business %1").arg(businessId));
    co_return code;
}

// Compares the auth epoch the server names for this code with the last one known here: with 3
// known, 4 means replaced and 3 means not. An empty result means the server could not tell and
// must not be read as false.
QCoro::Task<std::optional<bool>> SyncPolicy::pairingCodeReplaced(SyncBusinessContext business) {
    const QFuture<qint64> reading =
        m_deps.database->async(&SyncDao::lastKnownAuthEpochForBusiness, business.businessId);
    const qint64 known = co_await reading;
    // With the epoch still to be learned, as after storeNewSyncCode, there is nothing to compare,
    // so no request is spent.
    if (known == SyncDao::kAuthEpochToLearn) co_return false;
    const std::optional<SyncResponse> response =
        co_await requestBusinessExportMeta(business.baseUrl, business.syncCode);
    if (!response) co_return std::nullopt;
    // A replaced code is still answered, so that a shut-out terminal's sales
    // go up: a code the server refuses is one it never held, as a business's
    // first push finds. A busy or failing server has not told either way.
    const int status = response->status;
    // So 404 gives false, while 408, 429 and 503 fall through to the next line and give an empty
    // result.
    if (status >= 400 && status <= 499 && status != 408 && status != 429) co_return false;
    if (!response->isSuccess()) co_return std::nullopt;
    // Catches malformed UTF-8 from text(), which then counts as the server not having told.
    try {
        const std::optional<QJsonObject> meta = okJsonAnswer(response->text());
        if (!meta) co_return std::nullopt;
        const std::optional<qint64> named = wireWholeNumber(meta->value(QLatin1String("auth_epoch")), 0);
        if (!named) co_return std::nullopt;
        co_return *named > known;
    } catch (const SyncRequestError&) {
    }
    co_return std::nullopt;
}

// An empty result means no answer arrived at all. An answer of any status is handed on, because
// pairingCodeReplaced draws different conclusions from a refusal and an outage.
QCoro::Task<std::optional<SyncResponse>> SyncPolicy::requestBusinessExportMeta(QString baseUrl,
                                                                               QString syncCode) {
    try {
        SyncRequest request{
            .method = "GET",
            .url = cloudSyncApiEndpoint(
                baseUrl,
                QStringLiteral("export_business.php?mode=meta&app_type=%1").arg(encoded(m_deps.appType))),
            .syncCode = syncCode};
        // The await has to stay inside the try: a time-out or refused connection is thrown here,
        // and handing the task on without awaiting it would carry the exception past the catch.
        co_return co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// For callers that need only the metadata: no answer, a status outside 2xx, malformed text and an
// answer that is not ok all become the same empty result.
QCoro::Task<std::optional<QJsonObject>> SyncPolicy::fetchBusinessExportMeta(QString baseUrl,
                                                                            QString syncCode) {
    try {
        const std::optional<SyncResponse> response =
            co_await requestBusinessExportMeta(std::move(baseUrl), std::move(syncCode));
        if (!response || !response->isSuccess()) co_return std::nullopt;
        co_return okJsonAnswer(response->text());
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

// Stores the end of the pause as an absolute time in milliseconds, taken from the same clock that
// shouldFetchBusinessProfile compares it with.
void SyncPolicy::armProfileProbeCooldown(const QString& businessId) {
    const qint64 now = m_deps.database->clock().now().toMSecsSinceEpoch();
    m_deps.database->preferenceStore().setInt(profileNextProbeKey(businessId), now + kProfileProbeCooldownMs);
}

// Decides whether the full profile is worth requesting. In doubt it says yes: with no fingerprint
// to compare, or when the metadata cannot be read, the result is true.
QCoro::Task<bool> SyncPolicy::shouldFetchBusinessProfile(QString businessId, QString baseUrl,
                                                         QString syncCode) {
    PreferenceStore& preferences = m_deps.database->preferenceStore();
    const QString stored = preferences.getString(profileFingerprintKey(businessId)).value_or(QString());
    const std::optional<qint64> nextProbe = preferences.getInt(profileNextProbeKey(businessId));
    const qint64 now = m_deps.database->clock().now().toMSecsSinceEpoch();
    // The pause counts only when a fingerprint exists, so a business whose profile was never
    // recorded is not held back. At exactly the stored time the pause is over.
    if (!stored.isEmpty() && nextProbe && now < *nextProbe) co_return false;
    const std::optional<QJsonObject> meta = co_await fetchBusinessExportMeta(baseUrl, syncCode);
    // The pause starts only after a usable comparison; failed metadata leaves it unset, so the
    // next call asks again.
    if (meta && !stored.isEmpty()) {
        armProfileProbeCooldown(businessId);
        co_return stored != businessMetaFingerprint(*meta);
    }
    co_return true;
}

// Replaces the local business row with the server's copy when shouldFetchBusinessProfile asks for
// it. Failed requests and bad answers are logged rather than thrown, so the caller is not told
// whether the row was refreshed.
QCoro::Task<void> SyncPolicy::refreshBusinessProfile(SyncBusinessContext business) {
    const QString businessId = business.businessId;
    const QFuture<std::optional<BusinessesData>> reading =
        m_deps.database->async(&BusinessDao::getById, businessId);
    const std::optional<BusinessesData> row = co_await reading;
    // A pending row holds local changes not yet sent, which the server's older copy would
    // overwrite.
    if (!row || row->syncStatus == QLatin1String("pending")) co_return;
    const bool fetch = co_await shouldFetchBusinessProfile(businessId, business.baseUrl, business.syncCode);
    if (!fetch) {
        log(QStringLiteral("Startup business profile refresh skipped: metadata unchanged for %1")
                .arg(businessId));
        co_return;
    }
    // The flag must be cleared on the last line, so keep co_return out of the try block below: it
    // would skip that line and leave the flag set.
    if (m_deps.setRestoreInProgress) m_deps.setRestoreInProgress(true);
    try {
        SyncRequest request{
            .method = "GET",
            .url = cloudSyncApiEndpoint(
                business.baseUrl,
                QStringLiteral("export_business.php?app_type=%1").arg(encoded(m_deps.appType))),
            .syncCode = business.syncCode};
        const SyncResponse response =
            co_await sendSyncRequest(std::move(request), *m_deps.scheduler, m_deps.limits);
        const QString body = response.text();
        const std::optional<QJsonObject> answer = response.isSuccess() ? okJsonAnswer(body) : std::nullopt;
        if (!response.isSuccess()) {
            log(httpResponseLogLine(QStringLiteral("refresh_business_profile failed"), body,
                                    response.status));
        } else if (!answer) {
            log(QStringLiteral("refresh_business_profile invalid payload"));
        } else {
            std::optional<QJsonObject> found;
            // A missing table or one of the wrong type becomes an empty array, so the loop finds
            // nothing and the local row stays as it is.
            for (const QJsonValue& value : answer->value(QLatin1String("tables"))
                                               .toObject()
                                               .value(QLatin1String("businesses"))
                                               .toArray()) {
                // The id must be a JSON string equal to the business's id: the number 7 does not
                // match "7". Rows of other businesses are passed over.
                if (value.isObject() &&
                    value.toObject().value(QLatin1String("id")) == QJsonValue(businessId)) {
                    found = value.toObject();
                    break;
                }
            }
            if (found) {
                QJsonObject payload = *found;
                // Done before the transaction opens, because the function given to the transaction
                // is an ordinary one and cannot await.
                if (m_deps.assets) {
                    payload = co_await m_deps.assets->materializeAssetReferencesInPayload(
                        payload, businessId, business.baseUrl, business.syncCode,
                        QStringLiteral("businesses"));
                }
                // Log lines are gathered inside the transaction and logged once it has been
                // awaited, so the logger is not called from within it. The table notice goes out
                // only when the upsert reports true.
                const QFuture<QStringList> written =
                    m_deps.database->transaction([payload](SqlConnection& c) {
                        QStringList lines;
                        const SyncRowApplication rows([&lines](const QString& line) { lines << line; });
                        if (rows.upsertFromPayload(c, QStringLiteral("businesses"), payload))
                            SyncRowApplication::notifyTablesUpdated(c, {QStringLiteral("businesses")});
                        return lines;
                    });
                const QStringList lines = co_await written;
                for (const QString& line : lines)
                    log(line);
                // Asked for after the row is stored: a fingerprint saved earlier would make a
                // failed write look like an up-to-date profile. If this request fails, the new row
                // stays but the fingerprint and the pause are left as they were.
                const std::optional<QJsonObject> meta =
                    co_await fetchBusinessExportMeta(business.baseUrl, business.syncCode);
                if (meta) {
                    m_deps.database->preferenceStore().setString(profileFingerprintKey(businessId),
                                                                 businessMetaFingerprint(*meta));
                    armProfileProbeCooldown(businessId);
                }
                log(QStringLiteral("Refreshed business profile from server for %1").arg(businessId));
            }
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("refresh_business_profile exception: ") + QString::fromUtf8(e.what()));
    }
    if (m_deps.setRestoreInProgress) m_deps.setRestoreInProgress(false);
}

} // namespace quorvane
