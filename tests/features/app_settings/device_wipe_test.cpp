/*
 * Checks what a full wipe of the device removes, what it leaves and how far it gets when a step
 * fails. The wipe works in a fixed order that the failure tests make visible: database rows first,
 * then session and preferences, then the product images and last the logos. A failure ends it at
 * that point, with the earlier steps done and the later ones untouched. The tests fill these
 * stores, run the wipe to its end with finish() and compare what remains.
 */
#include "features/app_settings/data/device_wipe.h"

#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/utils/local_asset_paths.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "support/app_scope_fixture.h"
#include "support/task_outcome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The content does not matter, only that the file exists. Opening does not create folders, so the
// parent must be there already; the file is closed when the QFile goes out of scope.
void writeFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Sorting makes the comparison independent of the order in which the store lists its keys.
QStringList sortedKeys(const PreferenceStore& store) {
    QStringList keys = store.keys();
    keys.sort();
    return keys;
}

class DeviceWipeTest : public AppScopeTest {
protected:
    DeviceWipeTest()
        : AppScopeTest(AppConfig::retail(), {.fakeSync = true}) {}

    // Two businesses, the first one's admin signed in and selected.
    QString signInToTwoBusinesses() {
        // The id is returned because some preference keys end in it, and the tests must build the
        // same keys.
        const auto first = addBusiness(QStringLiteral("Corner Shop"));
        addShop(QStringLiteral("Second Shop"));
        scope[authSessionProvider].login(first.admin);
        scope[selectedBusinessIdProvider].set(first.businessId);
        return first.businessId;
    }
    int businessCount() { return scope[businessRepositoryProvider].read()->listAll().result().size(); }
};

TEST_F(DeviceWipeTest, LeavesNoBusinessOrSessionAndOnlyTheDeviceSettingsAndOthersKeys) {
    const QString businessId = signInToTwoBusinesses();
    for (const QString& key : kKeptDevicePreferenceKeys)
        store.setString(key, QStringLiteral("kept"));
    // Neither key is on the kept list, nor does either begin with "quorvane_". They must survive
    // all the same.
    const QStringList othersKeys{QStringLiteral("restaurant_public_menu_notice_v1_") + businessId,
                                 QStringLiteral("window_geometry")};
    for (const QString& key : othersKeys)
        store.setBool(key, true);
    // These must all go: keys for the device, keys that end in a business id, an invented key with
    // the "quorvane_" prefix, and "sync_server_url", which has no such prefix.
    for (const QString& key : {QStringLiteral("quorvane_sync_device_id"),
                               QStringLiteral("quorvane_numbering_device_") + businessId,
                               QStringLiteral("quorvane_sync_policy_epoch_") + businessId,
                               QStringLiteral("quorvane_startup_business_meta_fingerprint_") + businessId,
                               QStringLiteral("quorvane_some_future_key"), QStringLiteral("sync_server_url")})
        store.setString(key, QStringLiteral("gone"));
    // The expected keys below come from the same list the wipe uses, so a change to it would pass
    // unnoticed. The fixed count makes adding or dropping a key a deliberate act.
    ASSERT_EQ(kKeptDevicePreferenceKeys.size(), 19);

    const TaskOutcome outcome = finish(wipeQuorvaneUserDataStores(scope));
    // An empty message means the task ended without a failure.
    ASSERT_EQ(outcome.message(), "");

    EXPECT_EQ(businessCount(), 0);
    EXPECT_FALSE(scope[authSessionProvider].currentStaff());
    EXPECT_FALSE(scope[selectedBusinessIdProvider].state());
    // The whole key set is compared, not single keys, so anything left over fails the test as
    // surely as anything lost.
    QStringList expected = kKeptDevicePreferenceKeys + othersKeys;
    expected.sort();
    EXPECT_EQ(sortedKeys(store), expected);
}

