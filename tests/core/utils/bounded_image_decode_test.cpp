#include "core/utils/bounded_image_decode.h"

#include "support/test_images.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// The bytes Qt's own writer makes in that format; empty when it cannot.
QByteArray written(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// Qt's JPEG of the image: one sequential scan, or progressive.
QByteArray jpeg(const QImage& image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// The same file with other dimensions in its frame header, as a file that
// claims them would have.
QByteArray claimingSize(QByteArray bytes, int width, int height) {
    for (qsizetype at = 2; at + 9 < bytes.size(); ++at) {
        const auto marker = quint8(bytes.at(at + 1));
        if (quint8(bytes.at(at)) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[at + 5] = char(height >> 8);
            bytes[at + 6] = char(height & 0xFF);
            bytes[at + 7] = char(width >> 8);
            bytes[at + 8] = char(width & 0xFF);
            return bytes;
        }
    }
    return {};
}

// One white pixel.
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000000100010000"
                        "02024401003b");

} // namespace

TEST(BoundedImageDecode, DecodesThePictureFormatsAPickerOffers) {
    const QImage image = gradientImage(32, 16);
    for (const char* format : {"png", "jpeg", "webp", "bmp"}) {
        const QByteArray bytes = written(image, format);
        ASSERT_FALSE(bytes.isEmpty()) << format;
        const std::optional<QImage> decoded = decodeImageBounded(bytes);
        ASSERT_TRUE(decoded.has_value()) << format;
        EXPECT_EQ(decoded->size(), QSize(32, 16)) << format;
        EXPECT_EQ(imageHeaderSize(bytes), QSize(32, 16)) << format;
    }
    EXPECT_EQ(decodeImageBounded(kGif)->size(), QSize(1, 1));
}

// Decoders of other formats do not all keep to the allocation limit (an ICNS
// file of a few hundred bytes could ask for gigabytes), so none of them sees
// outside bytes.
TEST(BoundedImageDecode, LeavesEveryOtherFormatUndecoded) {
    const QImage image = gradientImage(32, 32);
    int tried = 0;
    for (const char* format : {"icns", "tga", "tiff", "ico", "ppm", "xpm"}) {
        const QByteArray bytes = written(image, format);
        if (bytes.isEmpty()) continue; // no plug-in for it here
        ++tried;
        EXPECT_FALSE(decodeImageBounded(bytes).has_value()) << format;
        EXPECT_FALSE(imageHeaderSize(bytes).has_value()) << format;
    }
    EXPECT_GT(tried, 0);
    EXPECT_FALSE(decodeImageBounded(pngClaiming(60000, 60000)).has_value());
    EXPECT_FALSE(decodeImageBounded(QByteArray("BM")).has_value());
}

// The limit covers what the decoder holds beside the picture: a
// progressive JPEG is decoded through a whole-image buffer of coefficients,
// two bytes for each of a block's 64, per component at its sampling.
TEST(BoundedImageDecode, CountsAProgressiveJpegsCoefficientsWithinTheLimit) {
    const QImage colour = gradientImage(32, 16);
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    constexpr qint64 kPicture = 6900LL * 6900 * 4;
    constexpr qint64 kLumaBlocks = 863LL * 863;   // 6900 / 8, rounded up
    constexpr qint64 kChromaBlocks = 432LL * 432; // at half the resolution both ways
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 peak;
    } cases[] = {
        {"sequential colour", jpeg(colour, false), kPicture},
        {"progressive colour", jpeg(colour, true), kPicture + (kLumaBlocks + 2 * kChromaBlocks) * 128},
        {"progressive grey", jpeg(grey, true), kPicture + kLumaBlocks * 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        // Small, each decodes.
        ASSERT_TRUE(decodeImageBounded(c.bytes).has_value());
        const QByteArray huge = claimingSize(c.bytes, 6900, 6900);
        ASSERT_FALSE(huge.isEmpty());
        EXPECT_EQ(imageDecodePeakBytes(huge), c.peak);
    }
    // The picture alone would fit; with its coefficients it does not.
    EXPECT_LT(kPicture, qint64(kImageDecodeAllocationLimitMb) * 1024 * 1024);
    EXPECT_FALSE(decodeImageBounded(claimingSize(jpeg(grey, true), 6900, 6900)).has_value());
}

TEST(BoundedImageDecode, ReadsAStoredFileThroughTheSameBounds) {
    QTemporaryDir dir;
    const QString png = dir.filePath("p.png");
    const QString icns = dir.filePath("p.icns");
    ASSERT_TRUE(gradientImage(8, 8).save(png, "PNG"));
    EXPECT_EQ(decodeImageFileBounded(png)->size(), QSize(8, 8));
    if (gradientImage(32, 32).save(icns, "ICNS")) EXPECT_FALSE(decodeImageFileBounded(icns).has_value());
    EXPECT_FALSE(decodeImageFileBounded(dir.filePath("missing.png")).has_value());
}

} // namespace quorvane::test
