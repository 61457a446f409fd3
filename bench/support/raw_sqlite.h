/*
 * Wraps a prepared statement that is bound, stepped until no row is left, and reset before it is
 * bound again; a separate helper executes SQL that needs no bindings. Failures in preparing,
 * stepping or executing surface as std::runtime_error. The connection stays the caller's, and
 * statements must be destroyed before it is closed.
 */
#pragma once

// Raw SQLite statements for the stores the benchmarks build and for their raw
// twins: prepared once, bound by position, run and reset.

#include <QByteArray>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace quorvane::bench {

class RawStatement {
public:
    RawStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(m_statement); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    RawStatement& text(int index, const QByteArray& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller may pass a temporary.
        // Positions count from 1.
        sqlite3_bind_text(m_statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RawStatement& integer(int index, qint64 value) {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    RawStatement& real(int index, double value) {
        sqlite3_bind_double(m_statement, index, value);
        return *this;
    }
    RawStatement& null(int index) {
        sqlite3_bind_null(m_statement, index);
        return *this;
    }
    bool step() {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) return true;
        // The class keeps no connection, so the message is fetched through the statement's own
        // handle.
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
        return false;
    }
    void run() {
        // Discards the rows; the reset after it keeps the bindings.
        while (step()) {
        }
        sqlite3_reset(m_statement);
    }
    void reset() { sqlite3_reset(m_statement); }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

inline void rawExec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied first, because the next line frees SQLite's buffer.
        const std::string message = error ? error : "sqlite3_exec failed";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

} // namespace quorvane::bench
