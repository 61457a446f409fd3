/*
 * Lays a receipt out as a list of PDF blocks in one of three looks and turns that into a one-page
 * document or its bytes. Small helpers give the three looks the same rules for blank contact data,
 * dates and amounts. A layout appends its blocks from top to bottom, each optional part together
 * with its own gap, and returns them with the side margin that the document step applies. Amounts
 * are printed as they come and not worked out again. The print actions run this on worker threads,
 * so nothing here may touch a widget.
 */
#include "features/sales/receipt/receipt_pdf.h"

#include "core/utils/bounded_image_decode.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/money_format.h"
#include "core/utils/sale_number_display.h"

#include <QFileInfo>
#include <QLocale>

namespace quorvane {

using namespace pdf;

namespace {

// A QColor made from a plain 0xRRGGBB number ignores the alpha bits and is opaque, so these need
// no leading FF.
const QColor kGrey100(0xF5F5F5);
const QColor kGrey200(0xEEEEEE);
const QColor kGrey300(0xE0E0E0);
const QColor kGrey400(0xBDBDBD);
const QColor kGrey500(0x9E9E9E);
const QColor kGrey600(0x757575);
const QColor kGrey700(0x616161);
const QColor kGrey800(0x424242);
const QColor kGrey900(0x212121);
const QColor kBlueGrey700(0x455A64);
const QColor kWhite(0xFFFFFF);

// Month names are US English whatever language the captions use, and the moment is shown in the
// machine's local time. Both formats use HH, the 24-hour clock, so seven past two in the afternoon
// prints as 14:07.
QString pdfDate(const QDateTime& date, const QString& format) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date.toLocalTime(), format);
}

const QString kDateFormat = QStringLiteral("MMM d, yyyy - HH:mm");
const QString kMinimalDateFormat = QStringLiteral("MMM d, yyyy  HH:mm");

// The amounts of all three layouts are formatted here. The replacement runs after the formatting
// because the currency sign only appears then: a formatted "€12.00" becomes "EUR 12.00".
QString amount(const ReceiptData& receipt, double value) {
    return safePdfAmount(receipt.formatCurrency(value));
}

// Shows the unit price and multiplies nothing: quantity 2 at 3.50 reads as "2 x " followed by the
// formatted 3.50. The line total stands in its own cell.
QString quantityLine(const ReceiptData& receipt, const ReceiptLine& line) {
    return QString::number(line.quantity) + QStringLiteral(" x ") + amount(receipt, line.unitPrice);
}

// Gives one trimmed entry for each address line that holds text: "A\n\n B " gives "A" and "B". The
// layouts test the result for empty before they add the gap above the block, so an absent or blank
// address leaves no hole on the paper.
QStringList addressLines(const ReceiptData& receipt) {
    QStringList lines;
    if (!receipt.business.address || receipt.business.address->trimmed().isEmpty()) return lines;
    for (const QString& piece : receipt.business.address->split(u'\n')) {
        const QString line = piece.trimmed();
        if (!line.isEmpty()) lines << safePdfAmount(line);
    }
    return lines;
}

// A phone made of spaces alone counts as none, so the layouts add neither its gap nor an empty
// line.
std::optional<QString> phoneText(const ReceiptData& receipt) {
    if (!receipt.business.phone || receipt.business.phone->trimmed().isEmpty()) return std::nullopt;
    return safePdfAmount(receipt.business.phone->trimmed());
}

bool hasCashier(const ReceiptData& receipt) {
    return receipt.cashierName && !receipt.cashierName->isEmpty();
}

// Call this only after hasCashier returned true, since it reads the optional name without a check
// of its own.
QString cashierLine(const ReceiptData& receipt) {
    return receipt.labels.cashier + QStringLiteral(": ") + safePdfAmount(*receipt.cashierName);
}

// An empty list counts the same as no list, and the layouts then fall back to the single
// paymentMethodLabel. A true result is also what allows them to dereference paymentLines.
bool hasPaymentLines(const ReceiptData& receipt) {
    return receipt.paymentLines && !receipt.paymentLines->isEmpty();
}

