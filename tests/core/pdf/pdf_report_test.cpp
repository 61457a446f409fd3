/*
 * Builds reports that flow over A4 pages and checks where pages break, how columns share the
 * width, and which words and fonts end up in the PDF. Tests that look at the finished file pass
 * the bytes from toPdf to PdfTools, which gives back page texts, fonts and words with their page
 * and box. Those are compared with the document's own page count and width. Other checks need no
 * file and use page counts, layout heights or plain strings directly.
 */
#include "core/pdf/pdf_report.h"

#include "support/pdf_tools.h"

#include <QFont>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::pdf {
namespace {

using test::PdfTools;

// The number is padded to four digits so that no label is contained in another: ROW-1 would also
// be found in ROW-10, while ROW-0001 is not found in ROW-0010. The tests count labels by substring
// and rely on this.
QList<QStringList> numberedRows(int count) {
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringList{u"ROW-%1"_s.arg(i, 4, 10, QChar(u'0')), u"Item %1"_s.arg(i), u"1.00"_s};
    return rows;
}

TEST(PdfReport, LongTableFlowsOverA4PagesWithTheHeaderOnEach) {
    const PagedDocument document(PageOrientation::landscape, QMarginsF(20, 20, 20, 20),
                                 {reportHeading(u"Corner Shop - Sales Export"_s, u"Generated"_s)[0], gap(10),
                                  table({u"Number"_s, u"Name"_s, u"Amount"_s}, numberedRows(200))},
                                 u"Report"_s);
    const PdfTools pdf(document.toPdf());
    EXPECT_GE(document.pageCount(), 2);
    EXPECT_EQ(pdf.pages(), document.pageCount());
    EXPECT_TRUE(pdf.pageSize().contains(u"842 x 595"_s)) << pdf.pageSize().toStdString();

    const QStringList pages = pdf.pageTexts();
    // Stops the test on a mismatch, because the checks below pick pages by index.
    ASSERT_EQ(pages.size(), document.pageCount());
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains(u"Number"_s));
    // The heading is an ordinary block and shows once on the first page, unlike the table's header
    // row, which is drawn again on each page.
    EXPECT_EQ(pages[0].count(u"Corner Shop - Sales Export"_s), 1);
    EXPECT_FALSE(pages[1].contains(u"Corner Shop"_s));
    // Every row once, none lost or doubled at a page break.
    const QString all = pdf.text();
    // A row dropped at a page break would be counted 0 times and one drawn on both sides of it
    // twice.
    for (int i = 1; i <= 200; ++i)
        EXPECT_EQ(all.count(u"ROW-%1"_s.arg(i, 4, 10, QChar(u'0'))), 1) << i;
}

TEST(PdfReport, PortraitPagesAndContentBelowTheBottomMarginMovesOn) {
    // Rows of one line each: a portrait page holds more of them than a landscape one.
    const auto pagesFor = [](PageOrientation orientation) {
        // With margins of 20, a portrait page leaves about 802 points of height and a landscape
        // page about 555, so the same 120 rows need fewer portrait pages.
        return PagedDocument(orientation, QMarginsF(20, 20, 20, 20),
                             {table({u"A"_s, u"B"_s, u"C"_s}, numberedRows(120))})
            .pageCount();
    };
    EXPECT_LT(pagesFor(PageOrientation::portrait), pagesFor(PageOrientation::landscape));

    // The gap of 700 and the line after it fit into the roughly 802 usable points. The next 200
    // points pass the bottom margin, so the last text lands on a second page.
    const PagedDocument portrait(PageOrientation::portrait, QMarginsF(20, 20, 20, 20),
                                 {gap(700), text(u"Below"_s, TextStyle{10}), gap(200), text(u"Third"_s, {})});
    EXPECT_EQ(portrait.pageCount(), 2);
    const PdfTools pdf(portrait.toPdf());
    EXPECT_TRUE(pdf.pageSize().contains(u"595 x 842"_s)) << pdf.pageSize().toStdString();
}

