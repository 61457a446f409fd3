#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace quorvane {

namespace pdf {
class PdfDocument;
class PagedDocument;
} // namespace pdf

struct InstalledPrinter {
    QString url; // the printing service's own address of the printer
    QString name;
    std::optional<QString> model;
    std::optional<QString> location;
    bool isDefault = false;
    bool isAvailable = true;
};

// The operating system's installed printers. Documents are painted on the
// printer directly, at the size the document was laid out for. Failures
// throw (PlatformMissingError, PlatformCallError or std::runtime_error).
class PrintingService {
public:
    virtual ~PrintingService() = default;

    virtual bool canListPrinters() = 0;
    virtual QList<InstalledPrinter> listPrinters() = 0;
    // True when the printer took the job.
    virtual bool directPrint(const QString& printerUrl, const QString& printerName, const QString& jobName,
                             const pdf::PdfDocument& document) = 0;
    // The system print dialog; the document is printed as laid out.
    virtual void printWithDialog(const QString& jobName, const pdf::PdfDocument& document,
                                 QWidget* parent) = 0;
    // The same for a report of A4 pages; the paper the dialog proposes is
    // not applied, the pages print as laid out.
    virtual void printPagesWithDialog(const QString& jobName, const pdf::PagedDocument& document,
                                      QWidget* parent) = 0;
};

} // namespace quorvane
