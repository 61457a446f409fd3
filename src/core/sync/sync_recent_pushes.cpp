/*
 * Holds each business's unsettled row keys in memory, loading the saved ones on first use through
 * rowsOf, while keep and settle write the set back to the preferences.
 */
#include "core/sync/sync_recent_pushes.h"

#include "platform/preference_store.h"

#include <QStringList>

namespace quorvane {

QString SyncRecentPushes::preferenceKey(const QString& businessId) {
    return QStringLiteral("quorvane_sync_recent_pushes_") + businessId;
}

QSet<QString>& SyncRecentPushes::rowsOf(const QString& businessId) {
    QSet<QString>& rows = m_rows[businessId];
    if (m_preferences && !m_read.contains(businessId)) {
        // Marked before reading, so a value of the wrong kind is not tried again at each call.
        m_read.insert(businessId);
        // A value of another kind cannot be rows this terminal kept: none.
        try {
            for (const QString& row :
                 m_preferences->getStringList(preferenceKey(businessId)).value_or(QStringList()))
                rows.insert(row);
        } catch (const PreferenceTypeError&) {
        }
    }
    return rows;
}

void SyncRecentPushes::keep(const QString& businessId) {
    if (!m_preferences) return;
    const QSet<QString>& rows = rowsOf(businessId);
    // Over 1000 rows the stored list is removed rather than left, so a restart does not load an
    // outdated one.
    if (rows.isEmpty() || rows.size() > kMaxKept) {
        m_preferences->remove(preferenceKey(businessId));
    } else {
        m_preferences->setStringList(preferenceKey(businessId), QStringList(rows.begin(), rows.end()));
    }
}

void SyncRecentPushes::settle(const QString& businessId, const QSet<QString>& placed) {
    QSet<QString>& rows = rowsOf(businessId);
    const qsizetype before = rows.size();
    rows.subtract(placed);
    // Skips the write when none of the placed rows was in the set.
    if (rows.size() != before) keep(businessId);
}

} // namespace quorvane
