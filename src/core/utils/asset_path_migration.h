#pragma once

#include <QFuture>
#include <QString>

namespace quorvane {

class AppDatabase;

// What the start-up rewrite stores for one stored image path: the trimmed
// value (a file:// address as its path); an absolute path inside the support
// directory, else inside the documents directory, relative to it; markers,
// relative paths and other absolute paths as they are.
QString relativeStoredAssetPath(const QString& stored, const QString& supportDirectory,
                                const QString& documentsDirectory);

// Rewrites every stored product image and business logo path that the rule
// above changes, one UPDATE a row, without a transaction: rows already
// rewritten stay so when a later one fails. Database errors reach the caller.
QFuture<void> migrateAssetPathsToRelative(AppDatabase& database);

} // namespace quorvane
