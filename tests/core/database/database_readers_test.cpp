#include "database_fixture.h"

#include <QFile>
#include <QSemaphore>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class DatabaseReadersTest : public DatabaseTest {
protected:
    QFuture<qint64> countBusinesses() {
        return db->read([](SqlConnection& c) {
            return c.selectOne(QStringLiteral("SELECT count(*) FROM businesses"))->value(0).toLongLong();
        });
    }
    QFuture<qint64> addBusiness(const QString& name) {
        return db->businesses().insert(BusinessesCompanion::insert(name, clock.now()));
    }
};

TEST_F(DatabaseReadersTest, ReadSeesEveryWriteAskedForBeforeIt) {
    // Nothing is awaited between a write and the read after it. A read may
    // also see writes asked for after it, never miss one before it.
    QList<QFuture<qint64>> counts;
    for (int i = 0; i < 30; ++i) {
        addBusiness(QString::number(i));
        counts.append(countBusinesses());
    }
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_GE(counts[i].result(), i + 1) << "read " << i;
}

TEST_F(DatabaseReadersTest, ReaderNeverSeesAnUncommittedWriteAndDoesNotWaitForIt) {
    addBusiness(QStringLiteral("Committed")).waitForFinished();
    QSemaphore inserted;
    QSemaphore readDone;
    // Asked for before the write, so it need not wait for it.
    auto seen = db->read([&](SqlConnection& c) {
        if (!inserted.tryAcquire(1, 5000)) return qint64(-1);
        const qint64 count =
            c.selectOne(QStringLiteral("SELECT count(*) FROM businesses"))->value(0).toLongLong();
        readDone.release();
        return count;
    });
    auto write = db->transaction([&](SqlConnection& c) {
        db->businesses().insert(c, BusinessesCompanion::insert(QStringLiteral("Open"), clock.now()));
        inserted.release();
        if (!readDone.tryAcquire(1, 5000)) throw StateException(QStringLiteral("the read never ran"));
    });
    EXPECT_EQ(seen.result(), 1);
    EXPECT_NO_THROW(write.waitForFinished());
    EXPECT_EQ(countBusinesses().result(), 2);
}

TEST_F(DatabaseReadersTest, ReaderRefusesWrites) {
    addBusiness(QStringLiteral("A")).waitForFinished();
    auto write =
        db->read([](SqlConnection& c) { return c.execute(QStringLiteral("DELETE FROM businesses")); });
    try {
        write.waitForFinished();
        FAIL() << "a reader wrote";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryCode(), 8); // SQLITE_READONLY
    }
    EXPECT_EQ(countBusinesses().result(), 1);
}

TEST_F(DatabaseReadersTest, ReadsFollowTheWritersOpeningAndClosing) {
    // The first read of a new file waits for the writer to create it.
    EXPECT_EQ(countBusinesses().result(), 0);

    auto before = countBusinesses();
    db->close().waitForFinished();
    EXPECT_EQ(before.result(), 0);
    EXPECT_THROW(countBusinesses().waitForFinished(), DatabaseClosedException);
    // Closed means every connection is gone, so the file can be replaced.
    EXPECT_TRUE(QFile::remove(filePath()));
}

TEST_F(DatabaseReadersTest, OpeningFailureReachesReads) {
    QFile garbage(filePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            countBusinesses().waitForFinished();
            FAIL() << "a read of a file that is not a database succeeded";
        } catch (const SqliteException& e) {
            EXPECT_EQ(e.primaryCode(), 26); // SQLITE_NOTADB
        }
    }
}

TEST_F(DatabaseReadersTest, BodyOnAReaderCannotStartAnotherOperation) {
    auto nested = db->read([this](SqlConnection&) {
        db->businesses().select();
        return 0;
    });
    EXPECT_THROW(nested.waitForFinished(), StateException);
}

// The WAL's header counts its restarts; the writer restarts it only after a
// checkpoint copied every frame back, so a growing WAL must see one.
quint32 walRestarts(const QString& databasePath) {
    QFile wal(databasePath + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = wal.read(16);
    if (header.size() < 16) return 0;
    return (quint32(quint8(header[12])) << 24) | (quint32(quint8(header[13])) << 16) |
           (quint32(quint8(header[14])) << 8) | quint32(quint8(header[15]));
}

TEST_F(DatabaseReadersTest, GrowingWalIsCheckpointedAndRestarted) {
    const QString businessId = insertBusiness();
    const quint32 before = walRestarts(filePath());
    const QString padding(4000, QLatin1Char('x'));
    for (int batch = 0; batch < 20; ++batch) {
        db->transaction([&, batch](SqlConnection& c) {
            for (int i = 0; i < 60; ++i) {
                db->categories().insert(
                    c, CategoriesCompanion::insert(businessId, padding + QString::number(batch * 60 + i),
                                                   clock.now()));
            }
        });
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            addBusiness(QStringLiteral("tick")).waitForFinished();
            return walRestarts(filePath()) != before;
        },
        std::chrono::seconds(20)));
}

} // namespace
