#include "core/analytics/anonymous_usage_service.h"

#include "platform/preference_store.h"

namespace quorvane {

AnonymousUsageService::AnonymousUsageService(PreferenceStore& store)
    : m_store(store) {}

bool AnonymousUsageService::isEnabled() const {
    return m_store.getBool(kEnabledKey).value_or(true);
}

void AnonymousUsageService::setEnabled(const AppConfig& config, bool enabled) {
    m_store.setBool(kEnabledKey, enabled);
    if (enabled) {
        m_store.remove(kDeletionPendingKey);
        m_store.remove(kLastSentDayKey);
        startHeartbeat(config, true);
    } else {
        m_store.setBool(kDeletionPendingKey, true);
        startDeletionRequest(config);
    }
}

// The usage endpoints are not wired up yet: the deletion stays pending in the
// store and the next heartbeat finds it there.
void AnonymousUsageService::startHeartbeat(const AppConfig&, bool) {}

void AnonymousUsageService::startDeletionRequest(const AppConfig&) {}

} // namespace quorvane
