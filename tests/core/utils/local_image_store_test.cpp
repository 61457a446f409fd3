/*
 * Pins how picked pictures are shrunk, re-encoded and stored. Product pictures become JPEG with
 * the longer side at most 1200, and bytes that cannot be decoded are kept as they are. Logos are
 * limited to 1024 pixels and to a byte size, may stay PNG, and are refused with an exception when
 * they cannot fit. The persist functions read a picked file, run the matching compression and
 * write the result under the support directory, returning a relative path that LocalAssetPaths can
 * resolve.
 */
#include "core/config/app_paths.h"
#include "core/utils/local_asset_paths.h"
#include "core/utils/local_image_store.h"
#include "support/test_images.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

struct ProductSizeCase {
    const char* name;
    QSize picked;
    QSize stored;
};

// The shorter side follows the longer one: 3000 x 1200 / 4000 = 900. For the strip, 2 x 1200 /
// 5000 = 0.48 would round to 0, so it is raised to one pixel. Pictures within the limit are never
// enlarged.
const ProductSizeCase kProductSizes[] = {
    {"LandscapePhoto", {4000, 3000}, {1200, 900}},      {"PortraitPhoto", {3000, 4000}, {900, 1200}},
    {"SmallKeepsItsSize", {600, 800}, {600, 800}},      {"AtTheLimit", {1200, 1200}, {1200, 1200}},
    {"SquareOverTheLimit", {1300, 1300}, {1200, 1200}}, {"ThinStripKeepsOnePixel", {5000, 2}, {1200, 1}},
};

class ProductImageSizes : public ::testing::TestWithParam<ProductSizeCase> {};

} // namespace

