/*
 * Runs SQL on one SQLite connection and keeps its prepared statements, transaction depth and list
 * of changed tables. execute and select share a cache keyed by SQL text, while prepareShape fills
 * a second one keyed by shape. Each open transaction level has its own set of changed tables: a
 * commit passes the set outward, a rollback drops it, and what the outermost commit leaves is
 * collected by takeCommittedChanges. SQLite failures surface as exceptions built from the
 * connection's last error.
 */
#include "core/database/sql/sql_connection.h"

#include "core/database/database_errors.h"
#include "core/database/sql/sql_bind.h"

#include <QDateTime>

#include <sqlite3.h>

namespace quorvane {

namespace {

// Applies to each cache separately: the text cache is emptied when it is full, the shape cache
// just stops taking entries.
constexpr int kStatementCacheLimit = 256;
// Enough for 50,000 new products with their movements and indexes; only the
// pages a transaction touches are ever allocated.
constexpr qint64 kBulkPageCacheKiB = 64 * 1024;

// Puts a cached statement back to its unstarted, unbound state on every way out, exceptions
// included. Left unreset, a half-read select would hold its read open, and since sqlite3_reset
// keeps bindings, old values would stay in memory until the next use.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement)
        : m_statement(statement) {}
    ~StatementReset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    sqlite3_stmt* m_statement;
};

// Copies the value out, because SQLite's text and blob pointers last only until the next step or
// reset. The length is asked after the pointer, so it is the byte count of the UTF-8 form just
// fetched. NULL becomes an invalid QVariant.
QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
    default:
        return {};
    }
}

} // namespace

SqlConnection::SqlConnection(const QString& filePath, Access access) {
    const QByteArray path = filePath.toUtf8();
    // Each connection is used by one thread at a time (the worker, or one
    // reader), so SQLite's own lock around every call only costs: a read of
    // a large list made a few calls per column, each locking and unlocking.
    const int flags =
        SQLITE_OPEN_NOMUTEX |
        (access == Access::readOnly ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Without the create flag a read-only open fails on a missing file; writes are refused later
    // by query_only, not by the open flags.
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails, and the destructor won't run
        // after a throwing constructor, so it is closed here, after its message has been copied.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteException(rc, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A locked database is retried for up to 5000 ms before a call reports busy.
    sqlite3_busy_timeout(m_db, 5000);
    if (access == Access::readOnly) execute(QStringLiteral("PRAGMA query_only = ON"));
}

// Statements go before the connection, since sqlite3_close_v2 keeps a connection alive until its
// last statement is finalized.
SqlConnection::~SqlConnection() {
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    for (sqlite3_stmt* statement : std::as_const(m_shapes))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

// Reads the connection's latest error, so call it straight after the failing call, before another
// one replaces it.
void SqlConnection::fail(const QString& sql) const {
    throw SqliteException(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
}

// Returns null, without an error, when the text holds no statement or more than one: "A;" is
// cached, "A; B" is not. Trimming removes only white space, so a comment after the semicolon also
// counts as more.
sqlite3_stmt* SqlConnection::prepareCached(const QString& sql) {
    if (sqlite3_stmt* cached = m_statements.value(sql)) return cached;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           &tail) != SQLITE_OK) {
        fail(sql);
    }
    if (!statement) return nullptr; // only white space or a comment
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(statement);
        return nullptr; // several statements: run as a script
    }
    // The 257th distinct text empties the cache and becomes its only entry. Pointers returned
    // earlier die here, so a caller must not keep one across calls.
    if (m_statements.size() >= kStatementCacheLimit) {
        for (sqlite3_stmt* old : std::as_const(m_statements))
            sqlite3_finalize(old);
        m_statements.clear();
    }
    m_statements.insert(sql, statement);
    return statement;
}

// Does no lookup of its own: call it only for a shape not yet in m_shapes, as inserting over an
// entry would drop the old statement unfinalized.
SqlStatement SqlConnection::prepareShape(const StatementShape& shape, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const bool keep = m_shapes.size() < kStatementCacheLimit;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                           &statement, &tail) != SQLITE_OK) {
        fail(sql);
    }
    // A caller's clause must not smuggle in a second statement.
    if (!statement || (tail && QByteArray(tail).trimmed().size() > 0)) {
        sqlite3_finalize(statement);
        throw InvalidArgumentException(QStringLiteral("Parameters need a single statement"));
    }
    // A full cache stops growing rather than finalizing statements a caller
    // may still be stepping; the extra one lives for this use only.
    if (!keep) return SqlStatement(statement, true);
    m_shapes.insert(shape, statement);
    return SqlStatement(statement, false);
}

void SqlConnection::bindAll(sqlite3_stmt* statement, const QVariantList& params, const QString& sql) {
    // SQLite reads an unbound parameter as NULL, so a missing value would otherwise run unnoticed.
    if (sqlite3_bind_parameter_count(statement) != params.size()) {
        throw InvalidArgumentException(QStringLiteral("The statement takes %1 parameters, %2 were given")
                                           .arg(sqlite3_bind_parameter_count(statement))
                                           .arg(params.size()));
    }
    for (int i = 0; i < params.size(); ++i) {
        if (bindVariant(statement, i + 1, params.at(i)) != SQLITE_OK) fail(sql);
    }
}

