/*
 * Builds the SQL text of column definitions. columnText joins name, type and nullability with a
 * default and a constraint that must already be SQL. Quotes inside names and text defaults are
 * doubled, so they cannot end the quoted part early.
 */
#include "core/database/sql/column.h"

#include <charconv>

namespace quorvane {

QString sqlTypeOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::text:
        return QStringLiteral("TEXT");
    case ColumnKind::real:
        return QStringLiteral("REAL");
    case ColumnKind::integer:
    case ColumnKind::boolean:
    case ColumnKind::dateTime:
    case ColumnKind::money:
        // Stored as whole numbers; money in hundredths, so 12.50 is 1250.
        break;
    }
    return QStringLiteral("INTEGER");
}

QString quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString sqlDefaultLiteral(const SqlDefault& value) {
    switch (value.kind) {
    case SqlDefault::Kind::none:
        // Empty makes columnText leave out the DEFAULT clause; an empty text default yields two
        // quotes and keeps it.
        return {};
    case SqlDefault::Kind::text: {
        QString text = QString::fromUtf8(value.text);
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    case SqlDefault::Kind::integer:
        return QString::number(value.integer);
    case SqlDefault::Kind::real: {
        char buffer[64];
        // The shortest text that reads back as the same double, whatever the locale.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.real);
        QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
        // 5.0 comes out as 5, which SQL reads as an integer; 1e+20 is already a real literal.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    case SqlDefault::Kind::boolean:
        return value.boolean ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

QString columnText(const ColumnInfo& column) {
    QString text = quoteIdentifier(column.sqlName) + QLatin1Char(' ') + sqlTypeOf(column.kind) +
                   (column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!column.defaultLiteral.isEmpty()) text += QStringLiteral(" DEFAULT ") + column.defaultLiteral;
    if (!column.constraint.isEmpty()) text += QLatin1Char(' ') + column.constraint;
    return text;
}

} // namespace quorvane
