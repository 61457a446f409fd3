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
