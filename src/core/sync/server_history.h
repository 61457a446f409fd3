#pragma once

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvane {

class AppDatabase;
class PreferenceStore;

// The server names the history its data belongs to, and makes a new name
// whenever it starts over without its data. A business's pull cursor and the
// rows it marked synced belong to the history they were sent to: a changed
// name means the server lost them, whatever the cursor says (0 looks the same
// in every history). A server that names none leaves the cursor checks alone.
namespace server_history {

// The name an answer gives; none from a server that gives none.
std::optional<QString> named(const QJsonObject& answer);

QString preferenceKey(const QString& businessId);
std::optional<QString> stored(const PreferenceStore& preferences, const QString& businessId);
// Keeps the name, or forgets it when there is none.
void remember(PreferenceStore& preferences, const QString& businessId, const std::optional<QString>& history);

// What one answer's name means for a business.
enum class Meeting {
    unnamed, // the answer names no history
    known,   // the one stored here
    adopted, // none stored yet: this one is stored now
    changed, // another one: the server lost what it had
};
// Adopts a name when none is stored; a changed one is left for the caller to
// keep once it has started over, so that a stop in between starts over again.
// An answer without a name touches nothing.
Meeting meet(AppDatabase& database, const QString& businessId, const std::optional<QString>& history);

// Both sides start over: every row of the business is marked to be sent
// again and the cursor goes back to 0 with the reason, in one transaction;
// then the history is kept (forgotten when none is known, so that the next
// answer's is taken).
QCoro::Task<void> startOver(AppDatabase* database, QString businessId, std::optional<QString> history,
                            QString reason);

} // namespace server_history

} // namespace quorvane
