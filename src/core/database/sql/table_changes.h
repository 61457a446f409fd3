#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace quorvane {

// What committed work changed: the row ids of each table where they are
// known, and the tables that changed as a whole (raw SQL announced by name,
// too many rows to list).
struct TableChanges {
    QHash<QString, QSet<qint64>> rows;
    QSet<QString> whole;

    bool isEmpty() const { return rows.isEmpty() && whole.isEmpty(); }
    bool touches(const QString& table) const { return whole.contains(table) || rows.contains(table); }
    bool touchesAny(const QSet<QString>& tables) const {
        for (const QString& table : tables) {
            if (touches(table)) return true;
        }
        return false;
    }
    void merge(const TableChanges& other) {
        whole.unite(other.whole);
        for (auto it = other.rows.cbegin(); it != other.rows.cend(); ++it) {
            if (!whole.contains(it.key())) rows[it.key()].unite(it.value());
        }
        for (const QString& table : whole)
            rows.remove(table);
    }
};

} // namespace quorvane