// Puts a caption and its value on one line with no gap between the two cells. The left cell is
// flagged true and the right one false, the same pairing the item rows use for name and amount.
ElementPtr spread(ElementPtr left, ElementPtr right, VAlign valign = VAlign::center) {
    return row({{std::move(left), true}, {std::move(right), false}}, 0, valign);
}

// Border and radius are both plain doubles on either side of the border colour, so a swapped pair
// would still compile. Boxes without a border pass 0 and a transparent colour.
BoxStyle boxStyle(QColor background, double border, QColor borderColor, double radius, QMarginsF padding) {
    return BoxStyle{background, border, borderColor, radius, padding};
}

// Horizontal comes first here, while QMarginsF wants left, top, right, bottom: inset(10, 8) gives
// 10 at the left and right and 8 at the top and bottom.
QMarginsF inset(double horizontal, double vertical) {
    return QMarginsF(horizontal, vertical, horizontal, vertical);
}

// Caption left in grey, value right in bold.
ElementPtr pdfSummaryRow(const QString& caption, const QString& value, const TextStyle& base,
                         QColor captionColor, std::optional<QColor> valueColor) {
    // Without a value colour the value is kGrey900; the layouts pass a colour just for the
    // discount.
    return spread(text(caption, base.withColor(captionColor)),
                  text(value, base.withBold().withColor(valueColor.value_or(kGrey900)), Align::right));
}

// Encodes the same display form that the layouts print under the bars, so a scanned number and one
// typed from the paper agree. A change to that form changes both.
ElementPtr saleIdBarcode(const ReceiptData& receipt, double width, double height) {
    return barcode128(formatSaleIdForDisplay(receipt.saleNumber), width, height);
}

} // namespace

QString safePdfAmount(const QString& text) {
    // The order matters where one sign contains another: "E£" has to come before "£", or "E£50"
    // would turn into "EGBP 50" instead of "EGP 50". A new entry that contains another one must
    // likewise stand above it, and a replacement text must not contain a sign listed further down,
    // since that would be replaced again.
    static const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("E\u00A3"), QStringLiteral("EGP ")},
        {QStringLiteral("MX$"), QStringLiteral("MXN ")},
        {QStringLiteral("AR$"), QStringLiteral("ARS ")},
        {QStringLiteral("CL$"), QStringLiteral("CLP ")},
        {QStringLiteral("CO$"), QStringLiteral("COP ")},
        {QStringLiteral("\u20A6"), QStringLiteral("NGN ")},
        {QStringLiteral("\u20B5"), QStringLiteral("GHS ")},
        {QStringLiteral("\u20B9"), QStringLiteral("INR ")},
        {QStringLiteral("\u20BA"), QStringLiteral("TRY ")},
        {QStringLiteral("\u20BD"), QStringLiteral("RUB ")},
        {QStringLiteral("\u20B4"), QStringLiteral("UAH ")},
        {QStringLiteral("\u20AA"), QStringLiteral("ILS ")},
        {QStringLiteral("\u20A8"), QStringLiteral("Rs ")},
        {QStringLiteral("\u09F3"), QStringLiteral("BDT ")},
        {QStringLiteral("\u0E3F"), QStringLiteral("THB ")},
        {QStringLiteral("\u20B1"), QStringLiteral("PHP ")},
        {QStringLiteral("\u20AB"), QStringLiteral("VND ")},
        {QStringLiteral("\u20A9"), QStringLiteral("KRW ")},
        {QStringLiteral("\u20AC"), QStringLiteral("EUR ")},
        {QStringLiteral("\u00A3"), QStringLiteral("GBP ")},
        {QStringLiteral("\u00A5"), QStringLiteral("JPY ")},
        {QStringLiteral("\u00D7"), QStringLiteral("x")},
        {QStringLiteral("\u2013"), QStringLiteral("-")},
        {QStringLiteral("\u2014"), QStringLiteral("-")},
        {QStringLiteral("\u2018"), QStringLiteral("'")},
        {QStringLiteral("\u2019"), QStringLiteral("'")},
        {QStringLiteral("\u201C"), QStringLiteral("\"")},
        {QStringLiteral("\u201D"), QStringLiteral("\"")},
        {QStringLiteral("\u00A0"), QStringLiteral(" ")},
        {QStringLiteral("\u202F"), QStringLiteral(" ")},
    };
    // Works on a copy, and every pair runs over the result of the pair before it, so one text can
    // have several signs replaced. Text with none of them comes back unchanged.
    QString safe = text;
    for (const auto& [from, to] : replacements)
        safe.replace(from, to);
    return safe;
}

