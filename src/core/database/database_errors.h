#pragma once

#include "core/utils/data_exceptions.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace quorvane {

// A statement issued after the database object was closed.
class DatabaseClosedException : public StateException {
public:
    DatabaseClosedException();
};

// A rule of a repository, such as a duplicate payment-method name.
class DataFailure : public DataException {
public:
    using DataException::DataException;
};

// A change-set failed its integrity check, or a stored row cannot be read
// into its record.
class InvalidDataException : public DataException {
public:
    using DataException::DataException;
};

// A sale asked for more of a stock-tracked product than is on hand.
class InsufficientStockException : public DataException {
public:
    InsufficientStockException(QString productName, qint64 available, qint64 requested);
    const QString& productName() const { return m_productName; }
    qint64 available() const { return m_available; }
    qint64 requested() const { return m_requested; }

private:
    QString m_productName;
    qint64 m_available;
    qint64 m_requested;
};

// An error reported by SQLite, with its extended result code.
class SqliteException : public DataException {
public:
    SqliteException(int code, QString sqliteMessage, QString sql = {});
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xFF; }
    const QString& sqliteMessage() const { return m_sqliteMessage; }
    const QString& sql() const { return m_sql; }

private:
    int m_code;
    QString m_sqliteMessage;
    QString m_sql;
};

} // namespace quorvane
