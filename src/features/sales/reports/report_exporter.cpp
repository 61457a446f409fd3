/*
 * Runs a report's build function on a worker thread and comes back to the UI thread to share,
 * print or report the outcome. start() and print() follow the same path: claim m_running, build
 * through QtConcurrent, receive the result in a QFutureWatcher slot, deliver it, then release
 * m_running. Since the flag is held until delivery returns, the two kinds of job exclude each
 * other. A failed build travels back as text rather than as an exception.
 */
#include "features/sales/reports/report_exporter.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/pdf/pdf_document.h"
#include "core/pdf/pdf_report.h"
#include "core/widgets/app_snack_bar.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "l10n/widget_texts.h"
#include "platform/platform_failure.h"
#include "platform/platform_registry.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

struct BuildResult {
    ExportFile file;
    std::optional<QString> error;
};

// Exactly one of the two is set, so the slot may dereference document once error is found empty.
struct BuiltDocument {
    std::optional<pdf::PagedDocument> document;
    std::optional<QString> error;
};

} // namespace

ReportExporter::ReportExporter(QWidget* screen, NotReadyWarnings warnings, ShareService* share)
    : QObject(screen)
    , m_screen(screen)
    , m_warnings(std::move(warnings))
    , m_share(share) {}

bool ReportExporter::start(ExportFormat format, std::function<ExportFile()> build) {
    if (m_running) return false;
    setRunning(true);
    // Fonts are registered here, on the UI thread, before a worker lays out text.
    pdf::documentFontFamilies();
    auto* watcher = new QFutureWatcher<BuildResult>(this);
    // Connected before setFuture(), or a build that ends at once could finish unheard. The watcher
    // is a child of the exporter, which is a child of the screen, so destroying the screen drops
    // this slot with them.
    connect(watcher, &QFutureWatcher<BuildResult>::finished, this, [this, watcher, format] {
        watcher->deleteLater();
        const BuildResult result = watcher->result();
        if (result.error)
            fail(format, *result.error);
        else
            share(format, result.file);
        setRunning(false);
        emit finished();
    });
    // A run started this way cannot be cancelled: build may still be working after the screen is
    // gone, so it must own the data it reads and touch no widgets.
    watcher->setFuture(QtConcurrent::run([build = std::move(build)]() -> BuildResult {
        try {
            return {build(), std::nullopt};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        } catch (...) {
            return {{}, QStringLiteral("Unknown error")};
        }
    }));
    return true;
}

bool ReportExporter::print(std::function<pdf::PagedDocument()> build) {
    if (m_running) return false;
    setRunning(true);
    pdf::documentFontFamilies();
    auto* watcher = new QFutureWatcher<BuiltDocument>(this);
    connect(watcher, &QFutureWatcher<BuiltDocument>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const BuiltDocument result = watcher->result();
        // A failed build is worded as a PDF export error; only a failure in printDocument() gets
        // the print texts.
        if (result.error)
            fail(ExportFormat::pdf, *result.error);
        else
            printDocument(*result.document);
        // The flag is released before finished(), so a slot on that signal can start the next job.
        setRunning(false);
        emit finished();
    });
    watcher->setFuture(QtConcurrent::run([build = std::move(build)]() -> BuiltDocument {
        try {
            return {build(), std::nullopt};
        } catch (...) {
            return {std::nullopt, errorText(std::current_exception())};
        }
    }));
    return true;
}

void ReportExporter::printDocument(const pdf::PagedDocument& document) {
    if (!m_screen) return;
    try {
        // The lookup sits inside the try, so an error it throws is worded by the same texts as a
        // failed print.
        PrintingService& service = m_printing ? *m_printing : PlatformRegistry::instance().printing();
        service.printPagesWithDialog(QString(), document, m_screen);
    } catch (...) {
        static const PrintFailureTexts texts{
            [](const AppLocalizations& t) { return t.printingNotReady(); },
            [](const AppLocalizations& t, const QString& code, const std::optional<QString>& message) {
                return t.couldNotPrint(message && !message->isEmpty() ? *message : code);
            },
            [](const AppLocalizations& t, const QString& text) { return t.couldNotPrint(text); },
        };
        notifyPrintFailure(m_screen, std::current_exception(), texts);
    }
}

void ReportExporter::share(ExportFormat format, const ExportFile& file) {
    if (!m_screen) return;
    try {
        ShareService& service = m_share ? *m_share : PlatformRegistry::instance().share();
        service.shareFile(file.bytes, safeShareFileName(file.fileName), file.mimeType, file.subject,
                          sharePositionOrigin(m_screen), m_screen);
    } catch (const PlatformMissingError&) {
        if (m_screen)
            AppSnackBar::warning(m_screen, format == ExportFormat::csv ? m_warnings.csv : m_warnings.pdf);
    } catch (const PlatformCallError& e) {
        // The platform's message is preferred; when it is absent or empty, the code is shown
        // instead.
        fail(format, e.message() && !e.message()->isEmpty() ? *e.message() : e.code());
    } catch (const std::exception& e) {
        fail(format, QString::fromUtf8(e.what()));
    }
}

void ReportExporter::fail(ExportFormat format, const QString& message) {
    if (!m_screen) return;
    const AppLocalizations texts = textsFor(m_screen);
    AppSnackBar::error(m_screen, format == ExportFormat::csv ? texts.couldNotExportCsv(message)
                                                             : texts.couldNotExportPdf(message));
}

void ReportExporter::setRunning(bool running) {
    if (m_running == running) return;
    // Stored before the signal, so a slot that asks isRunning() gets the new state.
    m_running = running;
    emit runningChanged(running);
}

} // namespace quorvane

#include "moc_report_exporter.cpp"
