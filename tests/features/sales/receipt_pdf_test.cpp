/*
 * Builds receipt PDFs in the classic, modern and minimal layouts and judges them by what other
 * tools read back. The tests typically start from sampleReceipt, change a few fields, render
 * through pdfOf and hand the bytes to PdfTools, which yields text, page information or an image to
 * search. Logo heights are compared on the document object instead, before it becomes bytes, and
 * the last test checks character replacement on plain strings. The text checks rely on exact
 * captions, so rewording a label in the sample or a layout shows up here.
 */
#include "features/sales/receipt/receipt_pdf.h"

#include "core/utils/local_asset_paths.h"
#include "support/pdf_tools.h"
#include "support/sample_receipt.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// Takes the logo last so that calls without one can leave it out, while the builder wants it
// second. The default is the wide roll; a test of the narrow roll has to pass its own width.
QByteArray pdfOf(const ReceiptData& receipt, ReceiptTemplate layout, double width = kReceiptRoll80Width,
                 const std::optional<QString>& logo = std::nullopt) {
    return buildReceiptPdfFromReceiptData(receipt, logo, layout, width);
}

// The tests loop over this list, so a further layout is covered by them only once it is added
// here.
const ReceiptTemplate kLayouts[] = {ReceiptTemplate::classic, ReceiptTemplate::modern,
                                    ReceiptTemplate::minimal};

QString name(ReceiptTemplate layout) {
    return storageText(layout);
}

TEST(ReceiptPdf, AmountsReadWithTheCurrencyCodeWhereTheSignWouldBeMissing) {
    // The dollar sign may print as it is, but NGN has to appear as its code followed by a blank,
    // and the naira sign must not turn up in the text at all.
    const std::pair<const char*, const char*> cases[] = {{"NGN", "NGN 1,500.00"}, {"USD", "$1,500.00"}};
    for (const auto& [currency, expected] : cases) {
        ReceiptData receipt = sampleReceipt();
        receipt.business.currency = QString::fromLatin1(currency);
        receipt.total = 1500;
        for (const ReceiptTemplate layout : kLayouts) {
            const QString text = PdfTools(pdfOf(receipt, layout)).text();
            EXPECT_TRUE(text.contains(QString::fromLatin1(expected)))
                << currency << " " << name(layout).toStdString() << "\n"
                << text.toStdString();
            EXPECT_FALSE(text.contains(u'\u20A6'));
        }
    }
}

// Horizontal distance between the end of one word and the start of the next.
double gapAfterWord(const QString& bbox, const QString& word, const QString& next) {
    // Captures the left edge, right edge and text of one word; it relies on xMin standing before
    // xMax in the tag.
    const QRegularExpression pattern(
        QStringLiteral("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    double previousEnd = -1;
    QString previous;
    for (auto it = pattern.globalMatch(bbox); it.hasNext();) {
        const auto match = it.next();
        // The first neighbouring pair in output order wins. The gap is this word's left edge minus
        // the right edge of the word before it.
        if (previous == word && match.captured(3) == next) return match.captured(1).toDouble() - previousEnd;
        previous = match.captured(3);
        previousEnd = match.captured(2).toDouble();
    }
    // No such pair was found. The caller's comparison then fails even if both lookups miss,
    // because -1 and 2 * -1 differ by more than 0.5.
    return -1;
}

TEST(ReceiptPdf, DateFormatFollowsTheLayout) {
    ReceiptData receipt = sampleReceipt();
    receipt.date = QDateTime(QDate(2026, 3, 3), QTime(9, 5), Qt::LocalTime);
    for (const ReceiptTemplate layout : {ReceiptTemplate::classic, ReceiptTemplate::modern}) {
        const QString text = PdfTools(pdfOf(receipt, layout)).text();
        EXPECT_TRUE(text.contains(QStringLiteral("Mar 3, 2026 - 09:05"))) << name(layout).toStdString();
    }
    // Two blanks before the time: the gap is about twice a blank of size 8.
    const PdfTools minimal(pdfOf(receipt, ReceiptTemplate::minimal));
    // The extracted text shows a single blank here, so it cannot prove that there are two; the
    // word boxes are measured for that.
    EXPECT_TRUE(minimal.text().contains(QStringLiteral("Mar 3, 2026 09:05")));
    const QString bbox = minimal.run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")});
    const double twoBlanks = gapAfterWord(bbox, QStringLiteral("2026"), QStringLiteral("09:05"));
    const double oneBlank = gapAfterWord(bbox, QStringLiteral("3,"), QStringLiteral("2026"));
    EXPECT_NEAR(twoBlanks, 2 * oneBlank, 0.5) << bbox.toStdString();
}

TEST(ReceiptPdf, BalanceBoxOnlyAboveHalfACent) {
    // The limit is exclusive: 0.005 hides the box and 0.006 shows it. The paid amount is 9.49 in
    // both runs, so the Paid caption has to depend on the balance alone.
    for (const auto& [balance, shown] : {std::pair{0.005, false}, std::pair{0.006, true}}) {
        ReceiptData receipt = sampleReceipt();
        receipt.balanceDue = balance;
        receipt.paidAmount = 9.49;
        for (const ReceiptTemplate layout : kLayouts) {
            const QString text = PdfTools(pdfOf(receipt, layout)).text();
            EXPECT_EQ(text.contains(QStringLiteral("Balance Due")), shown)
                << balance << " " << name(layout).toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("Paid")), shown);
        }
    }
}

