/*
 * Turns stored picture values into absolute paths, creates the image folders on demand and empties
 * them. A stored value is first normalized, then a marker leaves unchanged, and a path is made
 * absolute and must pass the image folder check before it is returned. The asynchronous resolver
 * runs the same steps on a worker thread.
 */
#include "core/utils/local_asset_paths.h"

#include "core/config/app_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <system_error>
#include <vector>

namespace quorvane {

namespace {

bool isUnder(const QString& cleanPath, const QString& folder) {
    // The trailing slash keeps a sibling such as product_images_old from matching product_images;
    // the size check below refuses the folder itself.
    const QString root = QDir::cleanPath(folder) + QLatin1Char('/');
    return cleanPath.startsWith(root) && cleanPath.size() > root.size();
}

bool insideImageFolders(const QString& absolutePath, const QString& support, const QString& documents) {
    if (!QDir::isAbsolutePath(absolutePath)) return false;
    // Cleaning folds ".." segments before the prefix is compared, so a path that climbs out of an
    // image folder does not match by its beginning.
    const QString clean = QDir::cleanPath(absolutePath);
    for (const QString& base : {support, documents}) {
        for (const QString& folder :
             {LocalAssetPaths::kProductImagesDir, LocalAssetPaths::kBusinessLogosDir}) {
            if (isUnder(clean, base + QLatin1Char('/') + folder)) return true;
        }
    }
    return false;
}

QDir ensured(const QString& name) {
    QDir dir(applicationSupportDirectory() + QLatin1Char('/') + name);
    // mkpath also creates missing parent folders, so this works before the support directory
    // exists.
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        throw std::runtime_error("Could not create " + dir.path().toStdString());
    return dir;
}

} // namespace

void LocalAssetPaths::clearCachedAssetDirectories() {
    namespace fs = std::filesystem;
    const QDir root = supportRoot();
    for (const QString& name : {kProductImagesDir, kBusinessLogosDir}) {
        const fs::path folder(QFile::encodeName(root.filePath(name)).toStdString());
        std::error_code error;
        // A missing folder is skipped here, since listing it would throw. A link counts as present
        // even when its target is gone.
        if (!fs::exists(fs::symlink_status(folder, error))) continue;
        // Listing failures (not a folder, no access) end the wipe there.
        std::vector<fs::path> entries;
        // The entries are collected before the first deletion, because it is unspecified whether a
        // directory iterator notices changes made while it runs.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            entries.push_back(entry.path());
        for (const fs::path& entry : entries) {
            std::error_code ignored;
            // remove_all deletes a link itself and does not follow it.
            fs::remove_all(entry, ignored);
        }
    }
}

QDir LocalAssetPaths::supportRoot() {
    return QDir(applicationSupportDirectory());
}

std::optional<QString> LocalAssetPaths::normalizeStoredPath(const std::optional<QString>& stored) {
    if (!stored) return std::nullopt;
    const QString trimmed = stored->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.startsWith(kSyncAssetPrefix)) return trimmed;
    if (trimmed.startsWith(QLatin1String("file://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        // An address that fails strict parsing, or names no local file, falls through and comes
        // back as trimmed text.
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    }
    return trimmed;
}

bool LocalAssetPaths::isSyncAssetMarker(const QString& normalized) {
    return normalized.startsWith(kSyncAssetPrefix);
}

bool LocalAssetPaths::isInsideImageFolders(const QString& absolutePath) {
    return insideImageFolders(absolutePath, applicationSupportDirectory(), documentsDirectory());
}

std::optional<QString> LocalAssetPaths::resolveToAbsolutePathNow(const std::optional<QString>& stored) {
    const auto normalized = normalizeStoredPath(stored);
    if (!normalized) return std::nullopt;
    // A marker has to leave before the path steps: taken as a relative path, it would fail the
    // folder check and be lost.
    if (isSyncAssetMarker(*normalized)) return normalized;

    QString resolved;
    if (QDir::isAbsolutePath(*normalized)) {
        resolved = QDir::cleanPath(*normalized);
    } else {
        const QString inSupport =
            QDir::cleanPath(applicationSupportDirectory() + QLatin1Char('/') + *normalized);
        // Only the support candidate is tested for existence. When it is absent the documents path
        // is taken untested, so the result may name a file that does not exist.
        resolved = QFileInfo::exists(inSupport)
                       ? inSupport
                       : QDir::cleanPath(documentsDirectory() + QLatin1Char('/') + *normalized);
    }
    // Absolute and relative values both pass through this check. For example,
    // product_images/../x.png cleans to x.png directly under the base directory and gives nothing.
    if (!isInsideImageFolders(resolved)) return std::nullopt;
    return resolved;
}

QFuture<std::optional<QString>> LocalAssetPaths::resolveToAbsolutePath(const std::optional<QString>& stored) {
    // The value is captured by copy because the caller's reference may be gone by the time the
    // worker runs.
    return QtConcurrent::run([stored] { return resolveToAbsolutePathNow(stored); });
}

QDir LocalAssetPaths::ensureBusinessLogosDir() {
    return ensured(kBusinessLogosDir);
}

QDir LocalAssetPaths::ensureProductImagesDir() {
    return ensured(kProductImagesDir);
}

} // namespace quorvane
