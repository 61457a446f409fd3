/*
 * Turns ORDER BY text into terms and sort keys that can be compared in memory, so that a held list
 * can place a changed row where SQLite would have put it. ListOrder::parse splits the text, adds
 * the row id as tie breaker and notes whether the order can be reproduced here. The SQL from
 * keyColumnsSql selects one key per term, keysOf reads those columns back in the same order, and
 * compare ranks two such keys.
 */
#include "core/database/sql/live_rows.h"

#include "core/database/sql/column.h"

#include <QStringList>

#include <cstring>

namespace quorvane::detail {

namespace {

// A null matches no branch and keeps rank 0, which sorts it before everything else. Integers and
// reals share rank 1 because they compare by value with each other.
SortValue sortValue(const SqlStatement& statement, int column, bool noCase) {
    SortValue sort;
    if (statement.isInteger(column)) {
        sort.rank = 1;
        sort.integer = statement.integer(column);
    } else if (statement.isReal(column)) {
        sort.rank = 1;
        sort.isReal = true;
        sort.real = statement.real(column);
    } else if (statement.isText(column)) {
        sort.rank = 2;
        sort.bytes = statement.bytes(column);
        if (noCase) {
            for (char& c : sort.bytes) {
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            }
        }
    } else if (!statement.isNull(column)) {
        sort.rank = 3;
        sort.bytes = statement.bytes(column);
    }
    return sort;
}

int compareValues(const SortValue& a, const SortValue& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1) {
        // Two integers are compared as such, since a double cannot tell 9007199254740993 from
        // 9007199254740992.
        if (!a.isReal && !b.isReal) return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        const double x = a.isReal ? a.real : double(a.integer);
        const double y = b.isReal ? b.real : double(b.integer);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.rank >= 2) {
        // Only the shared prefix is compared; if it is equal the shorter value comes first, so
        // "ab" sorts before "abc".
        const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(),
                                  size_t(std::min(a.bytes.size(), b.bytes.size())));
        if (c != 0) return c < 0 ? -1 : 1;
        return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
    }
    return 0;
}

bool isPlainExpression(const QString& expression) {
    for (const QChar c : expression) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'))) return false;
    }
    return !expression.isEmpty();
}

} // namespace

// For example, "name COLLATE NOCASE DESC" gives the term name (descending, noCase) followed by a
// descending rowid term.
ListOrder ListOrder::parse(const QString& orderBy, const QString& rowId) {
    ListOrder order;
    QStringList sql;
    bool endsWithRowId = false;
    bool lastDescending = false;
    // This also cuts inside function calls: "coalesce(a, b)" becomes "coalesce(a" and "b)".
    // Neither piece passes the plain check, so the order becomes unpatchable, and the joined SQL
    // puts the call together again.
    const QStringList parts = orderBy.trimmed().isEmpty() ? QStringList() : orderBy.split(QLatin1Char(','));
    for (const QString& part : parts) {
        QStringList tokens = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        OrderTerm term;
        if (!tokens.isEmpty()) {
            const QString last = tokens.last().toUpper();
            if (last == QLatin1String("DESC") || last == QLatin1String("ASC")) {
                term.descending = last == QLatin1String("DESC");
                tokens.removeLast();
            }
        }
        if (tokens.size() >= 3 && tokens.at(tokens.size() - 2).toUpper() == QLatin1String("COLLATE")) {
            const QString collation = tokens.last().toUpper();
            if (collation == QLatin1String("NOCASE")) {
                term.noCase = true;
            } else if (collation != QLatin1String("BINARY")) {
                order.m_patchable = false;
            }
            tokens.resize(tokens.size() - 2);
        }
        term.expression = tokens.join(QLatin1Char(' '));
        // Only plain columns: anything else (a function, NULLS FIRST, a
        // declared collation we cannot see) is read whole after each change.
        if (tokens.size() != 1 || !isPlainExpression(term.expression)) order.m_patchable = false;
        sql.append(part.trimmed());
        // Overwritten on each pass, so only the last term decides whether the row id must be
        // added.
        endsWithRowId = term.expression.compare(rowId, Qt::CaseInsensitive) == 0;
        lastDescending = term.descending;
        order.m_terms.append(term);
    }
    if (!endsWithRowId) {
        order.m_terms.append(OrderTerm{rowId, lastDescending, false});
        sql.append(lastDescending ? rowId + QStringLiteral(" DESC") : rowId);
    }
    order.m_sql = sql.join(QStringLiteral(", "));
    return order;
}

QString ListOrder::keyColumnsSql() const {
    QStringList columns;
    for (qsizetype i = 0; i < m_terms.size(); ++i) {
        // Pieces of an unpatchable order may not be valid SQL by themselves, so NULL stands in and
        // the column count still matches the terms.
        columns.append(QStringLiteral("(%1) AS \"__k%2\"")
                           .arg(m_patchable ? m_terms.at(i).expression : QStringLiteral("NULL"))
                           .arg(i));
    }
    return columns.join(QStringLiteral(", "));
}

// Key i is read from firstKeyColumn + i, so the select list must hold the key columns together and
// in term order.
std::vector<SortValue> ListOrder::keysOf(const SqlStatement& statement, int firstKeyColumn) const {
    std::vector<SortValue> keys;
    keys.reserve(size_t(m_terms.size()));
    for (qsizetype i = 0; i < m_terms.size(); ++i)
        keys.push_back(sortValue(statement, firstKeyColumn + int(i), m_terms.at(i).noCase));
    return keys;
}

int ListOrder::compare(const std::vector<SortValue>& a, const std::vector<SortValue>& b) const {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = compareValues(a[i], b[i]);
        // Negating the result also moves nulls to the end of a descending term.
        if (c != 0) return m_terms.at(qsizetype(i)).descending ? -c : c;
    }
    return 0;
}

// One JSON text, such as "[3,7]", or "[]" for an empty set, lets a single bound parameter carry
// any number of ids.
QString rowIdsJson(const QSet<qint64>& rowIds) {
    QStringList ids;
    ids.reserve(rowIds.size());
    for (const qint64 id : rowIds)
        ids.append(QString::number(id));
    return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace quorvane::detail