// The classic look has a centred header, light grey boxes for the sale details and the payment,
// and a dark box for the total. Its side margin of 12 leaves 226.77 - 24 = 202.77 points for
// content on the wide roll. The order of the appends is the order on paper, so moving a statement
// moves its block.
ReceiptPdfTemplateLayout buildClassicReceiptPdfTemplate(const ReceiptData& receipt,
                                                        const std::optional<QImage>& logo) {
    const ReceiptLabels& labels = receipt.labels;
    const TextStyle base{9, false, Qt::black, 0, 1.25};
    const TextStyle grey{8, false, kGrey700, 0, 1.3};
    QList<ElementPtr> e;

    // The gap goes in together with the image, so a receipt without a logo starts directly with
    // the business name.
    if (logo) e << image(*logo, 60, 60) << gap(8);
    e << text(safePdfAmount(receipt.business.name), TextStyle{15, true, Qt::black, 0.2}, Align::center);
    if (const QStringList lines = addressLines(receipt); !lines.isEmpty()) {
        e << gap(5);
        for (const QString& line : lines)
            e << text(line, grey, Align::center);
    }
    if (const auto phone = phoneText(receipt))
        e << gap(4) << text(*phone, TextStyle{9, true, kGrey800}, Align::center);
    e << gap(12);

    QList<ElementPtr> info{
        text(labels.saleNumber + formatSaleIdForDisplay(receipt.saleNumber), TextStyle{9, true, kGrey900}),
        gap(3), text(safePdfAmount(pdfDate(receipt.date, kDateFormat)), grey)};
    if (hasCashier(receipt)) info << gap(4) << text(cashierLine(receipt), grey);
    e << box(boxStyle(kGrey100, 0.5, kGrey300, 5, inset(10, 8)), column(info));

    e << gap(10) << divider(0.5, kGrey300);
    // Light dividers stand between items only: three items give two of them. The last item gets
    // none because the darker line that closes the list follows the loop.
    for (qsizetype i = 0; i < receipt.lines.size(); ++i) {
        const ReceiptLine& line = receipt.lines[i];
        // Name and quantity are stacked in the left cell; top alignment keeps the line total level
        // with the name instead of centred beside both lines.
        const ElementPtr itemRow =
            row({{column({text(safePdfAmount(line.name), TextStyle{9, true}), gap(2),
                          text(quantityLine(receipt, line), TextStyle{8, false, kGrey700})}),
                  true},
                 {text(amount(receipt, line.lineTotal), TextStyle{9, true}, Align::right), false}},
                8, VAlign::top);
        e << box(boxStyle(Qt::transparent, 0, Qt::transparent, 0, QMarginsF(0, 7, 0, 7)), itemRow);
        if (i + 1 < receipt.lines.size()) e << divider(0.5, kGrey200);
    }
    e << divider(0.5, kGrey300) << gap(8);

    // The subtotal row is on every receipt, while discount, service charge and tax get a row only
    // when they are above zero. The same holds in the other two looks, so a change to when a row
    // shows has to be made three times.
    e << pdfSummaryRow(labels.subtotal, amount(receipt, receipt.subtotal), base, kGrey800, std::nullopt);
    // The minus is added as text because the discount is held as a positive amount that fromSale
    // subtracts. The test above keeps a negative amount from getting a second minus.
    if (receipt.discount > 0)
        e << gap(5)
          << pdfSummaryRow(labels.discount, u'-' + amount(receipt, receipt.discount), base, kGrey800,
                           QColor(0x004D40));
    if (receipt.serviceCharge > 0)
        e << gap(5)
          << pdfSummaryRow(labels.serviceCharge, amount(receipt, receipt.serviceCharge), base, kGrey800, {});
    if (receipt.tax > 0)
        e << gap(5) << pdfSummaryRow(labels.tax, amount(receipt, receipt.tax), base, kGrey800, {});

    e << gap(10)
      << box(boxStyle(kGrey800, 0, Qt::transparent, 6, inset(12, 12)),
             spread(text(labels.total, TextStyle{11, true, kWhite}),
                    text(amount(receipt, receipt.total), TextStyle{14, true, kWhite}, Align::right)));

    // Half a hundredth is the threshold, so leftovers of floating-point arithmetic do not count as
    // debt: a balance of 0.000001 prints nothing, one of 0.01 does. The paid amount is shown only
    // together with the balance due, so a fully paid receipt has neither row.
    if (receipt.balanceDue > 0.005) {
        const TextStyle due{10, true, QColor(0xE65100)};
        e << gap(10) << pdfSummaryRow(labels.paid, amount(receipt, receipt.paidAmount), base, kGrey800, {})
          << gap(4)
          << box(boxStyle(QColor(0xFFF3E0), 0.8, QColor(0xFFA726), 4, inset(8, 6)),
                 spread(text(labels.balanceDue, due),
                        text(amount(receipt, receipt.balanceDue), due, Align::right)));
    }

    QList<ElementPtr> payment{text(labels.payment.toUpper(), TextStyle{7, true, kGrey600, 0.8}), gap(5)};
    if (hasPaymentLines(receipt)) {
        bool first = true;
        for (const ReceiptPaymentLine& line : *receipt.paymentLines) {
            // The gap goes before each payment but the first, so nothing is added to the box
            // padding below the last one: two payments get a single gap of 4.
            if (!first) payment << gap(4);
            first = false;
            payment << spread(text(safePdfAmount(line.label), base.withBold()),
                              text(amount(receipt, line.amount), base.withBold(), Align::right));
        }
    } else {
        payment << text(safePdfAmount(receipt.paymentMethodLabel), base.withBold());
    }
    e << gap(10) << box(boxStyle(kGrey100, 0, Qt::transparent, 5, inset(10, 8)), column(payment));

    // The refund date alone decides on this notice; the sums above stay those of the sale.
    if (receipt.refundedAt)
        e << gap(14)
          << box(boxStyle(QColor(0xFFEBEE), 0.8, QColor(0xEF5350), 4, inset(10, 10)),
                 text(labels.refunded.toUpper() + QStringLiteral(" - ") +
                          safePdfAmount(pdfDate(*receipt.refundedAt, kDateFormat)),
                      TextStyle{9, true, QColor(0xB71C1C)}, Align::center));

    e << gap(14) << saleIdBarcode(receipt, 140, 42) << gap(3)
      << text(formatSaleIdForDisplay(receipt.saleNumber), TextStyle{8, false, kGrey700, 1.0}, Align::center);
    e << gap(16) << text(labels.thankYou, TextStyle{9, true, kGrey600, 1.4}, Align::center);
    e << gap(4) << text(labels.poweredBy, TextStyle{7, false, kGrey500}, Align::center);
    return {12, e};
}

