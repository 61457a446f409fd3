/*
 * Lists the installed printers and paints documents onto a QPrinter, either one picked by name or
 * one the user chooses in a dialog. The url that listPrinters() gives out is the printer name, and
 * directPrint() looks the printer up by that same value.
 */
#include "platform/linux/qt_printing_service.h"

#include "core/pdf/pdf_document.h"
#include "core/pdf/pdf_report.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace quorvane {

bool QtPrintingService::canListPrinters() {
    return true;
}

QList<InstalledPrinter> QtPrintingService::listPrinters() {
    QList<InstalledPrinter> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        InstalledPrinter printer;
        printer.url = info.printerName();
        // A blank description falls back to the printer name: with "  " and "office" the name is
        // "office". Any other description is kept untrimmed.
        printer.name = info.description().trimmed().isEmpty() ? info.printerName() : info.description();
        if (!info.makeAndModel().isEmpty()) printer.model = info.makeAndModel();
        if (!info.location().isEmpty()) printer.location = info.location();
        printer.isDefault = info.isDefault();
        printer.isAvailable = info.state() != QPrinter::Error;
        printers << printer;
    }
    return printers;
}

// Gives false when the name matches no printer, when the QPrinter is not valid, or when its state
// after painting is error or aborted.
bool QtPrintingService::directPrint(const QString& printerUrl, const QString&, const QString& jobName,
                                    const pdf::PdfDocument& document) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerUrl);
    if (info.isNull()) return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    // Full page puts the painting origin at the corner of the paper, not of the printable area.
    printer.setFullPage(true);
    if (!printer.isValid()) return false;
    document.paintOn(printer);
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

void QtPrintingService::printWithDialog(const QString& jobName, const pdf::PdfDocument& document,
                                        QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, parent);
    // The dialog writes the user's choices into the printer, so painting has to follow it.
    // Cancelling prints nothing and is not reported to the caller.
    if (dialog.exec() != QDialog::Accepted) return;
    document.paintOn(printer);
}

void QtPrintingService::printPagesWithDialog(const QString& jobName, const pdf::PagedDocument& document,
                                             QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    document.paintOn(printer);
}

} // namespace quorvane