TEST_F(DeviceWipeTest, EmptiesTheImageFoldersWithoutFollowingLinks) {
    const QDir products = LocalAssetPaths::ensureProductImagesDir();
    const QDir logos = LocalAssetPaths::ensureBusinessLogosDir();
    writeFile(products.filePath("p.png"));
    // A plain directory listing leaves out dot files, so a wipe that forgot them would pass
    // without this one.
    writeFile(products.filePath(".hidden.png"));
    // Two levels deep, so removing the files of the top folder alone is not enough.
    ASSERT_TRUE(products.mkpath("nested/deeper"));
    writeFile(products.filePath("nested/deeper/q.jpg"));
    writeFile(logos.filePath("logo.png"));
    // A link to a folder outside: the link goes, the folder and its file stay.
    QTemporaryDir outside;
    writeFile(outside.filePath("precious.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), products.filePath("link")));

    const TaskOutcome outcome = finish(wipeQuorvaneUserDataStores(scope));
    ASSERT_EQ(outcome.message(), "");

    // The folders themselves stay and only their contents go. Hidden and System are asked for
    // because Qt otherwise leaves out dot files and links whose target is missing, and the folder
    // would look empty.
    for (const QDir& dir : {products, logos}) {
        EXPECT_TRUE(dir.exists()) << dir.path().toStdString();
        EXPECT_TRUE(
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
            << dir.path().toStdString();
    }
    // Had the wipe gone through the link, this file outside the image folders would be lost.
    EXPECT_TRUE(QFile::exists(outside.filePath("precious.txt")));
}

TEST_F(DeviceWipeTest, CompletesWhenTheImageFoldersDoNotExist) {
    signInToTwoBusinesses();
    const QDir root = LocalAssetPaths::supportRoot();
    // Makes sure of the premise: signing in has not created the folders as a side effect.
    ASSERT_FALSE(root.exists(LocalAssetPaths::kProductImagesDir));
    ASSERT_FALSE(root.exists(LocalAssetPaths::kBusinessLogosDir));
    EXPECT_EQ(finish(wipeQuorvaneUserDataStores(scope)).message(), "");
    EXPECT_EQ(businessCount(), 0);
}

TEST_F(DeviceWipeTest, AFailingStepStopsTheWipeThereWithTheEarlierStepsDone) {
    signInToTwoBusinesses();
    store.setString(QStringLiteral("quorvane_sync_device_id"), QStringLiteral("device"));
    // An image folder that is a file cannot be listed.
    writeFile(LocalAssetPaths::supportRoot().filePath(LocalAssetPaths::kProductImagesDir));
    // The logos are a valid folder with a file in it, so whether that file survives shows if the
    // wipe went on after the product images failed.
    const QDir logos = LocalAssetPaths::ensureBusinessLogosDir();
    writeFile(logos.filePath("logo.png"));

    const TaskOutcome outcome = finish(wipeQuorvaneUserDataStores(scope));
    EXPECT_TRUE(outcome.failure);

    // Rows, session and sync key are gone, so these steps come before the images and are not
    // undone when a later one fails.
    EXPECT_EQ(businessCount(), 0);
    EXPECT_FALSE(scope[authSessionProvider].currentStaff());
    EXPECT_FALSE(store.keys().contains(QStringLiteral("quorvane_sync_device_id")));
    // The logo is still there because the logos come after the product images, where the wipe
    // ended.
    EXPECT_TRUE(logos.exists("logo.png"));
}

TEST_F(DeviceWipeTest, AFailingDatabaseStepKeepsTheSessionAndEveryPreference) {
    signInToTwoBusinesses();
    store.setString(QStringLiteral("quorvane_sync_device_id"), QStringLiteral("device"));
    // With a table missing, the database step fails, and it is the first one.
    execute(QStringLiteral("DROP TABLE sales"));

    const TaskOutcome outcome = finish(wipeQuorvaneUserDataStores(scope));
    EXPECT_TRUE(outcome.failure);

    // The rows are kept as well, so the member is still signed in to a business that exists. A
    // session or preference cleared before the database step would break that.
    EXPECT_EQ(businessCount(), 2);
    EXPECT_TRUE(scope[authSessionProvider].currentStaff());
    EXPECT_TRUE(scope[selectedBusinessIdProvider].state());
    EXPECT_TRUE(store.keys().contains(QStringLiteral("quorvane_sync_device_id")));
}

} // namespace
} // namespace quorvane::test
