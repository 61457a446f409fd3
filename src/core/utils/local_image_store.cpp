/*
 * Reads a picked picture, reduces it in memory and writes it under a fresh name in the matching
 * image folder. Logos must meet a byte limit, so they go through repeated encoding at lower
 * quality and then smaller size, and fail if that is not enough. Product images have only a side
 * limit and are encoded once. Both finish in the same writing step, which returns the relative
 * path to keep in the database.
 */
#include "core/utils/local_image_store.h"

#include "core/utils/bounded_image_decode.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/uuid.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr int kLogoJpegQuality = 88;
constexpr int kLogoShrinkJpegQuality = 78;
constexpr int kLogoMinShrinkSide = 129;
constexpr int kProductJpegQuality = 70;

// Scales the longer side to the target and the other in proportion: 2000 x 1000 with target 1024
// gives 1024 x 512. The floor of 1 keeps very thin pictures from rounding to an empty size, as
// 5000 x 2 would.
QSize longerSideTo(const QSize& size, int target) {
    const int w = size.width();
    const int h = size.height();
    if (w >= h) return {target, std::max(1, int(std::lround(double(h) * target / w)))};
    return {std::max(1, int(std::lround(double(w) * target / h))), target};
}

// One shrinking step for logos: 1024 x 512 becomes 870 x 435.
QSize shrunkBy85(const QSize& size) {
    const bool heightLonger = size.width() < size.height();
    const int longer = heightLonger ? size.height() : size.width();
    const int next = std::clamp(int(std::lround(longer * 0.85)), 1, longer);
    return longerSideTo(size, next);
}

// JPEG has no transparency: a cut-out product shows on white, not black.
QImage flattened(const QImage& image) {
    if (!image.hasAlphaChannel()) return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

QByteArray readPicked(const QString& pickedFile) {
    QFile file(pickedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Could not read " + pickedFile.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return file.readAll();
}

QString writeNew(const QDir& dir, const QString& folder, const QString& extension, const QByteArray& bytes) {
    const QString name = generateUuid() + extension;
    QSaveFile file(dir.filePath(name));
    // QSaveFile writes to a temporary file and renames it on commit, so a failure at any of these
    // three steps leaves no partial picture under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("Could not store the picture: " + file.errorString().toStdString());
    }
    return folder + QLatin1Char('/') + name;
}

} // namespace

LogoTooLargeException::LogoTooLargeException(qint64 sourceBytes)
    : std::runtime_error(QStringLiteral("The logo could not be brought below %1 bytes (source: %2 bytes)")
                             .arg(kLogoMaxBytes)
                             .arg(sourceBytes)
                             .toStdString())
    , m_sourceBytes(sourceBytes) {}

CompressedLogo compressBusinessLogoFile(const QByteArray& bytes) {
    const QString jpg = QStringLiteral(".jpg");
    // Empty input comes back empty with the .jpg extension instead of throwing.
    if (bytes.isEmpty()) return {bytes, jpg};
    if (bytes.size() > kLogoMaxSourceBytes) throw LogoTooLargeException(bytes.size());
    std::optional<QImage> decoded = decodeImageBounded(bytes);
    if (!decoded) {
        // Bytes that do not decode cannot be reduced, so they are kept unchanged if they already
        // fit.
        if (bytes.size() <= kLogoMaxBytes) return {bytes, jpg};
        throw LogoTooLargeException(bytes.size());
    }
    QImage image = *decoded;
    if (image.width() > kLogoMaxSide || image.height() > kLogoMaxSide) {
        image = image.scaled(longerSideTo(image.size(), kLogoMaxSide), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    }
    // The format is settled once, after the first scaling, and holds for every later attempt.
    const bool png = image.hasAlphaChannel();
    // The image is captured by reference, so later calls encode the shrunken picture. PNG ignores
    // the quality.
    auto encode = [&](int quality) {
        return png ? encodeImage(image, "PNG") : encodeImage(image, "JPEG", quality);
    };

    int quality = kLogoJpegQuality;
    QByteArray out = encode(quality);
    // Full size is tried at qualities 88, 80, 72, 64, 56 and 48, stopping at the first that fits.
    while (!png && out.size() > kLogoMaxBytes && quality > 55) {
        quality -= 8;
        out = encode(quality);
    }
    // PNG skips the quality steps, so shrinking is its only way to get smaller. The loop ends once
    // either side is 128 or less.
    while (out.size() > kLogoMaxBytes && image.width() >= kLogoMinShrinkSide &&
           image.height() >= kLogoMinShrinkSide) {
        // Each pass scales the previous result, so the reductions add up.
        image = image.scaled(shrunkBy85(image.size()), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        out = encode(kLogoJpegQuality);
        // This value is a starting point and is not encoded itself: after the attempt at 88, the
        // next ones are 70, 62, 54 and 46.
        quality = kLogoShrinkJpegQuality;
        while (!png && out.size() > kLogoMaxBytes && quality > 50) {
            quality -= 8;
            out = encode(quality);
        }
    }
    // The exception carries the size of the picked bytes, not of the last attempt.
    if (out.size() > kLogoMaxBytes) throw LogoTooLargeException(bytes.size());
    return {out, png ? QStringLiteral(".png") : jpg};
}

// For 2400 x 1600, the side 2400 gives 1200 and the side 1600 gives 800. Equal sides over the
// limit both give 1200, and a picture within the limit keeps its size.
int scaledDimension(int side, int otherSide) {
    if (side <= kProductImageMaxSide && otherSide <= kProductImageMaxSide) return side;
    if (side >= otherSide) return kProductImageMaxSide;
    return std::max(1, int(std::lround(double(side) * (double(kProductImageMaxSide) / otherSide))));
}

QByteArray compressProductImage(const QByteArray& bytes) {
    const std::optional<QImage> decoded = decodeImageBounded(bytes);
    if (!decoded) return bytes;
    const QImage image = flattened(*decoded);
    const int w = image.width();
    const int h = image.height();
    if (w <= kProductImageMaxSide && h <= kProductImageMaxSide)
        return encodeImage(image, "JPEG", kProductJpegQuality);
    // The two calls with swapped arguments already keep the proportions, hence IgnoreAspectRatio.
    const QImage scaled = image.scaled(scaledDimension(w, h), scaledDimension(h, w), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    return encodeImage(scaled, "JPEG", kProductJpegQuality);
}

QString persistBusinessLogo(const QString& pickedFile) {
    // Compression comes before the folder is created, so a refused logo leaves nothing on disk.
    const CompressedLogo logo = compressBusinessLogoFile(readPicked(pickedFile));
    return writeNew(LocalAssetPaths::ensureBusinessLogosDir(), LocalAssetPaths::kBusinessLogosDir,
                    logo.extension, logo.bytes);
}

QString persistProductImage(const QString& pickedFile) {
    const QByteArray bytes = compressProductImage(readPicked(pickedFile));
    return writeNew(LocalAssetPaths::ensureProductImagesDir(), LocalAssetPaths::kProductImagesDir,
                    QStringLiteral(".jpg"), bytes);
}

} // namespace quorvane
