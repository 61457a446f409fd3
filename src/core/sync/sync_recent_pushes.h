#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace quorvane {

// The rows this terminal has sent whose place among the other terminals'
// changes it does not know yet. The server leaves a terminal's own changes
// out of its pulls, so a change of the same row that a later pull brings may
// have reached the server before this terminal's or after it. A row stays
// here until a pull asked after it was sent has read to the server's end;
// changes pulled after that came later than it.
class SyncRecentPushes {
public:
    static QString key(const QString& table, const QString& rowId) { return table + '/' + rowId; }

    void add(const QString& businessId, const QString& table, const QString& rowId) {
        m_rows[businessId].insert(key(table, rowId));
    }
    QSet<QString> of(const QString& businessId) const { return m_rows.value(businessId); }
    // These rows were sent before a pull that read to the server's end.
    void settle(const QString& businessId, const QSet<QString>& placed) {
        const auto it = m_rows.find(businessId);
        if (it == m_rows.end()) return;
        it->subtract(placed);
        if (it->isEmpty()) m_rows.erase(it);
    }

private:
    QHash<QString, QSet<QString>> m_rows;
};

} // namespace quorvane
