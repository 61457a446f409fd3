#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quorvane {

inline constexpr qint64 kSyncAssetMaxUploadBytes = 2097152;
inline constexpr qint64 kSyncAssetMaxSourceBytes = 10485760;
inline constexpr int kSyncAssetMaxSide = 2048;

// What goes to the server for one image.
struct PreparedSyncAsset {
    QByteArray bytes;
    QString fileName;
};

// An image that cannot be brought under the upload limit; the push keeps its
// row back instead of sending it.
class SyncAssetTooLargeException : public std::runtime_error {
public:
    explicit SyncAssetTooLargeException(qint64 sourceBytes);
    qint64 sourceBytes() const { return m_sourceBytes; }

private:
    qint64 m_sourceBytes;
};

// Files within 2 MiB and 2048 pixels a side go as stored, under their own
// (cleaned) name; larger images are scaled and re-encoded as
// "sync_upload.jpg" or "sync_upload.png". Throws SyncAssetTooLargeException.
PreparedSyncAsset prepareSyncAssetUploadBytes(const QByteArray& bytes, const QString& fileName);

// The last component of the path, safe inside a quoted header value.
QString safeAssetBasename(const QString& fileName);

// Reads the file at an absolute path and prepares it; read errors throw
// std::runtime_error.
PreparedSyncAsset prepareSyncAssetUploadFile(const QString& filePath);

} // namespace quorvane
