#pragma once

#include "core/database/database_errors.h"
#include "core/database/sql/column.h"
#include "core/database/sql/database_executor.h"
#include "core/database/sql/live_rows.h"
#include "core/database/sql/sql_connection.h"
#include "core/utils/money_units.h"
#include "core/utils/uuid.h"

#include <QDateTime>
#include <QFuture>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace quorvane {

// A table definition is a struct with:
//   using Row = ...; using Companion = ...;
//   static constexpr const char* sqlName, rowName, companionName, primaryKey;
//   static constexpr std::array<const char*, N> constraints;
//   static constexpr std::tuple<Column...> columns;
// Everything below works over that list; nothing is written per table.

struct BoundColumn {
    QString name;
    QVariant value;
};

using JsonEntries = QList<std::pair<QString, QJsonValue>>;
using IntegrityFailures = QList<std::pair<QString, QString>>; // field name, failure

inline const QString kNotNullableFailure = QStringLiteral(
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
inline const QString kRequiredFailure = QStringLiteral("This value was required, but isn't present");
inline const QString kRedacted = QStringLiteral("<redacted>");

namespace detail {

qint64 readInteger(const QVariant& value);
double readReal(const QVariant& value);
// A stored time (seconds since the epoch) as the local time records hold.
QDateTime storedLocalTime(qint64 seconds);
[[noreturn]] void throwNullInNotNullColumn(const QString& table, const char* column);
[[noreturn]] void throwNonFiniteAmount(const char* fieldName);
[[noreturn]] void throwAmountOutOfRange();
[[noreturn]] void throwMissingPrimaryKey(const QString& table);
QString integrityMessage(const QString& changeSetText, const IntegrityFailures& failures);

QString valueText(const QString& value);
QString valueText(qint64 value);
QString valueText(double value);
QString valueText(bool value);
QString valueText(const QDateTime& value);
template <typename T>
QString valueText(const std::optional<T>& value) {
    return value ? valueText(*value) : QStringLiteral("null");
}

template <typename T>
bool fieldEquals(const T& a, const T& b) {
    return a == b;
}
inline bool fieldEquals(const QDateTime& a, const QDateTime& b) {
    return a == b && a.timeSpec() == b.timeSpec();
}
template <typename T>
bool fieldEquals(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || fieldEquals(*a, *b);
}

inline size_t fieldHash(const QString& value) {
    return qHash(value);
}
inline size_t fieldHash(qint64 value) {
    return qHash(value);
}
inline size_t fieldHash(double value) {
    return qHash(value);
}
inline size_t fieldHash(bool value) {
    return qHash(int(value));
}
inline size_t fieldHash(const QDateTime& value) {
    return qHash(value);
}
template <typename T>
size_t fieldHash(const std::optional<T>& value) {
    return value ? fieldHash(*value) : size_t(0x9e3779b9);
}

// A null QString or an invalid QDateTime stands for "no value".
inline bool isNoValue(const QString& value) {
    return value.isNull();
}
inline bool isNoValue(const QDateTime& value) {
    return !value.isValid();
}
template <typename T>
bool isNoValue(const T&) {
    return false;
}

template <typename Def, typename F>
void forEachColumn(F&& f) {
    std::apply([&](const auto&... column) { (f(column), ...); }, Def::columns);
}

template <ColumnKind K>
QVariant toSqlValue(const typename KindType<K>::type& value, const char* fieldName) {
    if constexpr (K == ColumnKind::text) {
        return QVariant(value);
    } else if constexpr (K == ColumnKind::integer) {
        return QVariant::fromValue<qint64>(value);
    } else if constexpr (K == ColumnKind::real) {
        return QVariant(value);
    } else if constexpr (K == ColumnKind::boolean) {
        return QVariant::fromValue<qint64>(value ? 1 : 0);
    } else if constexpr (K == ColumnKind::dateTime) {
        if (!value.isValid()) return QVariant();
        return QVariant::fromValue<qint64>(value.toMSecsSinceEpoch() / 1000); // fraction dropped
    } else {
        // A money column must never hold an undefined or clamped value.
        if (!std::isfinite(value)) throwNonFiniteAmount(fieldName);
        if (!fitsMinorUnits(value)) throwAmountOutOfRange();
        return QVariant::fromValue<qint64>(toMinorUnits(value));
    }
}

template <ColumnKind K>
typename KindType<K>::type fromSqlValue(const QVariant& value) {
    if constexpr (K == ColumnKind::text) {
        return value.toString();
    } else if constexpr (K == ColumnKind::integer) {
        return readInteger(value);
    } else if constexpr (K == ColumnKind::real) {
        return readReal(value);
    } else if constexpr (K == ColumnKind::boolean) {
        return readInteger(value) != 0;
    } else if constexpr (K == ColumnKind::dateTime) {
        return storedLocalTime(readInteger(value));
    } else {
        return fromMinorUnits(readInteger(value));
    }
}

template <ColumnKind K>
QJsonValue jsonValue(const typename KindType<K>::type& value) {
    if constexpr (K == ColumnKind::integer) {
        return QJsonValue(value);
    } else if constexpr (K == ColumnKind::dateTime) {
        return QJsonValue(value.toMSecsSinceEpoch());
    } else {
        return QJsonValue(value);
    }
}

template <typename C>
QVariant boundValue(const C& column, const typename C::FieldType& value) {
    if constexpr (C::nullable) {
        if (!value) return QVariant();
        return toSqlValue<C::kind>(*value, column.fieldName);
    } else {
        return toSqlValue<C::kind>(value, column.fieldName);
    }
}

// The typed twins of toSqlValue/fromSqlValue, for statements bound and read
// without QVariant; the stored values are the same.
template <ColumnKind K>
void bindSqlValue(SqlStatement& statement, int index, const typename KindType<K>::type& value,
                  const char* fieldName) {
    if constexpr (K == ColumnKind::text) {
        statement.bind(index, value);
    } else if constexpr (K == ColumnKind::integer) {
        statement.bind(index, qint64(value));
    } else if constexpr (K == ColumnKind::real) {
        statement.bind(index, double(value));
    } else if constexpr (K == ColumnKind::boolean) {
        statement.bind(index, qint64(value ? 1 : 0));
    } else if constexpr (K == ColumnKind::dateTime) {
        if (!value.isValid()) return statement.bindNull(index);
        statement.bind(index, qint64(value.toMSecsSinceEpoch() / 1000));
    } else {
        if (!std::isfinite(value)) throwNonFiniteAmount(fieldName);
        if (!fitsMinorUnits(value)) throwAmountOutOfRange();
        statement.bind(index, toMinorUnits(value));
    }
}

template <typename C>
void bindField(const C& column, SqlStatement& statement, int index, const typename C::FieldType& value) {
    if constexpr (C::nullable) {
        if (!value) return statement.bindNull(index);
        bindSqlValue<C::kind>(statement, index, *value, column.fieldName);
    } else {
        bindSqlValue<C::kind>(statement, index, value, column.fieldName);
    }
}

// A non-NULL column; values stored in another class than the column's usual
// one take the QVariant path, so they read exactly as before.
template <ColumnKind K>
typename KindType<K>::type readSqlValue(const SqlStatement& statement, int column) {
    if constexpr (K == ColumnKind::text) {
        if (statement.isText(column)) return statement.text(column);
    } else if constexpr (K == ColumnKind::real) {
        if (statement.isReal(column)) return statement.real(column);
    } else if (statement.isInteger(column)) {
        const qint64 stored = statement.integer(column);
        if constexpr (K == ColumnKind::integer) {
            return stored;
        } else if constexpr (K == ColumnKind::boolean) {
            return stored != 0;
        } else if constexpr (K == ColumnKind::dateTime) {
            return storedLocalTime(stored);
        } else {
            return fromMinorUnits(stored);
        }
    }
    return fromSqlValue<K>(statement.value(column));
}

template <typename C>
ColumnInfo columnInfo(const C& column) {
    ColumnInfo info;
    info.sqlName = QString::fromLatin1(column.sqlName);
    info.fieldName = QString::fromLatin1(column.fieldName);
    info.kind = C::kind;
    info.nullable = C::nullable;
    info.defaultLiteral = sqlDefaultLiteral(column.sqlDefault);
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

template <typename Def>
QString rowText(const typename Def::Row& row) {
    QStringList parts;
    forEachColumn<Def>([&](const auto& column) {
        const auto& field = row.*column.rowMember;
        QString text = valueText(field);
        if (column.secret && text != QLatin1String("null")) text = kRedacted;
        parts.append(QString::fromLatin1(column.fieldName) + QStringLiteral(": ") + text);
    });
    return QString::fromLatin1(Def::rowName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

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
    parts.append(QStringLiteral("rowid: ") + entryText(companion.rowid, false));
    return QString::fromLatin1(Def::companionName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

template <typename Def>
JsonEntries rowJsonEntries(const typename Def::Row& row) {
    JsonEntries entries;
    forEachColumn<Def>([&](const auto& column) {
        using C = std::decay_t<decltype(column)>;
        const auto& field = row.*column.rowMember;
        QJsonValue value;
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
    bool equal = true;
    forEachColumn<Def>(
        [&](const auto& column) { equal = equal && fieldEquals(a.*column.rowMember, b.*column.rowMember); });
    return equal;
}

template <typename Def>
size_t rowHash(const typename Def::Row& row, size_t seed) {
    QtPrivate::QHashCombine combine;
    forEachColumn<Def>([&](const auto& column) { seed = combine(seed, fieldHash(row.*column.rowMember)); });
    return seed;
}

} // namespace detail

// The table object: schema text, row reading, the integrity check and the
// four write forms, for any table definition. Cheap to copy; writes run on
// the connection handed in, or on the database's worker for the QFuture forms.
template <typename Def>
class TableObject {
public:
    using Definition = Def;
    using Row = typename Def::Row;
    using Companion = typename Def::Companion;

    explicit TableObject(DatabaseExecutor* database = nullptr, QString alias = {})
        : m_database(database)
        , m_alias(std::move(alias)) {}

    QString sqlName() const { return QString::fromLatin1(Def::sqlName); }
    QString aliasName() const { return m_alias.isEmpty() ? sqlName() : m_alias; }
    QString primaryKey() const { return QString::fromLatin1(Def::primaryKey); }
    QStringList customConstraints() const {
        QStringList list;
        for (const char* constraint : Def::constraints)
            list.append(QString::fromLatin1(constraint));
        return list;
    }

    static const QList<ColumnInfo>& columns() {
        static const QList<ColumnInfo> infos = [] {
            QList<ColumnInfo> list;
            detail::forEachColumn<Def>([&](const auto& column) { list.append(detail::columnInfo(column)); });
            return list;
        }();
        return infos;
    }
    // The column with this field name (`businessId`); throws for an unknown name.
    static const ColumnInfo& column(const QString& fieldName) {
        for (const ColumnInfo& info : columns()) {
            if (info.fieldName == fieldName) return info;
        }
        throw InvalidArgumentException(
            QStringLiteral("Unknown column %1 of %2").arg(fieldName, Def::sqlName));
    }

    // A new object for the same table under another name.
    TableObject createAlias(const QString& alias) const { return TableObject(m_database, alias); }

    QString createTableSql() const {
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
    QString addColumnSql(const QString& fieldName) const {
        return QStringLiteral("ALTER TABLE ") + quoteIdentifier(aliasName()) +
               QStringLiteral(" ADD COLUMN ") + columnText(column(fieldName)) + QLatin1Char(';');
    }
    // The column list of a joined select, each column named "<prefix>.<column>"
    // so readRow(row, prefix) finds it.
    QString selectColumnsSql(const QString& prefix) const {
        QStringList parts;
        for (const ColumnInfo& info : columns()) {
            parts.append(quoteIdentifier(prefix) + QLatin1Char('.') + quoteIdentifier(info.sqlName) +
                         QStringLiteral(" AS ") + quoteIdentifier(prefix + QLatin1Char('.') + info.sqlName));
        }
        return parts.join(QStringLiteral(", "));
    }

    Row readRow(const SqlRow& row, const QString& prefix = {}) const {
        return readRowAt(row, positionsIn(row, prefix));
    }

    // Reads a row whose columns sit at known positions (-1: missing), so a
    // long result looks its column names up once, not once per row.
    Row readRowAt(const SqlRow& row, const QList<int>& positions) const {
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

    QList<Row> readRows(const QList<SqlRow>& rows, const QString& prefix = {}) const {
        QList<Row> result;
        if (rows.isEmpty()) return result;
        const QList<int> positions = positionsIn(rows.first(), prefix);
        result.reserve(rows.size());
        for (const SqlRow& row : rows)
            result.append(readRowAt(row, positions));
        return result;
    }

    // The values a change-set carries, under their SQL names, in column order.
    QList<BoundColumn> columnValues(const Companion& companion) const {
        QList<BoundColumn> values;
        detail::forEachColumn<Def>([&](const auto& column) {
            const auto& entry = companion.*column.companionMember;
            if (entry.present()) {
                values.append(
                    {QString::fromLatin1(column.sqlName), detail::boundValue(column, entry.value())});
            }
        });
        return values;
    }

    IntegrityFailures validateIntegrity(const Companion& companion, bool inserting) const {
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

    void checkIntegrity(const Companion& companion, bool inserting) const {
        const IntegrityFailures failures = validateIntegrity(companion, inserting);
        if (!failures.isEmpty()) {
            throw InvalidDataException(
                detail::integrityMessage(detail::companionText<Def>(companion), failures));
        }
    }

    // Adds one row; returns SQLite's row id.
    qint64 insert(SqlConnection& connection, const Companion& companion) const {
        checkIntegrity(companion, true);
        quint64 carried = 0;
        int bit = 0;
        detail::forEachColumn<Def>([&](const auto& column) {
            if ((companion.*column.companionMember).present() || column.clientUuid)
                carried |= quint64(1) << bit;
            ++bit;
        });
        if (companion.rowid.present()) carried |= kRowidBit;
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
        if (companion.rowid.present()) statement.bind(index++, qint64(companion.rowid.value()));
        statement.run();
        connection.markTableChanged(aliasName());
        return connection.lastInsertRowId();
    }

    // Updates the columns the change-set carries in the rows the filter selects
    // (all rows for an empty filter); returns the number of rows changed.
    int write(SqlConnection& connection, const Companion& companion, const QString& where = {},
              const QVariantList& whereParams = {}) const {
        checkIntegrity(companion, false);
        quint64 carried = 0;
        int bit = 0;
        detail::forEachColumn<Def>([&](const auto& column) {
            if ((companion.*column.companionMember).present()) carried |= quint64(1) << bit;
            ++bit;
        });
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
        bindFilter(statement, index, whereParams);
        const int changed = statement.run();
        if (changed > 0) connection.markTableChanged(aliasName());
        return changed;
    }

    // Rewrites the row with the change-set's primary key: carried columns take
    // their values, the others with an SQL default go back to it (so
    // sync_status returns to "pending"), the rest keep what they hold.
    bool replace(SqlConnection& connection, const Companion& companion) const {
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
        params.append(keyValue);
        const int changed =
            connection.execute(QStringLiteral("UPDATE ") + quoteIdentifier(aliasName()) +
                                   QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                   QStringLiteral(" WHERE ") + quoteIdentifier(key) + QStringLiteral(" = ?"),
                               params);
        if (changed > 0) connection.markTableChanged(aliasName());
        return changed > 0;
    }

    // Inserts, or on a primary-key conflict gives the existing row every
    // column the change-set carries.
    qint64 insertOrUpdate(SqlConnection& connection, const Companion& companion) const {
        checkIntegrity(companion, true);
        QStringList names;
        QVariantList params;
        collectInsertColumns(companion, names, params);
        QStringList sets;
        for (const BoundColumn& value : columnValues(companion)) {
            sets.append(quoteIdentifier(value.name) + QStringLiteral(" = ?"));
            params.append(value.value);
        }
        connection.execute(insertSql(names) + QStringLiteral(" ON CONFLICT(") +
                               quoteIdentifier(primaryKey()) + QStringLiteral(") DO UPDATE SET ") +
                               sets.join(QStringLiteral(", ")),
                           params);
        connection.markTableChanged(aliasName());
        return connection.lastInsertRowId();
    }

    // Rows of the table; where and orderBy are SQL text with `?` parameters.
    QList<Row> select(SqlConnection& connection, const QString& where = {}, const QVariantList& params = {},
                      const QString& orderBy = {}, int limit = -1) const {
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

    // How a statement's rows are read: where each column of the table sits
    // in its result (-1: missing), found by name once per statement, and the
    // text each column held in the row before, so a value repeated down a
    // column (a business id, a status) is shared instead of decoded again.
    struct RowReader {
        std::array<int, std::tuple_size_v<std::decay_t<decltype(Def::columns)>>> positions;
        std::array<RepeatedText, std::tuple_size_v<std::decay_t<decltype(Def::columns)>>> texts;
    };
    RowReader readerFor(const SqlStatement& statement) const {
        RowReader reader;
        reader.positions.fill(-1);
        const int count = statement.columnCount();
        int at = 0;
        detail::forEachColumn<Def>([&](const auto& column) {
            for (int i = 0; i < count && reader.positions[at] < 0; ++i) {
                if (qstrcmp(statement.columnName(i), column.sqlName) == 0) reader.positions[at] = i;
            }
            ++at;
        });
        return reader;
    }

    // The statement's current row.
    Row readRowAt(const SqlStatement& statement, RowReader& reader) const {
        Row row{};
        int index = 0;
        detail::forEachColumn<Def>([&](const auto& column) {
            using C = std::decay_t<decltype(column)>;
            const int at = index++;
            const int position = reader.positions[at];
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

    // Every row the statement gives.
    QList<Row> readRows(SqlStatement& statement) const {
        RowReader reader = readerFor(statement);
        QList<Row> rows;
        while (statement.next())
            rows.append(readRowAt(statement, reader));
        return rows;
    }
    std::optional<Row> selectOne(SqlConnection& connection, const QString& where,
                                 const QVariantList& params = {}) const {
        QList<Row> rows = select(connection, where, params, {}, 1);
        if (rows.isEmpty()) return std::nullopt;
        return rows.takeFirst();
    }

    // The same operations on the database's worker.
    QFuture<qint64> insert(const Companion& companion) const {
        return database().run(
            [table = *this, companion](SqlConnection& c) { return table.insert(c, companion); });
    }
    QFuture<int> write(const Companion& companion, const QString& where = {},
                       const QVariantList& params = {}) const {
        return database().run([table = *this, companion, where, params](SqlConnection& c) {
            return table.write(c, companion, where, params);
        });
    }
    QFuture<bool> replace(const Companion& companion) const {
        return database().run(
            [table = *this, companion](SqlConnection& c) { return table.replace(c, companion); });
    }
    QFuture<qint64> insertOrUpdate(const Companion& companion) const {
        return database().run(
            [table = *this, companion](SqlConnection& c) { return table.insertOrUpdate(c, companion); });
    }
    QFuture<QList<Row>> select(const QString& where = {}, const QVariantList& params = {},
                               const QString& orderBy = {}) const {
        return database().run([table = *this, where, params, orderBy](SqlConnection& c) {
            return table.select(c, where, params, orderBy);
        });
    }
    // Rows of a list query, in the order its live form keeps.
    QList<Row> select(SqlConnection& connection, const TableQuery& query) const {
        return select(connection, query.where, query.params,
                      detail::ListOrder::parse(query.orderBy).orderBySql(), query.limit);
    }

    // A live select of this table alone, patched row by row after each commit.
    template <typename OnResult>
    LiveQuerySubscription watch(const QString& where, const QVariantList& params, const QString& orderBy,
                                QObject* context, OnResult onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const {
        return watch<Row>(
            TableQuery{where, params, orderBy, -1}, [](const Row& row) { return row; }, context,
            std::move(onResult), std::move(onError));
    }
    // The same for a list query, each row mapped by map on the reader.
    template <typename Entity, typename OnResult>
    LiveQuerySubscription watch(TableQuery query, std::function<Entity(const Row&)> map, QObject* context,
                                OnResult onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const {
        return watchRows<TableObject, Entity>(database(), *this, std::move(query), std::move(map), context,
                                              std::move(onResult), std::move(onError));
    }

    bool operator==(const TableObject& other) const { return aliasName() == other.aliasName(); }
    friend size_t qHash(const TableObject& table, size_t seed = 0) {
        return qHashMulti(seed, table.aliasName(), table.sqlName());
    }

private:
    static constexpr std::size_t kColumnCount = std::tuple_size_v<std::decay_t<decltype(Def::columns)>>;
    static_assert(kColumnCount < 63, "a column mask holds 63 columns and the rowid");
    static constexpr quint64 kRowidBit = quint64(1) << 63;
    enum StatementForm { kInsertForm = 1, kWriteForm, kSelectForm };

    StatementShape shape(StatementForm form, quint64 columns, const QString& where = {},
                         const QString& orderBy = {}, int limit = -1) const {
        return {static_cast<const void*>(&Def::columns), form, columns, limit, m_alias, where, orderBy};
    }

    // The SQL names of the columns a mask carries, in column order.
    static QStringList namesOf(quint64 carried) {
        QStringList names;
        int bit = 0;
        detail::forEachColumn<Def>([&](const auto& column) {
            if (carried & (quint64(1) << bit)) names.append(QString::fromLatin1(column.sqlName));
            ++bit;
        });
        if (carried & kRowidBit) names.append(QStringLiteral("rowid"));
        return names;
    }

    // Binds a caller's filter values after the first `index - 1` parameters.
    static void bindFilter(SqlStatement& statement, int index, const QVariantList& params) {
        const int expected = statement.parameterCount();
        const int given = index - 1 + int(params.size());
        if (expected != given) {
            throw InvalidArgumentException(
                QStringLiteral("The statement takes %1 parameters, %2 were given").arg(expected).arg(given));
        }
        for (const QVariant& value : params)
            statement.bind(index++, value);
    }

    QList<int> positionsIn(const SqlRow& row, const QString& prefix) const {
        QList<int> positions;
        for (const ColumnInfo& info : columns()) {
            positions.append(
                row.indexOf(prefix.isEmpty() ? info.sqlName : prefix + QLatin1Char('.') + info.sqlName));
        }
        return positions;
    }

    DatabaseExecutor& database() const {
        if (!m_database) throw StateException(QStringLiteral("The table object has no database"));
        return *m_database;
    }

    void collectInsertColumns(const Companion& companion, QStringList& names, QVariantList& params) const {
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

    QString insertSql(const QStringList& names) const {
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(aliasName()) + QLatin1Char(' ');
        if (names.isEmpty()) return sql + QStringLiteral("DEFAULT VALUES");
        QStringList quoted;
        for (const QString& name : names)
            quoted.append(quoteIdentifier(name));
        return sql + QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    DatabaseExecutor* m_database;
    QString m_alias;
};

// Declares the generic operations inside a row record struct.
#define QUORVANE_ROW_RECORD(Type)                                                                            \
    QJsonObject toJson() const;                                                                              \
    ::quorvane::JsonEntries toJsonEntries() const;                                                           \
    QString toString() const;                                                                                \
    bool operator==(const Type& other) const;                                                                \
    size_t hash(size_t seed = 0) const;                                                                      \
    friend size_t qHash(const Type& row, size_t seed = 0) {                                                  \
        return row.hash(seed);                                                                               \
    }

// Declares the generic operations inside a change-set struct.
#define QUORVANE_COMPANION_RECORD(Type)                                                                      \
    QString toString() const;                                                                                \
    bool operator==(const Type& other) const = default;

// Defines both, in the table's source file.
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

} // namespace quorvane
