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

constexpr qint64 kImageDecodeLimitBytes = qint64(kImageDecodeAllocationLimitMb) * 1024 * 1024;

quint8 byteAt(const QByteArray& bytes, qsizetype at) {
    return quint8(bytes.at(at));
}

// What a JPEG decoder holds beside the picture. A progressive or multi-scan
// file is decoded through a whole-image buffer of DCT coefficients, two bytes
// for each of the 64 of a block, per component at its own sampling: 6900 by
// 6900 pixels in colour take about 280 MB there, more than the picture
// itself. A file read in one sequential scan needs a few rows only. Told
// from the frame and scan headers alone; none when they do not read.
std::optional<qint64> jpegDecoderBytes(const QByteArray& bytes) {
    struct Component {
        int h = 1;
        int v = 1;
    };
    int width = 0;
    int height = 0;
    bool progressive = false;
    QList<Component> components;
    int scans = 0;
    qsizetype at = 2;
    const qsizetype size = bytes.size();
    while (at + 1 < size && scans < 2) {
        if (byteAt(bytes, at) != 0xFF) return std::nullopt;
        while (at < size && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= size) break;
        const quint8 marker = byteAt(bytes, at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) break;
        if (at + 2 > size) break;
        const int length = (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1);
        if (length < 2 || at + length > size) break;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8) return std::nullopt;
            height = (byteAt(bytes, at + 3) << 8) | byteAt(bytes, at + 4);
            width = (byteAt(bytes, at + 5) << 8) | byteAt(bytes, at + 6);
            const int count = byteAt(bytes, at + 7);
            if (count == 0 || length < 8 + 3 * count) return std::nullopt;
            components.clear();
            for (int i = 0; i < count; ++i) {
                const quint8 sampling = byteAt(bytes, at + 8 + 3 * i + 1);
                components.append({std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
            // SOF2, SOF6, SOF10 and SOF14 are the progressive frames.
            progressive = (marker & 0x03) == 0x02;
        }
        at += length;
        if (marker == 0xDA) {
            ++scans;
            // Entropy-coded data runs to the next marker that is no stuffed
            // zero and no restart.
            while (at + 1 < size) {
                if (byteAt(bytes, at) == 0xFF) {
                    const quint8 next = byteAt(bytes, at + 1);
                    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
                }
                ++at;
            }
        }
    }
    if (components.isEmpty() || width == 0 || height == 0) return std::nullopt;
    if (!progressive && scans < 2) return 0;
    int maxH = 1;
    int maxV = 1;
    for (const Component& c : components) {
        maxH = std::max(maxH, c.h);
        maxV = std::max(maxV, c.v);
    }
    qint64 total = 0;
    for (const Component& c : components) {
        const qint64 blocksWide = (qint64(width) * c.h + 8 * maxH - 1) / (8 * maxH);
        const qint64 blocksHigh = (qint64(height) * c.v + 8 * maxV - 1) / (8 * maxV);
        total += blocksWide * blocksHigh * 64 * 2;
    }
    return total;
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
        const std::optional<qint64> peak = imageDecodePeakBytes(bytes);
        if (peak && *peak > kImageDecodeLimitBytes) return std::nullopt;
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

std::optional<qint64> imageDecodePeakBytes(const QByteArray& bytes) {
    const std::optional<QSize> declared = imageHeaderSize(bytes);
    if (!declared) return std::nullopt;
    // Four bytes a pixel, as the decoded image holds it.
    qint64 peak = qint64(declared->width()) * declared->height() * 4;
    if (qstrcmp(formatOf(bytes), "jpeg") == 0) peak += jpegDecoderBytes(bytes).value_or(0);
    return peak;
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
