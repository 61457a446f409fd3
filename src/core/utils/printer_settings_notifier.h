#pragma once

#include "core/state/notifier.h"
#include "core/utils/printer_settings.h"

namespace quorvane {

class PreferenceStore;

// Holds the printer settings for the settings screen, which is the only
// writer. Everything that prints reads the store afresh instead.
class PrinterSettingsNotifier : public AsyncNotifier<PrinterSettings> {
public:
    // Without a store, the registered one is used at each access.
    explicit PrinterSettingsNotifier(PreferenceStore* store = nullptr, QObject* parent = nullptr);

    // Writes the record, then publishes it exactly as given (texts
    // untrimmed). A failed write throws and leaves the state as it was.
    void applyPrinterSettings(const PrinterSettings& settings);

protected:
    PrinterSettings build() override;

private:
    PreferenceStore& store() const;

    PreferenceStore* m_store;
};

} // namespace quorvane
