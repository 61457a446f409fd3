/*
 * Links the settings record to its store: build() loads it, applyPrinterSettings() saves and then
 * publishes it, and both reach the store through store().
 */
#include "core/utils/printer_settings_notifier.h"

#include "platform/platform_registry.h"

namespace quorvane {

PrinterSettingsNotifier::PrinterSettingsNotifier(PreferenceStore* store, QObject* parent)
    : AsyncNotifier<PrinterSettings>(parent)
    , m_store(store) {}

// m_store is not owned, so a store passed in must outlive this object.
PreferenceStore& PrinterSettingsNotifier::store() const {
    return m_store ? *m_store : PlatformRegistry::instance().preferences();
}

PrinterSettings PrinterSettingsNotifier::build() {
    return loadPrinterSettingsFromPrefs(store());
}

void PrinterSettingsNotifier::applyPrinterSettings(const PrinterSettings& settings) {
    savePrinterSettingsToPrefs(store(), settings);
    publish(settings);
}

} // namespace quorvane
