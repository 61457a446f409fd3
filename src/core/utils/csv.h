#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace quorvane::csv {

// Comma-separated files as every export writes them and the catalogue import
// reads them: RFC 4180 quoting, LF line ends, UTF-8 without a byte-order mark.
//
// A text cell that a spreadsheet would run as a formula (it starts with = + -
// @ TAB or CR) gets a leading apostrophe; so does one that already starts
// with apostrophes before such a character, so that the reader, which takes
// exactly one apostrophe off such a cell, gives back the text unchanged.
// Amounts we format are never prefixed.

// The cell as written for a text: guarded, then quoted when it holds a
// comma, a double quote, a line feed or a carriage return, or starts with
// U+FEFF (which the reader takes for a byte-order mark only when bare).
QString textCell(const QString& text);

// An amount with exactly two decimals, "." as the point, no grouping and a
// leading "-" when negative; "NaN" for a value that is not a number and
// "Infinity" / "-Infinity" for infinite ones. Rounded half away from zero.
QString amountCell(double amount);
// The same for hundredths, which totals are summed in.
QString minorAmountCell(qint64 minorUnits);

// Builds a file line by line.
class CsvWriter {
public:
    // A fixed line (a header) written as it is.
    CsvWriter& line(const QString& fixedText);
    CsvWriter& emptyLine();
    // Cells already made with textCell / amountCell, joined by ",".
    CsvWriter& row(const QStringList& cells);
    // Every value a text cell.
    CsvWriter& textRow(const QStringList& texts);

    const QString& text() const { return m_text; }
    QByteArray toUtf8() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

class CsvParseError : public std::runtime_error {
public:
    CsvParseError(const std::string& message, int line)
        : std::runtime_error(message)
        , m_line(line) {}
    // 1-based line of the file where the faulty record starts.
    int line() const { return m_line; }

private:
    int m_line;
};

// Every record of the file with every cell, in order. Takes quoted fields
// with commas, doubled quotes and line breaks, LF, CRLF or CR line ends,
// and a leading byte-order mark. A quote opens or closes quoting wherever
// it stands in a cell: ab"c,d"e is the one cell abc,de. An empty line gives an empty record; a
// final line end gives no extra record. A guard apostrophe written by
// textCell is removed. Throws CsvParseError for a quoted field that never
// ends (a cut-off file).
QList<QStringList> read(const QString& text);
// UTF-8 bytes, byte-order mark or not.
QList<QStringList> read(const QByteArray& utf8);

// A record with the 1-based line of the file where it starts, for messages
// that point the user at a row.
struct Record {
    QStringList cells;
    int line = 0;
};
QList<Record> readRecords(const QString& text);

// The text behind one written cell value, as `read` gives it: exactly one
// guard apostrophe removed.
QString unguard(const QString& cell);

} // namespace quorvane::csv
