/*
 * Pins how text and amounts become CSV cells and how CSV bytes become records again. Text passes
 * through a guard against formulas and then quoting, amounts skip the guard, and the writer joins
 * finished cells into lines ending in a line feed. The reader undoes both steps, so most cases run
 * in a circle: text to cell to bytes to the same text. The reader is also fed line ends and
 * quoting that the writer does not produce, and Python reads the writer's output as a second
 * opinion.
 */
#include "core/utils/csv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

struct CellCase {
    const char* name;
    QString text;
    QString cell;
};

// Two separate steps show here. A first character of =, +, -, @, tab or carriage return gets an
// apostrophe in front; a comma, quote, line feed or carriage return anywhere puts the cell in
// quotes, with inner quotes doubled. The guard goes inside the quotes: =A1,B1 becomes '=A1,B1 and
// then "'=A1,B1". An apostrophe is doubled only when a formula character follows it, or the reader
// would strip one that belongs to the text.
const CellCase kCellCases[] = {
    {"Plain", u"Coffee"_s, u"Coffee"_s},
    {"Empty", u""_s, u""_s},
    {"Comma", u"a,b"_s, u"\"a,b\""_s},
    {"Quote", u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
    {"LineFeed", u"one\ntwo"_s, u"\"one\ntwo\""_s},
    {"BareCarriageReturn", u"one\rtwo"_s, u"\"one\rtwo\""_s},
    {"Formula", u"=SUM(A1)"_s, u"'=SUM(A1)"_s},
    {"Plus", u"+1"_s, u"'+1"_s},
    {"Minus", u"-5"_s, u"'-5"_s},
    {"At", u"@x"_s, u"'@x"_s},
    {"Tab", u"\tx"_s, u"'\tx"_s},
    {"LeadingCarriageReturn", u"\rx"_s, u"\"'\rx\""_s},
    {"FormulaWithComma", u"=A1,B1"_s, u"\"'=A1,B1\""_s},
    // Already-guarded text keeps its own apostrophe through a round trip.
    {"ApostropheBeforeFormula", u"'=x"_s, u"''=x"_s},
    {"ApostropheAlone", u"'quoted'"_s, u"'quoted'"_s},
    {"FormulaCharInside", u"a=b"_s, u"a=b"_s},
    {"Arabic", u"قهوة"_s, u"قهوة"_s},
    // Bare, it would be taken for the byte-order mark of the file.
    {"LeadingByteOrderMark", u"\uFEFFx"_s, u"\"\uFEFFx\""_s},
};

class CsvCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(CsvCell, IsGuardedAndQuotedAndReadsBack) {
    const CellCase& c = GetParam();
    EXPECT_EQ(csv::textCell(c.text), c.cell);
    // First in a file too, where a byte-order mark would stand.
    for (const QString& line : {c.cell + u",end\n"_s, u"end,"_s + c.cell + u"\n"_s}) {
        const auto records = csv::read(line.toUtf8());
        ASSERT_EQ(records.size(), 1);
        // A comma or line break in the text must not add a cell, and the empty text must still
        // count as one.
        EXPECT_EQ(records[0].size(), 2);
        EXPECT_TRUE(records[0].contains(c.text)) << line.toStdString();
    }
}

// The name ends up in the test's own name, so gtest needs it unique within the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(, CsvCell, ::testing::ValuesIn(kCellCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvAmount, TwoDecimalsWithoutGuardOrGrouping) {
    EXPECT_EQ(csv::amountCell(-12.0), u"-12.00"_s);
    EXPECT_EQ(csv::amountCell(1234567.891), u"1234567.89"_s);
    // The double nearest 0.005 lies slightly above it, so it rounds up.
    EXPECT_EQ(csv::amountCell(0.005), u"0.01"_s);
    // An amount that rounds to zero loses its minus sign.
    EXPECT_EQ(csv::amountCell(-0.004), u"0.00"_s);
    EXPECT_EQ(csv::amountCell(std::numeric_limits<double>::quiet_NaN()), u"NaN"_s);
    EXPECT_EQ(csv::amountCell(-std::numeric_limits<double>::infinity()), u"-Infinity"_s);
    EXPECT_EQ(csv::minorAmountCell(-5), u"-0.05"_s);
    // The smallest qint64 has no positive counterpart, so the sign cannot be handled by simply
    // negating the value.
    EXPECT_EQ(csv::minorAmountCell(std::numeric_limits<qint64>::min()), u"-92233720368547758.08"_s);
}

TEST(CsvWriter, WritesLinesEndingInLineFeedAndReadsBackEveryCell) {
    csv::CsvWriter writer;
    writer.line(u"Name,Note,Amount"_s)
        .row({csv::textCell(u"a,b"_s), csv::textCell(u"=1+1"_s), csv::amountCell(-3)})
        .textRow({u""_s, u"multi\nline"_s, u""_s})
        .emptyLine()
        .textRow({u"last"_s});
    // line() goes out as given, while row() takes cells already prepared and textRow() prepares
    // them itself. That is why -3.00 stands without an apostrophe although a text starting with a
    // minus would get one.
    EXPECT_EQ(writer.text(), u"Name,Note,Amount\n\"a,b\",'=1+1,-3.00\n,\"multi\nline\",\n\nlast\n"_s);

    const auto records = csv::read(writer.toUtf8());
    // The empty line reads back as a record with no cells, which differs from a record holding one
    // empty cell.
    const QList<QStringList> expected{{u"Name"_s, u"Note"_s, u"Amount"_s},
                                      {u"a,b"_s, u"=1+1"_s, u"-3.00"_s},
                                      {u""_s, u"multi\nline"_s, u""_s},
                                      {},
                                      {u"last"_s}};
    EXPECT_EQ(records, expected);
}

