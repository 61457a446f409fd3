/*
 * Turns a finished ReceiptData into the byte stream a thermal printer takes, from the logo and
 * header down to the barcode and the cut. The builder writes to one generator strictly in printing
 * order, and receipt text goes through an ASCII filter before it reaches that generator. Amounts
 * are formatted but not calculated here. Logos take a side path: the file is resolved, looked up
 * in a small mutex-guarded cache shared by all calls, and prepared for the paper width only on a
 * miss.
 */
#include "features/sales/receipt/receipt_esc_pos_builder.h"

#include "core/utils/bounded_image_decode.h"
#include "core/utils/esc_pos_generator.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/money_format.h"
#include "core/utils/sale_number_display.h"
#include "features/sales/receipt/receipt_pdf.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>

#include <cmath>
#include <deque>
#include <exception>
#include <mutex>

namespace quorvane {

namespace {

// Thermal printers get plain ASCII: currency signs become their codes and
// typographic punctuation its plain form (the PDF receipt's rule), a line
// break a space, everything else a "?".
QString safeEscPosText(const QString& text) {
    // The replacement has to run before the loop, which would otherwise turn each sign or
    // typographic mark outside ASCII into a "?".
    const QString safe = safePdfAmount(text);
    // One "?" per character the reader sees, not per UTF-16 unit.
    QString ascii;
    ascii.reserve(safe.size());
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar c = safe[i];
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) {
            ascii += c;
        } else if (c == u'\n' || c == u'\r' || c == u'\t') {
            ascii += u' '; // every receipt text is one line
        } else {
            ascii += u'?';
            // Skips the second half of a surrogate pair, so an emoji gives one "?" and not two.
            // The bounds check covers a string that ends in a lone high surrogate.
            if (c.isHighSurrogate() && i + 1 < safe.size() && safe[i + 1].isLowSurrogate()) ++i;
        }
    }
    return ascii;
}

// "USD 1,250.50": the code stands in for the symbol, which a thermal
// printer's code page rarely has.
QString formatEscPosAmount(const ReceiptData& receipt, double amount) {
    // Trimmed and upper-cased once, so " usd " both prints as "USD" and looks up its decimal
    // digits under that same code.
    const QString code = receipt.business.currency.trimmed().toUpper();
    return formatCurrencyAmount(amount, code + u' ', currencyDecimalDigits(code));
}

// The locale is fixed, not the user's, because month names in other languages can hold letters
// that the ASCII filter would print as "?". The time is shown in the zone of the device that
// prints.
QString formatReceiptDate(const QDateTime& date) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(date.toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
}

// Returns an 8-bit grey image exactly 400 or 240 pixels wide, or nothing when the file can't be
// decoded or holds a single flat colour. The steps depend on their order: transparency is
// flattened first so that the crop compares opaque pixels, and the crop comes before scaling so
// that the artwork, not its margin, fills the width.
std::optional<QImage> prepareEscPosLogo(const QString& resolved, PrinterPaperSize paperSize) {
    const std::optional<QImage> read = decodeImageFileBounded(resolved);
    if (!read) return std::nullopt;
    const QImage& decoded = *read;

    // Transparent parts print as paper, not as black.
    QImage flat(decoded.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, decoded);
    }

    // Crop the margin of background colour around the artwork.
    const QRgb background = reinterpret_cast<const QRgb*>(flat.constScanLine(0))[0];
    const int flatWidth = flat.width(), flatHeight = flat.height();
    // The box starts inside out, so the first artwork pixel sets all four edges, and right stays
    // -1 if there is none. The match with the top-left pixel is exact: a margin pixel one shade
    // off counts as artwork.
    int left = flatWidth, top = flatHeight, right = -1, bottom = -1;
    for (int y = 0; y < flatHeight; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        for (int x = 0; x < flatWidth; ++x) {
            if (line[x] == background) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt; // nothing but background
    // Both edges are inclusive, hence the + 1: left 10 and right 109 make 100 columns.
    const QImage cropped = flat.copy(left, top, right - left + 1, bottom - top + 1);

    const int width = paperSize == PrinterPaperSize::mm80 ? 400 : 240;
    // Keeps the proportions: a 300 x 150 crop becomes 400 x 200 on 80 mm paper. A very flat crop,
    // such as 1000 x 1 at width 240, would round to height 0, so one row is the least.
    const int height = std::max(1, int(std::lround(double(cropped.height()) * width / cropped.width())));
    const QImage scaled = cropped.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);

    // Grey, then flattened towards mid-grey so light artwork does not print
    // as a solid block at the 128 threshold.
    QImage grey(scaled.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double luminance = 0.299 * qRed(in[x]) + 0.587 * qGreen(in[x]) + 0.114 * qBlue(in[x]);
            // Keeps 16% of the distance from the middle: white 255 becomes 147 and black 0 becomes
            // 107 once the fraction is dropped.
            const double lowered = ((std::round(luminance) / 255.0 - 0.5) * 0.16 + 0.5) * 255.0;
            out[x] = uchar(std::clamp(lowered, 0.0, 255.0));
        }
    }
    return grey;
}

