#include "core/utils/bounded_image_decode.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace quorvane {

std::optional<QImage> decodeImageBounded(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kImageDecodeAllocationLimitMb);
    // The stored orientation is what the user sees elsewhere.
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return image;
}

std::optional<QSize> imageHeaderSize(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return size;
}

QByteArray encodeImage(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("Could not encode the picture: " + writer.errorString().toStdString());
    }
    return out;
}

} // namespace quorvane
