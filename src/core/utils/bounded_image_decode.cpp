#include "core/utils/bounded_image_decode.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

namespace quorvane {

namespace {

// The formats a picture may arrive in, told by their first bytes. Only
// these decoders ever see outside bytes: the other plug-ins Qt may load
// (ICNS, TGA, TIFF ...) do not all honour the allocation limit.
const char* formatOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return "webp";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("BM")) return "bmp";
    return nullptr;
}

// Four bytes a pixel, as the decoded image holds it.
bool fitsLimit(const QSize& size) {
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    return bytes <= qint64(kImageDecodeAllocationLimitMb) * 1024 * 1024;
}

// A reader of the bytes in the format their first bytes name, never one
// guessed from the content.
struct SniffedReader {
    SniffedReader(const QByteArray& bytes, const char* format) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(false);
    }
    QBuffer buffer;
    QImageReader reader;
};

} // namespace

std::optional<QImage> decodeImageBounded(const QByteArray& bytes) {
    const char* format = formatOf(bytes);
    if (!format) return std::nullopt;
    try {
        SniffedReader sniffed(bytes, format);
        QImageReader& reader = sniffed.reader;
        reader.setAllocationLimit(kImageDecodeAllocationLimitMb);
        // A header that claims more than the limit is refused before any
        // decoder allocates for it.
        const QSize declared = reader.size();
        if (declared.isValid() && !fitsLimit(declared)) return std::nullopt;
        // The stored orientation is what the user sees elsewhere.
        reader.setAutoTransform(true);
        QImage image;
        if (!reader.read(&image) || image.isNull()) return std::nullopt;
        return image;
    } catch (const std::exception&) {
        // std::bad_alloc under a memory limit among them: no picture.
        return std::nullopt;
    }
}

std::optional<QImage> decodeImageFileBounded(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kImageFileMaxBytes + 1);
    if (bytes.size() > kImageFileMaxBytes) return std::nullopt;
    return decodeImageBounded(bytes);
}

std::optional<QSize> imageHeaderSize(const QByteArray& bytes) {
    const char* format = formatOf(bytes);
    if (!format) return std::nullopt;
    try {
        SniffedReader sniffed(bytes, format);
        const QSize size = sniffed.reader.size();
        if (!size.isValid() || size.isEmpty()) return std::nullopt;
        return size;
    } catch (const std::exception&) {
        return std::nullopt;
    }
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
