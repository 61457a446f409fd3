#pragma once

#include "core/config/app_config.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quorvane {

class Clock;
class PreferenceStore;
class Scheduler;

// Counts active installations without naming anyone: at most one heartbeat
// per UTC day with a random installation id. Switching it off asks the
// server to forget that id, again at each start until the server accepts.
// Every failure is swallowed; the preference store holds all state.
class AnonymousUsageService {
public:
    static inline const QString kEnabledKey = QStringLiteral("quorvane_anonymous_usage_enabled");
    static inline const QString kDeletionPendingKey =
        QStringLiteral("quorvane_anonymous_usage_deletion_pending");
    static inline const QString kLastSentDayKey = QStringLiteral("quorvane_anonymous_usage_last_sent_day");
    static inline const QString kInstallationIdKey = QStringLiteral("quorvane_anonymous_installation_id");

    explicit AnonymousUsageService(PreferenceStore& store);
    AnonymousUsageService(PreferenceStore& store, Clock& clock, Scheduler& scheduler,
                          std::function<QString()> serverUrl);
    virtual ~AnonymousUsageService() = default;

    // The stored switch, on when absent; a stored value of another kind throws
    // PreferenceTypeError.
    bool isEnabled() const;

    // Stores the switch and its bookkeeping, then starts the matching request
    // without waiting for it. A failed write throws before any request starts.
    void setEnabled(const AppConfig& config, bool enabled);

    // The daily heartbeat, started and not waited for; it handles its own failures.
    void sendHeartbeat(const AppConfig& config, bool force = false) { startHeartbeat(config, force); }

    // The requests themselves, for whoever needs to know when they end.
    QCoro::Task<void> heartbeat(AppConfig config, bool force);
    QCoro::Task<void> deleteInstallation();

    // "yyyy-MM-dd" of the moment in UTC.
    static QString utcDay(const QDateTime& time);

protected:
    virtual void startHeartbeat(const AppConfig& config, bool force);
    virtual void startDeletionRequest(const AppConfig& config);

private:
    QString installationId();
    // The status of a POST to the usage endpoint, or 0 when it could not be sent.
    QCoro::Task<int> post(QByteArray body);

    PreferenceStore& m_store;
    Clock& m_clock;
    Scheduler& m_scheduler;
    std::function<QString()> m_serverUrl;
    // Requests still in flight check this before touching the store again.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace quorvane
