/*
 * Makes pictures and encoded bytes for image tests. Pixels are computed or drawn from a seeded
 * generator, so equal arguments give equal pictures; Qt's writer and reader turn them into files
 * and tell what a file holds. pngClaiming instead builds a PNG by hand from checksummed chunks, so
 * its header can state a size that no pixel data backs.
 */
#include "support/test_images.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>

namespace quorvane::test {

QImage gradientImage(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // At width 4 the reds run 0, 63, 127, 191: the division by width keeps them below 255.
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(x * 255 / width, y * 255 / height, 128, alpha ? (x + y) % 256 : 255);
    }
    return image;
}

QImage noiseImage(int width, int height, bool alpha, quint32 seed) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // Without alpha the top byte is forced to 255, which RGB32 expects there.
        for (int x = 0; x < width; ++x)
            line[x] = alpha ? random.generate() : (random.generate() | 0xff000000u);
    }
    return image;
}

namespace {
QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return out;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        // Bitwise CRC with the low bit first: 0 - 1 gives a mask of all ones, so the polynomial is
        // mixed in when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    // The length counts the data alone, while the checksum covers type and data together.
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    return out + body + crc;
}
} // namespace

QByteArray jpegBytes(const QImage& image, int quality) {
    return encoded(image, "JPEG", quality);
}

QByteArray pngBytes(const QImage& image) {
    return encoded(image, "PNG", -1);
}

QByteArray paddedTo(QByteArray bytes, qsizetype size) {
    // Bytes already at or above the size come back unshortened.
    if (bytes.size() < size) bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray imageFormat(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() ? reader.format() : QByteArray();
}

QSize imageSize(const QByteArray& bytes) {
    return QImage::fromData(bytes).size();
}

QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

} // namespace quorvane::test
