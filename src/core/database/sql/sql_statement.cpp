/*
 * Binds values to a prepared SQLite statement, steps it and reads the columns of its current row.
 * Callers bind first, then step, and read columns only while the last step gave a row. A failed
 * bind or step becomes a SqliteException built from the connection's latest error. When the
 * wrapper ends, its statement is either finalized or made ready for the next use.
 */
#include "core/database/sql/sql_statement.h"

#include "core/database/database_errors.h"
#include "core/database/sql/sql_bind.h"

#include <QByteArray>

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace quorvane {

// Returns SQLite's result code instead of throwing, so the caller must check it.
int bindVariant(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return sqlite3_bind_null(statement, index);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; the local array is
        // gone right after. constData() is not null even for an empty array, so that binds a
        // zero-length blob and not NULL.
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    // Other types are bound as the text QVariant converts them to.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// The source is left with a null statement, which its destructor skips, so the statement is reset
// or finalized once.
SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_owned(other.m_owned) {}

SqlStatement::~SqlStatement() {
    if (!m_statement) return;
    if (m_owned) {
        sqlite3_finalize(m_statement);
        return;
    }
    // A kept statement must be reset before it can be bound again. The reset leaves the bindings
    // in place, so they are cleared separately; otherwise a parameter left unbound next time would
    // reuse the old value.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// Reads the connection's most recent error, so it must run before any other call on that
// connection replaces it.
void SqlStatement::fail() const {
    sqlite3* db = sqlite3_db_handle(m_statement);
    throw SqliteException(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)),
                          QString::fromUtf8(sqlite3_sql(m_statement)));
}

void SqlStatement::check(int rc) const {
    if (rc != SQLITE_OK) fail();
}

int SqlStatement::parameterCount() const {
    return sqlite3_bind_parameter_count(m_statement);
}

void SqlStatement::bindNull(int index) {
    check(sqlite3_bind_null(m_statement, index));
}

void SqlStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(m_statement, index, value));
}

void SqlStatement::bind(int index, double value) {
    check(sqlite3_bind_double(m_statement, index, value));
}

// A null QString is stored as empty text, not NULL; use bindNull for NULL.
void SqlStatement::bind(int index, const QString& value) {
    const QByteArray text = value.toUtf8();
    check(sqlite3_bind_text64(m_statement, index, text.constData(), sqlite3_uint64(text.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqlStatement::bind(int index, const QVariant& value) {
    check(bindVariant(m_statement, index, value));
}

// Do not step again after false: SQLite would restart the statement, and a write would run a
// second time.
bool SqlStatement::next() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
}

int SqlStatement::run() {
    while (next()) {
    }
    // SQLite keeps this count from the last INSERT, UPDATE or DELETE, so after another kind of
    // statement it is still the earlier number.
    return sqlite3_changes(sqlite3_db_handle(m_statement));
}

int SqlStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

const char* SqlStatement::columnName(int column) const {
    return sqlite3_column_name(m_statement, column);
}

bool SqlStatement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool SqlStatement::isInteger(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER;
}

bool SqlStatement::isReal(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_FLOAT;
}

bool SqlStatement::isText(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_TEXT;
}

// SQLite converts other storage classes here, and NULL reads as 0; test with isInteger or isNull
// first where that matters.
qint64 SqlStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double SqlStatement::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

QString SqlStatement::text(int column) const {
    // The text call comes before the byte count, because it may convert the value and so change
    // its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqlStatement::bytes(int column) const {
    // The type is asked first, since it is no longer defined once a read has converted the value.
    if (sqlite3_column_type(m_statement, column) == SQLITE_BLOB) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QByteArray(text, sqlite3_column_bytes(m_statement, column));
}

// The view points into SQLite's memory, so it also ends when the statement is reset or finalized,
// or when another read converts the column.
QByteArrayView SqlStatement::textView(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

// The storage class of this one value decides, not the column's declared type, so a column can
// give different types from row to row.
QVariant SqlStatement::value(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(integer(column));
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }
    default:
        return {};
    }
}

// Keep one object per column: only the last value is remembered. For "pending", "pending", "paid"
// the text is decoded twice, and the second row shares the first one's string.
QString RepeatedText::read(const SqlStatement& statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.m_statement, column));
    const auto size = size_t(sqlite3_column_bytes(statement.m_statement, column));
    // Equal sizes are checked first, so memcmp stays inside both buffers. m_held keeps an empty
    // first value from matching the empty initial buffer.
    if (m_held && size == m_bytes.size() && std::memcmp(text, m_bytes.data(), size) == 0) return m_text;
    m_bytes.assign(text, size);
    m_text = QString::fromUtf8(text, qsizetype(size));
    m_held = true;
    return m_text;
}

} // namespace quorvane
