/*
 * Checks how a picture is made ready for upload: sent as stored, scaled, re-encoded or refused,
 * and under which file name. Generated images are padded or filled with noise to land on the
 * intended side of the size limits, and the results are decoded again to check format and
 * dimensions. The remaining tests cover name cleaning and reading from disk.
 */
#include "core/sync/sync_asset_preparation.h"
#include "support/test_images.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {
constexpr qsizetype kMiB = 1024 * 1024;
} // namespace

TEST(SyncAssetPreparation, SendsSmallPicturesAsStoredAndScalesWideOnes) {
    const QByteArray fits = paddedTo(jpegBytes(gradientImage(1500, 1000)), kMiB * 3 / 2);
    const PreparedSyncAsset same = prepareSyncAssetUploadBytes(fits, "/data/product_images/p1.jpg");
    EXPECT_EQ(same.bytes, fits);
    EXPECT_EQ(same.fileName, "p1.jpg");

    // Padded to the same 1.5 MiB as the picture above, so the dimensions alone cause the scaling.
    const QByteArray wide = paddedTo(jpegBytes(gradientImage(3000, 2000)), kMiB * 3 / 2);
    const PreparedSyncAsset scaled = prepareSyncAssetUploadBytes(wide, "p2.jpg");
    EXPECT_EQ(scaled.fileName, "sync_upload.jpg");
    EXPECT_EQ(imageFormat(scaled.bytes), "jpeg");
    // The width is brought down to 2048 and the height follows: 2000 * 2048 / 3000 = 1365.3, so
    // 1365.
    EXPECT_EQ(imageSize(scaled.bytes), QSize(2048, 1365));

    // Over 2 MiB but still a picture: re-encoded until it fits.
    const QByteArray heavy = jpegBytes(noiseImage(1500, 1100), 100);
    // These two guards keep the noise picture between the limits; outside them the test would
    // exercise passing through or refusal instead.
    ASSERT_GT(heavy.size(), kSyncAssetMaxUploadBytes);
    ASSERT_LE(heavy.size(), kSyncAssetMaxSourceBytes);
    const PreparedSyncAsset reduced = prepareSyncAssetUploadBytes(heavy, "p3.jpg");
    EXPECT_EQ(reduced.fileName, "sync_upload.jpg");
    EXPECT_LE(reduced.bytes.size(), kSyncAssetMaxUploadBytes);

    // Small bytes that are no picture go unchanged.
    EXPECT_EQ(prepareSyncAssetUploadBytes("plain text", "notes.txt").bytes, "plain text");
}

TEST(SyncAssetPreparation, RefusesWhatCannotBeBroughtUnder2MiB) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case is refused for its source size although 100 x 100 pixels would shrink easily.
    // The second is within the source limit, but there is no picture to re-encode.
    const Case cases[] = {
        {"over 10 MiB, even a picture", paddedTo(jpegBytes(gradientImage(100, 100)), 12 * kMiB)},
        {"3 MiB that is no picture", QByteArray(3 * kMiB, 'x')},
    };
    for (const Case& c : cases) {
        try {
            prepareSyncAssetUploadBytes(c.bytes, "big.jpg");
            // Reached only if nothing was thrown. The exception is caught by hand so that its size
            // and message can be checked.
            ADD_FAILURE() << c.name << " was prepared";
        } catch (const SyncAssetTooLargeException& e) {
            EXPECT_EQ(e.sourceBytes(), c.bytes.size()) << c.name;
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QString("Asset could not be safely reduced below 2097152 bytes (source: %1 bytes)")
                          .arg(c.bytes.size()))
                << c.name;
        }
    }
}

TEST(SyncAssetPreparation, KeepsTransparencyAndOnlyScales) {
    // Opaque noise kept in a format with alpha: scaling cannot round any pixel.
    const QImage source = noiseImage(1400, 700).convertToFormat(QImage::Format_ARGB32);
    const QByteArray png = pngBytes(source);
    ASSERT_GT(png.size(), kSyncAssetMaxUploadBytes);
    const PreparedSyncAsset prepared = prepareSyncAssetUploadBytes(png, "logo.png");
    EXPECT_EQ(prepared.fileName, "sync_upload.png");
    EXPECT_EQ(imageFormat(prepared.bytes), "png");
    EXPECT_LE(prepared.bytes.size(), kSyncAssetMaxUploadBytes);
    // Only scaled, never re-compressed: every pixel sent is one of the source's.
    const QImage sent = QImage::fromData(prepared.bytes).convertToFormat(QImage::Format_ARGB32);
    // Without a real reduction in size the pixel comparison below would prove nothing.
    ASSERT_LT(sent.width(), source.width());
    QSet<QRgb> original;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            original.insert(source.pixel(x, y));
    }
    // Looks up colours, not positions, so a blend of neighbouring pixels would most likely be
    // missing from the set. Steps of 7 sample about one pixel in 49.
    for (int y = 0; y < sent.height(); y += 7) {
        for (int x = 0; x < sent.width(); x += 7)
            ASSERT_TRUE(original.contains(sent.pixel(x, y))) << x << "," << y;
    }
}

TEST(SyncAssetPreparation, CleansTheUploadName) {
    // The directory part goes, each quote becomes an underscore, and the line break is dropped
    // without a replacement.
    EXPECT_EQ(safeAssetBasename("/a/b/my \"best\"\r\nphoto.jpg"), "my _best_photo.jpg");
    EXPECT_EQ(safeAssetBasename("/a/b/"), "sync_upload.jpg");
    EXPECT_EQ(safeAssetBasename(""), "sync_upload.jpg");
    // Nothing is left once the line break is removed, so the fallback name applies, as it does for
    // a path ending in a slash.
    EXPECT_EQ(safeAssetBasename("\r\n"), "sync_upload.jpg");
    EXPECT_EQ(safeAssetBasename("plain.png"), "plain.png");
}

TEST(SyncAssetPreparation, ReadsTheFileAndNamesItByItsLastComponent) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p\"9.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpegBytes(gradientImage(40, 30)));
    // Writes are buffered, so the file is closed before it is read back through its path.
    file.close();
    EXPECT_EQ(prepareSyncAssetUploadFile(path).fileName, "p_9.jpg");
    EXPECT_THROW(prepareSyncAssetUploadFile(dir.filePath("missing.jpg")), std::runtime_error);
}

} // namespace quorvane::test
