/*
 * Pins how a stored picture path is cleaned up and turned into an absolute one. Normalizing only
 * works on the text: it trims, drops blanks and unwraps file URLs. Resolving then looks in the
 * support directory, falls back to documents, and gives nothing for a path outside the image
 * folders. Sync markers pass through both steps unchanged.
 */
#include "core/utils/local_asset_paths.h"

#include "core/config/app_paths.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

struct NormalizeCase {
    const char* name;
    std::optional<QString> stored;
    std::optional<QString> expected;
};

// Null, empty and blank input all end as no path. An absolute path outside the image folders is
// still accepted at this stage, since the folder check belongs to resolving. The escape %20 is
// decoded, while a file URL that does not parse stays as the text it was.
const NormalizeCase kNormalizeCases[] = {
    {"Null", std::nullopt, std::nullopt},
    {"Empty", QString(), std::nullopt},
    {"BlanksOnly", QStringLiteral("  \t "), std::nullopt},
    {"Trimmed", QStringLiteral("  product_images/a.jpg "), QStringLiteral("product_images/a.jpg")},
    {"MarkerKeptTrimmed", QStringLiteral(" sync_asset:abc/def "), QStringLiteral("sync_asset:abc/def")},
    {"FileUrl", QStringLiteral("file:///tmp/my%20pic.jpg"), QStringLiteral("/tmp/my pic.jpg")},
    {"BadFileUrlKeptAsText", QStringLiteral("file://%zz"), QStringLiteral("file://%zz")},
    {"Absolute", QStringLiteral("/var/x.png"), QStringLiteral("/var/x.png")},
};

class NormalizeStoredPath : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeStoredPath, Normalizes) {
    EXPECT_EQ(LocalAssetPaths::normalizeStoredPath(GetParam().stored), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, NormalizeStoredPath, ::testing::ValuesIn(kNormalizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ResolveToAbsolutePath : public ::testing::Test {
protected:
    // The folder has to come first, because opening a file for writing does not create its
    // parents. ASSERT_TRUE returns from this function only, so after a failure the calling test
    // goes on.
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString support = applicationSupportDirectory();
    const QString documents = documentsDirectory();
};

TEST_F(ResolveToAbsolutePath, PrefersTheSupportDirectoryThenFallsBackToDocuments) {
    touch(support + "/product_images/in_support.jpg");
    touch(documents + "/product_images/in_support.jpg");
    touch(documents + "/business_logos/old.png");

    // The file exists in both places, so this shows the order of the search and not just that it
    // is found. result() waits for the asynchronous form; the calls below use the immediate one.
    EXPECT_EQ(
        LocalAssetPaths::resolveToAbsolutePath(QStringLiteral(" product_images/in_support.jpg ")).result(),
        support + "/product_images/in_support.jpg");
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(QStringLiteral("business_logos/old.png")),
              documents + "/business_logos/old.png");
    // Missing everywhere: still the documents location, the caller finds no file there.
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(QStringLiteral("product_images/gone.jpg")),
              documents + "/product_images/gone.jpg");
}

TEST_F(ResolveToAbsolutePath, KeepsMarkersAndAbsolutePathsInsideTheImageFolders) {
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(QStringLiteral("sync_asset:k1")),
              QStringLiteral("sync_asset:k1"));
    // This test does not create the file: an absolute path inside an image folder is returned as
    // it is.
    const QString inside = support + "/business_logos/logo.png";
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(inside), inside);
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(QUrl::fromLocalFile(inside).toString()), inside);
    EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(QStringLiteral("   ")), std::nullopt);
}

TEST_F(ResolveToAbsolutePath, RefusesPathsThatLeaveTheImageFolders) {
    // The file really exists, so the refusals of secret.txt below come from where it lies and not
    // from its absence.
    touch(support + "/secret.txt");
    const QString refused[] = {
        QStringLiteral("/etc/passwd"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("product_images/../../../../etc/passwd"),
        QStringLiteral("product_images/../secret.txt"),
        QStringLiteral("secret.txt"),
        QStringLiteral("product_images"),
        support + "/product_images_other/x.jpg",
    };
    for (const QString& stored : refused)
        EXPECT_EQ(LocalAssetPaths::resolveToAbsolutePathNow(stored), std::nullopt) << stored.toStdString();
}

TEST(LocalAssetFolders, AreCreatedUnderTheSupportDirectory) {
    // Both calls create the folder if needed and return it, so callers can write there straight
    // away.
    const QDir logos = LocalAssetPaths::ensureBusinessLogosDir();
    const QDir images = LocalAssetPaths::ensureProductImagesDir();
    EXPECT_TRUE(logos.exists());
    EXPECT_TRUE(images.exists());
    EXPECT_EQ(logos.path(), applicationSupportDirectory() + "/business_logos");
    EXPECT_EQ(LocalAssetPaths::supportRoot().path(), applicationSupportDirectory());
}

} // namespace
} // namespace quorvane::test
