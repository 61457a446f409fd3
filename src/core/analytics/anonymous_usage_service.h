#pragma once

#include "core/config/app_config.h"

#include <QString>

namespace quorvane {

class PreferenceStore;

// The anonymous usage statistics switch and its bookkeeping in the
// preference store. Turning the switch starts a request to the server (a
// heartbeat or the deletion of this installation) that runs on its own.
class AnonymousUsageService {
public:
    static inline const QString kEnabledKey = QStringLiteral("quorvane_anonymous_usage_enabled");
    static inline const QString kDeletionPendingKey =
        QStringLiteral("quorvane_anonymous_usage_deletion_pending");
    static inline const QString kLastSentDayKey = QStringLiteral("quorvane_anonymous_usage_last_sent_day");

    explicit AnonymousUsageService(PreferenceStore& store);
    virtual ~AnonymousUsageService() = default;

    // The stored switch, on when absent; a stored value of another kind throws
    // PreferenceTypeError.
    bool isEnabled() const;

    // Stores the switch and its bookkeeping, then starts the matching request
    // without waiting for it. A failed write throws before any request starts.
    void setEnabled(const AppConfig& config, bool enabled);

    // The daily heartbeat, started and not waited for; it handles its own failures.
    void sendHeartbeat(const AppConfig& config, bool force = false) { startHeartbeat(config, force); }

protected:
    // The requests themselves; their failures never reach the caller.
    virtual void startHeartbeat(const AppConfig& config, bool force);
    virtual void startDeletionRequest(const AppConfig& config);

private:
    PreferenceStore& m_store;
};

} // namespace quorvane