TEST(PdfReport, AHeadingMovesToTheNextPageUnlessItsTableStartsUnderIt) {
    // A filler leaves room for the heading alone, or for the heading with the
    // table's header row and first row.
    struct Case {
        const char* name;
        double roomAfter; // room left once the heading and this much of the table are placed
        bool withFirstRow;
        int headingPage; // from 0
    };
    const Case cases[] = {
        {"room for the heading only", 2, false, 1},
        {"room for the heading, header and first row", 2, true, 0},
    };
    const QMarginsF margins(20, 20, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The heading text and its gap of 4 are wrapped as one block, so they move to another page
        // together.
        const ElementPtr heading = keepWithNext(column({text(u"Heading"_s, TextStyle{12, true}), gap(4)}));
        const auto rows = table({u"Number"_s, u"Name"_s, u"Amount"_s}, numberedRows(3));
        // Supplies the page height for the calculation below. The heading and the table are placed
        // in this document before their heights are read, and the same objects then go into the
        // real one.
        const PagedDocument probe(PageOrientation::portrait, margins, {heading, rows});
        const double usable = probe.pageHeight() - margins.top() - margins.bottom();
        // The filler is sized so that 2 points stay free after what is counted here. In the first
        // case that is the heading alone, and 2 points cannot hold the header row, so the heading
        // has to move to page 1. In the second case the header row and first row are counted too,
        // and all three stay on page 0.
        const double needed =
            heading->height() + (c.withFirstRow ? rows->repeatedHeight() + rows->pieceHeight(0) : 0);
        const PagedDocument document(PageOrientation::portrait, margins,
                                     {gap(usable - needed - c.roomAfter), heading, rows});
        const PdfTools pdf(document.toPdf());
        // The header row is repeated on later pages, so a word can show up more than once. Keeping
        // the first page tells where the table starts.
        QHash<QString, int> pages; // where each word first shows
        for (const PdfTools::Word& word : pdf.words())
            if (!pages.contains(word.text)) pages.insert(word.text, word.page);
        // A word that is missing altogether yields -1, which matches neither expected page.
        EXPECT_EQ(pages.value(u"Heading"_s, -1), c.headingPage);
        EXPECT_EQ(pages.value(u"Number"_s, -1), c.headingPage);
        EXPECT_EQ(pages.value(u"ROW-0001"_s, -1), c.headingPage);
    }
}

TEST(PdfReport, AKeptHeadingWhoseTableCannotStartOnAnyPageStillFlows) {
    // A first row taller than a page: moving the heading on would gain nothing.
    const QString tall = QString(u"word "_s).repeated(6000).trimmed();
    const PagedDocument document(PageOrientation::portrait, QMarginsF(20, 20, 20, 20),
                                 {text(u"Intro"_s, {}), keepWithNext(text(u"Heading"_s, TextStyle{12, true})),
                                  table({u"Note"_s}, {{tall}})});
    const PdfTools pdf(document.toPdf());
    int headingPage = -1;
    for (const PdfTools::Word& word : pdf.words())
        if (word.text == u"Heading"_s) headingPage = word.page;
    // Page 0 is where the intro stands, so the heading stayed behind it. A heading that was lost
    // would leave the starting value of -1.
    EXPECT_EQ(headingPage, 0);
}

TEST(PdfReport, KeepsAccentsAndArabicAsRealTextInAnEmbeddedFont) {
    const PagedDocument document(
        PageOrientation::landscape, QMarginsF(20, 20, 20, 20),
        {table({u"Name"_s}, {{u"Caf\u00e9 cr\u00e8me"_s}, {u"\u0642\u0647\u0648\u0629"_s}})});
    const PdfTools pdf(document.toPdf());
    // Arabic comes back in presentation forms between direction marks.
    QString content = pdf.text().normalized(QString::NormalizationForm_KC);
    content.remove(QRegularExpression(u"[\u202A-\u202E\u200E\u200F]"_s));
    EXPECT_TRUE(content.contains(u"Caf\u00e9 cr\u00e8me"_s)) << content.toStdString();
    EXPECT_TRUE(content.contains(u"\u0642\u0647\u0648\u0629"_s)) << content.toStdString();
    // Neither input holds a question mark, so one in the output would mean a character was
    // replaced.
    EXPECT_FALSE(content.contains(u'?'));
    const QString fonts = pdf.fonts();
    EXPECT_TRUE(fonts.contains(u"DejaVuSans"_s)) << fonts.toStdString();
    // The first two lines of the font listing are its heading, so the check starts at the third.
    // Blank lines, such as the one after the last line break, are skipped.
    for (const QString& line : fonts.split(u'\n').mid(2))
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(u" yes "_s)) << line.toStdString();
        }
}

// The application's own font carries letter spacing for the screen; a
// document must not take it over, or every word is drawn letter by letter.
TEST(PdfReport, TheApplicationFontsLetterSpacingStaysOutOfTheDocument) {
    const QFont before = QGuiApplication::font();
    QFont spaced = before;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
    spaced.setWordSpacing(3);
    // The application font is shared by the whole process, so it has to be set before the document
    // is built for the spacing to have a chance to leak in.
    QGuiApplication::setFont(spaced);
    const PagedDocument document(PageOrientation::portrait, QMarginsF(20, 20, 20, 20),
                                 {text(u"Product Stock Export"_s, TextStyle{18, true}),
                                  table({u"Product"_s, u"SKU"_s}, {{u"Delivery fee"_s, u"DRK-001"_s}})});
    const PdfTools pdf(document.toPdf());
    // Put back only after toPdf, so that layout and writing both ran under the spaced font, and
    // before the checks, so that later tests do not inherit it.
    QGuiApplication::setFont(before);
    // Runs of blanks and line breaks shrink to one blank, which lets two neighbouring cells match
    // as one phrase. Words drawn letter by letter could come back with blanks inside them and
    // would not match.
    const QString content = pdf.text().simplified();
    for (const char* words : {"Product Stock Export", "Delivery fee DRK-001"})
        EXPECT_TRUE(content.contains(QString::fromUtf8(words))) << content.toStdString();
}

