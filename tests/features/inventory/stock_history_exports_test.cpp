/*
 * Checks the CSV and PDF exports of stock movements, for a whole business and for a single
 * product, and the file names they are saved under. sample() supplies one fixed set of three
 * movements, which the tests pass on as it is or slightly altered to the export functions. The
 * business CSV is compared as a complete text and also parsed by Python's csv module through
 * readWithPython(); PDFs are turned back into text with PdfTools and searched. Every expected time
 * derives from kNow or from a date in the test itself, so the machine's clock plays no part.
 */
#include "features/inventory/presentation/stock_history_exports.h"

#include "core/utils/csv.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "support/pdf_tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Single-digit month, day, hour, minute and second show that each is padded with a zero. The
// seconds reach the file names (090507) but not the "Generated" line, which stops at 09:05.
const QDateTime kNow(QDate(2025, 3, 2), QTime(9, 5, 7));

// minutesAgo sets both the id and the age, so two rows of one list need different values to have
// different ids. With 2 the id is "2" and the time 09:03:07.
StockAdjustmentEntity movement(const char* productId, qint64 delta, const QString& reason, int minutesAgo,
                               std::optional<QString> note = {}, std::optional<QString> userId = {}) {
    StockAdjustmentEntity e;
    e.id = QString::number(minutesAgo);
    e.productId = QString::fromUtf8(productId);
    e.quantityDelta = delta;
    e.reasonCode = reason;
    e.note = std::move(note);
    e.userId = std::move(userId);
    e.createdAt = kNow.addSecs(-60 * minutesAgo);
    return e;
}

// Newest first, as the page hands them over: +5 with a note that a
// spreadsheet would run, -3 of a deleted product by a disabled member, and a
// delivery without staff whose note breaks with a bare carriage return.
StockHistoryExport sample() {
    StockHistoryExport data;
    data.rows = {
        movement("p-cola", 5, StockAdjustmentReasons::purchase, 1, QStringLiteral("  =1+1  "),
                 QStringLiteral("s-ada")),
        movement("gone-product-0000abcd1234", -3, StockAdjustmentReasons::damaged, 2, std::nullopt,
                 QStringLiteral("gone-staff-00009876zyxw")),
        movement("p-cola", 0, StockAdjustmentReasons::correctionAdd, 3, QStringLiteral("box\rshelf")),
    };
    // Only p-cola and s-ada have names here. The ids of the second row find none and show the
    // fallback labels, which each export words in its own way.
    data.productNames = {{QStringLiteral("p-cola"), QStringLiteral("Cola, \"big\"")}};
    data.staffNames = {{QStringLiteral("s-ada"), QStringLiteral("Ada")}};
    data.now = kNow;
    // The cap alone prints nothing. The notice that names it appears once a test sets capped to
    // true, whatever the number of rows.
    data.cap = 200;
    return data;
}

// Python's own reader, which shares no code with ours.
QList<QStringList> readWithPython(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Closing flushes what QFile still buffers. Python opens the path by itself and could
    // otherwise read an empty or partial file.
    file.close();
    QProcess python;
    // newline='' stops Python from translating line breaks, so a bare carriage return inside a
    // quoted cell comes back as it was written. JSON then carries the cells over the pipe without
    // a second round of CSV quoting.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import csv,sys,json\n"
                      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))"),
                  path});
    python.waitForFinished();
    // If Python can't be started or fails, its output is empty, no JSON array results and the list
    // comes back empty. Callers therefore check the number of rows before they index into it.
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QList<QStringList> out;
    for (const QJsonValue& row : rows) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        out << cells;
    }
    return out;
}

TEST(BusinessStockHistoryCsv, WritesTheFixedLayoutWithGuardedTextAndPlainNumbers) {
    const QByteArray bytes =
        businessStockHistoryCsv(AppLocalizations(AppLanguage::en), QStringLiteral("Corner Shop"), sample());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Only the pair is ruled out. The lone carriage return inside the third note is data and has
    // to stay.
    EXPECT_FALSE(bytes.contains("\r\n"));
    const QString text = QString::fromUtf8(bytes);
    // "Stock in" and "Stock out" count movements, not units: 5, -3 and 0 give one each out of
    // three records, and 5 - 3 + 0 gives the net 2. The note loses its outer spaces and gains an
    // apostrophe, while the delta -3 stays bare so that it remains a number.
    EXPECT_EQ(text, "Stock adjustment history\n"
                    "Business,Corner Shop\n"
                    "Generated,2025-03-02 09:05\n"
                    "\n"
                    "Date,Product,Reason,Delta,Staff,Note\n"
                    "2025-03-02 09:04,\"Cola, \"\"big\"\"\",Purchase / delivery,5,Ada,'=1+1\n"
                    "2025-03-02 09:03,Product ABCD1234,Damaged / waste,-3,Staff 9876ZYXW,\n"
                    "2025-03-02 09:02,\"Cola, \"\"big\"\"\",Count correction (add),0,,\"box\rshelf\"\n"
                    "\n"
                    "Summary\n"
                    "Metric,Value\n"
                    "Records,3\n"
                    "Stock in,1\n"
                    "Stock out,1\n"
                    "Net units,2\n");

    const QList<QStringList> rows = readWithPython(bytes);
    // Python returns a blank line as an empty row, so both separators count: 3 heading rows, a
    // blank, the column names, 3 movements, a blank and 6 summary rows make 15. The movements are
    // thus rows 5 to 7.
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows[5],
              (QStringList{"2025-03-02 09:04", "Cola, \"big\"", "Purchase / delivery", "5", "Ada", "'=1+1"}));
    EXPECT_EQ(rows[6][3], "-3");
    EXPECT_EQ(rows[7][5], "box\rshelf");
    EXPECT_EQ(csv::read(bytes)[5][5], "=1+1") << "our reader takes the guard off again";
}

