#pragma once

#include "features/sales/reports/report_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quorvane {

class PrintingService;
class ShareService;

namespace pdf {
class PagedDocument;
}

// Builds a screen's export off the UI thread and hands it to the share
// service, reporting every failure on the screen itself. One export at a
// time: a second press while one runs is ignored. When the screen is gone
// before the file is ready, nothing is shared or shown.
class ReportExporter : public QObject {
    Q_OBJECT
public:
    // The warnings for a missing share facility, which differ per screen.
    struct NotReadyWarnings {
        QString csv;
        QString pdf;
    };

    ReportExporter(QWidget* screen, NotReadyWarnings warnings, ShareService* share = nullptr);

    bool isRunning() const { return m_running; }
    // False, and nothing happens, while an export runs.
    bool start(ExportFormat format, std::function<ExportFile()> build);
    // A report that is printed instead of shared: built off the UI thread
    // the same way, then the system print dialog opens for it.
    bool print(std::function<pdf::PagedDocument()> build);
    // The platform's unless set.
    void setPrintingService(PrintingService* printing) { m_printing = printing; }

signals:
    void runningChanged(bool running);
    // After the file was handed over or the failure shown.
    void finished();

private:
    void share(ExportFormat format, const ExportFile& file);
    void printDocument(const pdf::PagedDocument& document);
    void fail(ExportFormat format, const QString& message);
    void setRunning(bool running);

    QPointer<QWidget> m_screen;
    NotReadyWarnings m_warnings;
    ShareService* m_share;
    PrintingService* m_printing = nullptr;
    bool m_running = false;
};

} // namespace quorvane
