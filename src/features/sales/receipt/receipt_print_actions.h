#pragma once

#include "core/utils/printer_settings.h"
#include "features/sales/receipt/receipt_data.h"

#include <QRectF>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace quorvane {

class AppLocalizations;
class PreferenceStore;
class PrinterTransports;
class PrintingService;
class ShareService;

struct ReceiptPrintResult {
    bool success = false;
};

// Where the print and share actions find their services; each one left
// empty is the registered one (or, for transports, a TCP/Bluetooth/USB
// sender on the real clock).
struct ReceiptPrintServices {
    PrinterTransports* transports = nullptr;
    PrintingService* printing = nullptr;
    ShareService* share = nullptr;
    const PreferenceStore* preferences = nullptr;
};

// An installed printer is stored in the USB device id as this prefix and its URL.
inline const QString kSystemPrinterPrefix = QStringLiteral("system-printer:");
QString systemUsbPrinterId(const QString& url);
bool isSystemUsbPrinterId(const std::optional<QString>& id);
std::optional<QString> systemUsbPrinterUrl(const std::optional<QString>& id);

// At most 300 characters and "..."; a character outside the basic plane is
// never cut in half.
QString shortPrintError(const QString& text);

// The words of a failed print: the print service missing (shown as a
// warning), the platform's refusal with its code and message, or any other
// failure's text.
struct PrintFailureTexts {
    std::function<QString(const AppLocalizations&)> missing;
    std::function<QString(const AppLocalizations&, const QString& code,
                          const std::optional<QString>& message)>
        refused;
    std::function<QString(const AppLocalizations&, const QString& text)> failed;
};

// Tells the user on `context`, while it is still there, why a print failed,
// and logs what the platform or the error said.
void notifyPrintFailure(QWidget* context, const std::exception_ptr& error, const PrintFailureTexts& texts);

// A file name safe on any file system: letters, digits, ".", "_" and "-"
// only, no "..", no leading dot, never empty.
QString safeShareFileName(const QString& fileName);

// Where a share popover points: the context's rectangle in its window, or
// the whole window, or (0, 0, 1, 1).
QRectF sharePositionOrigin(const QWidget* context);

// Each action tells the user the outcome itself and never throws; while
// `context` is gone no notice is shown, and the print that was done stands.
// `done` runs last, on the UI thread.
void printReceiptWithSelectedPrinterOrNotify(QWidget* context, const ReceiptData& receipt,
                                             std::optional<PrinterSettings> settings = std::nullopt,
                                             std::function<void(ReceiptPrintResult)> done = {},
                                             ReceiptPrintServices services = {});
void printReceiptPdfOrNotify(QWidget* context, const ReceiptData& receipt, std::function<void()> done = {},
                             ReceiptPrintServices services = {});
void shareReceiptPdfOrNotify(QWidget* context, const QString& fileName, const ReceiptData& receipt,
                             const QString& subject, std::function<void()> done = {},
                             ReceiptPrintServices services = {});

} // namespace quorvane
