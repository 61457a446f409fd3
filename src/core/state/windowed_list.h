#pragma once

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

namespace quorvane {

// A live list that could grow without end, as its subscriber holds it: the
// first rows in list order (a window; more are read on request), and what
// the commits since the previous delivery changed.
template <typename T>
struct WindowedList {
    QList<T> rows;
    // No row lies past the held ones.
    bool complete = true;
    // Read whole (the first delivery, or after a change too large to
    // patch): then changed says nothing and the rows are the truth.
    bool reread = true;
    // The rows that changed and still belong to the list, held or past the
    // window, each once, with its row id at the same index in changedRowIds.
    // A row that left the list is only missing from rows.
    QList<T> changed;
    QList<qint64> changedRowIds;
    // Asks the feed for rows past the held ones; set by the feed.
    std::function<void(qsizetype heldRows)> requestMore;

    // Asks for one more page of rows past the held ones; they arrive as a
    // later delivery with nothing in changed.
    void loadMore() const {
        if (!complete && requestMore) requestMore(rows.size());
    }

    // A delivery that replaces one not yet handed over keeps what that one
    // changed, so a subscriber misses no change.
    static WindowedList coalesce(WindowedList older, WindowedList newer) {
        if (newer.reread) return newer;
        if (older.reread) {
            newer.reread = true;
            return newer;
        }
        QHash<qint64, qsizetype> newest;
        for (qsizetype i = 0; i < newer.changedRowIds.size(); ++i)
            newest.insert(newer.changedRowIds.at(i), i);
        QList<T> changed;
        QList<qint64> rowIds;
        for (qsizetype i = 0; i < older.changedRowIds.size(); ++i) {
            if (newest.contains(older.changedRowIds.at(i))) continue;
            changed.append(std::move(older.changed[i]));
            rowIds.append(older.changedRowIds.at(i));
        }
        changed.append(std::move(newer.changed));
        rowIds.append(std::move(newer.changedRowIds));
        newer.changed = std::move(changed);
        newer.changedRowIds = std::move(rowIds);
        return newer;
    }
};

} // namespace quorvane