TEST(ReceiptPdf, PageIsOneRollWideAndAsLongAsTheReceipt) {
    ReceiptData longer = sampleReceipt();
    for (int i = 0; i < 20; ++i)
        longer.lines << ReceiptLine{QStringLiteral("Item %1").arg(i), 1, 1, 1};
    for (const ReceiptTemplate layout : kLayouts) {
        const QString info = PdfTools(pdfOf(sampleReceipt(), layout, kReceiptRoll57Width)).info();
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        ASSERT_TRUE(size.hasMatch()) << info.toStdString();
        // The narrow roll is 57 mm wide: 57 * 72 / 25.4 = 161.5748 points, which the tool prints
        // as 161.575.
        EXPECT_EQ(size.captured(1), "161.575");
        // The line break in the pattern keeps a count such as 12 from passing as 1.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        const double shortHeight = size.captured(2).toDouble();
        const QString longInfo = PdfTools(pdfOf(longer, layout, kReceiptRoll57Width)).info();
        const double longHeight =
            QRegularExpression(QStringLiteral("x ([0-9.]+) pts")).match(longInfo).captured(1).toDouble();
        // The 20 added items have to lengthen the page by more than 400 points, so each takes over
        // 20 points on average.
        EXPECT_GT(longHeight, shortHeight + 20 * 20) << name(layout).toStdString();
    }
}

TEST(ReceiptPdf, BarcodeReadsAsTheDisplayedSaleId) {
    for (const ReceiptTemplate layout : kLayouts) {
        const QImage page =
            PdfTools(pdfOf(sampleReceipt(), layout)).image(300).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(page.isNull());
        // The view borrows the image's pixels, so page must outlive it. The row length is passed
        // along because QImage pads rows to a multiple of four bytes, which can be more than the
        // width.
        const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                    int(page.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Code128);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        ASSERT_TRUE(result.isValid()) << name(layout).toStdString();
        EXPECT_EQ(QString::fromStdWString(result.text()), "QV-T1-00025") << name(layout).toStdString();
    }
}

TEST(ReceiptPdf, ModernBandsReachBothEdgesOfTheWideRoll) {
    const QImage page = PdfTools(pdfOf(sampleReceipt(), ReceiptTemplate::modern)).image(144);
    ASSERT_FALSE(page.isNull());
    // A point is 1/72 inch, so at 144 dots per inch it covers two pixels, and the header check at
    // 15 points reads row 30.
    const double perPoint = 144.0 / 72;
    // A row counts as a band when its first pixel, its last pixel and one 40 pixels right of the
    // middle all have the dark colour. The inner sample rules out rows that are dark only at the
    // edges.
    const auto isBand = [&](int y) {
        return QColor(page.pixel(0, y)) == QColor(0x212121) &&
               QColor(page.pixel(page.width() - 1, y)) == QColor(0x212121) &&
               QColor(page.pixel(page.width() / 2 + 40, y)) == QColor(0x212121);
    };
    // Header band just under the top margin; thank-you band near the end.
    EXPECT_TRUE(isBand(int(15 * perPoint)));
    // Counting starts at the middle of the page, away from the header band; more than 20 dark
    // rows, or 10 points, are needed.
    int bandRows = 0;
    for (int y = page.height() / 2; y < page.height(); ++y)
        bandRows += isBand(y) ? 1 : 0;
    EXPECT_GT(bandRows, int(10 * perPoint));
    // The classic layout keeps side margins: nothing dark at the edges.
    const QImage classic = PdfTools(pdfOf(sampleReceipt(), ReceiptTemplate::classic)).image(144);
    // Looks down the leftmost column only and stops at the first pixel that is not white.
    for (int y = 0; y < classic.height(); ++y)
        ASSERT_EQ(QColor(classic.pixel(0, y)), QColor(Qt::white)) << y;
}

