#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace quorvane::test {

// A smooth picture (compresses well) or noise (compresses badly), opaque or
// with varying transparency.
QImage gradientImage(int width, int height, bool alpha = false);
QImage noiseImage(int width, int height, bool alpha = false, quint32 seed = 7);

QByteArray jpegBytes(const QImage& image, int quality = 90);
QByteArray pngBytes(const QImage& image);
// Zero bytes after the image's end: decoders ignore them, so the file has the
// given size and still decodes as the same picture.
QByteArray paddedTo(QByteArray bytes, qsizetype size);

// What the bytes decode to: format ("jpeg", "png"; empty when none) and size.
QByteArray imageFormat(const QByteArray& bytes);
QSize imageSize(const QByteArray& bytes);

// A valid PNG header that claims the given dimensions, with hardly any data.
QByteArray pngClaiming(quint32 width, quint32 height);

} // namespace quorvane::test
