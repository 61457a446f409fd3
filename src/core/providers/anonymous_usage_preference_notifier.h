#pragma once

#include "core/state/notifier.h"

namespace quorvane {

class AnonymousUsageService;
struct AppConfig;

class AnonymousUsagePreferenceNotifier : public AsyncNotifier<bool> {
    Q_OBJECT
public:
    static constexpr bool kDefault = true;

    explicit AnonymousUsagePreferenceNotifier(AnonymousUsageService& service, QObject* parent = nullptr);

    bool current() { return valueOr(kDefault); }

    // The service stores the switch and starts its request; published only
    // after the store accepted it.
    void setEnabled(bool enabled, const AppConfig& config);

protected:
    bool build() override;

private:
    AnonymousUsageService& m_service;
};

} // namespace quorvane
