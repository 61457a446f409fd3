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
#include <QVarLengthArray>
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
// and, in the table's source file, TableColumns<Def> with
//   static constexpr std::tuple<Column...> columns;
// The generic code (table_impl.h) works over that list; nothing is written per table.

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

} // namespace detail

// A table's column list (a constexpr tuple of column descriptors), defined in
// the table's own source file with the generic code of table_impl.h, so only
// that file instantiates the table layer for it.
template <typename Def>
struct TableColumns;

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
    QStringList customConstraints() const;

    static const QList<ColumnInfo>& columns();
    // The column with this field name (`businessId`); throws for an unknown name.
    static const ColumnInfo& column(const QString& fieldName);

    // A new object for the same table under another name.
    TableObject createAlias(const QString& alias) const { return TableObject(m_database, alias); }

    QString createTableSql() const;
    QString addColumnSql(const QString& fieldName) const;
    // The column list of a joined select, each column named "<prefix>.<column>"
    // so readRow(row, prefix) finds it.
    QString selectColumnsSql(const QString& prefix) const;

    Row readRow(const SqlRow& row, const QString& prefix = {}) const;

    // Reads a row whose columns sit at known positions (-1: missing), so a
    // long result looks its column names up once, not once per row.
    Row readRowAt(const SqlRow& row, const QList<int>& positions) const;

    QList<Row> readRows(const QList<SqlRow>& rows, const QString& prefix = {}) const;

    // The values a change-set carries, under their SQL names, in column order.
    QList<BoundColumn> columnValues(const Companion& companion) const;

    IntegrityFailures validateIntegrity(const Companion& companion, bool inserting) const;

    void checkIntegrity(const Companion& companion, bool inserting) const;

    // Adds one row; returns SQLite's row id.
    qint64 insert(SqlConnection& connection, const Companion& companion) const;

    // Updates the columns the change-set carries in the rows the filter selects
    // (all rows for an empty filter); returns the number of rows changed.
    int write(SqlConnection& connection, const Companion& companion, const QString& where = {},
              const QVariantList& whereParams = {}) const;

    // Rewrites the row with the change-set's primary key: carried columns take
    // their values, the others with an SQL default go back to it (so
    // sync_status returns to "pending"), the rest keep what they hold.
    bool replace(SqlConnection& connection, const Companion& companion) const;

    // Inserts, or on a primary-key conflict gives the existing row every
    // column the change-set carries.
    qint64 insertOrUpdate(SqlConnection& connection, const Companion& companion) const;

    // Rows of the table; where and orderBy are SQL text with `?` parameters.
    QList<Row> select(SqlConnection& connection, const QString& where = {}, const QVariantList& params = {},
                      const QString& orderBy = {}, int limit = -1) const;

    // How a statement's rows are read: where each column of the table sits
    // in its result (-1: missing), found by name once per statement, and the
    // text each column held in the row before, so a value repeated down a
    // column (a business id, a status) is shared instead of decoded again.
    struct RowReader {
        QVarLengthArray<int, 32> positions;
        QVarLengthArray<RepeatedText, 32> texts;
    };
    RowReader readerFor(const SqlStatement& statement) const;

    // The statement's current row.
    Row readRowAt(const SqlStatement& statement, RowReader& reader) const;

    // Every row the statement gives.
    QList<Row> readRows(SqlStatement& statement) const;
    std::optional<Row> selectOne(SqlConnection& connection, const QString& where,
                                 const QVariantList& params = {}) const;

    // The same operations on the database's worker.
    QFuture<qint64> insert(const Companion& companion) const;
    QFuture<int> write(const Companion& companion, const QString& where = {},
                       const QVariantList& params = {}) const;
    QFuture<bool> replace(const Companion& companion) const;
    QFuture<qint64> insertOrUpdate(const Companion& companion) const;
    QFuture<QList<Row>> select(const QString& where = {}, const QVariantList& params = {},
                               const QString& orderBy = {}) const;
    // Rows of a list query, in the order its live form keeps.
    QList<Row> select(SqlConnection& connection, const TableQuery& query) const;

    // A live select of this table alone, patched row by row after each commit.
    template <typename OnResult>
    LiveQuerySubscription watch(const QString& where, const QVariantList& params, const QString& orderBy,
                                QObject* context, OnResult onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const {
        return watch<Row>(
            TableQuery{where, params, orderBy, -1}, [](const Row& row) { return row; }, context,
            std::move(onResult), std::move(onError));
    }
    // The same for a list query, each row mapped by map on the reader; List
    // as in LiveRows.
    template <typename Entity, typename List = QList<Entity>, typename OnResult>
    LiveQuerySubscription watch(TableQuery query, std::function<Entity(const Row&)> map, QObject* context,
                                OnResult onResult,
                                std::function<void(std::exception_ptr)> onError = {}) const {
        return watchRows<TableObject, Entity, List>(database(), *this, std::move(query), std::move(map),
                                                    context, std::move(onResult), std::move(onError));
    }

    bool operator==(const TableObject& other) const { return aliasName() == other.aliasName(); }
    friend size_t qHash(const TableObject& table, size_t seed = 0) {
        return qHashMulti(seed, table.aliasName(), table.sqlName());
    }

private:
    static constexpr quint64 kRowidBit = quint64(1) << 63;
    enum StatementForm { kInsertForm = 1, kWriteForm, kSelectForm };

    StatementShape shape(StatementForm form, quint64 columns, const QString& where = {},
                         const QString& orderBy = {}, int limit = -1) const;

    // The SQL names of the columns a mask carries, in column order.
    static QStringList namesOf(quint64 carried);

    // Binds a caller's filter values after the first `index - 1` parameters.
    static void bindFilter(SqlStatement& statement, int index, const QVariantList& params);

    QList<int> positionsIn(const SqlRow& row, const QString& prefix) const;

    DatabaseExecutor& database() const;

    void collectInsertColumns(const Companion& companion, QStringList& names, QVariantList& params) const;

    QString insertSql(const QStringList& names) const;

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

} // namespace quorvane
