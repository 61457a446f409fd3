/*
 * Checks what the large preview and the small tile show for a product's stored image value: a
 * picture, a placeholder, or a waiting state. Most tests go through show(), which builds both
 * widgets, waits until neither is resolving and returns a snapshot. Others install their own
 * loader to hold back or count loads. That loader is shared state, so the fixture resets it after
 * each test.
 */
#include "shared/widgets/product_image.h"

#include "core/config/app_paths.h"
#include "core/widgets/app_icons.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using Preview = ProductImagePreview::State;
using Tile = ProductImageTile::State;

class ProductImageTest : public ::testing::Test {
protected:
    // The loaders installed below capture locals of their test by reference, so one left in place
    // would point at dead variables in the next test.
    ~ProductImageTest() override { setStoredImageLoader({}); }

    static QString writePicture(const QString& relative, QColor colour) {
        const QString path = applicationSupportDirectory() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    struct Shown {
        Preview preview;
        Tile tile;
        int previewHeight;
        QImage tileImage;
    };
    // Builds both widgets for a stored value and waits for them to settle.
    static Shown show(const std::optional<QString>& stored) {
        ProductImagePreview preview(stored, 120);
        ProductImageTile tile(stored, appIcon(AppIconKind::image, Qt::black), Qt::darkGray);
        preview.resize(300, 120);
        tile.resize(100, 100);
        // Loading finishes asynchronously, so states, height and pixels are taken only after both
        // widgets have left resolving.
        EXPECT_TRUE(waitUntil(
            [&] { return preview.state() != Preview::resolving && tile.state() != Tile::resolving; }));
        return {preview.state(), tile.state(), preview.height(), tile.grab().toImage()};
    }
};

TEST_F(ProductImageTest, AFileInTheImageFolderShowsFillingTheTile) {
    writePicture(QStringLiteral("product_images/red.png"), Qt::red);
    const Shown shown = show(QStringLiteral("  product_images/red.png "));
    EXPECT_EQ(shown.preview, Preview::image);
    EXPECT_EQ(shown.previewHeight, 120);
    EXPECT_EQ(shown.tile, Tile::image);
    // Two samples tell cover from fit at a pixel ratio of 1. Covering a 100x100 tile scales 64x48
    // by 100/48 to about 133x100 and crops the sides. Fitting inside would give 100x75 with bands
    // of about 12 pixels above and below, and the second sample at y = 2 would miss the red.
    EXPECT_EQ(shown.tileImage.pixelColor(50, 50), QColor(Qt::red));
    // Cover-scaled: the 64x48 picture reaches the tile's side edges too.
    EXPECT_EQ(shown.tileImage.pixelColor(shown.tileImage.width() / 2, 2), QColor(Qt::red));
}

struct PlaceholderCase {
    const char* name;
    std::optional<QString> stored;
    Preview preview;
    Tile tile;
};

// The preview separates two failures the tile shows alike: broken is a path inside the image
// folder that yields no picture, while empty means no value or a path that is not accepted. The
// deleted.jpg case relies on no test writing that file.
const PlaceholderCase kPlaceholderCases[] = {
    {"Nothing", std::nullopt, Preview::empty, Tile::fallback},
    {"BlanksOnly", QStringLiteral("   "), Preview::empty, Tile::fallback},
    {"Marker", QStringLiteral("sync_asset:abc123"), Preview::syncAsset, Tile::syncAsset},
    {"DeletedFile", QStringLiteral("product_images/deleted.jpg"), Preview::broken, Tile::fallback},
    {"NotAPicture", QStringLiteral("product_images/garbage.jpg"), Preview::broken, Tile::fallback},
    {"OutsideTheImageFolders", QStringLiteral("/etc/hostname"), Preview::empty, Tile::fallback},
    {"EscapesTheImageFolder", QStringLiteral("product_images/../../../../etc/hostname"), Preview::empty,
     Tile::fallback},
};

class ProductImagePlaceholder : public ProductImageTest,
                                public ::testing::WithParamInterface<PlaceholderCase> {};

TEST_P(ProductImagePlaceholder, ShowsItsPlaceholder) {
    QFile garbage(applicationSupportDirectory() + QStringLiteral("/product_images/garbage.jpg"));
    QDir().mkpath(applicationSupportDirectory() + QStringLiteral("/product_images"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an image");
    garbage.close();

    const auto& c = GetParam();
    const Shown shown = show(c.stored);
    EXPECT_EQ(shown.preview, c.preview);
    EXPECT_EQ(shown.tile, c.tile);
    // An empty preview collapses to no height although show() resized it to 120; broken and marker
    // previews keep the full height for their placeholder.
    EXPECT_EQ(shown.previewHeight, c.preview == Preview::empty ? 0 : 120);
}

INSTANTIATE_TEST_SUITE_P(, ProductImagePlaceholder, ::testing::ValuesIn(kPlaceholderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProductImageTest, WhileResolvingThePreviewSpinsAtFullHeightAndTheTileShowsItsIcon) {
    // The promises are kept here because destroying an unfinished QPromise cancels its future,
    // which would end the resolving state early. Holding them in a list works however many loads
    // the two widgets start.
    QList<std::shared_ptr<QPromise<LoadedStoredImage>>> pending;
    setStoredImageLoader([&](const std::optional<QString>&) {
        auto promise = std::make_shared<QPromise<LoadedStoredImage>>();
        promise->start();
        pending << promise;
        return promise->future();
    });
    ProductImagePreview preview(QStringLiteral("product_images/slow.jpg"), 160);
    ProductImageTile tile(QStringLiteral("product_images/slow.jpg"), appIcon(AppIconKind::image, Qt::black),
                          Qt::darkGray);
    EXPECT_EQ(preview.state(), Preview::resolving);
    EXPECT_EQ(preview.height(), 160);
    EXPECT_EQ(tile.state(), Tile::resolving);

    for (const auto& promise : pending) {
        // A default result carries no picture, so the preview settles as empty and the tile falls
        // back. It has to be added before finish(), after which results are ignored.
        promise->addResult(LoadedStoredImage{});
        promise->finish();
    }
    ASSERT_TRUE(waitUntil([&] { return preview.state() != Preview::resolving; }));
    EXPECT_EQ(preview.state(), Preview::empty);
    ASSERT_TRUE(waitUntil([&] { return tile.state() != Tile::resolving; }));
    EXPECT_EQ(tile.state(), Tile::fallback);
}

TEST_F(ProductImageTest, AMarkerNeverReachesTheFileSystem) {
    int loads = 0;
    setStoredImageLoader([&](const std::optional<QString>&) {
        // The marker is recognised before the loader is asked, also with blanks around it, so this
        // count must stay at zero.
        ++loads;
        return QFuture<LoadedStoredImage>();
    });
    ProductImagePreview preview(QStringLiteral(" sync_asset:k "), 100);
    ProductImageTile tile(QStringLiteral("sync_asset:k"), QIcon(), Qt::gray);
    EXPECT_EQ(preview.state(), Preview::syncAsset);
    EXPECT_EQ(tile.state(), Tile::syncAsset);
    EXPECT_EQ(loads, 0);
}

TEST_F(ProductImageTest, AFileDeletedAfterItWasShownStopsShowing) {
    const QString path = writePicture(QStringLiteral("product_images/gone_later.png"), Qt::blue);
    // This first showing matters: if the picture were remembered by path alone, the second showing
    // would still display it after the file is gone.
    EXPECT_EQ(show(QStringLiteral("product_images/gone_later.png")).tile, Tile::image);
    QFile::remove(path);
    const Shown again = show(QStringLiteral("product_images/gone_later.png"));
    EXPECT_EQ(again.preview, Preview::broken);
    EXPECT_EQ(again.tile, Tile::fallback);
}

} // namespace
} // namespace quorvane::test
