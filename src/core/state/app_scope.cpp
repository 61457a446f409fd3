#include "core/state/app_scope.h"

#include "core/analytics/anonymous_usage_service.h"
#include "core/database/app_database.h"
#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/providers/selected_business_id.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/sync/inactive_sync_service.h"
#include "core/utils/printer_settings_notifier.h"
#include "features/sales/presentation/pos_cart.h"
#include "platform/platform_registry.h"

namespace quorvane {

AppScope::AppScope(AppConfig config, QObject* parent)
    : AppScope(std::move(config), Services{}, parent) {}

AppScope::AppScope(AppConfig config, Services services, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_services(services)
    , m_database(std::make_unique<Provider<std::shared_ptr<AppDatabase>>>(
          QStringLiteral("databaseProvider"), [this](ProviderRef& ref) {
              auto database = std::make_shared<AppDatabase>(m_config, clock());
              // The numbering device lives in the scope's preference store.
              if (m_services.preferences) database->setPreferenceStore(m_services.preferences);
              // Closing is started, not awaited: queued work still finishes first.
              ref.onDispose([database] { database->close(); });
              return database;
          })) {}

// Members go in reverse order: notifiers before the service they use.
AppScope::~AppScope() = default;

Clock& AppScope::clock() const {
    return m_services.clock ? *m_services.clock : Clock::system();
}

Scheduler& AppScope::scheduler() const {
    return m_services.scheduler ? *m_services.scheduler : Scheduler::system();
}

PreferenceStore& AppScope::preferenceStore() const {
    return m_services.preferences ? *m_services.preferences : PlatformRegistry::instance().preferences();
}

WindowManager& AppScope::windowManager() const {
    return m_services.windowManager ? *m_services.windowManager
                                    : PlatformRegistry::instance().windowManager();
}

SelectedBusinessId& AppScope::selectedBusinessIdProvider() {
    if (!m_selectedBusinessId) m_selectedBusinessId = std::make_unique<SelectedBusinessId>();
    return *m_selectedBusinessId;
}

AppLocalePreferenceNotifier& AppScope::appLocalePreferenceProvider() {
    if (!m_localePreference)
        m_localePreference = std::make_unique<AppLocalePreferenceNotifier>(preferenceStore());
    return *m_localePreference;
}

AppThemeModePreferenceNotifier& AppScope::appThemeModePreferenceProvider() {
    if (!m_themeModePreference)
        m_themeModePreference = std::make_unique<AppThemeModePreferenceNotifier>(preferenceStore());
    return *m_themeModePreference;
}

FullscreenPreferenceNotifier& AppScope::fullscreenPreferenceProvider() {
    if (!m_fullscreenPreference)
        m_fullscreenPreference =
            std::make_unique<FullscreenPreferenceNotifier>(preferenceStore(), windowManager());
    return *m_fullscreenPreference;
}

PosFeedbackPreferencesNotifier& AppScope::posFeedbackPreferencesProvider() {
    if (!m_posFeedbackPreferences)
        m_posFeedbackPreferences = std::make_unique<PosFeedbackPreferencesNotifier>(preferenceStore());
    return *m_posFeedbackPreferences;
}

PrinterSettingsNotifier& AppScope::printerSettingsProvider() {
    if (!m_printerSettings) m_printerSettings = std::make_unique<PrinterSettingsNotifier>(&preferenceStore());
    return *m_printerSettings;
}

PosCartProvider& AppScope::posCartProvider() {
    if (!m_posCart) m_posCart = std::make_unique<PosCartProvider>();
    return *m_posCart;
}

SyncService& AppScope::syncServiceProvider() {
    if (!m_syncService) m_syncService = std::make_unique<InactiveSyncService>();
    return *m_syncService;
}

AnonymousUsageService& AppScope::anonymousUsageService() {
    if (!m_anonymousUsageService)
        m_anonymousUsageService = std::make_unique<AnonymousUsageService>(preferenceStore());
    return *m_anonymousUsageService;
}

AnonymousUsagePreferenceNotifier& AppScope::anonymousUsagePreferenceProvider() {
    if (!m_anonymousUsagePreference)
        m_anonymousUsagePreference =
            std::make_unique<AnonymousUsagePreferenceNotifier>(anonymousUsageService());
    return *m_anonymousUsagePreference;
}

} // namespace quorvane
