/*
 * Turns absolute image paths stored in the database into paths relative to the application's own
 * directories. migrateAssetPathsToRelative() queues the work on the database, rewrite() walks one
 * column, and relativeStoredAssetPath() decides each new value without touching the database.
 */
#include "core/utils/asset_path_migration.h"

#include "core/config/app_paths.h"
#include "core/database/app_database.h"
#include "core/utils/local_asset_paths.h"

#include <QDir>

namespace quorvane {

namespace {

std::optional<QString> relativeInside(const QString& absolute, const QString& base) {
    const QString relative = QDir(base).relativeFilePath(absolute);
    if (relative.startsWith(QLatin1String(".."))) return std::nullopt;
    return relative;
}

// Rewrites one column of one table.
void rewrite(SqlConnection& connection, const QString& table, const QString& column, const QString& support,
             const QString& documents) {
    const QList<SqlRow> rows =
        connection.select(QStringLiteral("SELECT id, %2 FROM %1 WHERE %2 IS NOT NULL AND "
                                         "TRIM(%2) <> ''")
                              .arg(table, column));
    // The rows are already in a list, so the updates cannot disturb the read.
    for (const SqlRow& row : rows) {
        const QVariant id = row.value(0);
        const QVariant stored = row.value(1);
        if (id.typeId() != QMetaType::QString || stored.typeId() != QMetaType::QString) continue;
        const QString value = stored.toString();
        const QString rewritten = relativeStoredAssetPath(value, support, documents);
        if (rewritten == value) continue;
        // Table and column names go into the text and must be fixed identifiers; the values are
        // bound.
        connection.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table, column),
                           {rewritten, id});
        // Screens that show the picture follow the rewrite.
        connection.markTableChanged(table);
    }
}

} // namespace

QString relativeStoredAssetPath(const QString& stored, const QString& supportDirectory,
                                const QString& documentsDirectory) {
    const QString value = LocalAssetPaths::normalizeStoredPath(stored).value_or(stored);
    if (LocalAssetPaths::isSyncAssetMarker(value) || !QDir::isAbsolutePath(value)) return value;
    // Support is tried first, so it wins if one directory contains the other.
    if (const auto relative = relativeInside(value, supportDirectory)) return *relative;
    if (const auto relative = relativeInside(value, documentsDirectory)) return *relative;
    return value;
}

QFuture<void> migrateAssetPathsToRelative(AppDatabase& database) {
    const QString support = applicationSupportDirectory();
    const QString documents = documentsDirectory();
    // The directories are captured by value because the work may run after this function has
    // returned.
    return database.run([support, documents](SqlConnection& connection) {
        rewrite(connection, QStringLiteral("products"), QStringLiteral("image"), support, documents);
        rewrite(connection, QStringLiteral("businesses"), QStringLiteral("logo"), support, documents);
    });
}

} // namespace quorvane
