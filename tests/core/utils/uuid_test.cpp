/*
 * Checks the ids from generateUuid by shape, by time and by order. One helper matches the text
 * layout, the other reads back the milliseconds held in the first twelve hex digits. The tests
 * then make ids one by one, in a burst on a single thread, and on four threads at once, comparing
 * them as plain strings.
 */
#include "core/utils/uuid.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quorvane;

namespace {

bool hasVersion4Shape(const QString& id) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return shape.match(id).hasMatch();
}

// The milliseconds a row id leads with.
qint64 millisOf(const QString& id) {
    // Skips the hyphen at index 8, so eight and four hex digits join into one 48-bit number. Text
    // that is not hex gives 0.
    return (id.left(8) + id.mid(9, 4)).toLongLong(nullptr, 16);
}

TEST(GenerateUuid, HasVersion4ShapeAndDiffersEachCall) {
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = generateUuid();
        // 32 hex digits and 4 hyphens make 36.
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(hasVersion4Shape(id)) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000);
}

TEST(GenerateUuid, LeadsWithTheTimeItWasMade) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString id = generateUuid();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // The counter may run ahead of the clock by a millisecond or two after a burst.
    EXPECT_GE(millisOf(id), before);
    EXPECT_LE(millisOf(id), after + 5);
}

// Far more ids than milliseconds pass: the counter keeps them apart and in order.
TEST(GenerateUuid, IdsOfABurstAreUniqueAndSortInTheOrderMade) {
    QStringList ids;
    for (int i = 0; i < 20'000; ++i)
        ids.append(generateUuid());
    // Digits sort before lowercase letters, so string order equals the numeric order of the hex.
    for (qsizetype i = 1; i < ids.size(); ++i)
        ASSERT_LT(ids.at(i - 1), ids.at(i)) << i;
    EXPECT_TRUE(hasVersion4Shape(ids.last()));
}

TEST(GenerateUuid, ThreadsMakingIdsAtOnceNeverShareOne) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5'000;
    // Sized before the threads start: each thread appends only to its own list, so no lock is
    // needed.
    std::vector<QStringList> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[t].append(generateUuid());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QSet<QString> seen;
    for (const QStringList& ids : made) {
        for (qsizetype i = 1; i < ids.size(); ++i)
            ASSERT_LT(ids.at(i - 1), ids.at(i));
        for (const QString& id : ids)
            seen.insert(id);
    }
    EXPECT_EQ(seen.size(), kThreads * kEach);
}

} // namespace
