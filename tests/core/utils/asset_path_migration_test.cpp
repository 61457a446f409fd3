/*
 * Covers turning stored absolute asset paths into ones relative to the app's folders. The
 * table-driven test calls the path function alone with made-up folders, while the last test runs
 * the whole migration on a database in a temporary directory and reads the rows back with SQL.
 */
#include "core/config/app_paths.h"
#include "core/database/app_database.h"
#include "core/utils/asset_path_migration.h"
#include "core/utils/uuid.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

namespace quorvane::test {

namespace {

// Both folders must stay defined above kRewrites, which builds its strings from them during static
// initialisation in order of definition.
const QString kSupport = QStringLiteral("/data/Quorvane/support");
const QString kDocuments = QStringLiteral("/data/Quorvane/documents");

struct RewriteCase {
    const char* name;
    QString stored;
    QString expected;
};

// A shared prefix is not enough: "support-old" begins like the support folder but is a sibling.
// The escaping path resolves to /data/etc/passwd, outside both folders, and is kept as written. A
// file URL outside them still loses its scheme.
const RewriteCase kRewrites[] = {
    {"InsideSupport", kSupport + "/product_images/a.jpg", "product_images/a.jpg"},
    {"InsideDocuments", kDocuments + "/business_logos/l.png", "business_logos/l.png"},
    {"OutsideBothStays", "/home/ann/Pictures/cat.jpg", "/home/ann/Pictures/cat.jpg"},
    {"SiblingWithCommonPrefixStays", kSupport + "-old/a.jpg", kSupport + "-old/a.jpg"},
    {"FileUrlInsideSupport", "file://" + kSupport + "/product_images/b.jpg", "product_images/b.jpg"},
    {"FileUrlOutside", "file:///tmp/c.jpg", "/tmp/c.jpg"},
    {"BlanksAroundARelativePath", "  product_images/d.jpg ", "product_images/d.jpg"},
    {"RelativeStays", "product_images/e.jpg", "product_images/e.jpg"},
    {"MarkerStays", "sync_asset:abc/def", "sync_asset:abc/def"},
    {"PaddedMarkerIsTrimmed", " sync_asset:abc ", "sync_asset:abc"},
    {"EscapingPathStays", kSupport + "/../../etc/passwd", kSupport + "/../../etc/passwd"},
};

class AssetPathRewrite : public ::testing::TestWithParam<RewriteCase> {};

} // namespace

TEST_P(AssetPathRewrite, MakesPathsInsideTheAppFoldersRelative) {
    EXPECT_EQ(relativeStoredAssetPath(GetParam().stored, kSupport, kDocuments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, AssetPathRewrite, ::testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssetPathMigration, RewritesStoredImagesAndLogosAndMarksThemPending) {
    // Declared before the database so that it is destroyed after it; the folder is removed only
    // once the database object is gone.
    QTemporaryDir dir;
    FakeClock clock;
    AppDatabase db(QStringLiteral("quorvane.db"), clock, dir.path());
    // The migration receives nothing but the database, so the rows must use the app's actual
    // support folder instead of kSupport.
    const QString support = applicationSupportDirectory();

    auto business = BusinessesCompanion::insert("Corner Shop", clock.now());
    business.id = generateUuid();
    business.logo = std::optional<QString>(support + "/business_logos/logo.png");
    // Starts as synced so that the "pending" read back below shows a change.
    business.syncStatus = QStringLiteral("synced");
    db.businesses().insert(business).waitForFinished();

    const QStringList images{"file://" + support + "/product_images/p.jpg", "/elsewhere/q.jpg",
                             "sync_asset:k1", "   "};
    for (const QString& image : images) {
        auto product = ProductsCompanion::insert(business.id.value(), image, 1.0, clock.now(), clock.now());
        // The image string doubles as the id, so the entries in the list must differ from each
        // other.
        product.id = image;
        product.image = std::optional<QString>(image);
        // Waiting for each insert keeps rowid in list order, which the query below sorts by.
        db.products().insert(product).waitForFinished();
    }

    migrateAssetPathsToRelative(db).waitForFinished();

    EXPECT_EQ(db.customSelect("SELECT logo, sync_status FROM businesses").result().first().values(),
              (QVariantList{"business_logos/logo.png", "pending"}));
    QStringList stored;
    for (const SqlRow& row : db.customSelect("SELECT image FROM products ORDER BY rowid").result())
        stored << row.value(0).toString();
    // The blank entry keeps its three spaces, although the path function trims padding around real
    // paths and markers.
    EXPECT_EQ(stored, (QStringList{"product_images/p.jpg", "/elsewhere/q.jpg", "sync_asset:k1", "   "}));
}

} // namespace quorvane::test
