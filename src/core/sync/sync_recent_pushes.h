#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace quorvane {

class PreferenceStore;

// The rows this terminal has sent whose place among the other terminals'
// changes it does not know yet. The server leaves a terminal's own changes
// out of its pulls, so a change of the same row that a later pull brings may
// have reached the server before this terminal's or after it. A row stays
// here until a pull asked after it was sent has read to the server's end;
// changes pulled after that came later than it.
//
// Kept in the preferences too, so a terminal stopped between its push and
// its pull still weighs those rows when it starts again. A set too large to
// write at every push (a whole store sent again) is not kept.
class SyncRecentPushes {
public:
    static constexpr qsizetype kMaxKept = 1000;

    explicit SyncRecentPushes(PreferenceStore* preferences = nullptr)
        : m_preferences(preferences) {}

    static QString key(const QString& table, const QString& rowId) { return table + '/' + rowId; }
    static QString preferenceKey(const QString& businessId);

    void add(const QString& businessId, const QString& table, const QString& rowId) {
        rowsOf(businessId).insert(key(table, rowId));
    }
    // Writes the business's rows through, once the rows about to be sent are added.
    void keep(const QString& businessId);
    QSet<QString> of(const QString& businessId) { return rowsOf(businessId); }
    // These rows were sent before a pull that read to the server's end.
    void settle(const QString& businessId, const QSet<QString>& placed);

private:
    QSet<QString>& rowsOf(const QString& businessId);

    PreferenceStore* m_preferences;
    QHash<QString, QSet<QString>> m_rows;
    // Businesses whose kept rows have been read back.
    QSet<QString> m_read;
};

} // namespace quorvane
