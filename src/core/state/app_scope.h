#pragma once

#include "core/config/app_config.h"
#include "core/state/provider.h"

#include <QObject>

#include <memory>

namespace quorvane {

class AnonymousUsagePreferenceNotifier;
class AppDatabase;
class AnonymousUsageService;
class AppLocalePreferenceNotifier;
class AppThemeModePreferenceNotifier;
class Clock;
class FullscreenPreferenceNotifier;
class PosCartProvider;
class PosFeedbackPreferencesNotifier;
class PrinterSettingsNotifier;
class PreferenceStore;
class Scheduler;
class SyncService;
class SelectedBusinessId;
class WindowManager;

// The one provider scope of a run. It is built with the edition's
// configuration, which overrides the retail default, and owns the providers
// that live for the whole run; each is created on its first read and
// disposed with the scope.
class AppScope : public QObject {
    Q_OBJECT
public:
    // Where the scope's providers find time and the platform. Unset members
    // take the real clock and scheduler and the registered platform plug-ins.
    struct Services {
        Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        PreferenceStore* preferences = nullptr;
        WindowManager* windowManager = nullptr;
    };

    explicit AppScope(AppConfig config = AppConfig::retail(), QObject* parent = nullptr);
    AppScope(AppConfig config, Services services, QObject* parent = nullptr);
    ~AppScope() override;

    const AppConfig& appConfigProvider() const { return m_config; }
    Clock& clock() const;
    Scheduler& scheduler() const;
    PreferenceStore& preferenceStore() const;
    WindowManager& windowManager() const;

    // The one database of the run, created on the first read; the file opens
    // at the first statement. Invalidating it closes it at once; the next read
    // makes a new database object over the same file.
    Provider<std::shared_ptr<AppDatabase>>& databaseProvider() { return *m_database; }

    SelectedBusinessId& selectedBusinessIdProvider();

    AppLocalePreferenceNotifier& appLocalePreferenceProvider();
    AppThemeModePreferenceNotifier& appThemeModePreferenceProvider();
    FullscreenPreferenceNotifier& fullscreenPreferenceProvider();
    PosFeedbackPreferencesNotifier& posFeedbackPreferencesProvider();
    AnonymousUsagePreferenceNotifier& anonymousUsagePreferenceProvider();
    AnonymousUsageService& anonymousUsageService();
    PrinterSettingsNotifier& printerSettingsProvider();
    PosCartProvider& posCartProvider();

    // The one sync engine of the run, created on the first read. Until the
    // engine exists it is a stand-in that does nothing.
    SyncService& syncServiceProvider();

private:
    AppConfig m_config;
    Services m_services;
    // Declared first so that it goes last: everything below may use it.
    std::unique_ptr<Provider<std::shared_ptr<AppDatabase>>> m_database;
    std::unique_ptr<SelectedBusinessId> m_selectedBusinessId;
    std::unique_ptr<AppLocalePreferenceNotifier> m_localePreference;
    std::unique_ptr<AppThemeModePreferenceNotifier> m_themeModePreference;
    std::unique_ptr<FullscreenPreferenceNotifier> m_fullscreenPreference;
    std::unique_ptr<PosFeedbackPreferencesNotifier> m_posFeedbackPreferences;
    std::unique_ptr<AnonymousUsageService> m_anonymousUsageService;
    std::unique_ptr<AnonymousUsagePreferenceNotifier> m_anonymousUsagePreference;
    std::unique_ptr<PrinterSettingsNotifier> m_printerSettings;
    std::unique_ptr<PosCartProvider> m_posCart;
    std::unique_ptr<SyncService> m_syncService;
};

} // namespace quorvane
