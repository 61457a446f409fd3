/*
 * Prints a receipt on the chosen printer, prints it through the system dialog or shares it as a
 * PDF, and reports failures in a snack bar. Each action reads the settings on the calling thread,
 * builds the page or bytes on a worker and hands them over back on the UI thread, where it has to
 * be started. Errors travel as exception pointers, and their type picks the message. The widget is
 * held by a QPointer, since it may be gone when the work ends; the message is then skipped, but
 * `done` still runs.
 */
#include "features/sales/receipt/receipt_print_actions.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/pdf/pdf_document.h"
#include "core/printing/printer_transports.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/utils/local_asset_paths.h"
#include "core/widgets/app_snack_bar.h"
#include "features/sales/receipt/receipt_esc_pos_builder.h"
#include "features/sales/receipt/receipt_pdf.h"
#include "l10n/widget_texts.h"
#include "platform/platform_failure.h"
#include "platform/platform_registry.h"
#include "platform/preference_store.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace quorvane {

namespace {

// Transports that are passed in win. Otherwise one set is made at the first such call and kept, so
// later prints go through the same object.
PrinterTransports& transportsOf(const ReceiptPrintServices& services) {
    if (services.transports) return *services.transports;
    static PrinterTransports transports(Scheduler::system(), Clock::system());
    return transports;
}

// The registry is asked only when no service was passed in, and only at the moment of use.
PrintingService& printingOf(const ReceiptPrintServices& services) {
    return services.printing ? *services.printing : PlatformRegistry::instance().printing();
}

ShareService& shareOf(const ReceiptPrintServices& services) {
    return services.share ? *services.share : PlatformRegistry::instance().share();
}

PrinterSettings loadSettings(const ReceiptPrintServices& services) {
    return services.preferences ? loadPrinterSettingsFromPrefs(*services.preferences)
                                : loadPrinterSettingsFromPrefs();
}

// The logo as every PDF path takes it: nothing while it is not fetched yet.
std::optional<QImage> receiptLogo(const ReceiptData& receipt) {
    return loadReceiptLogo(receipt.business.logo);
}

// Runs `build` on a worker thread and hands its value, or what it threw, to
// `then` on the UI thread. Fonts are registered first, here, since a worker
// may not do it.
template <typename T>
void buildOffUiThread(std::function<T()> build,
                      std::function<void(std::optional<T>, std::exception_ptr)> then) {
    // When the error is set the value is empty, so `then` has to look at the error before it reads
    // the value.
    struct Built {
        std::optional<T> value;
        std::exception_ptr error;
    };
    pdf::documentFontFamilies();
    // The watcher lives on the calling thread and is also the context of the connection, so `then`
    // runs there from the event loop. The signal is connected before setFuture so that a fast
    // build cannot finish unheard.
    auto* watcher = new QFutureWatcher<Built>;
    QObject::connect(watcher, &QFutureWatcher<Built>::finished, watcher, [watcher, then = std::move(then)] {
        // Not a plain delete, because the watcher is still sending this signal and its result is
        // read on the next line.
        watcher->deleteLater();
        Built built = watcher->result();
        then(std::move(built.value), built.error);
    });
    watcher->setFuture(QtConcurrent::run([build = std::move(build)]() -> Built {
        // Caught here and carried as a pointer, an exception keeps its own type, by which the
        // handlers later pick their message.
        try {
            return {build(), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    }));
}

// The words of a failed receipt print.
const PrintFailureTexts& receiptPrintFailureTexts() {
    // Each entry is a function of the translations and not a finished text, so this static table
    // stays right when the language changes between two prints.
    static const PrintFailureTexts texts{
        [](const AppLocalizations& t) { return t.printerPluginNotReady(); },
        [](const AppLocalizations& t, const QString& code, const std::optional<QString>& message) {
            return t.printFailedWithCode(code,
                                         message && !message->isEmpty() ? *message : t.noErrorMessage());
        },
        [](const AppLocalizations& t, const QString& text) { return t.printFailed(shortPrintError(text)); },
    };
    return texts;
}

// The installed printer's address; the receipt goes there as one roll page.
QString systemPrinterUrlOf(const PrinterSettings& settings) {
    // Covers an id without the prefix, which gives no URL, and one with nothing but blanks after
    // it.
    const std::optional<QString> url = systemUsbPrinterUrl(settings.usbDeviceId);
    if (!url || url->trimmed().isEmpty())
        throw PrinterConfigurationError(QStringLiteral("USB printer is not selected."));
    return *url;
}

void printToSystemPrinter(const ReceiptData& receipt, const PrinterSettings& settings,
                          const pdf::PdfDocument& document, const ReceiptPrintServices& services) {
    const QString url = systemPrinterUrlOf(settings);
    // Without a stored device name the URL doubles as the printer name.
    const QString printerName =
        settings.usbDeviceName && !settings.usbDeviceName->isEmpty() ? *settings.usbDeviceName : url;
    const QString jobName = receipt.business.name + QStringLiteral(" receipt");
    // A refused job comes back as plain false, so it is turned into an exception here to take the
    // same way to the user as the other failures.
    if (!printingOf(services).directPrint(url, printerName, jobName, document))
        throw PrinterConnectionError(QStringLiteral("The selected printer rejected the print job."));
}

} // namespace

QString systemUsbPrinterId(const QString& url) {
    return kSystemPrinterPrefix + url;
}

bool isSystemUsbPrinterId(const std::optional<QString>& id) {
    return id && id->startsWith(kSystemPrinterPrefix);
}

// The reverse of systemUsbPrinterId: the prefix is cut off and the URL comes back. The bare prefix
// gives an empty string, not nullopt, so a caller has to test for both.
std::optional<QString> systemUsbPrinterUrl(const std::optional<QString>& id) {
    if (!isSystemUsbPrinterId(id)) return std::nullopt;
    return id->mid(kSystemPrinterPrefix.size());
}

// Rethrows the error just to sort it by type, so `error` must not be null. Refused calls and other
// errors are logged even when the widget is gone; a missing plugin gets only the warning on
// screen.
void notifyPrintFailure(QWidget* context, const std::exception_ptr& error, const PrintFailureTexts& texts) {
    const QPointer<QWidget> guard(context);
    try {
        std::rethrow_exception(error);
    } catch (const PlatformMissingError&) {
        if (guard) AppSnackBar::warning(guard, texts.missing(textsFor(guard)));
    } catch (const PlatformCallError& e) {
        qWarning().noquote() << "Print failed with code" << e.code() << e.message().value_or(QString());
        if (guard) AppSnackBar::error(guard, texts.refused(textsFor(guard), e.code(), e.message()));
    } catch (...) {
        const QString text = errorText(error);
        qWarning().noquote() << "Print failed:" << text;
        if (guard) AppSnackBar::error(guard, texts.failed(textsFor(guard), text));
    }
}

QString shortPrintError(const QString& text) {
    constexpr qsizetype kLimit = 300;
    if (text.size() <= kLimit) return text;
    qsizetype cut = kLimit;
    // A cut after the first half of a surrogate pair would leave a broken character, so it moves
    // back by one: with such a half at index 299 the text keeps 299 units instead of 300, plus the
    // three dots.
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}

// Keeps ASCII letters, digits, dot, underscore and hyphen, and turns each other UTF-16 unit into
// an underscore. "../a b.pdf" becomes ".._a_b.pdf", then "._a_b.pdf", and ends as "_a_b.pdf".
QString safeShareFileName(const QString& fileName) {
    QString safe;
    safe.reserve(fileName.size());
    for (const QChar c : fileName) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'_' || c == u'-';
        safe += plain ? c : QChar(u'_');
    }
    // One pass may not be enough: "...." becomes ".." and needs a second pass to become ".". Each
    // pass shortens the name, so the loop ends.
    while (safe.contains(QStringLiteral("..")))
        safe.replace(QStringLiteral(".."), QStringLiteral("."));
    // A leading dot would hide the file.
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    // Reached only when the name was empty or held nothing but dots, since other characters leave
    // something behind.
    if (safe.isEmpty()) safe = QStringLiteral("receipt.pdf");
    return safe;
}

// Gives the rectangle a share popup can point at, falling back from the widget to its window, then
// to the screen and at last to a unit square, so the result is never empty. The widget's rectangle
// is in the coordinates of its window. A widget of 1 pixel or less in either direction is passed
// over.
QRectF sharePositionOrigin(const QWidget* context) {
    if (!context) return QRectF(0, 0, 1, 1);
    const QWidget* window = context->window();
    if (context->testAttribute(Qt::WA_WState_Created) || context->isVisible()) {
        if (context->width() > 1 && context->height() > 1) {
            const QPoint topLeft = context->mapTo(window, QPoint(0, 0));
            return QRectF(topLeft, QSizeF(context->size()));
        }
    }
    if (window && window->width() > 0 && window->height() > 0)
        return QRectF(0, 0, window->width(), window->height());
    if (const QScreen* screen = context->screen()) {
        const QSize size = screen->size();
        if (size.width() > 0 && size.height() > 0) return QRectF(0, 0, size.width(), size.height());
    }
    return QRectF(0, 0, 1, 1);
}

// There are two routes: a USB connection gets a laid-out page through the printing service, the
// others get ESC/POS bytes through the transports. Settings that are passed in are used instead of
// the saved ones. With unusable settings `done` is called before this function returns, otherwise
// later from the event loop.
void printReceiptWithSelectedPrinterOrNotify(QWidget* context, const ReceiptData& receipt,
                                             std::optional<PrinterSettings> settings,
                                             std::function<void(ReceiptPrintResult)> done,
                                             ReceiptPrintServices services) {
    const QPointer<QWidget> guard(context);
    // Both routes end here, and a null error stands for success. `done` runs after the message,
    // and also when the widget is gone.
    auto finish = [guard, done](std::exception_ptr error) {
        if (error) {
            notifyPrintFailure(guard, error, receiptPrintFailureTexts());
        } else if (guard) {
            AppSnackBar::success(guard, textsFor(guard).receiptSentToPrinter());
        }
        if (done) done(ReceiptPrintResult{!error});
    };

    PrinterSettings chosen;
    try {
        chosen = settings ? *settings : loadSettings(services);
        if (chosen.connectionType == PrinterConnectionType::usb) {
            if (!isSystemUsbPrinterId(chosen.usbDeviceId))
                throw PrinterConfigurationError(
                    QStringLiteral("Select an installed USB printer for this device."));
            // Called for its throw alone: a selection without a URL is reported at once, before a
            // worker starts on the layout.
            systemPrinterUrlOf(chosen);
            // The page is laid out off the UI thread; the job is handed over on it.
            buildOffUiThread<pdf::PdfDocument>(
                [receipt, chosen] {
                    // Works on its own copies of receipt and settings, since the caller's
                    // references may be gone by the time the worker runs.
                    return buildReceiptPdfDocument(receipt, receiptLogo(receipt), chosen.receiptTemplate,
                                                   receiptRollWidth(chosen.paperSize));
                },
                [receipt, chosen, services, finish](std::optional<pdf::PdfDocument> document,
                                                    std::exception_ptr error) {
                    try {
                        // The document is empty when the error is set, so this has to come before
                        // it is read.
                        if (error) std::rethrow_exception(error);
                        printToSystemPrinter(receipt, chosen, *document, services);
                    } catch (...) {
                        finish(std::current_exception());
                        return;
                    }
                    // Kept outside the try, so that an exception from `done` is not taken for a
                    // failed print and reported through a second call of finish.
                    finish(nullptr);
                });
            return;
        }
    } catch (...) {
        finish(std::current_exception());
        return;
    }

    // The bytes (logo raster and all) are made off the UI thread.
    auto* watcher = new QFutureWatcher<QByteArray>;
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, watcher,
                     [watcher, chosen, services, finish] {
                         watcher->deleteLater();
                         QByteArray bytes;
                         try {
                             // An exception of the worker comes out of result(), which is why the
                             // call sits inside the try.
                             bytes = watcher->result();
                         } catch (...) {
                             finish(std::current_exception());
                             return;
                         }
                         // `finish` is handed on, so success is reported when the transport calls
                         // it without an error, not as soon as the bytes are ready.
                         transportsOf(services).sendEscPosToSelectedPrinter(bytes, chosen, finish);
                     });
    watcher->setFuture(QtConcurrent::run([receipt, chosen] {
        return buildReceiptEscPosBytes(receipt, receipt.business.logo, chosen.paperSize,
                                       chosen.receiptTemplate);
    }));
}