TEST(PdfReport, WideColumnsWrapInsideThePageAndNarrowOnesKeepTheirWidth) {
    const QString longNote = QString(u"word "_s).repeated(300).trimmed();
    const auto wide = table({u"Sale #"_s, u"Note"_s}, {{u"QV-T1-00001"_s, longNote}});
    const auto narrow = table({u"Sale #"_s, u"Note"_s}, {{u"QV-T1-00001"_s, u"short"_s}});
    // The height of the header row and a single one-line row serves as the measure, so the check
    // does not depend on font metrics.
    const double oneRow = narrow->layout(800);
    EXPECT_GT(wide->layout(800), oneRow * 2);

    const PagedDocument document(PageOrientation::landscape, QMarginsF(20, 20, 20, 20), {wide});
    const PdfTools pdf(document.toPdf());
    bool sawNumber = false;
    for (const PdfTools::Word& word : pdf.words()) {
        EXPECT_LE(word.box.right(), document.pageWidth() - 20) << word.text.toStdString();
        if (word.text == u"QV-T1-00001"_s) sawNumber = true; // never broken inside
    }
    EXPECT_TRUE(sawNumber);
}

// Many columns with long headers on a narrow page: headers may wrap, but
// every figure keeps a column wide enough for it, whole on one line and
// inside its cell.
TEST(PdfReport, FiguresNeverWrapWhenNarrowColumnsGiveUpWidth) {
    // Fourteen columns share about 555 points, under 40 on average, so the headers cannot all stay
    // on one line.
    QStringList header{u"Product"_s};
    QStringList cells{u"Cold brew coffee concentrate with oat milk"_s};
    for (int c = 0; c < 13; ++c) {
        // The headers end in the letters A to M rather than in numbers, so no header word is taken
        // for a figure by the filter below.
        header << u"Correction after counting %1"_s.arg(QChar(u'A' + c));
        // Even columns get long figures and odd ones short: -123456, -5, -123458 and so on.
        // Columns therefore differ in how much width they can give up.
        cells << (c % 2 ? u"-5"_s : u"-%1"_s.arg(123456 + c));
    }
    const PagedDocument document(PageOrientation::portrait, QMarginsF(20, 20, 20, 20),
                                 {table(header, {cells, cells})});
    const PdfTools pdf(document.toPdf());
    QStringList figures;
    for (const PdfTools::Word& word : pdf.words()) {
        EXPECT_LE(word.box.right(), document.pageWidth() - 20) << word.text.toStdString();
        // Words starting with a digit are collected too, because a figure cut in two would leave
        // such a remainder, for example -1234 and 56. The extra entry then breaks the comparison.
        if (word.text.startsWith(u'-') || word.text.front().isDigit()) figures << word.text;
    }
    // The product name is dropped and the 13 figures are taken twice, once for each row. Both
    // lists are sorted because the order in which words come back does not matter here.
    QStringList expected = cells.mid(1) + cells.mid(1);
    expected.sort();
    figures.sort();
    EXPECT_EQ(figures, expected);
}

TEST(PdfReport, SummaryBoxSitsAtTheRightEdgeWithLabelsLeftAndValuesRight) {
    const PagedDocument document(
        PageOrientation::landscape, QMarginsF(20, 20, 20, 20),
        {summaryBox({SummaryItem::line(u"Total"_s, u"$15.00"_s, TextStyle{9}), SummaryItem::divider(),
                     SummaryItem::line(u"Grand"_s, u"$1,234.00"_s, TextStyle{10, true})})});
    const PdfTools pdf(document.toPdf());
    const double right = document.pageWidth() - 20;
    // The box is 280 points wide and ends at the right margin. On a page of about 842 points it
    // runs from 542 to 822, so with an inset of 10 labels start near 552 and values end near 812.
    const double left = right - 280;
    // The words in this box are all different, so the text alone can serve as the key.
    QHash<QString, QRectF> boxes;
    for (const PdfTools::Word& word : pdf.words())
        boxes.insert(word.text, word.box);
    ASSERT_TRUE(boxes.contains(u"Total"_s) && boxes.contains(u"$1,234.00"_s));
    EXPECT_NEAR(boxes[u"Total"_s].left(), left + 10, 2);
    EXPECT_NEAR(boxes[u"$15.00"_s].right(), right - 10, 2);
    EXPECT_NEAR(boxes[u"$1,234.00"_s].right(), right - 10, 2);
    // The divider's 14 points lie between the two lines.
    EXPECT_GT(boxes[u"Grand"_s].top() - boxes[u"Total"_s].bottom(), 14);
}

TEST(PdfReport, CurrencySignsBecomeCodes) {
    // A replaced sign becomes its code and a blank, so the number stays readable. The dollar sign
    // and the last sign, U+20B9, pass through unchanged.
    EXPECT_EQ(safePdfText(u"\u20A65 \u20AC6 \u00A37 \u00A58 $9 \u20B910"_s),
              u"NGN 5 EUR 6 GBP 7 JPY 8 $9 \u20B910"_s);
}

} // namespace
} // namespace quorvane::pdf
