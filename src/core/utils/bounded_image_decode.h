#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quorvane {

// Pictures come from the user's disk and from other terminals through the
// server, so a decode may not take more than this much memory, the image and
// the decoder's own buffers together: a file that claims huge dimensions is
// treated as one that does not decode.
inline constexpr int kImageDecodeAllocationLimitMb = 192;

// The memory a decode of these bytes takes at its peak: the image, and what
// the decoder holds beside it while it works (a progressive JPEG's
// coefficients). None when the header does not read.
std::optional<qint64> imageDecodePeakBytes(const QByteArray& bytes);

// The decoded image, or none when the bytes are no PNG, JPEG, WebP, GIF or
// BMP image, or would need more memory than the limit. Never throws.
std::optional<QImage> decodeImageBounded(const QByteArray& bytes);

// A stored picture file is read no further than this.
inline constexpr qint64 kImageFileMaxBytes = 64LL * 1024 * 1024;
// The same for a stored picture file (which may have come from another
// terminal); none when it cannot be read.
std::optional<QImage> decodeImageFileBounded(const QString& path);

// The dimensions from the image's header alone; none when the header does
// not read.
std::optional<QSize> imageHeaderSize(const QByteArray& bytes);

// Encodes as "PNG" or as "JPEG" of the given quality.
QByteArray encodeImage(const QImage& image, const char* format, int quality = -1);

} // namespace quorvane
