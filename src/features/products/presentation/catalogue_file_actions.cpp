/*
 * Carries out the catalogue page's file work: sharing a blank template, exporting products as CSV
 * or PDF, and importing a CSV. Exports pass a function that builds the file to one shared
 * ReportExporter. An import runs in stages: permission, file choice, reading and parsing on a
 * worker, then the repository's transaction, whose answer is brought back to the main thread.
 * m_importing stays set through all the stages, and the endings handled here go through
 * finishImport(), directly or by way of importFailed(), so that the next import can start.
 */
#include "features/products/presentation/catalogue_file_actions.h"

#include "core/state/clock.h"
#include "core/widgets/app_snack_bar.h"
#include "features/products/domain/catalogue_csv.h"
#include "features/products/domain/product_repository.h"
#include "features/products/presentation/catalogue_stock_pdf.h"
#include "features/sales/receipt/receipt_print_actions.h"
#include "features/sales/reports/report_exporter.h"
#include "l10n/widget_texts.h"
#include "platform/platform_failure.h"
#include "platform/platform_registry.h"
#include "platform/share_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace quorvane {

namespace {

// Keeps the message short when a file has many bad lines; see skippedLinesText().
constexpr int kListedSkippedLines = 10;

// What the worker hands back. readCatalogueFile() sets exactly one of the four on each return, so
// plan may be read only after the other three have been ruled out.
struct ReadOutcome {
    std::optional<CatalogueImportPlan> plan;
    std::optional<CatalogueCsvError::Kind> csvError;
    std::optional<QString> failure;
    bool tooLarge = false;
};

// Runs on a worker: the whole file, decoded and split into rows.
ReadOutcome readCatalogueFile(const QString& path) {
    // Standard exceptions become fields of the outcome here, so the page's thread can choose the
    // message without catching anything itself.
    ReadOutcome outcome;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            outcome.failure = file.errorString();
            return outcome;
        }
        // One byte past the limit tells a file that grew since it was chosen.
        const QByteArray bytes = file.read(catalogueImportMaxBytes + 1);
        // A file of exactly the limit passes. The read stops one byte later, so memory use stays
        // bounded however large the file has become.
        if (bytes.size() > catalogueImportMaxBytes) {
            outcome.tooLarge = true;
            return outcome;
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        // Decoding does not stop at invalid bytes but puts replacement characters in their place.
        // Without this test such damaged names could end up in the catalogue.
        if (decoder.hasError()) {
            outcome.failure = u"The file is not UTF-8 text."_s;
            return outcome;
        }
        outcome.plan = parseCatalogueCsv(text);
    } catch (const CatalogueCsvError& error) {
        // Only the kind is kept, because the message has to be worded in the page's language,
        // which importCsv() does.
        outcome.csvError = error.kind();
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Prefers the platform's message and falls back to the error code when the message is absent or
// empty, so the user is not shown a blank reason.
QString platformErrorText(const PlatformCallError& error) {
    return error.message() && !error.message()->isEmpty() ? *error.message() : error.code();
}

QString skippedLinesText(const QList<int>& lines) {
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && i < kListedSkippedLines; ++i)
        shown << QString::number(lines[i]);
    if (lines.size() > kListedSkippedLines) shown << u"\u2026"_s;
    return shown.join(u", "_s);
}

} // namespace

// The page is also the parent and deletes this object with itself. With a null page each action
// returns at once. The clock is held by reference and must outlive this object.
CatalogueFileActions::CatalogueFileActions(Dependencies deps, QWidget* page)
    : QObject(page)
    , m_deps(std::move(deps))
    , m_page(page) {}

CatalogueFileActions::~CatalogueFileActions() = default;

// Created at the first export and then reused, which also keeps finished connected just once.
// Callers have already checked m_page.
ReportExporter& CatalogueFileActions::exporter() {
    if (!m_exporter) {
        const AppLocalizations texts = textsFor(m_page);
        m_exporter = new ReportExporter(
            m_page, {texts.fileSharingNotReadyStopAndRunAgain(), texts.pdfSharingNotReadyStopAndRunAgain()},
            m_deps.share);
        connect(m_exporter, &ReportExporter::finished, this, &CatalogueFileActions::exportFinished);
    }
    return *m_exporter;
}

