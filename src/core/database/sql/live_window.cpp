/*
 * Writes and binds the SQL behind a live list and reads back the part of each row the window needs
 * for its own bookkeeping. The list statement reads a stretch in order; the reach statement reads
 * just the rows led to by a set of row ids. Both take their columns from selectSql, and keysOf
 * finds them again by position, so those two must change together.
 */
#include "core/database/sql/live_window.h"

#include "core/database/sql/column.h"

#include <QStringList>

namespace quorvane::detail {

namespace {

QString rowIdOf(const QString& alias) {
    return alias + QStringLiteral(".rowid");
}

} // namespace

// Parses from the member, not the moved-from parameter, so m_query must stay declared before
// m_order.
WindowCore::WindowCore(WindowQuery query)
    : m_query(std::move(query))
    , m_order(ListOrder::parse(m_query.orderBy, rowIdOf(m_query.alias))) {}

QSet<QString> WindowCore::tables() const {
    QSet<QString> tables{m_query.table};
    for (const WindowJoin& join : m_query.joins)
        tables.insert(join.table);
    return tables;
}

// notIndexed: the table whose changed rows lead in (-1 the base table, -2
// none). Without stored statistics the planner takes the list's condition
// for the narrower way in and would walk a business's whole history.
QString WindowCore::selectSql(int notIndexed) const {
    QStringList columns{rowIdOf(m_query.alias) + QStringLiteral(" AS \"__rowid\""), m_order.keyColumnsSql()};
    // With two order terms and two joins, column 0 is the base row id, 1 and 2 the keys, 3 and 4
    // these join row ids, and the caller's columns start at 5.
    for (qsizetype j = 0; j < m_query.joins.size(); ++j)
        columns.append(QStringLiteral("%1 AS \"__j%2\"").arg(rowIdOf(m_query.joins.at(j).alias)).arg(j));
    columns.append(m_query.select);
    const auto source = [&](const QString& table, const QString& alias, bool plain) {
        return quoteIdentifier(table) + QStringLiteral(" AS ") + alias +
               (plain ? QStringLiteral(" NOT INDEXED") : QString());
    };
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  source(m_query.table, m_query.alias, notIndexed == -1);
    for (qsizetype j = 0; j < m_query.joins.size(); ++j) {
        const WindowJoin& join = m_query.joins.at(j);
        sql += QLatin1Char(' ') + join.kind + QLatin1Char(' ') +
               source(join.table, join.alias, notIndexed == j) + QStringLiteral(" ON ") + join.on;
    }
    return sql;
}

SqlStatement WindowCore::prepare(SqlConnection& connection, const QString& sql) const {
    static const char owner = 0;
    return connection.prepared(StatementShape{&owner, 0, 0, -1, {}, sql, {}}, [&] { return sql; });
}

SqlStatement WindowCore::listStatement(SqlConnection& connection, qsizetype offset, qsizetype limit) const {
    QString sql = selectSql(-2);
    if (!m_query.where.isEmpty()) sql += QStringLiteral(" WHERE (") + m_query.where + QLatin1Char(')');
    sql += QStringLiteral(" ORDER BY ") + m_order.orderBySql() + QStringLiteral(" LIMIT ? OFFSET ?");
    SqlStatement statement = prepare(connection, sql);
    int index = 1;
    for (const QVariant& value : m_query.params)
        statement.bind(index++, value);
    // SQLite takes a negative LIMIT as no limit, so the text keeps the same two placeholders when
    // the whole list is read.
    statement.bind(index++, qint64(limit < 0 ? -1 : limit));
    statement.bind(index, qint64(offset));
    return statement;
}

SqlStatement WindowCore::reachStatement(SqlConnection& connection, int join,
                                        const QSet<qint64>& rowIds) const {
    const QString alias = join < 0 ? m_query.alias : m_query.joins.at(join).alias;
    QString sql = selectSql(join < 0 ? -1 : join) + QStringLiteral(" WHERE ") + rowIdOf(alias) +
                  QStringLiteral(" IN (SELECT value FROM json_each(?))");
    // The brackets keep an OR in the caller's condition from escaping the row id test.
    if (!m_query.where.isEmpty()) sql += QStringLiteral(" AND (") + m_query.where + QLatin1Char(')');
    SqlStatement statement = prepare(connection, sql);
    // All ids travel as one JSON array in parameter 1, so the SQL text doesn't vary with their
    // number and the caller's values start at 2.
    statement.bind(1, rowIdsJson(rowIds));
    int index = 2;
    for (const QVariant& value : m_query.params)
        statement.bind(index++, value);
    return statement;
}

WindowCore::Fetched WindowCore::keysOf(const SqlStatement& statement) const {
    Fetched fetched;
    fetched.rowId = statement.integer(0);
    fetched.keys = m_order.keysOf(statement, 1);
    // The step past the row id and the keys relies on one key column per order term.
    const int firstJoin = 1 + int(m_order.terms().size());
    fetched.joinedRowIds.reserve(size_t(m_query.joins.size()));
    for (qsizetype j = 0; j < m_query.joins.size(); ++j) {
        const int column = firstJoin + int(j);
        fetched.joinedRowIds.push_back(statement.isNull(column) ? 0 : statement.integer(column));
    }
    fetched.firstColumn = firstJoin + int(m_query.joins.size());
    return fetched;
}

qint64 WindowCore::highestRowId(SqlConnection& connection, int join) const {
    // max() over an empty table still yields one row, holding NULL, hence both tests; 0 then lets
    // any positive row id count as new.
    SqlStatement statement = prepare(connection, QStringLiteral("SELECT max(rowid) FROM ") +
                                                     quoteIdentifier(m_query.joins.at(join).table));
    return statement.next() && !statement.isNull(0) ? statement.integer(0) : 0;
}

} // namespace quorvane::detail
