/*
 * Checks the bytes built for a receipt, mostly by decoding them into text lines and comparing
 * those with the expected paper. A rendered text line gives alignment, bold or not, and width x
 * height before the bar, as in "C B 2x2|Corner Cafe"; barcodes, rasters and the cut appear in
 * square brackets. The tests start from the same sample receipt and change just the fields they
 * are about, so a change to the sample shifts many expectations at once. A few tests look at the
 * raw bytes instead, where the exact command matters. The logo tests write pictures into the
 * business logos folder and pass the builder a relative path to them.
 */
#include "features/sales/receipt/receipt_esc_pos_builder.h"

#include "core/utils/local_asset_paths.h"
#include "support/esc_pos_decoder.h"
#include "support/sample_receipt.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {
namespace {

// The defaults are the 58 mm classic receipt without a logo, and the section tests rely on them:
// their expected rows are laid out for 32 columns.
QStringList render(const ReceiptData& receipt, PrinterPaperSize paper = PrinterPaperSize::mm58,
                   ReceiptTemplate look = ReceiptTemplate::classic,
                   const std::optional<QString>& logo = std::nullopt) {
    return renderEscPos(buildReceiptEscPosBytes(receipt, logo, paper, look));
}

// The rendered lines from the first one starting with `from` up to, not
// including, the first later one starting with `to`.
QStringList section(const QStringList& lines, const QString& from, const QString& to) {
    // Stays empty when no line starts with `from`, so a mistyped start shows up as a mismatch
    // against a non-empty expectation. If `to` is not found, the part runs through to the cut.
    QStringList part;
    bool inside = false;
    for (const QString& line : lines) {
        // The opening line is not tested against `to`, because the second branch is skipped for
        // it. A section may therefore start with a line that would also match its end.
        if (!inside && line.startsWith(from))
            inside = true;
        else if (inside && line.startsWith(to))
            break;
        if (inside) part << line;
    }
    return part;
}

// The end shared by both full layouts. The five empty strings are paper fed before the cut, and 48
// is the decimal form of the 0x30 that closes the raw bytes in SizeBytesOfNameAndTotal.
const QStringList kTail = {
    QStringLiteral("C . 1x1|Thank you"),
    QStringLiteral("C . 1x1|Powered by Quorvane"),
    QString(),
    QString(),
    QString(),
    QString(),
    QString(),
    QStringLiteral("[cut 48]"),
};

TEST(ReceiptEscPos, ClassicLookOn58mm) {
    // Amount rows fill 32 columns: "2 x USD 3.50" takes 12, "USD 7.00" takes 8, and 12 spaces push
    // the amount to the right edge. The sums agree too: 7.00 + 2.25 = 9.25, then 9.25 - 1.00 +
    // 0.50 + 0.75 = 9.50. The empty strings after the name, the items, the totals and the payment
    // belong to the classic look.
    const QStringList expected =
        QStringList{
            QStringLiteral("C B 2x2|Corner Cafe"),
            QString(),
            QStringLiteral("C . 1x1|12 High Street"),
            QStringLiteral("C . 1x1|Springfield"),
            QStringLiteral("C . 1x1|555-0100"),
            QStringLiteral("L . 1x1|--------------------------------"),
            QStringLiteral("C B 1x1|Sale #QV-T1-00025"),
            QStringLiteral("C . 1x1|Mar 5, 2026 14:07"),
            QStringLiteral("C . 1x1|Cashier: Dana"),
            QStringLiteral("L . 1x1|--------------------------------"),
            QStringLiteral("L B 1x1|Flat white"),
            QStringLiteral("L . 1x1|2 x USD 3.50            USD 7.00"),
            QString(),
            QStringLiteral("L B 1x1|Croissant"),
            QStringLiteral("L . 1x1|1 x USD 2.25            USD 2.25"),
            QString(),
            QStringLiteral("L . 1x1|================================"),
            QStringLiteral("L . 1x1|Subtotal                USD 9.25"),
            QStringLiteral("L . 1x1|Discount               -USD 1.00"),
            QStringLiteral("L . 1x1|Service charge          USD 0.50"),
            QStringLiteral("L . 1x1|Tax                     USD 0.75"),
            QStringLiteral("L B 1x1|TOTAL                   USD 9.50"),
            QStringLiteral("L . 1x1|================================"),
            QString(),
            QStringLiteral("C B 1x1|PAYMENT"),
            QStringLiteral("L . 1x1|Cash"),
            QString(),
            QStringLiteral("[barcode 73 {BQV-T1-00025 hri=2 h=72]"),
            QString(),
        } +
        kTail;
    EXPECT_EQ(render(sampleReceipt()), expected);
}

TEST(ReceiptEscPos, MinimalLookOn80mm) {
    // Here rows are 48 columns wide, and the blank lines between the classic sections are gone.
    // The shop name is left-aligned at normal size, while the sale heading stays centred. TOTAL is
    // 1x2, double height only, so it still fits the same 48 columns.
    const QStringList expected =
        QStringList{
            QStringLiteral("L B 1x1|Corner Cafe"),
            QStringLiteral("L . 1x1|12 High Street"),
            QStringLiteral("L . 1x1|Springfield"),
            QStringLiteral("L . 1x1|555-0100"),
            QStringLiteral("L . 1x1|------------------------------------------------"),
            QStringLiteral("C B 1x1|Sale #QV-T1-00025"),
            QStringLiteral("C . 1x1|Mar 5, 2026 14:07"),
            QStringLiteral("C . 1x1|Cashier: Dana"),
            QStringLiteral("L . 1x1|------------------------------------------------"),
            QStringLiteral("L B 1x1|Flat white"),
            QStringLiteral("L . 1x1|2 x USD 3.50                            USD 7.00"),
            QStringLiteral("L B 1x1|Croissant"),
            QStringLiteral("L . 1x1|1 x USD 2.25                            USD 2.25"),
            QStringLiteral("L . 1x1|================================================"),
            QStringLiteral("L . 1x1|Subtotal                                USD 9.25"),
            QStringLiteral("L . 1x1|Discount                               -USD 1.00"),
            QStringLiteral("L . 1x1|Service charge                          USD 0.50"),
            QStringLiteral("L . 1x1|Tax                                     USD 0.75"),
            QStringLiteral("L B 1x2|TOTAL                                   USD 9.50"),
            QStringLiteral("L . 1x1|================================================"),
            QStringLiteral("C B 1x1|PAYMENT"),
            QStringLiteral("L . 1x1|Cash"),
            QStringLiteral("[barcode 73 {BQV-T1-00025 hri=2 h=72]"),
        } +
        kTail;
    EXPECT_EQ(render(sampleReceipt(), PrinterPaperSize::mm80, ReceiptTemplate::minimal), expected);
}

// In the size byte the high digit widens and the low digit heightens, so 11 gives 2x2 and 01 gives
// 1x2.
TEST(ReceiptEscPos, SizeBytesOfNameAndTotal) {
    // GS ! 11 for the classic name on both papers; the total is GS ! 01 only on 80 mm.
    const QByteArray doubleBoth = QByteArray::fromHex("1d2111");
    const QByteArray doubleHeight = QByteArray::fromHex("1d2101");
    const QByteArray narrow = buildReceiptEscPosBytes(sampleReceipt(), std::nullopt, PrinterPaperSize::mm58,
                                                      ReceiptTemplate::classic);
    const QByteArray wide = buildReceiptEscPosBytes(sampleReceipt(), std::nullopt, PrinterPaperSize::mm80,
                                                    ReceiptTemplate::classic);
    // Searching the whole byte string is enough here, as the rendered layouts already pin which
    // line carries which size.
    EXPECT_TRUE(narrow.contains(doubleBoth));
    EXPECT_TRUE(wide.contains(doubleBoth));
    EXPECT_FALSE(narrow.contains(doubleHeight));
    EXPECT_TRUE(wide.contains(doubleHeight));
    // ESC @ resets the printer, so it has to come first: settings left by an earlier job would
    // otherwise carry over into this receipt.
    EXPECT_TRUE(wide.startsWith(QByteArray::fromHex("1b40")));
    // The five line feeds must come before the cut command, otherwise the last printed lines would
    // still be below the blade.
    EXPECT_TRUE(wide.endsWith(QByteArray::fromHex("0a0a0a0a0a1d5630")));
}

// The length byte 0x0d is 13: two characters for the {B prefix that selects code set B, plus the
// eleven of QV-T1-00025. The byte after 1d68 is 0x48, the 72 dots of height, and 0x49 is the 73
// seen in the rendered barcode lines.
TEST(ReceiptEscPos, BarcodeBytesOfSaleNumber) {
    // Centred, readable text below, 72 dots, CODE128 with 13 data bytes.
    const QByteArray expected = QByteArray::fromHex("1b61011c2e1d48021d68481d6b490d") + "{BQV-T1-00025";
    EXPECT_TRUE(buildReceiptEscPosBytes(sampleReceipt(), std::nullopt, PrinterPaperSize::mm58,
                                        ReceiptTemplate::classic)
                    .contains(expected));
}

// saleLine is matched as the start of a rendered line, so it may be shorter than what is printed.
// barcode leaves out the {B prefix, which the test adds itself.
struct BarcodeCase {
    const char* name;
    QString saleNumber;
    QString saleLine;
    QString barcode; // empty: none printed
};

class ReceiptBarcode : public ::testing::TestWithParam<BarcodeCase> {};

// The sale line is escaped before it becomes a pattern, since "Sale #?-?" contains question marks
// that a regular expression would read as operators. Exactly one line may match it.
TEST_P(ReceiptBarcode, PrintsDisplayedIdOrNothing) {
    ReceiptData receipt = sampleReceipt();
    receipt.saleNumber = GetParam().saleNumber;
    const QStringList lines = render(receipt);
    // A full line is sent whole; the printer itself wraps what is too long.
    EXPECT_EQ(lines.filter(QRegularExpression("^" + QRegularExpression::escape(GetParam().saleLine))).size(),
              1)
        << lines.join(u'\n').toStdString();
    const QStringList barcodes = lines.filter(QStringLiteral("[barcode"));
    // An empty barcode means that the sale number is still printed as text but no barcode command
    // is sent. The section from Cash to the thank-you line is then two lines, Cash and one blank,
    // where a printed barcode would make it four.
    if (GetParam().barcode.isEmpty()) {
        EXPECT_TRUE(barcodes.isEmpty());
        // No barcode, no blank line for it either.
        EXPECT_EQ(section(lines, QStringLiteral("L . 1x1|Cash"), QStringLiteral("C . 1x1|Thank")).size(), 2);
    } else {
        EXPECT_EQ(barcodes,
                  QStringList{QStringLiteral("[barcode 73 {B%1 hri=2 h=72]").arg(GetParam().barcode)});
    }
}

// The long row id is cut to its last eight characters and put in upper case, yet TEST-PRINT keeps
// its ten, so length alone does not trigger the cut. One character gives no barcode, but two
// dashes do. The overlong number has 6 + 300 characters, more than a one-byte length can hold, so
// it is left to the text line.
INSTANTIATE_TEST_SUITE_P(
    , ReceiptBarcode,
    ::testing::Values(
        BarcodeCase{"LowerCaseSaleNumber", "qv-t2-00017", "C B 1x1|Sale #QV-T2-00017", "QV-T2-00017"},
        BarcodeCase{"RowIdShowsLastEight", "3f2b0c1a-77aa-4c1e-9d11-2a0b9c1d4e7a", "C B 1x1|Sale #9C1D4E7A",
                    "9C1D4E7A"},
        BarcodeCase{"OneCharacterId", "7", "C B 1x1|Sale #7", ""},
        BarcodeCase{"TestPrint", "TEST-PRINT", "C B 1x1|Sale #TEST-PRINT", "TEST-PRINT"},
        BarcodeCase{"DashesOnly", "--", "C B 1x1|Sale #--", "--"},
        BarcodeCase{"NotPrintableInCode128", QString::fromUtf8("\u00fc-\u00fc"), "C B 1x1|Sale #?-?", ""},
        BarcodeCase{"TooLongForTheCommand", "QV-T1-" + QString(300, u'7'),
                    "C B 1x1|Sale #QV-T1-77777777777777777777", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// printed is the text after filtering, without the layout prefix, and must be plain ASCII.
struct FilterCase {
    const char* name;
    const char16_t* text;
    const char* printed;
};

class ReceiptTextFilter : public ::testing::TestWithParam<FilterCase> {};

// The text goes in as the business name because, without a logo, that is the first rendered line
// and easy to pick out.
TEST_P(ReceiptTextFilter, PrintsPlainAscii) {
    ReceiptData receipt = sampleReceipt();
    receipt.business.name = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(render(receipt, PrinterPaperSize::mm80).first(),
              "C B 2x2|" + QString::fromLatin1(GetParam().printed));
}

// Longer signs have to be replaced before the shorter ones they contain: with the pound sign
// first, the Egyptian pound would come out as "EGBP 5". A currency code brings its own space,
// hence "EUR " at the end of a name. Unprintable characters become one question mark each, and an
// emoji made of two UTF-16 units still counts as one. CR and LF turn into a space each, so a CRLF
// leaves two.
INSTANTIATE_TEST_SUITE_P(
    , ReceiptTextFilter,
    ::testing::ValuesIn(std::vector<FilterCase>{
        {"AccentAndEuro", u"Caf\u00e9 \u20ac", "Caf? EUR "},
        {"EgyptianPoundBeforePound", u"E\u00a35 \u00a35", "EGP 5 GBP 5"},
        {"DollarPrefixes", u"MX$1 AR$2 CL$3 CO$4 $5", "MXN 1 ARS 2 CLP 3 COP 4 $5"},
        {"CurrencySigns", u"\u00a5\u20a6\u20b5\u20b9\u20ba\u20bd\u20b4\u20aa\u09f3\u0e3f\u20b1\u20ab\u20a9",
         "JPY NGN GHS INR TRY RUB UAH ILS BDT THB PHP VND KRW "},
        {"RupeeSign", u"\u20a8100", "Rs 100"},
        {"Punctuation", u"2\u00d73 \u2013 a\u2014b \u2018x\u2019 \u201cy\u201d", "2x3 - a-b 'x' \"y\""},
        {"NoBreakSpaces", u"a\u00a0b\u202fc", "a b c"},
        {"ArabicName", u"\u0645\u0642\u0647\u0649", "????"},
        {"EmojiIsOneCharacter", u"Tea \U0001F375", "Tea ?"},
        // Every receipt text is one line; a command byte never reaches the printer.
        {"LineBreaksPrintAsSpaces", u"Corner\nCafe\r\nOne\tTwo", "Corner Cafe  One Two"},
        {"CommandBytes", u"A\u001b@B\u001d!\u0010\u0004C", "A?@B?!??C"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A raw line feed inside the label would split the row and part the amount from its caption. The
// label and the amount must therefore be found on the same rendered line.
TEST(ReceiptEscPos, ALineBreakInACellKeepsTheRowOnOneLine) {
    ReceiptData receipt = sampleReceipt();
    receipt.paymentLines = QList<ReceiptPaymentLine>{{QStringLiteral("Gift\ncard"), 5}};
    const QStringList lines = render(receipt);
    const auto row = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral("Gift card"));
    });
    // Has to be an assertion that stops the test, because the next line dereferences the iterator.
    ASSERT_NE(row, lines.end());
    EXPECT_TRUE(row->endsWith(QStringLiteral("USD 5.00"))) << row->toStdString();
}

// The seven letters of the total caption become seven question marks, and padding is counted from
// the filtered text: 7 + 17 spaces + 8 = 32 columns. The final check on the cut shows that the
// receipt ran to its end.
TEST(ReceiptEscPos, ArabicCaptionsStillPrint) {
    ReceiptData receipt = sampleReceipt();
    receipt.labels.total = QStringLiteral("\u0627\u0644\u0645\u062c\u0645\u0648\u0639");
    receipt.labels.thankYou = QStringLiteral("\u0634\u0643\u0631\u0627");
    const QStringList lines = render(receipt);
    EXPECT_TRUE(lines.contains(QStringLiteral("L B 1x1|???????                 USD 9.50")));
    EXPECT_TRUE(lines.contains(QStringLiteral("C . 1x1|????")));
    EXPECT_EQ(lines.last(), QStringLiteral("[cut 48]"));
}

struct VariantCase {
    const char* name;
    // Gets the test's own sample receipt, so one case cannot affect another.
    std::function<void(ReceiptData&)> change;
    QString from, to; // section of the 58 mm classic receipt to compare
    QStringList expected;
};

class ReceiptVariants : public ::testing::TestWithParam<VariantCase> {};

// Only the lines from `from` up to `to` are compared. A side effect of the change elsewhere on the
// receipt goes unnoticed here.
TEST_P(ReceiptVariants, PrintsSection) {
    ReceiptData receipt = sampleReceipt();
    GetParam().change(receipt);
    EXPECT_EQ(section(render(receipt), GetParam().from, GetParam().to), GetParam().expected);
}

// The double rule at 58 mm width, 32 characters, for cases whose section runs across it.
const QString kRule = QStringLiteral("L . 1x1|================================");

// Zero charges drop their rows, but TOTAL still reads 9.50 beside a subtotal of 9.25: the printed
// total comes from the receipt and is not added up again. A balance of 0.005 prints nothing, while
// 0.01 brings the Paid and Balance Due rows and a blank line after them.
INSTANTIATE_TEST_SUITE_P(
    , ReceiptVariants,
    ::testing::Values(VariantCase{"OnlySubtotalWithoutCharges",
                                  [](ReceiptData& r) { r.discount = r.serviceCharge = r.tax = 0; },
                                  "L . 1x1|Subtotal",
                                  "L . 1x1|===",
                                  {"L . 1x1|Subtotal                USD 9.25",
                                   "L B 1x1|TOTAL                   USD 9.50"}},
                      VariantCase{"BalanceOfHalfACentIsNotDue",
                                  [](ReceiptData& r) { r.balanceDue = 0.005; },
                                  "L B 1x1|TOTAL",
                                  "C B 1x1|PAYMENT",
                                  {"L B 1x1|TOTAL                   USD 9.50", kRule, ""}},
                      VariantCase{"BalanceOfOneCentIsDue",
                                  [](ReceiptData& r) {
                                      // Chosen so that 9.49 + 0.01 still gives the total of 9.50.
                                      r.paidAmount = 9.49;
                                      r.balanceDue = 0.01;
                                  },
                                  "L B 1x1|TOTAL",
                                  "C B 1x1|PAYMENT",
                                  {"L B 1x1|TOTAL                   USD 9.50", kRule, "",
                                   "L . 1x1|Paid                    USD 9.49",
                                   "L B 1x1|Balance Due             USD 0.01", ""}},
                      VariantCase{"EmptyPaymentLinesShowLabel",
                                  [](ReceiptData& r) { r.paymentLines = QList<ReceiptPaymentLine>{}; },
                                  "C B 1x1|PAYMENT",
                                  "[barcode",
                                  {"C B 1x1|PAYMENT", "L . 1x1|Cash", ""}},
                      VariantCase{"PaymentLinesReplaceLabel",
                                  [](ReceiptData& r) {
                                      // With payment lines present, the single label without an
                                      // amount gives way to one row per payment; 5 + 4.5 again
                                      // makes 9.50.
                                      r.paymentLines = QList<ReceiptPaymentLine>{{"Cash", 5}, {"Card", 4.5}};
                                  },
                                  "C B 1x1|PAYMENT",
                                  "[barcode",
                                  {"C B 1x1|PAYMENT", "L . 1x1|Cash                    USD 5.00",
                                   "L . 1x1|Card                    USD 4.50", ""}},
                      VariantCase{"RefundLine",
                                  [](ReceiptData& r) {
                                      // The refund line sits between the payment and the barcode,
                                      // with a blank line on either side.
                                      r.refundedAt = QDateTime(QDate(2026, 3, 6), QTime(9, 0), Qt::LocalTime);
                                  },
                                  "L . 1x1|Cash",
                                  "[barcode",
                                  {"L . 1x1|Cash", "", "C B 1x1|REFUNDED Mar 6, 2026 09:00", ""}},
                      VariantCase{"AddressTrimmedAndBlankLinesSkipped",
                                  [](ReceiptData& r) {
                                      // The address is split at line feeds, each piece is trimmed,
                                      // and the middle piece of three spaces disappears rather
                                      // than leaving a gap.
                                      r.business.address = "  12 High Street  \n   \n\tSpringfield ";
                                      // A phone of spaces counts as absent: the rule follows
                                      // straight after the address.
                                      r.business.phone = "   ";
                                      r.cashierName = " ";
                                  },
                                  "C B 2x2|",
                                  "C B 1x1|Sale",
                                  {"C B 2x2|Corner Cafe", "", "C . 1x1|12 High Street", "C . 1x1|Springfield",
                                   "L . 1x1|--------------------------------"}},
                      VariantCase{"LongItemTextWrapsInItsColumn",
                                  [](ReceiptData& r) {
                                      // The row splits into 18 columns, a gap of 2 and 12 columns,
                                      // 32 in all. Text is broken by width alone, even inside a
                                      // number: "1000 x USD 1,234,5" continues as "67.89", and
                                      // "USD 1,234,56" as "7,890.00", still right-aligned.
                                      r.lines = {{"Catering tray", 1000, 1234567.89, 1234567890}};
                                  },
                                  "L B 1x1|Catering",
                                  "L . 1x1|===",
                                  {"L B 1x1|Catering tray", "L . 1x1|1000 x USD 1,234,5  USD 1,234,56",
                                   "L . 1x1|67.89                   7,890.00", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tests write to the same folder but under different file names, so a raster prepared for one
// picture is not taken for another's.
class ReceiptLogo : public ::testing::Test {
protected:
    // Transparent 200 x 100 picture with a black 100 x 50 block in the middle.
    QString writeLogo(const QString& fileName) {
        QImage logo(200, 100, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        // Leaves margins of 50 at the sides and 25 above and below. The block keeps the 2:1 shape
        // of the whole picture.
        QPainter(&logo).fillRect(50, 25, 100, 50, Qt::black);
        const QString path = LocalAssetPaths::ensureBusinessLogosDir().filePath(fileName);
        EXPECT_TRUE(logo.save(path, "PNG"));
        return QStringLiteral("business_logos/") + fileName;
    }
};

// Eight dots make a byte, so 240 dots are 30 bytes and 400 dots are 50. At 2:1 the heights are 120
// and 200.
TEST_F(ReceiptLogo, RasterWidthFollowsPaper) {
    const QString stored = writeLogo(QStringLiteral("logo.png"));
    // The block alone is kept (the transparent margin is trimmed) and scaled
    // to 240 or 400 dots, so the raster is all black.
    for (auto [paper, widthBytes, height] :
         {std::tuple{PrinterPaperSize::mm58, 30, 120}, std::tuple{PrinterPaperSize::mm80, 50, 200}}) {
        const QByteArray bytes =
            buildReceiptEscPosBytes(sampleReceipt(), stored, paper, ReceiptTemplate::classic);
        const auto commands = decodeEscPos(bytes);
        const auto raster = std::find_if(commands.begin(), commands.end(), [](const EscPosCommand& c) {
            return c.kind == EscPosCommand::Kind::raster;
        });
        ASSERT_NE(raster, commands.end());
        EXPECT_EQ(raster->widthBytes, widthBytes);
        EXPECT_EQ(raster->height, height);
        // This is the check that proves the trimming. The untrimmed picture is also 2:1 and would
        // give the same raster size, but its margins would leave bytes other than 0xFF.
        EXPECT_EQ(raster->data.count(char(0xFF)), raster->data.size());
        const QStringList lines = renderEscPos(bytes);
        // The logo comes before the shop name, with one blank line between them.
        EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("[raster %1x%2]").arg(widthBytes).arg(height),
                                                QString(), QStringLiteral("C B 2x2|Corner Cafe")}));
    }
}

// A logo that cannot be used must not stop the receipt: no raster is sent and the shop name moves
// up to be the first line.
TEST_F(ReceiptLogo, LeftOutWhenNotPrintable) {
    const QString stored = writeLogo(QStringLiteral("logo2.png"));
    QFile broken(LocalAssetPaths::ensureBusinessLogosDir().filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    // Closed before the builder runs, so that the bytes are on disk when it looks at the file.
    broken.close();

    // The first case has a good picture but the minimal look, which prints no logo. The others use
    // the classic look, so there the path or the file content is the reason: an asset reference, a
    // name with no file, content that does not decode, a path leading out of the folder, and
    // blanks.
    const std::pair<QString, ReceiptTemplate> cases[] = {
        {stored, ReceiptTemplate::minimal},
        {QStringLiteral("sync_asset:logo-123"), ReceiptTemplate::classic},
        {QStringLiteral("business_logos/missing.png"), ReceiptTemplate::classic},
        {QStringLiteral("business_logos/broken.png"), ReceiptTemplate::classic},
        {QStringLiteral("../../etc/passwd"), ReceiptTemplate::classic},
        {QStringLiteral("   "), ReceiptTemplate::classic},
    };
    for (const auto& [path, look] : cases) {
        const QStringList lines = render(sampleReceipt(), PrinterPaperSize::mm80, look, path);
        EXPECT_TRUE(lines.filter(QStringLiteral("[raster")).isEmpty()) << path.toStdString();
        // Compares only the end of the line, because the name is "L B 1x1" in the minimal look and
        // "C B 2x2" in the classic one.
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("|Corner Cafe"))) << path.toStdString();
    }
}

TEST_F(ReceiptLogo, ReplacedLogoIsPreparedAgain) {
    const QString stored = writeLogo(QStringLiteral("replaced.png"));
    // Gives the width in bytes and the height of the first raster, or 0 and 0 when there is none,
    // which then fails the comparison with a readable value.
    const auto rasterOf = [&stored](PrinterPaperSize paper) {
        for (const EscPosCommand& c :
             decodeEscPos(buildReceiptEscPosBytes(sampleReceipt(), stored, paper, ReceiptTemplate::classic)))
            if (c.kind == EscPosCommand::Kind::raster) return std::pair{c.widthBytes, c.height};
        return std::pair{0, 0};
    };
    // Kept per paper width: each roll gets its own raster.
    EXPECT_EQ(rasterOf(PrinterPaperSize::mm58), (std::pair{30, 120}));
    EXPECT_EQ(rasterOf(PrinterPaperSize::mm80), (std::pair{50, 200}));
    // Goes back to the first paper on purpose: asking for the 80 mm raster must not have replaced
    // the 58 mm one.
    EXPECT_EQ(rasterOf(PrinterPaperSize::mm58), (std::pair{30, 120}));

    // A new picture under the same name: a wide 4:1 block.
    QImage wide(400, 100, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    QPainter(&wide).fillRect(0, 25, 400, 50, Qt::black);
    // Overwrites the file whose raster has already been asked for at both widths; the stored path
    // stays the same.
    ASSERT_TRUE(
        wide.save(LocalAssetPaths::ensureBusinessLogosDir().filePath(QStringLiteral("replaced.png")), "PNG"));
    // The block itself is 400 x 50, or 8:1, so 240 dots of width give a height of 30. The old
    // raster would still report 120, and the new picture with its margins kept would give 60.
    EXPECT_EQ(rasterOf(PrinterPaperSize::mm58), (std::pair{30, 30}));
}

} // namespace
} // namespace quorvane::test