void CatalogueFileActions::downloadTemplate() {
    if (!m_page) return;
    const AppLocalizations texts = textsFor(m_page);
    try {
        // The lookup stands inside the try, so an exception from the registry is shown to the user
        // like one from sharing itself.
        ShareService& share = m_deps.share ? *m_deps.share : PlatformRegistry::instance().share();
        share.shareFile(catalogueCsvTemplate(), catalogueTemplateFileName(m_deps.clock.now()), u"text/csv"_s,
                        texts.products() + u" \u00B7 CSV"_s, sharePositionOrigin(m_page), m_page);
    } catch (const PlatformMissingError&) {
        if (m_page) AppSnackBar::warning(m_page, texts.fileSharingNotReadyStopAndRunAgain());
    } catch (const PlatformCallError& error) {
        if (m_page) AppSnackBar::error(m_page, texts.couldNotDownloadTemplate(platformErrorText(error)));
    } catch (const std::exception& error) {
        if (m_page)
            AppSnackBar::error(m_page, texts.couldNotDownloadTemplate(QString::fromUtf8(error.what())));
    }
}

void CatalogueFileActions::exportCsv(const QList<ProductEntity>& products,
                                     const QHash<QString, QString>& categoryNames) {
    if (!m_page) return;
    const AppLocalizations texts = textsFor(m_page);
    if (products.isEmpty()) {
        AppSnackBar::warning(m_page, texts.noProductsToExport());
        return;
    }
    // The time is taken at the click, and the function below holds copies of all it needs, so the
    // file does not depend on when the exporter runs it or on later changes to the page's list.
    const QDateTime now = m_deps.clock.now();
    const QString subject = texts.products() + u" \u00B7 "_s + texts.exportAction();
    exporter().start(ExportFormat::csv, [products, categoryNames, now, subject] {
        return ExportFile{catalogueCsvExport(products, categoryNames), catalogueExportFileName(now),
                          u"text/csv"_s, subject};
    });
}

void CatalogueFileActions::exportPdf(const QList<ProductEntity>& products,
                                     const QHash<QString, QString>& categoryNames,
                                     const QString& currencyCode) {
    if (!m_page) return;
    const AppLocalizations texts = textsFor(m_page);
    if (products.isEmpty()) {
        AppSnackBar::warning(m_page, texts.noProductsToExport());
        return;
    }
    const QDateTime now = m_deps.clock.now();
    exporter().start(ExportFormat::pdf, [texts, products, categoryNames, currencyCode, now] {
        return ExportFile{catalogueStockPdf(texts, products, categoryNames, currencyCode, now),
                          catalogueStockPdfFileName(now),
                          u"application/pdf"_s,
                          {}};
    });
}

