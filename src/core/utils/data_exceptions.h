#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace quorvane {

// Base of the failures the data layer raises. Each carries a fixed English
// message that screens show inside a localised text.
class DataException : public std::exception {
public:
    explicit DataException(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A value passed in is not acceptable.
class InvalidArgumentException : public DataException {
public:
    using DataException::DataException;
};

// The stored data (or the database object's state) does not allow the operation.
class StateException : public DataException {
public:
    using DataException::DataException;
};

} // namespace quorvane
