/*
 * Turns texts and amounts into CSV cells, joins them into lines, and parses such text back into
 * records. On the way out a text cell is guarded first and quoted second; on the way in the parser
 * resolves the quotes first and then takes the guard off, so the two steps undo each other. Both
 * directions rely on needsGuard, so a change to the formula characters alters writing and reading
 * together. Rows are joined without a look at their cells, which must be escaped beforehand.
 */
#include "core/utils/csv.h"

#include "core/utils/money_units.h"

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace quorvane::csv {

namespace {

bool startsFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Apostrophes, then a formula start: such a cell carries one guard apostrophe
// more than its text.
bool needsGuard(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    // Text made of apostrophes alone runs off the end here and needs no guard.
    return i < text.size() && startsFormula(text[i]);
}

} // namespace

QString textCell(const QString& text) {
    // For =A1,2 the guard gives '=A1,2 and the comma then puts double quotes round the whole cell,
    // apostrophe included.
    QString cell = needsGuard(text) ? u'\'' + text : text;
    // A bare U+FEFF first in a file would be read as its byte-order mark.
    const bool quote = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') ||
                       cell.contains(u'\r') || cell.startsWith(u'\uFEFF');
    if (!quote) return cell;
    cell.replace(u"\""_s, u"\"\""_s);
    return u'"' + cell + u'"';
}

QString minorAmountCell(qint64 minorUnits) {
    const bool negative = minorUnits < 0;
    // Through unsigned so the smallest 64-bit value keeps its digits.
    const quint64 magnitude = negative ? 0 - quint64(minorUnits) : quint64(minorUnits);
    // For -5 the magnitude is 5, so the parts are 0 and 05 and the result is -0.05; the sign is
    // written apart because a whole part of 0 could not carry it.
    return (negative ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

QString amountCell(double amount) {
    if (std::isnan(amount)) return u"NaN"_s;
    if (std::isinf(amount)) return amount < 0 ? u"-Infinity"_s : u"Infinity"_s;
    return minorAmountCell(toMinorUnits(amount));
}

CsvWriter& CsvWriter::line(const QString& fixedText) {
    m_text += fixedText;
    m_text += u'\n';
    return *this;
}

CsvWriter& CsvWriter::emptyLine() {
    m_text += u'\n';
    return *this;
}

CsvWriter& CsvWriter::row(const QStringList& cells) {
    return line(cells.join(u','));
}

CsvWriter& CsvWriter::textRow(const QStringList& texts) {
    QStringList cells;
    cells.reserve(texts.size());
    for (const QString& text : texts)
        cells << textCell(text);
    return row(cells);
}

QString unguard(const QString& cell) {
    // '=1 becomes =1 and ''=1 becomes '=1, while 'abc stays whole because what follows its
    // apostrophe needs no guard.
    if (cell.size() >= 2 && cell[0] == u'\'' && needsGuard(cell.mid(1))) return cell.mid(1);
    return cell;
}

QList<Record> readRecords(const QString& input) {
    QStringView text(input);
    if (text.startsWith(u'\uFEFF')) text = text.mid(1);

    QList<Record> records;
    QStringList record;
    QString field;
    bool fieldStarted = false; // something of the current record was read
    bool inQuotes = false;
    int line = 1;
    int recordLine = 1;
    const qsizetype n = text.size();
    qsizetype i = 0;

    const auto endField = [&] {
        record << unguard(field);
        field.clear();
    };
    const auto endRecord = [&] {
        // A blank line has neither a started field nor a cell, so its record stays empty, while a
        // line holding a and a comma ends as two cells, the second empty.
        if (fieldStarted || !record.isEmpty()) endField();
        records.append({std::move(record), recordLine});
        record = QStringList();
        fieldStarted = false;
    };

    while (i < n) {
        const QChar c = text[i];
        if (c == u'"') {
            // A quote opens or closes quoting wherever it stands, so a file
            // written by hand with a quoted part inside a cell (ab"c,d"e)
            // keeps that cell whole; inside quotes a doubled quote is one.
            fieldStarted = true;
            if (inQuotes && i + 1 < n && text[i + 1] == u'"') {
                field += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (inQuotes) {
            // A CRLF inside quotes counts once, at its line feed; a lone carriage return counts by
            // itself.
            if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n'))) ++line;
            field += c;
            ++i;
            continue;
        }
        if (c == u',') {
            fieldStarted = true;
            endField();
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            endRecord();
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            recordLine = ++line;
            continue;
        }
        fieldStarted = true;
        field += c;
        ++i;
    }
    if (inQuotes)
        throw CsvParseError("A quoted field is not closed (line " + std::to_string(recordLine) + ")",
                            recordLine);
    // After a final line end both tests fail and nothing is added; without one, the last record is
    // closed here.
    if (fieldStarted || !record.isEmpty()) endRecord();
    return records;
}

QList<QStringList> read(const QString& input) {
    QList<Record> records = readRecords(input);
    QList<QStringList> cells;
    cells.reserve(records.size());
    for (Record& record : records)
        cells << std::move(record.cells);
    return cells;
}

QList<QStringList> read(const QByteArray& utf8) {
    return read(QString::fromUtf8(utf8));
}

} // namespace quorvane::csv