// Decoding, trimming and scaling a logo costs far more than the rest of a
// receipt, so the prepared raster is kept. The key holds the file's size and
// modification time, so a replaced logo is prepared again.
struct PreparedLogo {
    QString path;
    qint64 size = 0;
    QDateTime modified;
    PrinterPaperSize paper = PrinterPaperSize::mm58;
    // Empty when the file gave no usable logo; that result is kept too, so a bad file isn't
    // decoded again for every receipt.
    std::optional<QImage> image;
};

// An empty path, an unresolved one, a sync marker or a missing file all give no logo before the
// cache is touched.
std::optional<QImage> loadEscPosLogo(const QString& logoPath, PrinterPaperSize paperSize) {
    const QString trimmed = logoPath.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const std::optional<QString> resolved = LocalAssetPaths::resolveToAbsolutePathNow(trimmed);
    if (!resolved || resolved->isEmpty() || LocalAssetPaths::isSyncAssetMarker(*resolved))
        return std::nullopt;
    const QFileInfo file(*resolved);
    if (!file.isFile()) return std::nullopt;

    static std::mutex mutex;
    static std::deque<PreparedLogo> prepared;
    constexpr size_t kKept = 8;
    const qint64 size = file.size();
    const QDateTime modified = file.lastModified();
    {
        // The lock is held only for the lookup and later for the insert, not while the image is
        // prepared. Two threads that miss together may therefore both prepare the same logo;
        // lookups then find the newer entry first.
        const std::lock_guard lock(mutex);
        for (const PreparedLogo& entry : prepared)
            if (entry.path == *resolved && entry.size == size && entry.modified == modified &&
                entry.paper == paperSize)
                return entry.image;
    }
    std::optional<QImage> image = prepareEscPosLogo(*resolved, paperSize);
    const std::lock_guard lock(mutex);
    prepared.push_front(PreparedLogo{*resolved, size, modified, paperSize, image});
    // The entry inserted longest ago goes when a ninth arrives; a hit doesn't move an entry
    // forward.
    if (prepared.size() > kKept) prepared.pop_back();
    return image;
}

PosStyles style(PosAlign align, bool bold = false, int width = 1, int height = 1) {
    return PosStyles{align, bold, width, height};
}

void printSummaryRow(EscPosGenerator& generator, const QString& caption, const QString& value) {
    // The widths share a row of 12 columns, 7 + 5 here; the other rows in this file also add up to
    // 12.
    generator.row({{safeEscPosText(caption), 7, style(PosAlign::left)},
                   {safeEscPosText(value), 5, style(PosAlign::right)}});
}

} // namespace