TEST(ReceiptPdf, UnreadableLogoLeavesTheLogoOutOnly) {
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QDir logos = LocalAssetPaths::ensureBusinessLogosDir();
    ASSERT_TRUE(logo.save(logos.filePath(QStringLiteral("pdf-logo.png")), "PNG"));
    QFile broken(logos.filePath(QStringLiteral("pdf-broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    const double plain =
        buildReceiptPdfDocument(sampleReceipt(), std::nullopt, ReceiptTemplate::classic).pageHeight();
    // Loads the logo from its stored path as well, so a logo that cannot be loaded must cost no
    // height at all, not even the gap below it.
    const auto heightWith = [](const QString& stored, ReceiptTemplate layout) {
        return buildReceiptPdfDocument(sampleReceipt(), loadReceiptLogo(stored), layout).pageHeight();
    };
    // A 2:1 logo fitted into 60 x 60 is 30 high, then a gap of 8.
    EXPECT_NEAR(heightWith(QStringLiteral("business_logos/pdf-logo.png"), ReceiptTemplate::classic),
                plain + 38, 0.01);
    // A file that is no image, a path with no file and a reference in another form must all give
    // the plain height.
    for (const QString& stored :
         {QStringLiteral("business_logos/pdf-broken.png"), QStringLiteral("business_logos/nothing.png"),
          QStringLiteral("sync_asset:abc")})
        EXPECT_DOUBLE_EQ(heightWith(stored, ReceiptTemplate::classic), plain) << stored.toStdString();
    // The minimal layout never shows a logo.
    EXPECT_DOUBLE_EQ(
        heightWith(QStringLiteral("business_logos/pdf-logo.png"), ReceiptTemplate::minimal),
        buildReceiptPdfDocument(sampleReceipt(), std::nullopt, ReceiptTemplate::minimal).pageHeight());
    // Takes the broken file through the whole way from stored path to bytes, which must still end
    // in a PDF.
    EXPECT_TRUE(pdfOf(sampleReceipt(), ReceiptTemplate::modern, kReceiptRoll80Width,
                      QStringLiteral("business_logos/pdf-broken.png"))
                    .startsWith("%PDF"));
}

TEST(ReceiptPdf, OptionalBlocksFollowTheReceipt) {
    ReceiptData receipt = sampleReceipt();
    receipt.discount = 0;
    receipt.serviceCharge = 0;
    receipt.tax = 0;
    // The middle line holds only blanks; the lines on both sides of it have to survive.
    receipt.business.address = QStringLiteral("Line one\n   \nLine three");
    // A name made of blanks does not suppress the Cashier: caption.
    receipt.cashierName = QStringLiteral("   ");
    receipt.paymentLines =
        QList<ReceiptPaymentLine>{{QStringLiteral("Card"), 5}, {QStringLiteral("Cash"), 4.5}};
    receipt.refundedAt = QDateTime(QDate(2026, 3, 6), QTime(10, 0), Qt::LocalTime);
    for (const ReceiptTemplate layout : kLayouts) {
        const QString text = PdfTools(pdfOf(receipt, layout)).text();
        const std::string where = name(layout).toStdString() + "\n" + text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Discount"))) << where;
        EXPECT_FALSE(text.contains(QStringLiteral("Tax"))) << where;
        EXPECT_TRUE(text.contains(QStringLiteral("Line one"))) << where;
        EXPECT_TRUE(text.contains(QStringLiteral("Line three"))) << where;
        EXPECT_TRUE(text.contains(QStringLiteral("Cashier:"))) << where;
        EXPECT_TRUE(text.contains(QStringLiteral("Card"))) << where;
        EXPECT_TRUE(text.contains(QStringLiteral("$4.50"))) << where;
        EXPECT_TRUE(text.contains(QStringLiteral("REFUNDED - Mar 6, 2026"))) << where;
        // Letter-spaced captions come back with blanks between the letters.
        const QString squashed = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
        // Classic prints PAYMENT, modern prints Payment and minimal prints neither. The search is
        // case-sensitive, so one caption cannot pass for the other.
        EXPECT_EQ(squashed.contains(QStringLiteral("PAYMENT")), layout == ReceiptTemplate::classic) << where;
        EXPECT_EQ(text.contains(QStringLiteral("Payment")), layout == ReceiptTemplate::modern) << where;
    }
}

TEST(SafePdfAmount, ReplacesSignsAndTypography) {
    // A replaced currency sign becomes its code plus one blank, whatever follows. The first case
    // already has a blank before the 5 and ends up with two, and the rupee sign at the end leaves
    // a trailing one. Typographic quotes, dashes and blanks turn into plain ones, while Arabic
    // letters and the dollar sign pass through.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("E\u00A3 5"), QStringLiteral("EGP  5")},
        {QStringLiteral("\u20AC3 \u00D7 2 \u2013 \u201Cok\u201D \u2018x\u2019"),
         QStringLiteral("EUR 3 x 2 - \"ok\" 'x'")},
        {QStringLiteral("1\u00A0000\u202F\u20B9"), QStringLiteral("1 000 INR ")},
        {QStringLiteral("\u0645\u0642\u0647\u0649 $"), QStringLiteral("\u0645\u0642\u0647\u0649 $")},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(safePdfAmount(given), expected) << given.toStdString();
}

} // namespace
} // namespace quorvane::test