TEST(CsvReader, TakesFilesFromOtherPrograms) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QStringList> records;
    };
    // Quotes may open in the middle of a bare field: ab"c,d"e,f gives abc,de and f. In the minus
    // case both cells read as -12.00, because the reader drops a guard but does not require one.
    const Case cases[] = {
        {"ByteOrderMarkAndCrLf",
         "\xEF\xBB\xBFsku,name\r\n1,Tea\r\n",
         {{u"sku"_s, u"name"_s}, {u"1"_s, u"Tea"_s}}},
        {"NoFinalLineEnd", "a,b\nc,d", {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"OldMacLineEnds", "a\rb\r", {{u"a"_s}, {u"b"_s}}},
        {"QuotedLineBreaksAndQuotes",
         "\"x\r\ny\",\"he said \"\"no\"\"\",\"\"\n",
         {{u"x\r\ny"_s, u"he said \"no\""_s, u""_s}}},
        {"QuotedPartInsideBareField", "ab\"c,d\"e,f\n", {{u"abc,de"_s, u"f"_s}}},
        {"DoubledQuoteInsideQuotedPart", "x\"a\"\"b\"y,z\n", {{u"xa\"by"_s, u"z"_s}}},
        {"TrailingEmptyCells", ",,\n", {{u""_s, u""_s, u""_s}}},
        {"UnguardedMinusNumberKept", "-12.00,'-12.00\n", {{u"-12.00"_s, u"-12.00"_s}}},
        {"Empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv::read(c.bytes), c.records);
    }
}

TEST(CsvReader, RecordsKnowTheLineTheyStartOn) {
    const QList<csv::Record> records = csv::readRecords(u"\uFEFFa\r\n\"two\nlines\",x\n\nb\r\"c\r\nd\"\ne"_s);
    QList<int> lines;
    for (const csv::Record& r : records)
        lines << r.line;
    EXPECT_EQ(lines, (QList<int>{1, 2, 4, 5, 6, 8}));
    EXPECT_EQ(records[1].cells, (QStringList{u"two\nlines"_s, u"x"_s}));
    EXPECT_EQ(records[4].cells, (QStringList{u"c\r\nd"_s}));
}

TEST(CsvReader, RefusesAQuotedFieldCutOffAtTheEnd) {
    for (const QByteArray& bytes :
         {QByteArray("a,b\nc,\"open\nstill open\n"), QByteArray("a,b\nc,ab\"open\nstill open\n")}) {
        SCOPED_TRACE(bytes.constData());
        try {
            csv::read(bytes);
            FAIL() << "no error";
        } catch (const csv::CsvParseError& e) {
            EXPECT_EQ(e.line(), 2);
        }
    }
}

// Python's csv module is an independent reader of what spreadsheets accept.
TEST(CsvWriter, IsReadByPythonCellForCell) {
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    const QStringList texts{u"a,b"_s,      u"say \"hi\""_s, u"one\ntwo"_s,
                            u"cr\ronly"_s, u"=SUM(A1)"_s,   u"Caf\u00e9 \u0642\u0647\u0648\u0629"_s};
    csv::CsvWriter writer;
    writer.line(u"h1,h2,h3,h4,h5,h6"_s).textRow(texts).row({csv::amountCell(-12), csv::amountCell(0.1)});
    const QByteArray bytes = writer.toUtf8();
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_FALSE(bytes.contains("\r\n"));

    QProcess process;
    // An empty newline argument stops Python from translating line ends, so the lone carriage
    // return in the fourth text arrives intact. json.dumps escapes non-ASCII letters, which keeps
    // the output independent of the console encoding.
    process.start(python, {u"-c"_s, u"import csv,io,json,sys\n"
                                    "data=sys.stdin.buffer.read().decode('utf-8')\n"
                                    "print(json.dumps(list(csv.reader(io.StringIO(data, newline='')))))"_s});
    ASSERT_TRUE(process.waitForStarted());
    process.write(bytes);
    // The script reads until end of input; with the channel left open it would never finish.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    // Header, texts and amounts: the line breaks inside quoted cells must not make further rows.
    ASSERT_EQ(rows.size(), 3);
    QStringList second;
    for (const auto& v : rows[1].toArray())
        second << v.toString();
    QStringList expected = texts;
    expected[4] = u"'=SUM(A1)"_s; // the spreadsheet shows the guard, not a formula result
    EXPECT_EQ(second, expected);
    EXPECT_EQ(rows[2].toArray().at(0).toString(), u"-12.00"_s);
    EXPECT_EQ(rows[2].toArray().at(1).toString(), u"0.10"_s);
}

} // namespace
} // namespace quorvane::test
