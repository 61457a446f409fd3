/*
 * Sends a small JSON heartbeat or deletion request and keeps the outcome in preference keys, which
 * decide what the next run does. heartbeat() serves both cases: with the switch on it skips a UTC
 * day already recorded unless forced, with it off it retries a deletion still pending. Both
 * requests go through post(), and a sent request changes the day and pending keys only after a 2xx
 * answer.
 */
#include "core/analytics/anonymous_usage_service.h"

#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/sync/json_text_body.h"
#include "core/sync/sync_http.h"
#include "core/sync/sync_server_url.h"
#include "core/utils/uuid.h"
#include "platform/preference_store.h"

namespace quorvane {

namespace {

const QString kEndpoint = QStringLiteral("usage_heartbeat.php");
const QString kAppVersion = QStringLiteral("1.0.5+14");
// The platform this build runs on, as the server counts it.
const QString kPlatform = QStringLiteral("linux");

HttpLimits usageLimits() {
    using std::chrono::seconds;
    return {.connect = seconds(8), .response = seconds(12), .read = seconds(12)};
}

} // namespace

AnonymousUsageService::AnonymousUsageService(PreferenceStore& store)
    : AnonymousUsageService(store, Clock::system(), Scheduler::system(), &readSyncServerUrl) {}

AnonymousUsageService::AnonymousUsageService(PreferenceStore& store, Clock& clock, Scheduler& scheduler,
                                             std::function<QString()> serverUrl)
    : m_store(store)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_serverUrl(std::move(serverUrl)) {}

bool AnonymousUsageService::isEnabled() const {
    return m_store.getBool(kEnabledKey).value_or(true);
}

void AnonymousUsageService::setEnabled(const AppConfig& config, bool enabled) {
    m_store.setBool(kEnabledKey, enabled);
    if (enabled) {
        m_store.remove(kDeletionPendingKey);
        // The forced heartbeat below ignores this key, but if it fails, a leftover entry for today
        // would make later unforced calls skip the day.
        m_store.remove(kLastSentDayKey);
        startHeartbeat(config, true);
    } else {
        // Stored before the request starts, so a deletion that fails or is cut off is still found
        // by a later heartbeat().
        m_store.setBool(kDeletionPendingKey, true);
        startDeletionRequest(config);
    }
}

// 23:30 at UTC-5 is 04:30 UTC and so yields the following day.
QString AnonymousUsageService::utcDay(const QDateTime& time) {
    return time.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void AnonymousUsageService::startHeartbeat(const AppConfig& config, bool force) {
    heartbeat(config, force);
}

void AnonymousUsageService::startDeletionRequest(const AppConfig&) {
    deleteInstallation();
}

QString AnonymousUsageService::installationId() {
    const QString stored = m_store.getString(kInstallationIdKey).value_or(QString()).trimmed();
    if (!stored.isEmpty()) return stored;
    const QString fresh = generateUuid();
    // Stored before it is returned: a failed write throws before anything is sent under an id that
    // a later deletion could not name.
    m_store.setString(kInstallationIdKey, fresh);
    return fresh;
}

QCoro::Task<int> AnonymousUsageService::post(QByteArray body) {
    const QString base = m_serverUrl().trimmed();
    // Status 0 falls outside 200 to 299, so callers treat a missing server address as a failed
    // request.
    if (base.isEmpty()) co_return 0;
    SyncRequest request{.method = "POST",
                        .url = cloudSyncApiEndpoint(base, kEndpoint),
                        .body = std::move(body),
                        .contentType = "application/json; charset=utf-8"};
    const HttpLimits limits = usageLimits();
    const SyncResponse response = co_await sendSyncRequest(std::move(request), m_scheduler, limits);
    co_return response.status;
}

// Takes the config by value because the coroutine can outlive the caller's object once it
// suspends.
QCoro::Task<void> AnonymousUsageService::heartbeat(AppConfig config, bool force) {
    // The weak copy lives in the coroutine frame, so it can be tested even after the service is
    // gone.
    const std::weak_ptr<int> alive = m_alive;
    try {
        if (!isEnabled()) {
            if (m_store.getBool(kDeletionPendingKey).value_or(false)) co_await deleteInstallation();
            co_return;
        }
        // The day the heartbeat is for, even when the answer comes after midnight.
        const QString today = utcDay(m_clock.now());
        if (!force && m_store.getString(kLastSentDayKey) == today) co_return;
        // Checked before installationId() runs, so that no id is created when there is no server
        // to send it to.
        if (m_serverUrl().trimmed().isEmpty()) co_return;
        const QByteArray body = jsonTextBody({{QStringLiteral("installation_id"), installationId()},
                                              {QStringLiteral("app_type"), config.appType},
                                              {QStringLiteral("platform"), kPlatform},
                                              {QStringLiteral("app_version"), kAppVersion}});
        QCoro::Task<int> sending = post(body);
        const int status = co_await std::move(sending);
        // With the service gone, m_store can no longer be reached through it, so the function
        // leaves here even after a 204.
        if (alive.expired() || status < 200 || status > 299) co_return;
        m_store.setString(kLastSentDayKey, today);
    } catch (...) {
        // Counting is best effort: the next start or return tries again.
    }
}

QCoro::Task<void> AnonymousUsageService::deleteInstallation() {
    const std::weak_ptr<int> alive = m_alive;
    try {
        // Reads the key directly, since installationId() would create an id merely to have it
        // deleted.
        const QString id = m_store.getString(kInstallationIdKey).value_or(QString()).trimmed();
        if (id.isEmpty()) {
            // Nothing was ever sent under an id, so there is nothing to forget.
            m_store.remove(kDeletionPendingKey);
            co_return;
        }
        const QByteArray body = jsonTextBody(
            {{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("installation_id"), id}});
        QCoro::Task<int> sending = post(body);
        const int status = co_await std::move(sending);
        if (alive.expired() || status < 200 || status > 299) co_return;
        m_store.remove(kDeletionPendingKey);
        m_store.remove(kLastSentDayKey);
    } catch (...) {
        // Still pending: the next start or return asks again.
    }
}

} // namespace quorvane