// True means the request was taken up, not that it succeeded: a refusal, a cancel and an oversized
// file return true as well. In those cases importFinished() is emitted before this returns, so
// connect to it first.
bool CatalogueFileActions::importCsv(const QString& businessId) {
    if (m_importing || !m_page) return false;
    const AppLocalizations texts = textsFor(m_page);
    // Set before the file is chosen, because a file dialog runs its own event loop and a second
    // click could otherwise start another import.
    m_importing = true;
    // A missing permission callback counts as a refusal.
    if (!m_deps.mayManageProducts || !m_deps.mayManageProducts()) {
        importFailed(texts.noPermissionManageProducts());
        return true;
    }
    std::optional<QString> path;
    try {
        if (m_deps.pickFile) path = m_deps.pickFile(m_page);
    } catch (const PlatformCallError& error) {
        // Failing to open the chooser has its own wording, so this path shows the message itself
        // instead of using importFailed().
        if (m_page) AppSnackBar::error(m_page, texts.couldNotPickCsv(platformErrorText(error)));
        finishImport();
        return true;
    } catch (const std::exception& error) {
        importFailed(QString::fromUtf8(error.what()));
        return true;
    }
    // Cancelling shows no message but still ends the import, as does having no pickFile callback.
    if (!path || !m_page) {
        finishImport();
        return true;
    }
    // Spares reading a file that is already too large. A file that does not exist has size 0 here
    // and is reported when opening it fails.
    if (QFileInfo(*path).size() > catalogueImportMaxBytes) {
        importFailed(texts.csvFileTooLarge());
        return true;
    }

    auto* reading = new QFutureWatcher<ReadOutcome>(this);
    connect(reading, &QFutureWatcher<ReadOutcome>::finished, this, [this, reading, businessId] {
        // The watcher is still emitting its signal, so it is deleted later; the result is copied
        // out on the next line.
        reading->deleteLater();
        const ReadOutcome outcome = reading->result();
        if (!m_page) return finishImport();
        const AppLocalizations texts = textsFor(m_page);
        if (outcome.tooLarge) return importFailed(texts.csvFileTooLarge());
        if (outcome.failure) return importFailed(*outcome.failure);
        if (outcome.csvError == CatalogueCsvError::Kind::empty) {
            AppSnackBar::warning(m_page, texts.csvFileEmpty());
            return finishImport();
        }
        // Kinds other than empty share the message about the required name and price columns.
        // After this test the plan is certain to be set.
        if (outcome.csvError) {
            AppSnackBar::error(m_page, texts.csvRequiresNameAndPrice());
            return finishImport();
        }

        const QList<int> skipped = outcome.plan->skippedLines;
        // The continuation may run on another thread and after this object is gone, so it carries
        // a guarded pointer that is tested only on the main thread.
        QPointer<CatalogueFileActions> self = this;
        try {
            // No context object on the continuation: the page may close while
            // the transaction runs, and the answer then goes nowhere.
            m_deps.products->importCatalogue(businessId, *outcome.plan, m_deps.restaurant, m_deps.clock.now())
                .then([self, skipped](QFuture<CatalogueImportCounts> done) {
                    std::optional<CatalogueImportCounts> counts;
                    QString error;
                    try {
                        // result() throws again whatever the transaction failed with. Taking the
                        // whole future, not its value, lets the continuation run on failure too.
                        counts = done.result();
                    } catch (const std::exception& failure) {
                        error = QString::fromUtf8(failure.what());
                    } catch (...) {
                        error = u"Unknown error"_s;
                    }
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, skipped, counts, error] {
                        if (!self) return;
                        // Empty counts mark the failure, not the error text, which could itself be
                        // empty.
                        if (!counts) return self->importFailed(error);
                        if (self->m_page) {
                            const AppLocalizations texts = textsFor(self->m_page);
                            QString summary =
                                texts.importCompleted(counts->created, skipped.size(), counts->updated);
                            if (!skipped.isEmpty())
                                summary += u'\n' + texts.csvSkippedLines(skippedLinesText(skipped));
                            AppSnackBar::success(self->m_page, summary);
                        }
                        self->finishImport();
                    });
                });
        } catch (const std::exception& error) {
            // Reached when the call throws before it returns a future; without this, m_importing
            // would stay set and block further imports.
            importFailed(QString::fromUtf8(error.what()));
        }
    });
    // Started only after the connection is made, so the finished signal cannot be missed. The
    // worker gets its own copy of the path.
    reading->setFuture(QtConcurrent::run(readCatalogueFile, *path));
    return true;
}

void CatalogueFileActions::importFailed(const QString& error) {
    if (m_page) AppSnackBar::error(m_page, textsFor(m_page).couldNotImportCsv(error));
    finishImport();
}

// The flag is cleared before the signal, so a receiver may start the next import straight away.
void CatalogueFileActions::finishImport() {
    m_importing = false;
    emit importFinished();
}

std::optional<QString> pickCatalogueCsvFile(QWidget* parent) {
    const QString file = QFileDialog::getOpenFileName(parent, textsFor(parent).importCsv(), QString(),
                                                      u"csv (*.csv *.txt);;All files (*)"_s);
    // The dialog returns an empty name on cancel; importCsv() expects no value in that case.
    if (file.isEmpty()) return std::nullopt;
    return file;
}

} // namespace quorvane

#include "moc_catalogue_file_actions.cpp"