// The modern look has dark bands at the top and near the foot that run across the whole paper.
// Blocks that may reach the edge go into `e`, the others into `body`, which is added as one box
// with a side padding of 12. With a page margin of 0 that leaves 226.77 - 24 = 202.77 points on
// the wide roll, the same as in the classic look.
ReceiptPdfTemplateLayout buildModernReceiptPdfTemplate(const ReceiptData& receipt,
                                                       const std::optional<QImage>& logo) {
    const ReceiptLabels& labels = receipt.labels;
    const TextStyle base{9, false, Qt::black, 0, 1.3};
    const TextStyle small{8, false, kGrey600, 0, 1.3};
    QList<ElementPtr> e;

    // Collected in a list of its own because the dark band is one box around all of these blocks.
    QList<ElementPtr> header;
    if (logo) header << image(*logo, 44, 44, 6) << gap(8);
    header << text(safePdfAmount(receipt.business.name), TextStyle{14, true, kWhite, 0.3}, Align::center);
    if (const QStringList lines = addressLines(receipt); !lines.isEmpty()) {
        header << gap(4);
        for (const QString& line : lines)
            header << text(line, TextStyle{8, false, kGrey400}, Align::center);
    }
    if (const auto phone = phoneText(receipt))
        header << gap(3) << text(*phone, TextStyle{8, false, kGrey300}, Align::center);
    e << box(boxStyle(kGrey900, 0, Qt::transparent, 0, inset(14, 12)), column(header));

    // The page has no side margin so the bands reach the edges; the rest
    // keeps the classic layout's inner margin.
    QList<ElementPtr> body;
    body << gap(12)
         << text(labels.saleNumber + formatSaleIdForDisplay(receipt.saleNumber),
                 TextStyle{9, true, kBlueGrey700})
         << gap(3) << text(safePdfAmount(pdfDate(receipt.date, kDateFormat)), small);
    if (hasCashier(receipt)) body << gap(4) << text(cashierLine(receipt), small);
    body << gap(10) << divider(0.5, kGrey300);
    for (qsizetype i = 0; i < receipt.lines.size(); ++i) {
        const ReceiptLine& line = receipt.lines[i];
        // Stripes by index take the place of dividers: items 0, 2 and 4 are white, items 1 and 3
        // grey. The side padding of 3 keeps the text off the edge of a grey stripe.
        body << box(boxStyle(i % 2 ? kGrey100 : kWhite, 0, Qt::transparent, 0, QMarginsF(3, 7, 3, 7)),
                    row({{column({text(safePdfAmount(line.name), TextStyle{9, true}), gap(1),
                                  text(quantityLine(receipt, line), small)}),
                          true},
                         {text(amount(receipt, line.lineTotal), TextStyle{9, true}, Align::right), false}},
                        6, VAlign::top));
    }
    body << divider(0.5, kGrey300) << gap(8);
    body << pdfSummaryRow(labels.subtotal, amount(receipt, receipt.subtotal), base, kGrey700, {});
    if (receipt.discount > 0)
        body << gap(4)
             << pdfSummaryRow(labels.discount, u'-' + amount(receipt, receipt.discount), base, kGrey700,
                              QColor(0x00695C));
    if (receipt.serviceCharge > 0)
        body << gap(4)
             << pdfSummaryRow(labels.serviceCharge, amount(receipt, receipt.serviceCharge), base, kGrey700,
                              {});
    if (receipt.tax > 0)
        body << gap(4) << pdfSummaryRow(labels.tax, amount(receipt, receipt.tax), base, kGrey700, {});
    body << gap(10)
         << box(boxStyle(Qt::transparent, 1.2, kBlueGrey700, 5, inset(12, 10)),
                spread(text(labels.total, TextStyle{10, true, kBlueGrey700}),
                       text(amount(receipt, receipt.total), TextStyle{14, true, kGrey900}, Align::right)));
    // The same threshold as in the classic look; the three have to agree, or the template would
    // decide whether a tiny balance shows.
    if (receipt.balanceDue > 0.005) {
        const TextStyle due{9, true, QColor(0xE65100)};
        body << gap(8) << pdfSummaryRow(labels.paid, amount(receipt, receipt.paidAmount), base, kGrey700, {})
             << gap(5)
             << box(boxStyle(QColor(0xFFF3E0), 0.8, QColor(0xFFA726), 4, inset(12, 8)),
                    spread(text(labels.balanceDue, due),
                           text(amount(receipt, receipt.balanceDue), due, Align::right)));
    }
    body << gap(12) << text(labels.payment, TextStyle{8, true, kGrey700}) << gap(5);
    if (hasPaymentLines(receipt)) {
        // Here the gap follows each payment, the last one included, as no box encloses them. It
        // adds to the gap of the next block: 3 + 14 = 17 points before the barcode, or 3 + 12 = 15
        // before a refund notice.
        for (const ReceiptPaymentLine& line : *receipt.paymentLines)
            body << spread(text(safePdfAmount(line.label), base.withBold()),
                           text(amount(receipt, line.amount), base.withBold(), Align::right))
                 << gap(3);
    } else {
        body << text(safePdfAmount(receipt.paymentMethodLabel), base.withBold());
    }
    if (receipt.refundedAt)
        body << gap(12)
             << box(boxStyle(QColor(0xFFEBEE), 0.8, QColor(0xEF5350), 4, inset(8, 8)),
                    text(labels.refunded.toUpper() + QStringLiteral(" - ") +
                             safePdfAmount(pdfDate(*receipt.refundedAt, kDateFormat)),
                         TextStyle{9, true, QColor(0xB71C1C)}, Align::center));
    body << gap(14) << saleIdBarcode(receipt, 150, 44) << gap(3)
         << text(formatSaleIdForDisplay(receipt.saleNumber), TextStyle{8, false, kGrey600, 1.0},
                 Align::center)
         << gap(14);
    // This comes after the last append to `body`, because the column is made from the list as it
    // stands; a block appended later would be missing from the receipt.
    e << box(boxStyle(Qt::transparent, 0, Qt::transparent, 0, inset(12, 0)), column(body));

    e << box(boxStyle(kGrey900, 0, Qt::transparent, 0, inset(0, 8)),
             text(labels.thankYou, TextStyle{9, true, kWhite, 1.4}, Align::center));
    e << gap(4) << text(labels.poweredBy, TextStyle{7, false, kGrey500}, Align::center);
    return {0, e};
}

