/*
 * Defines how a scope creates each settings notifier. A definition holds a name and a creator
 * function, and the notifier is made when a scope first reads it, then kept by that scope. The
 * scope finds instances by the address of the definition, so these objects must be used in place:
 * a copy would count as another provider.
 */
#include "core/providers/preference_providers.h"

#include "core/providers/anonymous_usage_preference_notifier.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/providers/app_providers.h"
#include "core/providers/app_theme_mode_preference_notifier.h"
#include "core/providers/fullscreen_preference_notifier.h"
#include "core/providers/pos_feedback_preferences_notifier.h"
#include "core/state/app_scope.h"
#include "core/utils/printer_settings_notifier.h"

namespace quorvane {

const ProviderDef<AppLocalePreferenceNotifier> appLocalePreferenceProvider{
    "appLocalePreferenceProvider",
    [](AppScope& scope) { return std::make_shared<AppLocalePreferenceNotifier>(scope.preferenceStore()); }};

const ProviderDef<AppThemeModePreferenceNotifier> appThemeModePreferenceProvider{
    "appThemeModePreferenceProvider", [](AppScope& scope) {
        return std::make_shared<AppThemeModePreferenceNotifier>(scope.preferenceStore());
    }};

const ProviderDef<FullscreenPreferenceNotifier> fullscreenPreferenceProvider{
    "fullscreenPreferenceProvider", [](AppScope& scope) {
        // The window manager comes from the same scope, so a scope given its own services uses
        // them here as well.
        return std::make_shared<FullscreenPreferenceNotifier>(scope.preferenceStore(), scope.windowManager());
    }};

const ProviderDef<PosFeedbackPreferencesNotifier> posFeedbackPreferencesProvider{
    "posFeedbackPreferencesProvider", [](AppScope& scope) {
        return std::make_shared<PosFeedbackPreferencesNotifier>(scope.preferenceStore());
    }};

const ProviderDef<AnonymousUsagePreferenceNotifier> anonymousUsagePreferenceProvider{
    "anonymousUsagePreferenceProvider", [](AppScope& scope) {
        // Reading the service through the scope completes its build first, so the scope releases
        // this notifier before its own hold on the service.
        return std::make_shared<AnonymousUsagePreferenceNotifier>(scope[anonymousUsageServiceProvider]);
    }};

const ProviderDef<PrinterSettingsNotifier> printerSettingsProvider{
    "printerSettingsProvider",
    [](AppScope& scope) { return std::make_shared<PrinterSettingsNotifier>(&scope.preferenceStore()); }};

} // namespace quorvane
