/*
 * Keeps notifier state in step with the service's on/off switch: build() reads it from the
 * service, and setEnabled() hands the new value over before publishing it.
 */
#include "core/providers/anonymous_usage_preference_notifier.h"

#include "core/analytics/anonymous_usage_service.h"

namespace quorvane {

AnonymousUsagePreferenceNotifier::AnonymousUsagePreferenceNotifier(AnonymousUsageService& service,
                                                                   QObject* parent)
    : AsyncNotifier(parent)
    , m_service(service) {}

bool AnonymousUsagePreferenceNotifier::build() {
    return m_service.isEnabled();
}

void AnonymousUsagePreferenceNotifier::setEnabled(bool enabled, const AppConfig& config) {
    // The service takes the config first and the switch second, the reverse of this method's
    // order.
    m_service.setEnabled(config, enabled);
    publish(enabled);
}

} // namespace quorvane

#include "moc_anonymous_usage_preference_notifier.cpp"
