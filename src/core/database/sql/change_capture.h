#pragma once

#include "core/database/sql/table_changes.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

struct sqlite3;

namespace quorvane {

// Records which rows the writer connection changes, kept until their
// transaction commits and dropped when it rolls back, and how long the WAL
// has grown. Installing it turns SQLite's own checkpoint after commit off:
// the database checkpoints away from the commit path instead.
class ChangeCapture {
public:
    explicit ChangeCapture(sqlite3* db);
    ~ChangeCapture();
    ChangeCapture(const ChangeCapture&) = delete;
    ChangeCapture& operator=(const ChangeCapture&) = delete;

    // Rows changed by transactions committed since the last call, by table.
    QHash<QString, QSet<qint64>> takeCommitted();
    // True when some change since the last call was not reported row by row
    // (a DELETE without WHERE empties a table in one step).
    bool takeUnreported();
    // Frames in the WAL after the last commit.
    int walFrames() const { return m_walFrames; }

private:
    static void onUpdate(void* self, int op, const char* database, const char* table, qint64 rowid);
    static int onCommit(void* self);
    static void onRollback(void* self);
    static int onWal(void* self, sqlite3* db, const char* database, int frames);

    sqlite3* m_db;
    QHash<QByteArray, QSet<qint64>> m_pending;
    QHash<QString, QSet<qint64>> m_committed;
    qint64 m_reported = 0;
    qint64 m_countedTotal = 0;
    qint64 m_countedReported = 0;
    int m_walFrames = 0;
};

} // namespace quorvane