// The minimal look relies on thin dividers and fills only the balance and refund notices. It
// prints no logo and so takes none, unlike the other two. Its side margin of 14 leaves 226.77 - 28
// = 198.77 points on the wide roll.
ReceiptPdfTemplateLayout buildMinimalReceiptPdfTemplate(const ReceiptData& receipt) {
    const ReceiptLabels& labels = receipt.labels;
    const TextStyle base{9, false, Qt::black, 0, 1.3};
    const TextStyle small{8, false, kGrey600, 0, 1.3};
    QList<ElementPtr> e;

    e << text(safePdfAmount(receipt.business.name), TextStyle{13, true, Qt::black, -0.2});
    if (const QStringList lines = addressLines(receipt); !lines.isEmpty()) {
        e << gap(3);
        for (const QString& line : lines)
            e << text(line, small);
    }
    if (const auto phone = phoneText(receipt)) e << gap(2) << text(*phone, small);
    e << gap(10) << divider(0.5, kGrey300) << gap(8);

    e << text(labels.saleNumber + formatSaleIdForDisplay(receipt.saleNumber), TextStyle{9, true}) << gap(2)
      << text(safePdfAmount(pdfDate(receipt.date, kMinimalDateFormat)), small);
    if (hasCashier(receipt)) e << gap(2) << text(cashierLine(receipt), small);
    e << gap(10) << divider(0.5, kGrey300) << gap(6);

    // The quantity line is a block of its own below the row, not part of the left cell as in the
    // other looks. Each item ends with a gap of 7, the last one too, which sets it off from the
    // divider after the loop.
    for (const ReceiptLine& line : receipt.lines) {
        e << row({{text(safePdfAmount(line.name), TextStyle{9, true}), true},
                  {text(amount(receipt, line.lineTotal), TextStyle{9, true}, Align::right), false}},
                 6, VAlign::top)
          << gap(1) << text(quantityLine(receipt, line), small) << gap(7);
    }
    e << divider(0.5, kGrey300) << gap(8);

    e << pdfSummaryRow(labels.subtotal, amount(receipt, receipt.subtotal), base, kGrey700, {});
    if (receipt.discount > 0)
        e << gap(4)
          << pdfSummaryRow(labels.discount, u'-' + amount(receipt, receipt.discount), base, kGrey700,
                           QColor(0x00695C));
    if (receipt.serviceCharge > 0)
        e << gap(4)
          << pdfSummaryRow(labels.serviceCharge, amount(receipt, receipt.serviceCharge), base, kGrey700, {});
    if (receipt.tax > 0)
        e << gap(4) << pdfSummaryRow(labels.tax, amount(receipt, receipt.tax), base, kGrey700, {});

    // A heavier divider and larger type set the total apart, since this look draws no box around
    // it.
    e << gap(8) << divider(0.8, kGrey500) << gap(6)
      << spread(text(labels.total, TextStyle{11, true}),
                text(amount(receipt, receipt.total), TextStyle{13, true}, Align::right));

    if (receipt.balanceDue > 0.005) {
        const TextStyle due{8, true, QColor(0xE65100)};
        e << gap(8) << pdfSummaryRow(labels.paid, amount(receipt, receipt.paidAmount), base, kGrey700, {})
          << gap(4)
          << box(boxStyle(QColor(0xFFF3E0), 0.7, QColor(0xFFA726), 3, inset(8, 5)),
                 spread(text(labels.balanceDue, due),
                        text(amount(receipt, receipt.balanceDue), due, Align::right)));
    }

    e << gap(10) << divider(0.5, kGrey300) << gap(6);
    // The payment caption is left out in this look; the payments follow the divider directly.
    if (hasPaymentLines(receipt)) {
        for (const ReceiptPaymentLine& line : *receipt.paymentLines)
            e << spread(text(safePdfAmount(line.label), small),
                        text(amount(receipt, line.amount), small.withBold(), Align::right))
              << gap(3);
    } else {
        e << text(safePdfAmount(receipt.paymentMethodLabel), small);
    }

    if (receipt.refundedAt)
        e << gap(10)
          << box(boxStyle(QColor(0xFFEBEE), 0.7, QColor(0xEF5350), 3, inset(7, 7)),
                 text(labels.refunded.toUpper() + QStringLiteral(" - ") +
                          safePdfAmount(pdfDate(*receipt.refundedAt, kMinimalDateFormat)),
                      TextStyle{8, true, QColor(0xB71C1C)}, Align::center));

    e << gap(12) << saleIdBarcode(receipt, 120, 36) << gap(3)
      << text(formatSaleIdForDisplay(receipt.saleNumber), TextStyle{7, false, kGrey500, 1.2}, Align::center);
    e << gap(12) << text(labels.thankYou, TextStyle{8, false, kGrey500, 1.2}, Align::center) << gap(3)
      << text(labels.poweredBy, TextStyle{7, false, kGrey400}, Align::center);
    return {14, e};
}

