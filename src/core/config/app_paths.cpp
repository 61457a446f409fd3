/*
 * Works out the application's folders from the environment or Qt's generic data location and
 * creates each as it is asked for.
 */
#include "core/config/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvane {

namespace {
QString ensured(const QString& path) {
    QDir().mkpath(path);
    return path;
}
} // namespace

QString applicationDataDirectory() {
    const QString overridden = qEnvironmentVariable("QUORVANE_DATA_DIR");
    // An empty variable counts as unset, and a relative path is resolved against the current
    // working directory.
    if (!overridden.isEmpty()) return ensured(QDir(overridden).absolutePath());
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return ensured(base + QStringLiteral("/Quorvane"));
}

QString documentsDirectory() {
    return ensured(applicationDataDirectory() + QStringLiteral("/documents"));
}

QString applicationSupportDirectory() {
    return ensured(applicationDataDirectory() + QStringLiteral("/support"));
}

QString preferencesFilePath() {
    // Asks for the folder to be created, but not the file.
    return applicationDataDirectory() + QStringLiteral("/preferences.json");
}

} // namespace quorvane
