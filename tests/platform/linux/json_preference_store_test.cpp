/*
 * Checks that preferences survive on disk with their kinds intact and that bad input stays
 * contained. Values are written by one store and read by a second on the same path, a read as the
 * wrong kind throws, and an unreadable file or a failed write leaves a usable store.
 */
#include "platform/linux/json_preference_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvane;

TEST(JsonPreferenceStore, KeepsKindsAcrossReopen) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/sub/prefs.json";
    {
        JsonPreferenceStore store(path);
        store.setBool("b", true);
        // This is 2^53 + 1. Passed through a double it would come back as 9007199254740992.
        store.setInt("i", 9'007'199'254'740'993LL); // beyond a double's exact range
        store.setDouble("d", 1.5);
        store.setString("s", "text");
        store.setStringList("l", {"a", "b"});
        store.setString("gone", "x");
        store.remove("gone");
    }
    JsonPreferenceStore reopened(path);
    EXPECT_EQ(reopened.getBool("b"), true);
    EXPECT_EQ(reopened.getInt("i"), 9'007'199'254'740'993LL);
    EXPECT_EQ(reopened.getDouble("d"), 1.5);
    EXPECT_EQ(reopened.getString("s"), QString("text"));
    EXPECT_EQ(reopened.getStringList("l"), QStringList({"a", "b"}));
    EXPECT_EQ(reopened.getString("gone"), std::nullopt);
    EXPECT_EQ(reopened.getBool("missing"), std::nullopt);
}

TEST(JsonPreferenceStore, ValueOfAnotherKindIsAReadError) {
    QTemporaryDir dir;
    JsonPreferenceStore store(dir.path() + "/prefs.json");
    store.setString("flag", "true");
    EXPECT_THROW(store.getBool("flag"), PreferenceTypeError);
    // A whole number is not widened to a double on reading, so getDouble needs a value stored with
    // setDouble.
    store.setInt("n", 1);
    EXPECT_THROW(store.getDouble("n"), PreferenceTypeError);
}

TEST(JsonPreferenceStore, CorruptFileStartsEmptyAndFailedWriteKeepsOldValue) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/prefs.json";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{not json");
    }
    JsonPreferenceStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    store.setBool("a", true);

    // A folder in place of the file makes the next write fail.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    // The store must not keep a value it could not save: the setter throws and memory still holds
    // the earlier true.
    EXPECT_THROW(store.setBool("a", false), std::runtime_error);
    EXPECT_EQ(store.getBool("a"), true);
}