QByteArray buildReceiptEscPosBytes(const ReceiptData& receipt, const std::optional<QString>& logoPath,
                                   PrinterPaperSize paperSize, ReceiptTemplate receiptTemplate) {
    const bool minimal = receiptTemplate == ReceiptTemplate::minimal;
    const bool wide = paperSize == PrinterPaperSize::mm80;
    EscPosGenerator g(wide ? EscPosPaper::mm80 : EscPosPaper::mm58);
    const auto blankLine = [&] {
        // The minimal template saves paper by dropping every spacer, so the layout code can ask
        // for one without checking the template.
        if (!minimal) g.emptyLines(1);
    };
    const auto amount = [&](double value) { return formatEscPosAmount(receipt, value); };
    const ReceiptLabels& labels = receipt.labels;
    const PosAlign headerAlign = minimal ? PosAlign::left : PosAlign::center;

    g.reset();

    if (!minimal && logoPath && !logoPath->isEmpty()) {
        try {
            if (const std::optional<QImage> logo = loadEscPosLogo(*logoPath, paperSize)) {
                g.image(*logo);
                blankLine();
            }
        } catch (const std::exception& e) {
            // A logo that throws is logged and left out; the rest of the receipt still prints.
            qDebug().noquote() << "Logo loading failed: " + QString::fromUtf8(e.what());
        }
    }

    g.text(safeEscPosText(receipt.business.name),
           minimal ? style(PosAlign::left, true) : style(PosAlign::center, true, 2, 2));
    blankLine();

    if (receipt.business.address && !receipt.business.address->trimmed().isEmpty()) {
        // Split before filtering, since safeEscPosText would turn the line breaks into spaces and
        // run the address together.
        for (const QString& piece : receipt.business.address->split(u'\n')) {
            const QString line = piece.trimmed();
            if (!line.isEmpty()) g.text(safeEscPosText(line), style(headerAlign));
        }
    }
    if (receipt.business.phone && !receipt.business.phone->trimmed().isEmpty())
        g.text(safeEscPosText(receipt.business.phone->trimmed()), style(headerAlign));

    g.hr('-');
    const QString displayedId = formatSaleIdForDisplay(receipt.saleNumber);
    g.text(safeEscPosText(labels.saleNumber + displayedId), style(PosAlign::center, true));
    g.text(safeEscPosText(formatReceiptDate(receipt.date)), style(PosAlign::center));
    if (receipt.cashierName && !receipt.cashierName->trimmed().isEmpty())
        g.text(safeEscPosText(labels.cashier + QStringLiteral(": ") + receipt.cashierName->trimmed()),
               style(PosAlign::center));
    g.hr('-');

    for (const ReceiptLine& line : receipt.lines) {
        g.text(safeEscPosText(line.name), style(PosAlign::left, true));
        g.row(
            {{safeEscPosText(QString::number(line.quantity) + QStringLiteral(" x ") + amount(line.unitPrice)),
              7, style(PosAlign::left)},
             {safeEscPosText(amount(line.lineTotal)), 5, style(PosAlign::right)}});
        blankLine();
    }
    g.hr('=');

    printSummaryRow(g, labels.subtotal, amount(receipt.subtotal));
    // The discount is held as a positive amount and gets its minus sign here: 5 prints as "-USD
    // 5.00". Discount, service charge and tax rows appear only above zero, while the subtotal is
    // always printed.
    if (receipt.discount > 0) printSummaryRow(g, labels.discount, u'-' + amount(receipt.discount));
    if (receipt.serviceCharge > 0) printSummaryRow(g, labels.serviceCharge, amount(receipt.serviceCharge));
    if (receipt.tax > 0) printSummaryRow(g, labels.tax, amount(receipt.tax));

    const int totalHeight = wide ? 2 : 1;
    // The total gives its amount 8 of the 12 columns, against 5 in the summary rows, as it is the
    // bold figure and often the longest.
    g.row({{safeEscPosText(labels.total.toUpper()), 4, style(PosAlign::left, true, 1, totalHeight)},
           {safeEscPosText(amount(receipt.total)), 8, style(PosAlign::right, true, 1, totalHeight)}});
    g.hr('=');

    // Half a hundredth is the limit, so a floating-point remainder such as 0.004 doesn't print a
    // balance of 0.00. Above it, both the paid and the due amounts are shown.
    if (receipt.balanceDue > 0.005) {
        blankLine();
        printSummaryRow(g, labels.paid, amount(receipt.paidAmount));
        g.row({{safeEscPosText(labels.balanceDue), 7, style(PosAlign::left, true)},
               {safeEscPosText(amount(receipt.balanceDue)), 5, style(PosAlign::right, true)}});
    }

    blankLine();
    g.text(safeEscPosText(labels.payment.toUpper()), style(PosAlign::center, true));
    if (!receipt.paymentLines || receipt.paymentLines->isEmpty()) {
        g.text(safeEscPosText(receipt.paymentMethodLabel), style(PosAlign::left));
    } else {
        for (const ReceiptPaymentLine& payment : *receipt.paymentLines)
            printSummaryRow(g, payment.label, amount(payment.amount));
    }

    if (receipt.refundedAt) {
        blankLine();
        g.text(safeEscPosText(labels.refunded.toUpper() + u' ' + formatReceiptDate(*receipt.refundedAt)),
               style(PosAlign::center, true));
    }

    // A sale id the barcode cannot carry is printed as text only.
    if (displayedId.size() >= 2 && EscPosGenerator::isCode128SetBText(displayedId)) {
        blankLine();
        // "{B" selects Code 128 set B for the printer and isn't part of the id: "A1" is sent as
        // "{BA1". Set B holds only ASCII characters, so toLatin1 loses nothing after the check
        // above.
        g.barcodeCode128(QByteArrayLiteral("{B") + displayedId.toLatin1());
    }

    blankLine();
    g.text(safeEscPosText(labels.thankYou), style(PosAlign::center));
    g.text(safeEscPosText(labels.poweredBy), style(PosAlign::center));
    // The cut must follow the last text, and the bytes are taken after it so that they include it.
    g.cut();
    return g.bytes();
}

} // namespace quorvane
