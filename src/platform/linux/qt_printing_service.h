#pragma once

#include "platform/printing_service.h"

namespace quorvane {

// Installed printers through Qt's print support (CUPS on Linux). Jobs are
// painted straight onto a QPrinter; nothing is handed to a shell command.
class QtPrintingService : public PrintingService {
public:
    bool canListPrinters() override;
    QList<InstalledPrinter> listPrinters() override;
    bool directPrint(const QString& printerUrl, const QString& printerName, const QString& jobName,
                     const pdf::PdfDocument& document) override;
    void printWithDialog(const QString& jobName, const pdf::PdfDocument& document, QWidget* parent) override;
    void printPagesWithDialog(const QString& jobName, const pdf::PagedDocument& document,
                              QWidget* parent) override;
};

} // namespace quorvane