TEST(BusinessStockHistoryCsv, SaysWhenTheCapLeftOlderMovementsOutAndKeepsReasonsInTheLanguage) {
    StockHistoryExport data = sample();
    data.capped = true;
    const QString text = QString::fromUtf8(
        businessStockHistoryCsv(AppLocalizations(AppLanguage::ar), QStringLiteral("Corner Shop"), data));
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[3],
              QStringLiteral("Note,") + AppLocalizations(AppLanguage::ar).historyNewestChangesOnly(200));
    EXPECT_EQ(lines[5], "Date,Product,Reason,Delta,Staff,Note");
    EXPECT_TRUE(text.contains(QStringLiteral("تالف / هدر")));
}

TEST(BusinessStockHistoryPdf, ReadsBackAsTextWithItsTotalsInEveryScript) {
    StockHistoryExport data = sample();
    data.capped = true;
    const PdfTools english(
        businessStockHistoryPdf(AppLocalizations(AppLanguage::en), QStringLiteral("Café Nour"), data));
    EXPECT_TRUE(english.pageSize().contains(QStringLiteral("A4")));
    const QString text = english.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Stock adjustment history - Café Nour"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Generated 2025-03-02 09:05 | 3 records")));
    EXPECT_TRUE(text.contains(QStringLiteral("Only the newest 200 changes of this period are shown.")));
    // The PDF puts a plus sign before positive units, where the CSV writes a plain 2. The gap
    // between label and figure depends on how the text is extracted, hence \s+.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Net units\\s+\\+2"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Stock out\\s+1"))));
    EXPECT_TRUE(text.contains(QStringLiteral("+5")));
    EXPECT_TRUE(text.contains(QStringLiteral("Product ABCD1234")));
    // None of the texts put in contains a question mark, so one in the output would point to a
    // character that was replaced on its way into the PDF.
    EXPECT_FALSE(text.contains(QLatin1Char('?')));

    // Arabic comes back in presentation forms between direction marks.
    QString arabic = PdfTools(businessStockHistoryPdf(AppLocalizations(AppLanguage::ar),
                                                      QStringLiteral("Corner Shop"), data))
                         .text()
                         .normalized(QString::NormalizationForm_KC);
    // The KC normalization has folded the presentation forms into plain letters but leaves
    // direction marks alone. One left inside a word would make the search below miss it.
    arabic.remove(QRegularExpression(QStringLiteral("[\u202A-\u202E\u200E\u200F]")));
    EXPECT_TRUE(arabic.contains(QStringLiteral("هدر"))) << arabic.toStdString();
    EXPECT_TRUE(arabic.contains(QStringLiteral("Records")));
}

TEST(BusinessStockHistoryFiles, CarryTheMomentOfTheExport) {
    EXPECT_EQ(
        businessStockHistoryFileName(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 12)), QStringLiteral("pdf")),
        "stock_adjustment_history_20250305_140712.pdf");
}

TEST(ProductStockHistoryCsv, QuotesEveryCellAndShowsRawStaffIdsAndNotesAsStored) {
    StockHistoryExport data = sample();
    // Takes the place of the formula note. The outer spaces must survive here, although the
    // business export trims them.
    data.rows[0].note = QStringLiteral("  spaces  ");
    const QString text = QString::fromUtf8(
        productStockHistoryCsv(AppLocalizations(AppLanguage::en), QStringLiteral("Cola"), data));
    const QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], "\"Product\",\"Cola\"");
    EXPECT_EQ(lines[1], "\"Date\",\"Delta\",\"Reason\",\"Staff\",\"Note\"");
    EXPECT_EQ(lines[2], "\"Mar 2, 2025 09:04\",\"5\",\"Purchase / delivery\",\"Ada\",\"  spaces  \"");
    // The whole staff id is written, where the business export shortens the same one to "Staff
    // 9876ZYXW". A missing note is still a quoted, empty cell.
    EXPECT_EQ(lines[3], "\"Mar 2, 2025 09:03\",\"-3\",\"Damaged / waste\",\"gone-staff-00009876zyxw\",\"\"");
    EXPECT_TRUE(text.endsWith(QStringLiteral("\"\n")));
    // Product line, column names and three movements. This layout has no blank lines and no
    // summary, and the carriage return in the last note must not split its row.
    EXPECT_EQ(readWithPython(text.toUtf8()).size(), 5);
}

TEST(ProductStockHistoryFiles, KeepTheIdInsideItsFolder) {
    EXPECT_EQ(productStockHistoryCsvFileName(QStringLiteral("3f2a-b9"), kNow),
              "stock_history_3f2a-b9_20250302_090507.csv");
    // Each slash or space becomes an underscore while the dots stay, so "../../etc/x y" turns into
    // ".._.._etc_x_y". With no separator left, the dots can't lead to another folder.
    EXPECT_EQ(productStockHistoryCsvFileName(QStringLiteral("../../etc/x y"), kNow),
              "stock_history_.._.._etc_x_y_20250302_090507.csv");
    EXPECT_FALSE(productStockHistoryPdfFileName(QStringLiteral("a/b"), kNow).contains(QLatin1Char('/')));
}

TEST(ProductStockHistoryPdf, ReadsBackWithTitleAndCount) {
    const QString text =
        PdfTools(productStockHistoryPdf(AppLocalizations(AppLanguage::en), QStringLiteral("Çay"), sample()))
            .text();
    EXPECT_TRUE(text.contains(QStringLiteral("Stock history · Çay"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Generated 2025-03-02 09:05 | 3 records")));
    EXPECT_TRUE(text.contains(QStringLiteral("-3")));
}

} // namespace