// Always works from the saved settings, for both the template and the roll width. `done` is called
// on failure as well and is not told how it went.
void printReceiptPdfOrNotify(QWidget* context, const ReceiptData& receipt, std::function<void()> done,
                             ReceiptPrintServices services) {
    const QPointer<QWidget> guard(context);
    const auto fail = [guard](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const PlatformMissingError&) {
            if (guard) AppSnackBar::warning(guard, textsFor(guard).printingNotReady());
        } catch (const PlatformCallError& e) {
            // A platform error without a message of its own shows its code instead.
            if (guard)
                AppSnackBar::error(guard, textsFor(guard).couldNotPrint(e.message() && !e.message()->isEmpty()
                                                                            ? *e.message()
                                                                            : e.code()));
        } catch (...) {
            if (guard)
                AppSnackBar::error(guard, textsFor(guard).printFailed(shortPrintError(errorText(error))));
        }
    };
    PrinterSettings settings;
    try {
        settings = loadSettings(services);
    } catch (...) {
        fail(std::current_exception());
        if (done) done();
        return;
    }
    // The layout is measured off the UI thread; only the print dialog runs on it.
    buildOffUiThread<pdf::PdfDocument>(
        [receipt, settings] {
            return buildReceiptPdfDocument(receipt, receiptLogo(receipt), settings.receiptTemplate,
                                           receiptRollWidth(settings.paperSize));
        },
        [guard, services, done, fail](std::optional<pdf::PdfDocument> document, std::exception_ptr error) {
            try {
                if (error) std::rethrow_exception(error);
                // With the widget gone there is no parent for the dialog, so nothing is opened and
                // nothing reported.
                if (guard) printingOf(services).printWithDialog(QStringLiteral("Document"), *document, guard);
            } catch (...) {
                fail(std::current_exception());
            }
            if (done) done();
        });
}