int SqlConnection::runScript(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    char* error = nullptr;
    // The difference covers the whole script, rows changed by triggers included: two inserts and
    // an update of three rows give 5. A failure midway leaves the earlier statements in effect
    // unless a transaction surrounds them.
    const int before = sqlite3_total_changes(m_db);
    if (sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        fail(sql);
    }
    return sqlite3_total_changes(m_db) - before;
}

int SqlConnection::execute(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* statement = prepareCached(sql);
    if (!statement) {
        if (!params.isEmpty()) {
            throw InvalidArgumentException(QStringLiteral("Parameters need a single statement"));
        }
        return runScript(sql);
    }
    StatementReset reset(statement);
    bindAll(statement, params, sql);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(sql);
    // Meaningful only after an insert, update or delete; other statements leave the earlier count
    // standing.
    return sqlite3_changes(m_db);
}

QList<SqlRow> SqlConnection::select(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* statement = prepareCached(sql);
    if (!statement) throw InvalidArgumentException(QStringLiteral("A select must be a single statement"));
    StatementReset reset(statement);
    bindAll(statement, params, sql);
    auto columns = std::make_shared<SqlRow::Columns>();
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
        columns->names.append(name);
        // When two columns share a name, the name leads to the first; the later one is still in
        // the row's values by position.
        if (!columns->index.contains(name)) columns->index.insert(name, i);
    }
    std::shared_ptr<const SqlRow::Columns> shared = std::move(columns);
    QList<SqlRow> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(columnValue(statement, i));
        rows.append(SqlRow(shared, std::move(values)));
    }
    if (rc != SQLITE_DONE) fail(sql);
    return rows;
}

// Reads the entire result before taking its first row, so a query that can match many should carry
// its own LIMIT.
std::optional<SqlRow> SqlConnection::selectOne(const QString& sql, const QVariantList& params) {
    QList<SqlRow> rows = select(sql, params);
    if (rows.isEmpty()) return std::nullopt;
    return rows.takeFirst();
}

qint64 SqlConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

void SqlConnection::markTableChanged(const QString& table) {
    if (m_transactionChanges.empty()) {
        m_committedChanges.insert(table);
    } else {
        m_transactionChanges.back().insert(table);
    }
}

void SqlConnection::markTablesChanged(const QSet<QString>& tables) {
    for (const QString& table : tables)
        markTableChanged(table);
}

QSet<QString> SqlConnection::takeCommittedChanges() {
    return std::exchange(m_committedChanges, {});
}

// Depth 0 opens the real transaction and takes the write lock at once; deeper levels become
// savepoints s1, s2 and so on. The set is added only after the statement succeeds, so a failed
// begin leaves the depth as it was.
void SqlConnection::beginTransaction() {
    const auto level = m_transactionChanges.size();
    execute(level == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT s%1").arg(level));
    m_transactionChanges.emplace_back();
}

// Needs an open level. The statement runs first: if COMMIT throws, the set is still there for
// rollbackTransaction to remove.
void SqlConnection::commitTransaction() {
    const auto level = m_transactionChanges.size() - 1;
    execute(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE s%1").arg(level));
    QSet<QString> changes = std::move(m_transactionChanges.back());
    m_transactionChanges.pop_back();
    if (m_transactionChanges.empty()) {
        m_committedChanges.unite(changes);
    } else {
        // An inner commit isn't final, so its tables wait in the outer set and vanish if that
        // level rolls back.
        m_transactionChanges.back().unite(changes);
    }
}

void SqlConnection::rollbackTransaction() {
    const auto level = m_transactionChanges.size() - 1;
    m_transactionChanges.pop_back();
    // Some errors (a full disk, an interrupt) already rolled the whole
    // transaction back; a second rollback would fail and hide the first error.
    if (sqlite3_get_autocommit(m_db)) return;
    try {
        if (level == 0) {
            execute(QStringLiteral("ROLLBACK"));
        } else {
            execute(QStringLiteral("ROLLBACK TO s%1").arg(level));
            // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE removes it.
            execute(QStringLiteral("RELEASE s%1").arg(level));
        }
    } catch (const SqliteException&) {
        // The original failure is the one worth reporting.
    }
}

// Returns the earlier setting in its own unit, sign included, to be handed unchanged to
// restorePageCache.
qint64 SqlConnection::widenPageCache() {
    const auto pragma = [this](const QString& sql) {
        const std::optional<SqlRow> row = selectOne(sql);
        return row ? row->value(0).toLongLong() : 0;
    };
    const qint64 previous = pragma(QStringLiteral("PRAGMA cache_size"));
    // A negative size is in KiB, a positive one in pages; a larger cache stays.
    const qint64 previousKiB =
        previous < 0 ? -previous : previous * pragma(QStringLiteral("PRAGMA page_size")) / 1024;
    // A setting of -2000 is 2000 KiB, and 2000 pages of 4096 bytes are 8000 KiB; both are below
    // 65536, so the cache is widened.
    if (previousKiB < kBulkPageCacheKiB)
        execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kBulkPageCacheKiB));
    return previous;
}

void SqlConnection::restorePageCache(qint64 size) noexcept {
    try {
        execute(QStringLiteral("PRAGMA cache_size = %1").arg(size));
    } catch (...) {
        // A cache left larger costs memory, never data.
    }
}

} // namespace quorvane
