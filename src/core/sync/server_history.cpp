/*
 * Keeps the name of the server history that each business's sync state belongs to, and resets that
 * state when the name changes. meet() compares an answer's name with the stored one, and
 * startOver() marks the business for a full resend and then stores the new name. The name is
 * written outside the database transaction, so the order of the two writes matters.
 */
#include "core/sync/server_history.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "platform/preference_store.h"

#include <qcoro/qcorofuture.h>

namespace quorvane::server_history {

std::optional<QString> named(const QJsonObject& answer) {
    const QJsonValue value = answer.value(QLatin1String("history_id"));
    // Blank text counts as no name, and the trimmed form is what gets compared and stored: " a1 "
    // gives "a1".
    if (!value.isString() || value.toString().trimmed().isEmpty()) return std::nullopt;
    return value.toString().trimmed();
}

QString preferenceKey(const QString& businessId) {
    return QStringLiteral("quorvane_sync_server_history_") + businessId;
}

std::optional<QString> stored(const PreferenceStore& preferences, const QString& businessId) {
    // A value of another kind cannot be a name this terminal kept: none.
    try {
        const std::optional<QString> name = preferences.getString(preferenceKey(businessId));
        // An empty stored text counts as none too, so meet() adopts the next name instead of
        // reporting a change.
        if (name && !name->isEmpty()) return name;
    } catch (const PreferenceTypeError&) {
    }
    return std::nullopt;
}

void remember(PreferenceStore& preferences, const QString& businessId,
              const std::optional<QString>& history) {
    if (history) {
        preferences.setString(preferenceKey(businessId), *history);
    } else {
        preferences.remove(preferenceKey(businessId));
    }
}

Meeting meet(AppDatabase& database, const QString& businessId, const std::optional<QString>& history) {
    if (!history) return Meeting::unnamed;
    PreferenceStore& preferences = database.preferenceStore();
    const std::optional<QString> known = stored(preferences, businessId);
    // history is set by now, so equality here means the same name, never two missing ones.
    if (known == history) return Meeting::known;
    if (known) return Meeting::changed;
    remember(preferences, businessId, history);
    return Meeting::adopted;
}

QCoro::Task<void> startOver(AppDatabase* database, QString businessId, std::optional<QString> history,
                            QString reason) {
    // The marks first: a stop before the name is kept meets the change again
    // and starts over once more, never the other way round.
    QFuture<void> marked = database->transaction([database, businessId, reason](SqlConnection& c) {
        database->syncDao().markBusinessTreePending(c, businessId);
        database->syncDao().updatePullCursorForBusiness(c, businessId, 0, reason);
    });
    co_await marked;
    marked.waitForFinished(); // rethrows the worker's failure
    remember(database->preferenceStore(), businessId, history);
}

} // namespace quorvane::server_history
