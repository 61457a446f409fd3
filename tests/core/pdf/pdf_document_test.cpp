/*
 * Lays out documents made of one tall page and checks the heights they report, then paints one on
 * a printer and reads its text back. Blocks come from the functions text, gap, divider and row,
 * and layout takes a width and returns the height needed at that width. The printing test runs the
 * pdftotext command, so that tool has to be installed where the tests run.
 */
#include "core/pdf/pdf_document.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::pdf {
namespace {

// The lone dash sends the text to standard output, and -layout keeps the visual arrangement of the
// page. A tool that is missing or takes over 20 seconds fails the expectation, but the function
// still returns what it read.
QString pdftotext(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(20000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PdfLayout, PageIsAsTallAsItsBlocksAndMargins) {
    const PdfDocument document(200, QMarginsF(10, 12, 10, 12), {gap(30), divider(0.5, Qt::black), gap(20)});
    EXPECT_DOUBLE_EQ(document.pageWidth(), 200);
    // Both vertical margins count along with the blocks, giving 74.5 points; the side margins of
    // 10 have no part in the height.
    EXPECT_DOUBLE_EQ(document.pageHeight(), 12 + 30 + 0.5 + 20 + 12);
}

TEST(PdfLayout, TextWrapsAtWordsAndBreaksWordsLongerThanTheLine) {
    const TextStyle style{10, false, Qt::black, 0, 1.5}; // 15 points a line
    // Lays out a fresh block on each call, so no result depends on a width tried before.
    const auto heightOf = [&](const QString& content, double width) {
        const ElementPtr block = text(content, style);
        return block->layout(width);
    };
    EXPECT_DOUBLE_EQ(heightOf(QStringLiteral("Tea"), 100), 15);
    EXPECT_DOUBLE_EQ(heightOf(QStringLiteral("Tea\nCoffee"), 100), 30);
    EXPECT_DOUBLE_EQ(heightOf(QStringLiteral("one two three four five six seven"), 60), 15 * 4);
    // No blanks to break at: the word is cut so nothing runs past the edge.
    EXPECT_GE(heightOf(QString(40, u'W'), 60), 15 * 5);
}

TEST(PdfLayout, FixedRowCellKeepsItsWidthAndTheRestWraps) {
    const TextStyle style{10, false, Qt::black, 0, 1.5};
    const ElementPtr amount = text(QStringLiteral("$1,500.00"), style, Align::right);
    const double amountWidth = amount->naturalWidth();
    EXPECT_GT(amountWidth, 30);
    const ElementPtr line = row(
        {{text(QStringLiteral("A rather long item name for a receipt"), style), true}, {amount, false}}, 8);
    // The name shares 150 points with the amount and a gap of 8, so it wraps.
    EXPECT_GT(line->layout(150), 15);
    // At exactly its natural width the amount must stay on one line; a rounding loss between
    // measuring and wrapping would push it to 30.
    EXPECT_DOUBLE_EQ(amount->layout(amountWidth), 15);
}

TEST(PdfLayout, PaintsTheSameLayoutOnAPrinter) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printer.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Puts the painter's origin at the corner of the paper, so the printer's margins are not added
    // to the document's own.
    printer.setFullPage(true);
    const PdfDocument document(
        226.7717, QMarginsF(12, 12, 12, 12),
        {text(QStringLiteral("Corner Cafe"), TextStyle{15, true}, Align::center), gap(10),
         row({{text(QStringLiteral("Total"), TextStyle{11, true}), true},
              {text(QStringLiteral("$9.50"), TextStyle{14, true}, Align::right), false}})});
    // The printer object is still alive when the file is read, so painting has to be finished by
    // the time paintOn returns.
    document.paintOn(printer);
    ASSERT_TRUE(QFile::exists(path));
    const QString content = pdftotext(path);
    EXPECT_TRUE(content.contains(QStringLiteral("Corner Cafe"))) << content.toStdString();
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral("Total\\s+\\$9\\.50"))))
        << content.toStdString();
}

} // namespace
} // namespace quorvane::pdf
