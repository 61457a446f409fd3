#pragma once

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QVariant>

#include <string>

struct sqlite3_stmt;

namespace quorvane {

// What makes two calls run the same SQL: the table definition that builds it,
// the form of statement, the columns it carries and the caller's clauses. A
// key is cheap to compare; the SQL text is only built when no statement of
// the shape is prepared yet.
struct StatementShape {
    const void* owner = nullptr;
    int form = 0;
    quint64 columns = 0;
    int limit = -1;
    QString alias;
    QString where;
    QString orderBy;

    bool operator==(const StatementShape&) const = default;
    friend size_t qHash(const StatementShape& shape, size_t seed = 0) {
        return qHashMulti(seed, shape.owner, shape.form, shape.columns, shape.limit, shape.alias, shape.where,
                          shape.orderBy);
    }
};

// One prepared statement in use: typed binding and reading, no QVariant on
// the way. Resets and clears its bindings when it goes out of scope; finalizes
// the statement when it was prepared for this use alone.
class SqlStatement {
public:
    SqlStatement(sqlite3_stmt* statement, bool owned)
        : m_statement(statement)
        , m_owned(owned) {}
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&&) = delete;
    SqlStatement(const SqlStatement&) = delete;
    ~SqlStatement();

    int parameterCount() const;
    // Parameters count from 1.
    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bind(int index, const QString& value);
    // A value of a caller's filter, bound as SqlConnection::execute binds it.
    void bind(int index, const QVariant& value);

    // Steps once: true with a row to read, false when done; throws on failure.
    bool next();
    // Steps to the end; returns the rows changed.
    int run();

    // Columns count from 0.
    int columnCount() const;
    const char* columnName(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    bool isReal(int column) const;
    bool isText(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // A text's UTF-8 bytes or a blob's bytes, as stored.
    QByteArray bytes(int column) const;
    // A TEXT column's UTF-8 bytes without a copy, valid until the next step.
    QByteArrayView textView(int column) const;
    // Any column as SqlConnection::select reads it (NULL is an invalid QVariant).
    QVariant value(int column) const;

private:
    friend class RepeatedText;
    [[noreturn]] void fail() const;
    void check(int rc) const;

    sqlite3_stmt* m_statement;
    bool m_owned;
};

// The text one column of a statement held in the row read before: a value
// repeated down the column comes back shared, not decoded and allocated again.
class RepeatedText {
public:
    // A TEXT column of the statement's current row.
    QString read(const SqlStatement& statement, int column);

private:
    std::string m_bytes;
    QString m_text;
    bool m_held = false;
};

} // namespace quorvane
