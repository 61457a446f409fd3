#pragma once

#include <QDir>
#include <QFuture>
#include <QString>

#include <optional>

namespace quorvane {

// Where stored product images and business logos live on this terminal. The
// database keeps them relative to the application-support directory, or as
// a marker for a picture the cloud has and this terminal has not fetched yet.
class LocalAssetPaths {
public:
    static inline const QString kSyncAssetPrefix = QStringLiteral("sync_asset:");
    static inline const QString kBusinessLogosDir = QStringLiteral("business_logos");
    static inline const QString kProductImagesDir = QStringLiteral("product_images");

    static QDir supportRoot();

    // Trimmed stored value, a file:// address turned into its path; nothing
    // for an empty or blank value. A marker comes back as it is.
    static std::optional<QString> normalizeStoredPath(const std::optional<QString>& stored);

    static bool isSyncAssetMarker(const QString& normalized);

    // The file a stored value points at, worked out off the UI thread. A
    // marker comes back unchanged. A relative path is looked up under the
    // support directory, else taken under the documents directory (older
    // installations kept images there). Stored values come from synced rows,
    // so a path that does not lie inside one of the image folders resolves to
    // nothing rather than reaching arbitrary files.
    static QFuture<std::optional<QString>> resolveToAbsolutePath(const std::optional<QString>& stored);
    static std::optional<QString> resolveToAbsolutePathNow(const std::optional<QString>& stored);

    // True for a path inside one of the image folders of the support or the
    // documents directory.
    static bool isInsideImageFolders(const QString& absolutePath);

    static QDir ensureBusinessLogosDir();
    static QDir ensureProductImagesDir();

    // Empties both image folders and keeps the folders. A link is removed,
    // never what it points at. An entry that cannot be deleted is skipped;
    // a folder that cannot be listed throws.
    static void clearCachedAssetDirectories();
};

} // namespace quorvane
