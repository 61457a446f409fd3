/*
 * Declares the shared definitions through which code holding a scope reaches the settings
 * notifiers.
 */
#pragma once

#include "core/state/provider_def.h"

namespace quorvane {

// Forward declarations are enough to name the definitions; code that calls a notifier's members
// must include that notifier's own header.
class AnonymousUsagePreferenceNotifier;
class AppLocalePreferenceNotifier;
class AppThemeModePreferenceNotifier;
class FullscreenPreferenceNotifier;
class PosFeedbackPreferencesNotifier;
class PrinterSettingsNotifier;

// The user's settings kept in the scope's preference store.
extern const ProviderDef<AppLocalePreferenceNotifier> appLocalePreferenceProvider;
extern const ProviderDef<AppThemeModePreferenceNotifier> appThemeModePreferenceProvider;
extern const ProviderDef<FullscreenPreferenceNotifier> fullscreenPreferenceProvider;
extern const ProviderDef<PosFeedbackPreferencesNotifier> posFeedbackPreferencesProvider;
// Built over the anonymous usage service rather than handed the preference store directly.
extern const ProviderDef<AnonymousUsagePreferenceNotifier> anonymousUsagePreferenceProvider;
extern const ProviderDef<PrinterSettingsNotifier> printerSettingsProvider;

} // namespace quorvane
