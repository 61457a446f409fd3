#pragma once

#include "core/database/sql/sql_row.h"
#include "core/database/sql/sql_statement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane {

// The one SQLite connection of a database object. It lives on the database's
// worker thread and is only ever touched there: bodies passed to
// AppDatabase::run/transaction receive it.
class SqlConnection {
public:
    enum class Access { readWrite, readOnly };

    // Opens (or creates) the file; throws SqliteException on failure. A
    // read-only connection opens an existing file and refuses every write
    // (it may still checkpoint the WAL, which changes no data).
    explicit SqlConnection(const QString& filePath, Access access = Access::readWrite);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Runs one statement (or several without parameters) with positional `?`
    // parameters; returns the number of rows changed. Raw SQL does not make
    // live queries re-run: call markTableChanged for that.
    int execute(const QString& sql, const QVariantList& params = {});
    QList<SqlRow> select(const QString& sql, const QVariantList& params = {});
    std::optional<SqlRow> selectOne(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowId() const;

    // The statement of one shape, prepared on its first use and kept, so a
    // repeated call neither builds nor hashes its SQL text; buildSql runs only
    // on that first use.
    template <typename BuildSql>
    SqlStatement prepared(const StatementShape& shape, BuildSql&& buildSql) {
        if (sqlite3_stmt* cached = m_shapes.value(shape)) return SqlStatement(cached, false);
        return prepareShape(shape, buildSql());
    }

    // Runs body in a transaction: BEGIN IMMEDIATE at the outermost level, a
    // savepoint when nested. Any exception rolls back (to the savepoint) and
    // is passed on; table changes are announced only at the outermost commit.
    template <typename F>
    auto transaction(F&& body) -> std::invoke_result_t<F, SqlConnection&> {
        beginTransaction();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, SqlConnection&>>) {
                body(*this);
                commitTransaction();
            } else {
                auto result = body(*this);
                commitTransaction();
                return result;
            }
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }
    bool inTransaction() const { return !m_transactionChanges.empty(); }

    // A transaction for a bulk write of thousands of rows: the page cache grows
    // to hold its pages until commit, instead of spilling them into the WAL and
    // reading them back, and returns to its size afterwards.
    template <typename F>
    auto bulkTransaction(F&& body) -> std::invoke_result_t<F, SqlConnection&> {
        struct Restore {
            SqlConnection& connection;
            qint64 size;
            ~Restore() { connection.restorePageCache(size); }
        } restore{*this, widenPageCache()};
        return transaction(std::forward<F>(body));
    }

    // Records that a table changed; held back until the enclosing transaction
    // commits, dropped when it rolls back.
    void markTableChanged(const QString& table);
    void markTablesChanged(const QSet<QString>& tables);
    // Tables changed by committed work since the last call.
    QSet<QString> takeCommittedChanges();

    sqlite3* handle() const { return m_db; }

private:
    sqlite3_stmt* prepareCached(const QString& sql);
    SqlStatement prepareShape(const StatementShape& shape, const QString& sql);
    void bindAll(sqlite3_stmt* statement, const QVariantList& params, const QString& sql);
    int runScript(const QString& sql);
    [[noreturn]] void fail(const QString& sql) const;
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    qint64 widenPageCache();
    void restorePageCache(qint64 size) noexcept;

    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
    QHash<StatementShape, sqlite3_stmt*> m_shapes;
    std::vector<QSet<QString>> m_transactionChanges; // one set per open level
    QSet<QString> m_committedChanges;
};

} // namespace quorvane
