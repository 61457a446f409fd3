#pragma once

#include "core/database/sql/value.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <type_traits>

namespace quorvane {

enum class ColumnKind { text, integer, real, boolean, dateTime, money };

// The C++ type a column of each kind holds in records (before nullability).
template <ColumnKind K>
struct KindType;
template <>
struct KindType<ColumnKind::text> {
    using type = QString;
};
template <>
struct KindType<ColumnKind::integer> {
    using type = qint64;
};
template <>
struct KindType<ColumnKind::real> {
    using type = double;
};
template <>
struct KindType<ColumnKind::boolean> {
    using type = bool;
};
template <>
struct KindType<ColumnKind::dateTime> {
    using type = QDateTime;
};
template <>
struct KindType<ColumnKind::money> {
    using type = double; // the amount; the column holds hundredths
};

// A literal the database fills in when an insert leaves the column out.
struct SqlDefault {
    enum class Kind { none, text, integer, real, boolean };
    Kind kind = Kind::none;
    const char* text = nullptr;
    long long integer = 0;
    double real = 0.0;
    bool boolean = false;

    constexpr bool present() const { return kind != Kind::none; }
};

namespace sqlDefault {
constexpr SqlDefault text(const char* value) {
    return {SqlDefault::Kind::text, value};
}
constexpr SqlDefault integer(long long value) {
    return {SqlDefault::Kind::integer, nullptr, value};
}
constexpr SqlDefault real(double value) {
    return {SqlDefault::Kind::real, nullptr, 0, value};
}
constexpr SqlDefault boolean(bool value) {
    return {SqlDefault::Kind::boolean, nullptr, 0, 0.0, value};
}
} // namespace sqlDefault

// One column of a table: its SQL and field names, kind, default and
// constraint, and where its value sits in the row record and the change-set.
// Nullability follows from the field type (std::optional).
template <ColumnKind K, typename Row, typename Companion, typename Field>
struct Column {
    using RowType = Row;
    using CompanionType = Companion;
    using FieldType = Field;
    using BaseType = typename KindType<K>::type;
    static constexpr ColumnKind kind = K;
    static constexpr bool nullable = IsOptional<Field>::value;
    static_assert(std::is_same_v<typename OptionalBase<Field>::type, BaseType>,
                  "field type does not match the column kind");

    const char* sqlName;
    const char* fieldName;
    Field Row::*rowMember;
    Value<Field> Companion::*companionMember;
    SqlDefault sqlDefault{};
    const char* constraint = nullptr;
    bool clientUuid = false; // a new UUID is made on the device when an insert leaves it out
    bool secret = false;     // shown as "<redacted>" in text forms

    constexpr Column withDefault(SqlDefault value) const {
        Column copy = *this;
        copy.sqlDefault = value;
        return copy;
    }
    constexpr Column withConstraint(const char* text) const {
        Column copy = *this;
        copy.constraint = text;
        return copy;
    }
    constexpr Column generatedUuid() const {
        Column copy = *this;
        copy.clientUuid = true;
        return copy;
    }
    constexpr Column redacted() const {
        Column copy = *this;
        copy.secret = true;
        return copy;
    }
    constexpr bool requiredOnInsert() const { return !nullable && !sqlDefault.present() && !clientUuid; }
};

namespace col {

template <ColumnKind K, typename Row, typename Companion, typename Field>
constexpr Column<K, Row, Companion, Field> make(const char* sqlName, const char* fieldName, Field Row::*row,
                                                Value<Field> Companion::*companion) {
    return {sqlName, fieldName, row, companion};
}

template <typename Row, typename Companion, typename Field>
constexpr auto text(const char* sqlName, const char* fieldName, Field Row::*row,
                    Value<Field> Companion::*companion) {
    return make<ColumnKind::text>(sqlName, fieldName, row, companion);
}
template <typename Row, typename Companion, typename Field>
constexpr auto integer(const char* sqlName, const char* fieldName, Field Row::*row,
                       Value<Field> Companion::*companion) {
    return make<ColumnKind::integer>(sqlName, fieldName, row, companion);
}
template <typename Row, typename Companion, typename Field>
constexpr auto real(const char* sqlName, const char* fieldName, Field Row::*row,
                    Value<Field> Companion::*companion) {
    return make<ColumnKind::real>(sqlName, fieldName, row, companion);
}
template <typename Row, typename Companion, typename Field>
constexpr auto boolean(const char* sqlName, const char* fieldName, Field Row::*row,
                       Value<Field> Companion::*companion) {
    return make<ColumnKind::boolean>(sqlName, fieldName, row, companion);
}
template <typename Row, typename Companion, typename Field>
constexpr auto dateTime(const char* sqlName, const char* fieldName, Field Row::*row,
                        Value<Field> Companion::*companion) {
    return make<ColumnKind::dateTime>(sqlName, fieldName, row, companion);
}
template <typename Row, typename Companion, typename Field>
constexpr auto money(const char* sqlName, const char* fieldName, Field Row::*row,
                     Value<Field> Companion::*companion) {
    return make<ColumnKind::money>(sqlName, fieldName, row, companion);
}

} // namespace col

// What schema code and data-access objects need to know of a column at run time.
struct ColumnInfo {
    QString sqlName;
    QString fieldName;
    ColumnKind kind = ColumnKind::text;
    bool nullable = false;
    QString defaultLiteral; // empty when the column has no SQL default
    QString constraint;
    bool clientUuid = false;
    bool requiredOnInsert = false;
    bool secret = false;
};

QString sqlTypeOf(ColumnKind kind);
QString quoteIdentifier(const QString& name);
QString sqlDefaultLiteral(const SqlDefault& value);
// "name" TYPE [NOT] NULL [DEFAULT literal] [constraint]
QString columnText(const ColumnInfo& column);

} // namespace quorvane