TEST_P(ProductImageSizes, AreStoredAsJpegWithTheLongerSideAtMost1200) {
    const QByteArray picked = pngBytes(gradientImage(GetParam().picked.width(), GetParam().picked.height()));
    const QByteArray stored = compressProductImage(picked);
    // The input is PNG in every case, so even a picture that keeps its size is encoded again.
    EXPECT_EQ(imageFormat(stored), "jpeg");
    EXPECT_EQ(imageSize(stored), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(, ProductImageSizes, ::testing::ValuesIn(kProductSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProductImageCompression, KeepsBytesThatDoNotDecodeAndNeverDecodesAHugeClaim) {
    const QByteArray text = "not a picture at all";
    EXPECT_EQ(compressProductImage(text), text);
    // A header claiming 60000 x 60000 pixels would need gigabytes to decode.
    const QByteArray hostile = pngClaiming(60000, 60000);
    EXPECT_EQ(compressProductImage(hostile), hostile);
}

TEST(ProductImageCompression, PutsTransparentPartsOnWhite) {
    // JPEG has no alpha channel, and Qt::transparent is black with zero alpha. Dropping the alpha
    // without painting on white first would store a black picture.
    QImage cutOut(100, 100, QImage::Format_ARGB32);
    cutOut.fill(Qt::transparent);
    const QImage stored = QImage::fromData(compressProductImage(pngBytes(cutOut)));
    // Slightly below 255 to leave room for JPEG loss.
    EXPECT_GT(qGray(stored.pixel(50, 50)), 240);
}

TEST(ScaledDimension, MakesTheLongerSide1200AndTheOtherProportional) {
    // The first argument is the side to scale, the second the other side; swapping 4000 and 3000
    // gives 1200 or 900. For 1 and 5000 the result 0.24 is raised to 1.
    EXPECT_EQ(scaledDimension(800, 600), 800);
    EXPECT_EQ(scaledDimension(4000, 3000), 1200);
    EXPECT_EQ(scaledDimension(3000, 4000), 900);
    EXPECT_EQ(scaledDimension(1300, 1300), 1200);
    EXPECT_EQ(scaledDimension(1, 5000), 1);
    // 1000 x 1200 / 2400 = 500; 1001 x 0.5 = 500.5 rounds away from zero.
    EXPECT_EQ(scaledDimension(1001, 2400), 501);
}

TEST(LogoCompression, ScalesTo1024AndKeepsTransparencyAsPng) {
    const CompressedLogo clear = compressBusinessLogoFile(pngBytes(gradientImage(2000, 1000, true)));
    EXPECT_EQ(clear.extension, ".png");
    EXPECT_EQ(imageFormat(clear.bytes), "png");
    EXPECT_EQ(imageSize(clear.bytes), QSize(1024, 512));
    // The extension names the stored file, so it has to agree with the format of the bytes.
    EXPECT_LE(clear.bytes.size(), kLogoMaxBytes);

    const CompressedLogo opaque = compressBusinessLogoFile(pngBytes(gradientImage(2000, 1000)));
    EXPECT_EQ(opaque.extension, ".jpg");
    EXPECT_EQ(imageFormat(opaque.bytes), "jpeg");
    EXPECT_EQ(imageSize(opaque.bytes), QSize(1024, 512));

    const CompressedLogo small = compressBusinessLogoFile(jpegBytes(gradientImage(300, 500)));
    EXPECT_EQ(imageSize(small.bytes), QSize(300, 500));
}

TEST(LogoCompression, ShrinksPicturesThatStayOver512KiBUntilTheyFit) {
    // Noise hardly compresses: 1024 x 512 RGBA is 2 MiB as PNG.
    const CompressedLogo noisy = compressBusinessLogoFile(pngBytes(noiseImage(2000, 1000, true)));
    EXPECT_EQ(noisy.extension, ".png");
    EXPECT_LE(noisy.bytes.size(), kLogoMaxBytes);
    const QSize size = imageSize(noisy.bytes);
    // Scaling to 1024 is not enough here, so a width below it shows that further shrinking took
    // place.
    EXPECT_LT(size.width(), 1024);
    // Both sides are rounded to whole pixels, so the ratio can only be close to 2.
    EXPECT_NEAR(double(size.width()) / size.height(), 2.0, 0.02);

    const CompressedLogo photo = compressBusinessLogoFile(jpegBytes(noiseImage(1500, 1500), 100));
    EXPECT_EQ(photo.extension, ".jpg");
    EXPECT_LE(photo.bytes.size(), kLogoMaxBytes);
}

TEST(LogoCompression, StoresSmallUndecodableBytesAndRefusesWhatCannotFit) {
    EXPECT_EQ(compressBusinessLogoFile({}).extension, ".jpg");
    // Undecodable bytes are kept while they are within the limit; the first case below is the same
    // junk one byte over it.
    const QByteArray smallJunk(1000, 'x');
    EXPECT_EQ(compressBusinessLogoFile(smallJunk).bytes, smallJunk);
    EXPECT_EQ(compressBusinessLogoFile(smallJunk).extension, ".jpg");

    // The second case would decode and fit easily at 100 x 100, so only the length of its source
    // can refuse it. In the third, 1024 x 128 x 4 bytes is already 512 KiB before PNG adds its
    // headers and a filter byte per row.
    const QByteArray cases[] = {
        QByteArray(kLogoMaxBytes + 1, 'x'),
        paddedTo(jpegBytes(gradientImage(100, 100)), kLogoMaxSourceBytes + 1),
        // 128 pixels high cannot shrink, and noise of that size stays over 512 KiB as PNG.
        pngBytes(noiseImage(1024, 128, true)),
    };
    for (const QByteArray& bytes : cases) {
        try {
            compressBusinessLogoFile(bytes);
            ADD_FAILURE() << "stored a logo of " << bytes.size() << " bytes";
        } catch (const LogoTooLargeException& e) {
            // The exception carries the size of what was picked, not of the last attempt to shrink
            // it.
            EXPECT_EQ(e.sourceBytes(), bytes.size());
        }
    }
}

class PersistPicture : public ::testing::Test {
protected:
    // Each call overwrites the same file, so use one pick before making the next. The file is
    // closed on return, which flushes the bytes before anyone reads them. EXPECT is used because
    // ASSERT needs a function returning void.
    QString picked(const QByteArray& bytes) {
        const QString path = dir.filePath("picked.img");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray stored(const QString& relative) {
        QFile file(applicationSupportDirectory() + "/" + relative);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return file.readAll();
    }
    QTemporaryDir dir;
};

TEST_F(PersistPicture, WritesANewFileInTheImageFolderAndGivesItsRelativePath) {
    const QString first = persistProductImage(picked(pngBytes(gradientImage(4000, 3000))));
    EXPECT_TRUE(first.startsWith("product_images/")) << first.toStdString();
    EXPECT_TRUE(first.endsWith(".jpg"));
    EXPECT_EQ(imageSize(stored(first)), QSize(1200, 900));
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(first), applicationSupportDirectory() + "/" + first);

    // The pick has the same path as the first one, yet it must get a new name and leave the first
    // stored file untouched.
    const QString again = persistProductImage(picked(pngBytes(gradientImage(10, 10))));
    EXPECT_NE(again, first);
    EXPECT_EQ(imageSize(stored(first)), QSize(1200, 900));

    const QString logo = persistBusinessLogo(picked(pngBytes(gradientImage(2000, 1000, true))));
    EXPECT_TRUE(logo.startsWith("business_logos/")) << logo.toStdString();
    EXPECT_TRUE(logo.endsWith(".png"));
    EXPECT_EQ(imageSize(stored(logo)), QSize(1024, 512));
}

TEST_F(PersistPicture, LeavesNoFileWhenThePickCannotBeStored) {
    const QDir logos(applicationSupportDirectory() + "/business_logos");
    // Other tests store logos in this folder too, so the count is compared with its earlier value
    // and not with zero.
    const qsizetype before = logos.entryList(QDir::Files).size();
    EXPECT_THROW(persistProductImage(dir.filePath("gone.jpg")), std::runtime_error);
    EXPECT_THROW(persistBusinessLogo(picked(QByteArray(kLogoMaxBytes + 1, 'x'))), LogoTooLargeException);
    EXPECT_EQ(logos.entryList(QDir::Files).size(), before);
}

} // namespace quorvane::test