// Takes the same course as printReceiptPdfOrNotify, but the worker goes on to the finished PDF
// bytes, so only the sharing itself is left to the UI thread.
void shareReceiptPdfOrNotify(QWidget* context, const QString& fileName, const ReceiptData& receipt,
                             const QString& subject, std::function<void()> done,
                             ReceiptPrintServices services) {
    const QPointer<QWidget> guard(context);
    const auto fail = [guard](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const PlatformMissingError&) {
            if (guard) AppSnackBar::warning(guard, textsFor(guard).pdfSharingNotReadyStopAndRunAgain());
        } catch (const PlatformCallError& e) {
            if (guard)
                AppSnackBar::error(guard,
                                   textsFor(guard).unexpectedError(
                                       e.message() && !e.message()->isEmpty() ? *e.message() : e.code()));
        } catch (...) {
            if (guard)
                AppSnackBar::error(guard, textsFor(guard).unexpectedError(shortPrintError(errorText(error))));
        }
    };
    PrinterSettings settings;
    try {
        settings = loadSettings(services);
    } catch (...) {
        fail(std::current_exception());
        if (done) done();
        return;
    }
    // Shared receipts are always on the wide roll, whatever the printer uses.
    buildOffUiThread<QByteArray>(
        [receipt, settings] {
            return buildReceiptPdfDocument(receipt, receiptLogo(receipt), settings.receiptTemplate,
                                           kReceiptRoll80Width)
                .toPdf();
        },
        [guard, services, done, fail, fileName, subject](std::optional<QByteArray> bytes,
                                                         std::exception_ptr error) {
            try {
                if (error) std::rethrow_exception(error);
                // The popup position is measured only now, because the widget may have moved or
                // been resized during the build.
                if (guard)
                    shareOf(services).shareFile(*bytes, safeShareFileName(fileName),
                                                QStringLiteral("application/pdf"), subject,
                                                sharePositionOrigin(guard), guard);
            } catch (...) {
                fail(std::current_exception());
            }
            if (done) done();
        });
}

} // namespace quorvane