// A logo is optional, so every failure ends as "no logo" and cannot stop a receipt. The checks run
// from cheap to costly: the path is resolved, a marker is ruled out, the file is looked up, and
// only then is the image decoded.
std::optional<QImage> loadReceiptLogo(const std::optional<QString>& storedPath) {
    try {
        const std::optional<QString> resolved = LocalAssetPaths::resolveToAbsolutePathNow(storedPath);
        // A marker is not a file path, so it is dropped before the disk is asked.
        if (!resolved || resolved->isEmpty() || LocalAssetPaths::isSyncAssetMarker(*resolved))
            return std::nullopt;
        // isFile is false for a folder as well as for a missing file, so neither reaches the
        // decoder.
        if (!QFileInfo(*resolved).isFile()) return std::nullopt;
        return decodeImageFileBounded(*resolved);
    } catch (...) {
        // Covers whatever resolving or decoding may throw, as this also runs inside the worker
        // that builds the whole page.
        return std::nullopt;
    }
}

// Picks the layout, then applies its side margin with 12 points above and below. The switch has no
// default: a new template without a case here would give a page with no blocks and a side margin
// of 0. The business name becomes the last argument of the document after the same sign
// replacement as the printed one.
pdf::PdfDocument buildReceiptPdfDocument(const ReceiptData& receipt, const std::optional<QImage>& logo,
                                         ReceiptTemplate receiptTemplate, double pageWidth) {
    ReceiptPdfTemplateLayout layout;
    switch (receiptTemplate) {
    case ReceiptTemplate::minimal:
        layout = buildMinimalReceiptPdfTemplate(receipt);
        break;
    case ReceiptTemplate::modern:
        layout = buildModernReceiptPdfTemplate(receipt, logo);
        break;
    case ReceiptTemplate::classic:
        layout = buildClassicReceiptPdfTemplate(receipt, logo);
        break;
    }
    const double side = layout.horizontalMargin;
    return pdf::PdfDocument(pageWidth, QMarginsF(side, 12, side, 12), layout.elements,
                            safePdfAmount(receipt.business.name));
}

// Loads the logo, lays the page out and renders it in one go on the calling thread, so the caller
// waits for all three steps.
QByteArray buildReceiptPdfFromReceiptData(const ReceiptData& receipt, const std::optional<QString>& logoPath,
                                          ReceiptTemplate receiptTemplate, double pageWidth) {
    return buildReceiptPdfDocument(receipt, loadReceiptLogo(logoPath), receiptTemplate, pageWidth).toPdf();
}

} // namespace quorvane
