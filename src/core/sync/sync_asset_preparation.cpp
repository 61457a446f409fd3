/*
 * Decides whether an image's bytes can go out as they are or must be scaled and encoded again to
 * meet the byte and side limits. prepareSyncAssetUploadFile() reads the file for
 * prepareSyncAssetUploadBytes(), which chooses by byte size and image header and gives decoded
 * images to resizeAndEncode(). That function lowers the JPEG quality first and the dimensions
 * after, and throws when the result is still too large.
 */
#include "core/sync/sync_asset_preparation.h"

#include "core/utils/bounded_image_decode.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr int kJpegQuality = 85;
constexpr int kShrinkJpegQuality = 75;
constexpr int kMinShrinkSide = 257;

// Keeps the proportions: 4000 x 3000 with a target of 2048 gives 2048 x 1536. The shorter side
// never drops below 1, so a very thin image does not vanish. The size must not be empty, as the
// longer side is the divisor.
QSize longerSideTo(const QSize& size, int target) {
    const int w = size.width();
    const int h = size.height();
    if (w >= h) return {target, std::max(1, int(std::lround(double(h) * target / w)))};
    return {std::max(1, int(std::lround(double(w) * target / h))), target};
}

PreparedSyncAsset resizeAndEncode(QImage image, qint64 sourceBytes) {
    if (image.width() > kSyncAssetMaxSide || image.height() > kSyncAssetMaxSide) {
        image = image.scaled(longerSideTo(image.size(), kSyncAssetMaxSide), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    }
    // PNG keeps the transparency but takes no quality, so such an image can only get smaller
    // through its dimensions.
    const bool png = image.hasAlphaChannel();
    auto encode = [&](int quality) {
        return png ? encodeImage(image, "PNG") : encodeImage(image, "JPEG", quality);
    };
    int quality = kJpegQuality;
    QByteArray out = encode(quality);
    // Quality goes 85, 75, 65, 55, 45 and stops at the first result that fits.
    while (!png && out.size() > kSyncAssetMaxUploadBytes && quality > 45) {
        quality -= 10;
        out = encode(quality);
    }
    // Each round cuts the longer side to 85 percent, 2048 to 1741 for example, and tries JPEG at
    // 75 down to 35. Rounds end once either side is below 257 pixels.
    while (out.size() > kSyncAssetMaxUploadBytes && image.width() >= kMinShrinkSide &&
           image.height() >= kMinShrinkSide) {
        const int longer = std::max(image.width(), image.height());
        const int next = std::clamp(int(std::lround(longer * 0.85)), 1, longer);
        image = image.scaled(longerSideTo(image.size(), next), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        quality = kShrinkJpegQuality;
        out = encode(quality);
        while (!png && out.size() > kSyncAssetMaxUploadBytes && quality > 40) {
            quality -= 10;
            out = encode(quality);
        }
    }
    if (out.size() > kSyncAssetMaxUploadBytes) throw SyncAssetTooLargeException(sourceBytes);
    return {out, png ? QStringLiteral("sync_upload.png") : QStringLiteral("sync_upload.jpg")};
}

} // namespace

SyncAssetTooLargeException::SyncAssetTooLargeException(qint64 sourceBytes)
    : std::runtime_error(QStringLiteral("Asset could not be safely reduced below %1 bytes (source: %2 bytes)")
                             .arg(kSyncAssetMaxUploadBytes)
                             .arg(sourceBytes)
                             .toStdString())
    , m_sourceBytes(sourceBytes) {}

QString safeAssetBasename(const QString& fileName) {
    // With no separator lastIndexOf() gives -1, so the whole name is kept. A path ending in a
    // separator leaves nothing and gets the default name.
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf('\\'));
    QString name = fileName.mid(slash + 1);
    name.replace(QLatin1Char('"'), QLatin1Char('_'));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name.isEmpty() ? QStringLiteral("sync_upload.jpg") : name;
}

PreparedSyncAsset prepareSyncAssetUploadBytes(const QByteArray& bytes, const QString& fileName) {
    const QString name = safeAssetBasename(fileName);
    const qint64 size = bytes.size();
    if (size > kSyncAssetMaxUploadBytes) {
        // Sources above this limit are refused without being decoded; one that cannot be decoded
        // ends in the same exception.
        if (size <= kSyncAssetMaxSourceBytes) {
            if (const auto image = decodeImageBounded(bytes)) return resizeAndEncode(*image, size);
        }
        throw SyncAssetTooLargeException(size);
    }
    // The usual small picture: its header tells whether it needs decoding at all.
    const std::optional<QSize> header = imageHeaderSize(bytes);
    // Bytes without a readable header, or that fail to decode, go as stored, since they already
    // meet the byte limit.
    if (header && (header->width() > kSyncAssetMaxSide || header->height() > kSyncAssetMaxSide)) {
        if (const auto image = decodeImageBounded(bytes)) return resizeAndEncode(*image, size);
    }
    return {bytes, name};
}

PreparedSyncAsset prepareSyncAssetUploadFile(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Could not read " + filePath.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return prepareSyncAssetUploadBytes(file.readAll(), filePath);
}

} // namespace quorvane
