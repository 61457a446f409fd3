/*
 * Builds each database exception's message once, at construction, and for stock and SQLite errors
 * also keeps the separate values as fields.
 */
#include "core/database/database_errors.h"

namespace quorvane {

DatabaseClosedException::DatabaseClosedException()
    : StateException(QStringLiteral("The database was closed and cannot be reopened; "
                                    "create a new database object instead.")) {}

// The base is initialised before the members, so the message copies productName before the move
// empties it.
InsufficientStockException::InsufficientStockException(QString productName, qint64 available,
                                                       qint64 requested)
    // One arg() call: a name holding "%1" must not take the numbers' places.
    : DataException(QStringLiteral("Insufficient stock for \"%1\": available %2, requested %3")
                        .arg(productName, QString::number(available), QString::number(requested)))
    , m_productName(std::move(productName))
    , m_available(available)
    , m_requested(requested) {}

// The message holds only code and SQLite's text; the statement is kept in m_sql alone, so logging
// just the message loses it.
SqliteException::SqliteException(int code, QString sqliteMessage, QString sql)
    : DataException(QStringLiteral("SqliteException(%1): %2").arg(QString::number(code), sqliteMessage))
    , m_code(code)
    , m_sqliteMessage(std::move(sqliteMessage))
    , m_sql(std::move(sql)) {}

} // namespace quorvane
