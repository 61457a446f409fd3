/*
 * Hooks into one SQLite connection to learn which rows its transactions change. Updates gather in
 * a pending set, which a commit merges into the committed one and a rollback discards;
 * takeCommitted empties the latter. Comparing SQLite's own change total with the reported rows
 * reveals changes the update hook missed.
 */
#include "core/database/sql/change_capture.h"

#include <sqlite3.h>

namespace quorvane {

ChangeCapture::ChangeCapture(sqlite3* db)
    : m_db(db) {
    sqlite3_update_hook(m_db, &ChangeCapture::onUpdate, this);
    sqlite3_commit_hook(m_db, &ChangeCapture::onCommit, this);
    sqlite3_rollback_hook(m_db, &ChangeCapture::onRollback, this);
    sqlite3_wal_hook(m_db, &ChangeCapture::onWal, this);
    // Changes made before the hooks were installed must not count as unreported.
    m_countedTotal = sqlite3_total_changes64(m_db);
}

ChangeCapture::~ChangeCapture() {
    sqlite3_update_hook(m_db, nullptr, nullptr);
    sqlite3_commit_hook(m_db, nullptr, nullptr);
    sqlite3_rollback_hook(m_db, nullptr, nullptr);
    sqlite3_wal_hook(m_db, nullptr, nullptr);
}

QHash<QString, QSet<qint64>> ChangeCapture::takeCommitted() {
    return std::exchange(m_committed, {});
}

bool ChangeCapture::takeUnreported() {
    const qint64 total = sqlite3_total_changes64(m_db);
    // A DELETE without WHERE on 5 rows: total up 5, reports up 0, so true.
    const bool unreported = total - m_countedTotal > m_reported - m_countedReported;
    m_countedTotal = total;
    m_countedReported = m_reported;
    return unreported;
}

void ChangeCapture::onUpdate(void* self, int, const char* database, const char* table, qint64 rowid) {
    auto* capture = static_cast<ChangeCapture*>(self);
    // Counted before the database check because SQLite's total includes temp tables too.
    ++capture->m_reported;
    if (qstrcmp(database, "main") != 0) return;
    capture->m_pending[QByteArray(table)].insert(rowid);
}

int ChangeCapture::onCommit(void* self) {
    auto* capture = static_cast<ChangeCapture*>(self);
    for (auto it = capture->m_pending.cbegin(); it != capture->m_pending.cend(); ++it)
        capture->m_committed[QString::fromUtf8(it.key())].unite(it.value());
    capture->m_pending.clear();
    // Nonzero would turn the commit into a rollback.
    return 0;
}

void ChangeCapture::onRollback(void* self) {
    static_cast<ChangeCapture*>(self)->m_pending.clear();
}

int ChangeCapture::onWal(void* self, sqlite3*, const char*, int frames) {
    static_cast<ChangeCapture*>(self)->m_walFrames = frames;
    return SQLITE_OK;
}

} // namespace quorvane
