/*
 * Turns a table's compile-time column tuple into SQL text, bound parameters, rows, JSON and
 * readable text. forEachColumn walks the tuple, and its fixed order ties the pieces together: a
 * column's bit in a mask, the order of the placeholders and the index in a position list all
 * follow that walk. Writes take a Companion, pass it through checkIntegrity, bind its present
 * entries and mark the table changed on the connection after the statement has run. Reads look up
 * result columns by name once, then build each Row from the positions found. The overloads without
 * a connection hand the same work to the table's DatabaseExecutor and return a future.
 */
#pragma once

// The generic code of the table layer. Included only by the source file of
// each table, which instantiates it once (see QUORVANE_DEFINE_TABLE); every
// other file sees declarations only.
#include "core/database/sql/table.h"

#include <algorithm>

namespace quorvane {

namespace detail {

// Expands the tuple into one call of f per column. The fold over the comma operator runs left to
// right, so the calls come in tuple order; the callers that count bits or parameter indexes in
// step with the walk depend on this.
template <typename Def, typename F>
void forEachColumn(F&& f) {
    std::apply([&](const auto&... column) { (f(column), ...); }, TableColumns<Def>::columns);
}

// Taken from the tuple's type, so it is a constant that QUORVANE_DEFINE_TABLE can check at compile
// time against the width of the 64-bit column masks.
template <typename Def>
inline constexpr std::size_t columnCountOf =
    std::tuple_size_v<std::decay_t<decltype(TableColumns<Def>::columns)>>;

// Flattens a typed column into a plain description, so that the SQL builders can loop over a list
// instead of expanding templates.
template <typename C>
ColumnInfo columnInfo(const C& column) {
    ColumnInfo info;
    info.sqlName = QString::fromLatin1(column.sqlName);
    info.fieldName = QString::fromLatin1(column.fieldName);
    info.kind = C::kind;
    info.nullable = C::nullable;
    info.defaultLiteral = sqlDefaultLiteral(column.sqlDefault);
    // A boolean is stored as a number, so the CHECK holds it to 0 or 1. It takes the place of a
    // constraint set on the column itself, which is read only for the other kinds.
    if (C::kind == ColumnKind::boolean) {
        info.constraint = QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoteIdentifier(info.sqlName));
    } else if (column.constraint) {
        info.constraint = QString::fromLatin1(column.constraint);
    }
    info.clientUuid = column.clientUuid;
    info.requiredOnInsert = column.requiredOnInsert();
    info.secret = column.secret;
    return info;
}

// Builds the row name followed by "field: value" pairs in column order, using the field names
// rather than the SQL names.
template <typename Def>
QString rowText(const typename Def::Row& row) {
    QStringList parts;
    forEachColumn<Def>([&](const auto& column) {
        const auto& field = row.*column.rowMember;
        QString text = valueText(field);
        // A null secret stays visible as null: the text still tells whether a value is set,
        // without showing the value.
        if (column.secret && text != QLatin1String("null")) text = kRedacted;
        parts.append(QString::fromLatin1(column.fieldName) + QStringLiteral(": ") + text);
    });
    return QString::fromLatin1(Def::rowName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Keeps an absent entry apart from a present one that holds null: the first gives
// "Value.absent()", the second "Value(null)". On a write the two differ as well, since absent
// leaves the column out and a present null is stored.
template <typename T>
QString entryText(const Value<T>& entry, bool secret) {
    if (!entry.present()) return QStringLiteral("Value.absent()");
    QString text = valueText(entry.value());
    if (secret && text != QLatin1String("null")) text = kRedacted;
    return QStringLiteral("Value(") + text + QLatin1Char(')');
}

template <typename Def>
QString companionText(const typename Def::Companion& companion) {
    QStringList parts;
    forEachColumn<Def>([&](const auto& column) {
        parts.append(QString::fromLatin1(column.fieldName) + QStringLiteral(": ") +
                     entryText(companion.*column.companionMember, column.secret));
    });
    // The rowid is a member of the companion but not of the column tuple, so the walk above does
    // not reach it and it is added by hand.
    parts.append(QStringLiteral("rowid: ") + entryText(companion.rowid, false));
    return QString::fromLatin1(Def::companionName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Returns a list rather than an object so that the column order survives; rowJson gives that order
// up, because QJsonObject keeps its keys sorted.
template <typename Def>
JsonEntries rowJsonEntries(const typename Def::Row& row) {
    JsonEntries entries;
    forEachColumn<Def>([&](const auto& column) {
        using C = std::decay_t<decltype(column)>;
        const auto& field = row.*column.rowMember;
        QJsonValue value;
        // The branch is chosen at compile time because a nullable field is an optional that has to
        // be dereferenced, while a field of a NOT NULL column holds the value directly.
        if constexpr (C::nullable) {
            value = field ? jsonValue<C::kind>(*field) : QJsonValue(QJsonValue::Null);
        } else {
            value = jsonValue<C::kind>(field);
        }
        entries.append({QString::fromLatin1(column.fieldName), value});
    });
    return entries;
}

template <typename Def>
QJsonObject rowJson(const typename Def::Row& row) {
    QJsonObject object;
    for (const auto& [key, value] : rowJsonEntries<Def>(row))
        object.insert(key, value);
    return object;
}

template <typename Def>
bool rowsEqual(const typename Def::Row& a, const typename Def::Row& b) {
    if (&a == &b) return true;
    // The fold cannot stop early, but once equal is false the && skips the remaining field
    // comparisons.
    bool equal = true;
    forEachColumn<Def>(
        [&](const auto& column) { equal = equal && fieldEquals(a.*column.rowMember, b.*column.rowMember); });
    return equal;
}

// Passes the seed from column to column, so the result depends on the column order as well as the
// values. It covers the same columns as rowsEqual; keep the two in step, or equal rows could land
// in different hash buckets.
template <typename Def>
size_t rowHash(const typename Def::Row& row, size_t seed) {
    QtPrivate::QHashCombine combine;
    forEachColumn<Def>([&](const auto& column) { seed = combine(seed, fieldHash(row.*column.rowMember)); });
    return seed;
}

} // namespace detail

template <typename Def>
auto TableObject<Def>::customConstraints() const -> QStringList {
    QStringList list;
    for (const char* constraint : Def::constraints)
        list.append(QString::fromLatin1(constraint));
    return list;
}

// Built on the first call and kept for the life of the program, one list per Def. The references
// returned here and by column() therefore stay valid. The list has the order of the tuple, which
// readRowAt needs to match positions to columns.
template <typename Def>
auto TableObject<Def>::columns() -> const QList<ColumnInfo>& {
    static const QList<ColumnInfo> infos = [] {
        QList<ColumnInfo> list;
        detail::forEachColumn<Def>([&](const auto& column) { list.append(detail::columnInfo(column)); });
        return list;
    }();
    return infos;
}

// Searches by field name, not by SQL name, and throws on an unknown name, so callers get a usable
// reference without checking.
template <typename Def>
auto TableObject<Def>::column(const QString& fieldName) -> const ColumnInfo& {
    for (const ColumnInfo& info : columns()) {
        if (info.fieldName == fieldName) return info;
    }
    throw InvalidArgumentException(QStringLiteral("Unknown column %1 of %2").arg(fieldName, Def::sqlName));
}

// Joins the column definitions, then the primary key as a table constraint, then the custom
// constraints, in the order SQL requires. With IF NOT EXISTS a table that is already there stays
// as it is, so a column added to the definition reaches it through addColumnSql instead.
template <typename Def>
auto TableObject<Def>::createTableSql() const -> QString {
    QStringList parts;
    for (const ColumnInfo& info : columns())
        parts.append(columnText(info));
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(aliasName()) +
                  QStringLiteral(" (") + parts.join(QStringLiteral(", ")) +
                  QStringLiteral(", PRIMARY KEY (") + quoteIdentifier(primaryKey()) + QLatin1Char(')');
    for (const QString& constraint : customConstraints())
        sql += QStringLiteral(", ") + constraint;
    return sql + QStringLiteral(");");
}

template <typename Def>
auto TableObject<Def>::addColumnSql(const QString& fieldName) const -> QString {
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(aliasName()) + QStringLiteral(" ADD COLUMN ") +
           columnText(column(fieldName)) + QLatin1Char(';');
}

// Names each result column "prefix.column", so that tables joined in one query can share column
// names. With the prefix "m", the column "id" comes back as "m.id", which is the name positionsIn
// looks for when readRow gets the same prefix.
template <typename Def>
auto TableObject<Def>::selectColumnsSql(const QString& prefix) const -> QString {
    QStringList parts;
    for (const ColumnInfo& info : columns()) {
        parts.append(quoteIdentifier(prefix) + QLatin1Char('.') + quoteIdentifier(info.sqlName) +
                     QStringLiteral(" AS ") + quoteIdentifier(prefix + QLatin1Char('.') + info.sqlName));
    }
    return parts.join(QStringLiteral(", "));
}

// Looks up the column positions for this single row. For a list, readRows does the lookup once.
template <typename Def>
auto TableObject<Def>::readRow(const SqlRow& row, const QString& prefix) const -> Row {
    return readRowAt(row, positionsIn(row, prefix));
}

// Expects one position per column in tuple order, as positionsIn returns them. A negative
// position, meaning the result lacks the column, is treated like NULL: a nullable field becomes
// nullopt and a NOT NULL column throws.
template <typename Def>
auto TableObject<Def>::readRowAt(const SqlRow& row, const QList<int>& positions) const -> Row {
    Row result{};
    int index = 0;
    detail::forEachColumn<Def>([&](const auto& column) {
        using C = std::decay_t<decltype(column)>;
        const int position = positions.at(index++);
        const QVariant value = position < 0 ? QVariant() : row.value(position);
        if (!value.isValid()) {
            if constexpr (C::nullable) {
                result.*column.rowMember = std::nullopt;
            } else {
                detail::throwNullInNotNullColumn(aliasName(), column.sqlName);
            }
        } else {
            result.*column.rowMember = detail::fromSqlValue<C::kind>(value);
        }
    });
    return result;
}

template <typename Def>
auto TableObject<Def>::readRows(const QList<SqlRow>& rows, const QString& prefix) const -> QList<Row> {
    QList<Row> result;
    if (rows.isEmpty()) return result;
    // Positions come from the first row and serve the whole list, so the rows must share one
    // column layout, as the rows of one query do. The empty list has returned before this, since
    // first() needs an element.
    const QList<int> positions = positionsIn(rows.first(), prefix);
    result.reserve(rows.size());
    for (const SqlRow& row : rows)
        result.append(readRowAt(row, positions));
    return result;
}

// Lists the present entries alone. A client-side UUID that is absent is not generated here, unlike
// in collectInsertColumns; replace and the update half of insertOrUpdate rely on that.
template <typename Def>
auto TableObject<Def>::columnValues(const Companion& companion) const -> QList<BoundColumn> {
    QList<BoundColumn> values;
    detail::forEachColumn<Def>([&](const auto& column) {
        const auto& entry = companion.*column.companionMember;
        if (entry.present()) {
            values.append({QString::fromLatin1(column.sqlName), detail::boundValue(column, entry.value())});
        }
    });
    return values;
}

// Collects the failures instead of stopping at the first. An absent entry counts as a failure only
// when inserting, because an update leaves that column as stored; a present entry without a value
// fails in both cases if the column is not nullable.
template <typename Def>
auto TableObject<Def>::validateIntegrity(const Companion& companion, bool inserting) const
    -> IntegrityFailures {
    IntegrityFailures failures;
    detail::forEachColumn<Def>([&](const auto& column) {
        using C = std::decay_t<decltype(column)>;
        // Money columns are left to the database's NOT NULL constraint.
        if constexpr (C::kind != ColumnKind::money) {
            const auto& entry = companion.*column.companionMember;
            // Named only on a failure: every write of every row passes here.
            const auto field = [&] { return QString::fromLatin1(column.fieldName); };
            if (entry.present()) {
                if constexpr (!C::nullable) {
                    if (detail::isNoValue(entry.value())) failures.append({field(), kNotNullableFailure});
                }
            } else if (inserting && column.requiredOnInsert()) {
                failures.append({field(), kRequiredFailure});
            }
        }
    });
    return failures;
}

// Throws before a statement is run, with the companion's text in the message. That text comes from
// companionText, so values of secret columns appear there as kRedacted.
template <typename Def>
auto TableObject<Def>::checkIntegrity(const Companion& companion, bool inserting) const -> void {
    const IntegrityFailures failures = validateIntegrity(companion, inserting);
    if (!failures.isEmpty()) {
        throw InvalidDataException(detail::integrityMessage(detail::companionText<Def>(companion), failures));
    }
}

// Makes two walks over the columns: the first records in a mask which columns the statement names,
// the second binds their values. Both must choose the same columns in the same order, or values
// would land in the wrong placeholders.
template <typename Def>
auto TableObject<Def>::insert(SqlConnection& connection, const Companion& companion) const -> qint64 {
    checkIntegrity(companion, true);
    quint64 carried = 0;
    int bit = 0;
    detail::forEachColumn<Def>([&](const auto& column) {
        // A client UUID column takes part even when absent, because the second walk generates its
        // value. For columns a, b and c, with a present, b absent and c an absent client UUID, the
        // mask is binary 101 and two values are bound.
        if ((companion.*column.companionMember).present() || column.clientUuid) carried |= quint64(1) << bit;
        ++bit;
    });
    if (companion.rowid.present()) carried |= kRowidBit;
    // The shape carries the mask but no values, so inserts that fill the same columns share one
    // shape and differ only in what is bound.
    SqlStatement statement =
        connection.prepared(shape(kInsertForm, carried), [&] { return insertSql(namesOf(carried)); });
    int index = 1;
    detail::forEachColumn<Def>([&](const auto& column) {
        const auto& entry = companion.*column.companionMember;
        if (entry.present()) {
            detail::bindField(column, statement, index++, entry.value());
        } else if (column.clientUuid) {
            statement.bind(index++, generateUuid());
        }
    });
    // Bound last because namesOf puts the rowid after the columns.
    if (companion.rowid.present()) statement.bind(index++, qint64(companion.rowid.value()));
    statement.run();
    connection.markTableChanged(aliasName());
    return connection.lastInsertRowId();
}

// Updates the rows that match where; an empty where leaves the clause out and updates the whole
// table. The companion's rowid is not written. Returns the number of rows changed, and the table
// is marked only when that is above zero.
template <typename Def>
auto TableObject<Def>::write(SqlConnection& connection, const Companion& companion, const QString& where,
                             const QVariantList& whereParams) const -> int {
    checkIntegrity(companion, false);
    quint64 carried = 0;
    int bit = 0;
    detail::forEachColumn<Def>([&](const auto& column) {
        if ((companion.*column.companionMember).present()) carried |= quint64(1) << bit;
        ++bit;
    });
    // Without a present column the SET list would be empty, which is not valid SQL, so the call
    // ends here and reports no changed rows.
    if (carried == 0) return 0;
    SqlStatement statement = connection.prepared(shape(kWriteForm, carried, where), [&] {
        QStringList sets;
        for (const QString& name : namesOf(carried))
            sets.append(quoteIdentifier(name) + QStringLiteral(" = ?"));
        QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(aliasName()) + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", "));
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
        return sql;
    });
    int index = 1;
    detail::forEachColumn<Def>([&](const auto& column) {
        const auto& entry = companion.*column.companionMember;
        if (entry.present()) detail::bindField(column, statement, index++, entry.value());
    });
    // The filter's placeholders follow those of the SET list. With two present columns, index is 3
    // here, so the first filter value becomes parameter 3.
    bindFilter(statement, index, whereParams);
    const int changed = statement.run();
    if (changed > 0) connection.markTableChanged(aliasName());
    return changed;
}

// Rewrites the row with the companion's primary key and returns whether one was changed; it does
// not insert a row that is missing. The companion must pass the checks for an insert and must
// carry the key, since a key is not generated here.
template <typename Def>
auto TableObject<Def>::replace(SqlConnection& connection, const Companion& companion) const -> bool {
    const QList<BoundColumn> values = columnValues(companion);
    checkIntegrity(companion, true);
    const QString key = primaryKey();
    QVariant keyValue;
    bool hasKey = false;
    for (const BoundColumn& value : values) {
        if (value.name == key) {
            keyValue = value.value;
            hasKey = true;
        }
    }
    if (!hasKey) detail::throwMissingPrimaryKey(aliasName());
    QStringList sets;
    QVariantList params;
    // Each column other than the key has three outcomes: a present entry is written, an absent one
    // with a default is reset to that default, and an absent one without a default is left as
    // stored. The default goes in as literal SQL, so it adds no parameter.
    for (const ColumnInfo& info : columns()) {
        if (info.sqlName == key) continue;
        const auto carried = std::find_if(values.cbegin(), values.cend(), [&](const BoundColumn& value) {
            return value.name == info.sqlName;
        });
        if (carried != values.cend()) {
            sets.append(quoteIdentifier(info.sqlName) + QStringLiteral(" = ?"));
            params.append(carried->value);
        } else if (!info.defaultLiteral.isEmpty()) {
            sets.append(quoteIdentifier(info.sqlName) + QStringLiteral(" = ") + info.defaultLiteral);
        }
    }
    if (sets.isEmpty()) return false;
    // Added after the SET values because the placeholder of the WHERE clause is the last one in
    // the statement.
    params.append(keyValue);
    const int changed =
        connection.execute(QStringLiteral("UPDATE ") + quoteIdentifier(aliasName()) +
                               QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE ") + quoteIdentifier(key) + QStringLiteral(" = ?"),
                           params);
    if (changed > 0) connection.markTableChanged(aliasName());
    return changed > 0;
}

// Inserts the row, or updates the existing one when the primary key is already taken. The
// parameters come in two runs, first those of the INSERT and then those of the SET list. With two
// present columns and one generated UUID that makes 3 + 2 = 5 values.
template <typename Def>
auto TableObject<Def>::insertOrUpdate(SqlConnection& connection, const Companion& companion) const -> qint64 {
    checkIntegrity(companion, true);
    QStringList names;
    QVariantList params;
    collectInsertColumns(companion, names, params);
    QStringList sets;
    // Built from the present entries, not from the insert names, so a UUID generated for the
    // insert does not overwrite the one already stored when the row exists.
    for (const BoundColumn& value : columnValues(companion)) {
        sets.append(quoteIdentifier(value.name) + QStringLiteral(" = ?"));
        params.append(value.value);
    }
    connection.execute(insertSql(names) + QStringLiteral(" ON CONFLICT(") + quoteIdentifier(primaryKey()) +
                           QStringLiteral(") DO UPDATE SET ") + sets.join(QStringLiteral(", ")),
                       params);
    connection.markTableChanged(aliasName());
    return connection.lastInsertRowId();
}

// Puts where and orderBy into the statement as they stand; values belong in params, matched to
// placeholders. An empty where or orderBy drops its clause, a negative limit means no limit, and a
// limit of 0 yields no rows.
template <typename Def>
auto TableObject<Def>::select(SqlConnection& connection, const QString& where, const QVariantList& params,
                              const QString& orderBy, int limit) const -> QList<Row> {
    // The limit is written into the text, not bound, so it has to be part of the shape along with
    // where and orderBy.
    SqlStatement statement = connection.prepared(shape(kSelectForm, 0, where, orderBy, limit), [&] {
        QString sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(aliasName());
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
        if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
        if (limit >= 0) sql += QStringLiteral(" LIMIT %1").arg(limit);
        return sql;
    });
    bindFilter(statement, 1, params);
    return readRows(statement);
}

// Resolves column names to result positions once per statement, which spares the comparison for
// each row. A column the result lacks keeps the position -1.
template <typename Def>
auto TableObject<Def>::readerFor(const SqlStatement& statement) const -> RowReader {
    RowReader reader;
    reader.positions.resize(detail::columnCountOf<Def>, -1);
    reader.texts.resize(detail::columnCountOf<Def>);
    const int count = statement.columnCount();
    int at = 0;
    detail::forEachColumn<Def>([&](const auto& column) {
        // Stops at the first match, so if a result has the same column name twice, the leftmost
        // one is read.
        for (int i = 0; i < count && reader.positions[at] < 0; ++i) {
            if (qstrcmp(statement.columnName(i), column.sqlName) == 0) reader.positions[at] = i;
        }
        ++at;
    });
    return reader;
}

// Reads the statement's current row, so next() must have returned true before. The reader must
// come from readerFor on the same statement, since its positions hold for that result alone.
template <typename Def>
auto TableObject<Def>::readRowAt(const SqlStatement& statement, RowReader& reader) const -> Row {
    Row row{};
    int index = 0;
    detail::forEachColumn<Def>([&](const auto& column) {
        using C = std::decay_t<decltype(column)>;
        const int at = index++;
        const int position = reader.positions[at];
        // The position is tested first, as -1 must not reach isNull.
        if (position < 0 || statement.isNull(position)) {
            if constexpr (C::nullable) {
                row.*column.rowMember = std::nullopt;
            } else {
                detail::throwNullInNotNullColumn(aliasName(), column.sqlName);
            }
        } else if constexpr (C::kind == ColumnKind::text) {
            row.*column.rowMember = statement.isText(position)
                                        ? reader.texts[at].read(statement, position)
                                        : detail::readSqlValue<C::kind>(statement, position);
        } else {
            row.*column.rowMember = detail::readSqlValue<C::kind>(statement, position);
        }
    });
    return row;
}

// Steps the statement to its end, so the rows cannot be read from it a second time without running
// it again.
template <typename Def>
auto TableObject<Def>::readRows(SqlStatement& statement) const -> QList<Row> {
    RowReader reader = readerFor(statement);
    QList<Row> rows;
    while (statement.next())
        rows.append(readRowAt(statement, reader));
    return rows;
}

// Asks for a single row and returns nullopt if none matches. There is no ordering, so when several
// rows match, which one comes back is unspecified; use a where that identifies one row.
template <typename Def>
auto TableObject<Def>::selectOne(SqlConnection& connection, const QString& where,
                                 const QVariantList& params) const -> std::optional<Row> {
    QList<Row> rows = select(connection, where, params, {}, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows.takeFirst();
}

// The lambda holds copies of the table object and the companion, so the caller's objects need not
// outlive the call. A table object without a database throws here, before a future exists, whereas
// the integrity check happens inside the lambda.
template <typename Def>
auto TableObject<Def>::insert(const Companion& companion) const -> QFuture<qint64> {
    return database().run(
        [table = *this, companion](SqlConnection& c) { return table.insert(c, companion); });
}

template <typename Def>
auto TableObject<Def>::write(const Companion& companion, const QString& where,
                             const QVariantList& params) const -> QFuture<int> {
    return database().run([table = *this, companion, where, params](SqlConnection& c) {
        return table.write(c, companion, where, params);
    });
}

template <typename Def>
auto TableObject<Def>::replace(const Companion& companion) const -> QFuture<bool> {
    return database().run(
        [table = *this, companion](SqlConnection& c) { return table.replace(c, companion); });
}

template <typename Def>
auto TableObject<Def>::insertOrUpdate(const Companion& companion) const -> QFuture<qint64> {
    return database().run(
        [table = *this, companion](SqlConnection& c) { return table.insertOrUpdate(c, companion); });
}

template <typename Def>
auto TableObject<Def>::select(const QString& where, const QVariantList& params, const QString& orderBy) const
    -> QFuture<QList<Row>> {
    return database().run([table = *this, where, params, orderBy](SqlConnection& c) {
        return table.select(c, where, params, orderBy);
    });
}

// Here the order is parsed by ListOrder and turned back into SQL, while the overload with separate
// arguments puts its orderBy into the statement unchanged.
template <typename Def>
auto TableObject<Def>::select(SqlConnection& connection, const TableQuery& query) const -> QList<Row> {
    return select(connection, query.where, query.params, detail::ListOrder::parse(query.orderBy).orderBySql(),
                  query.limit);
}

// Gathers what the statement text is built from. The address of the column tuple stands for the
// table, since each Def has its own tuple object, and the alias is included because the text names
// the table by it. When the text comes to depend on something new, that has to be added here too.
template <typename Def>
auto TableObject<Def>::shape(StatementForm form, quint64 columns, const QString& where,
                             const QString& orderBy, int limit) const -> StatementShape {
    return {
        static_cast<const void*>(&TableColumns<Def>::columns), form, columns, limit, m_alias, where, orderBy};
}

// Turns a mask back into SQL names, in tuple order with the rowid last. For columns a, b and c,
// binary 101 gives a and c. The bits must be counted exactly as in insert and write, which set
// them.
template <typename Def>
auto TableObject<Def>::namesOf(quint64 carried) -> QStringList {
    QStringList names;
    int bit = 0;
    detail::forEachColumn<Def>([&](const auto& column) {
        if (carried & (quint64(1) << bit)) names.append(QString::fromLatin1(column.sqlName));
        ++bit;
    });
    if (carried & kRowidBit) names.append(QStringLiteral("rowid"));
    return names;
}

// Binds the filter values from index on, where index is the first parameter not yet bound, counted
// from 1. The count is checked first: after two SET values index is 3, so one filter value makes 3
// - 1 + 1 = 3, and a statement with a different number of placeholders throws. SQLite would treat
// an unbound parameter as NULL without an error.
template <typename Def>
auto TableObject<Def>::bindFilter(SqlStatement& statement, int index, const QVariantList& params) -> void {
    const int expected = statement.parameterCount();
    const int given = index - 1 + int(params.size());
    if (expected != given) {
        throw InvalidArgumentException(
            QStringLiteral("The statement takes %1 parameters, %2 were given").arg(expected).arg(given));
    }
    for (const QVariant& value : params)
        statement.bind(index++, value);
}

// Gives one position per column in tuple order, the form readRowAt expects. An empty prefix looks
// for the bare SQL name, otherwise for "prefix.name" as selectColumnsSql writes it.
template <typename Def>
auto TableObject<Def>::positionsIn(const SqlRow& row, const QString& prefix) const -> QList<int> {
    QList<int> positions;
    for (const ColumnInfo& info : columns()) {
        positions.append(
            row.indexOf(prefix.isEmpty() ? info.sqlName : prefix + QLatin1Char('.') + info.sqlName));
    }
    return positions;
}

template <typename Def>
auto TableObject<Def>::database() const -> DatabaseExecutor& {
    if (!m_database) throw StateException(QStringLiteral("The table object has no database"));
    return *m_database;
}

// Appends names and params in pairs, so that the placeholders insertSql makes from the names match
// the values. It chooses columns by the same rule as the mask in insert: present entries, client
// UUIDs generated when absent, and the rowid at the end.
template <typename Def>
auto TableObject<Def>::collectInsertColumns(const Companion& companion, QStringList& names,
                                            QVariantList& params) const -> void {
    detail::forEachColumn<Def>([&](const auto& column) {
        const auto& entry = companion.*column.companionMember;
        if (entry.present()) {
            names.append(QString::fromLatin1(column.sqlName));
            params.append(detail::boundValue(column, entry.value()));
        } else if (column.clientUuid) {
            names.append(QString::fromLatin1(column.sqlName));
            params.append(generateUuid());
        }
    });
    if (companion.rowid.present()) {
        names.append(QStringLiteral("rowid"));
        params.append(QVariant::fromValue<qint64>(companion.rowid.value()));
    }
}

// Ends without a semicolon because insertOrUpdate appends its ON CONFLICT clause. The number of
// placeholders equals the number of names: two names give "VALUES (?, ?)".
template <typename Def>
auto TableObject<Def>::insertSql(const QStringList& names) const -> QString {
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(aliasName()) + QLatin1Char(' ');
    // SQLite does not accept an empty column list, so a row made up of defaults needs this
    // separate form.
    if (names.isEmpty()) return sql + QStringLiteral("DEFAULT VALUES");
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(quoteIdentifier(name));
    return sql + QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Defines the records' operations, in the table's source file.
#define QUORVANE_DEFINE_RECORDS(Def)                                                                         \
    QJsonObject Def::Row::toJson() const {                                                                   \
        return ::quorvane::detail::rowJson<Def>(*this);                                                      \
    }                                                                                                        \
    ::quorvane::JsonEntries Def::Row::toJsonEntries() const {                                                \
        return ::quorvane::detail::rowJsonEntries<Def>(*this);                                               \
    }                                                                                                        \
    QString Def::Row::toString() const {                                                                     \
        return ::quorvane::detail::rowText<Def>(*this);                                                      \
    }                                                                                                        \
    bool Def::Row::operator==(const Def::Row& other) const {                                                 \
        return ::quorvane::detail::rowsEqual<Def>(*this, other);                                             \
    }                                                                                                        \
    size_t Def::Row::hash(size_t seed) const {                                                               \
        return ::quorvane::detail::rowHash<Def>(*this, seed);                                                \
    }                                                                                                        \
    QString Def::Companion::toString() const {                                                               \
        return ::quorvane::detail::companionText<Def>(*this);                                                \
    }

// Instantiates the table layer for one table, once, in its source file.
#define QUORVANE_DEFINE_TABLE(Def)                                                                           \
    static_assert(::quorvane::detail::columnCountOf<Def> < 63,                                               \
                  "a column mask holds 63 columns and the rowid");                                           \
    QUORVANE_DEFINE_RECORDS(Def)                                                                             \
    template class TableObject<Def>;

} // namespace quorvane
