/*
 * Runs the application database on SQLite files and checks opening, upgrading, closing, errors
 * that cross threads, transactions, live queries and the triggers that mark rows for sync. Work is
 * handed over as futures, so a test waits on the future or, for results delivered to a subscriber,
 * polls with waitUntil(). Before asserting that nothing more arrived it calls settle(). Raw
 * statements prepare states that the normal calls would not produce, and db.reset() followed by
 * makeDatabase() opens the stored file anew.
 */
#include "database_fixture.h"

#include <QFile>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <optional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class AppDatabaseTest : public DatabaseTest {};

TEST_F(AppDatabaseTest, NewFileGetsTablesTriggersTombstonesAndVersion) {
    // Nothing is opened before the first statement.
    EXPECT_FALSE(QFile::exists(filePath()));
    // This first statement opens the file, so it reads the version that creation has just
    // recorded.
    EXPECT_EQ(rawValue(QStringLiteral("PRAGMA user_version")).toInt(), 30);
    EXPECT_TRUE(QFile::exists(filePath()));

    QSet<QString> tables;
    // Names that begin with sqlite_ belong to SQLite itself and are not part of the schema.
    for (const SqlRow& row : rawSelect(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
        tables.insert(row.value(0).toString());
    }
    QSet<QString> expectedTables{QStringLiteral("sync_states"), QStringLiteral("sync_tombstones"),
                                 QStringLiteral("sync_line_quantity_bases"),
                                 QStringLiteral("sync_line_stamps")};
    for (const QString& table : AppDatabase::syncedTableNames())
        expectedTables.insert(table);
    EXPECT_EQ(tables, expectedTables);
    // Four bookkeeping tables and 13 synced ones. The 13 triggers below match the synced tables
    // one for one.
    EXPECT_EQ(tables.size(), 17);

    QSet<QString> triggers;
    for (const SqlRow& row :
         rawSelect(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"))) {
        triggers.insert(row.value(0).toString());
    }
    EXPECT_EQ(triggers.size(), 13);
    for (const QString& table : AppDatabase::syncedTableNames()) {
        EXPECT_TRUE(triggers.contains(QStringLiteral("trg_%1_sync_pending_on_update").arg(table)))
            << table.toStdString();
    }
    // With WAL, readers can go on while another connection writes. Foreign keys are off, so SQLite
    // accepts a row whose parent is not there.
    EXPECT_EQ(rawValue(QStringLiteral("PRAGMA journal_mode")).toString(), "wal");
    EXPECT_EQ(rawValue(QStringLiteral("PRAGMA foreign_keys")).toInt(), 0);
}

TEST_F(AppDatabaseTest, TriggerAndTombstoneTextsAreExact) {
    // The WHEN clause tells edits from marks. An update that leaves the status at synced or failed
    // turns the row pending, while one that changes the status is left alone. The trigger's own
    // update changes the status, so it could not set off the same trigger again.
    EXPECT_EQ(AppDatabase::syncPendingTriggerSql(QStringLiteral("sales")),
              "CREATE TRIGGER IF NOT EXISTS trg_sales_sync_pending_on_update\n"
              "AFTER UPDATE ON sales\n"
              "FOR EACH ROW\n"
              "WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'\n"
              "BEGIN\n"
              "  UPDATE sales\n"
              "  SET sync_status = 'pending'\n"
              "  WHERE id = NEW.id;\n"
              "END;\n");
    EXPECT_EQ(AppDatabase::syncTombstonesTableSql(), "CREATE TABLE IF NOT EXISTS sync_tombstones (\n"
                                                     "  id TEXT PRIMARY KEY,\n"
                                                     "  business_id TEXT NOT NULL,\n"
                                                     "  target_table TEXT NOT NULL,\n"
                                                     "  target_row_id TEXT NOT NULL,\n"
                                                     "  deleted_at INTEGER NOT NULL,\n"
                                                     "  sync_status TEXT NOT NULL DEFAULT 'pending'\n"
                                                     ")\n");
    // Both steps can run again on an up-to-date store.
    db->run([](SqlConnection& c) {
          AppDatabase::createSyncPendingTriggers(c);
          AppDatabase::ensureSyncTombstonesTable(c);
      }).waitForFinished();
}

// A store opened by an earlier build holds the line quantity table without
// the quantities sent: every open adds them, keeping the rows it has.
TEST_F(AppDatabaseTest, AnEarlierLineQuantityTableGainsItsNewColumns) {
    // Builds the earlier three-column table by hand, with one row that has to survive.
    rawExecute(QStringLiteral("DROP TABLE sync_line_quantity_bases"));
    rawExecute(
        QStringLiteral("CREATE TABLE sync_line_quantity_bases (item_id TEXT PRIMARY KEY, quantity INTEGER "
                       "NOT NULL, changed_here INTEGER NOT NULL)"));
    rawExecute(QStringLiteral("INSERT INTO sync_line_quantity_bases VALUES ('i1', 2, 1)"));
    // The second round finds the columns in place and must neither fail nor add them twice.
    for (int open = 0; open < 2; ++open)
        db->run([](SqlConnection& c) { AppDatabase::ensureLineQuantityTables(c); }).waitForFinished();
    EXPECT_EQ(rawValue(QStringLiteral("SELECT group_concat(name, ' ') FROM "
                                      "pragma_table_info('sync_line_quantity_bases')"))
                  .toString(),
              "item_id quantity changed_here replaced sent");
    // Joining a NULL with || makes the whole text NULL, so IFNULL shows the empty new columns as
    // dashes.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT item_id || ' ' || quantity || ' ' || changed_here || ' ' || "
                                      "IFNULL(replaced, '-') || ' ' || IFNULL(sent, '-') FROM "
                                      "sync_line_quantity_bases"))
                  .toString(),
              "i1 2 1 - -");
}

TEST_F(AppDatabaseTest, CreatesMissingFolderOfTheFile) {
    const QString nested = directory() + QStringLiteral("/a/b");
    AppDatabase database(QStringLiteral("quorvane_restaurant.db"), clock, nested);
    // Creating the object opens nothing; this statement makes the folders a and b and then the
    // file.
    database.customSelect(QStringLiteral("SELECT 1")).waitForFinished();
    // The file name is the database name with .sqlite added.
    EXPECT_TRUE(QFile::exists(nested + QStringLiteral("/quorvane_restaurant.db.sqlite")));
}

TEST_F(AppDatabaseTest, StoreAtCurrentVersionRunsNoCreationStep) {
    // The recorded version stays current, so the next open has no reason to create tables and the
    // dropped one must stay away. Its return would show that creation had run again.
    rawExecute(QStringLiteral("DROP TABLE expenses"));
    db.reset();
    db = makeDatabase();
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'expenses'")).toInt(),
              0);
}

TEST_F(AppDatabaseTest, OlderStoreRunsTheUpgradeStepThenRecordsTheVersion) {
    // Makes the file pass for one written at version 29.
    rawExecute(QStringLiteral("PRAGMA user_version = 29"));
    db.reset();

    db = makeDatabase();
    // With an old store and no step to upgrade it, opening has to fail instead of just recording
    // the new version.
    db->setUpgradeStep({});
    EXPECT_THROW(rawValue(QStringLiteral("SELECT 1")), StateException);
    db.reset();
    {
        AppDatabase probe(QStringLiteral("quorvane.db"), clock, directory());
        // A step that throws must stop the opening with its own exception and leave the version at
        // 29 for the last part of this test.
        probe.setUpgradeStep([](SqlConnection&, int, int) { throw StateException(QStringLiteral("stop")); });
        EXPECT_THROW(probe.customSelect(QStringLiteral("SELECT 1")).waitForFinished(), StateException);
    }

    db = makeDatabase();
    QList<std::pair<int, int>> steps;
    db->setUpgradeStep([&steps](SqlConnection&, int from, int to) { steps.append({from, to}); });
    EXPECT_EQ(rawValue(QStringLiteral("PRAGMA user_version")).toInt(), 30);
    // The step receives the stored version and the wanted one. A single pair starting at 29 also
    // shows that the two failed openings did not record 30.
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{29, 30}}));
}

TEST_F(AppDatabaseTest, OpeningFailureIsRaisedForEveryLaterStatement) {
    QFile garbage(filePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // An empty file would pass for a new database, so this one is filled with bytes that are not
    // an SQLite header.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    int firstCode = 0;
    try {
        rawValue(QStringLiteral("SELECT 1"));
        FAIL() << "opening a file that is not a database succeeded";
    } catch (const SqliteException& e) {
        firstCode = e.primaryCode();
    }
    EXPECT_EQ(firstCode, 26); // SQLITE_NOTADB
    // Goes through a different call than the first statement, to show that the failure belongs to
    // the database and not to one query.
    EXPECT_THROW(db->businesses().select().waitForFinished(), SqliteException);
}

TEST_F(AppDatabaseTest, MissingFolderIsAnOpeningFailure) {
    // A plain file takes the place of the parent folder, so the folder below it cannot be made,
    // whatever rights the user has.
    QFile blocker(directory() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppDatabase database(QStringLiteral("quorvane.db"), clock, blocker.fileName() + QStringLiteral("/sub"));
    EXPECT_THROW(database.customSelect(QStringLiteral("SELECT 1")).waitForFinished(), StateException);
    // Repeated on purpose: the second statement must fail as the first did, not run on a store
    // that is half open.
    EXPECT_THROW(database.customSelect(QStringLiteral("SELECT 1")).waitForFinished(), StateException);
}

TEST_F(AppDatabaseTest, ClosedDatabaseRefusesStatements) {
    insertBusiness();
    db->close().waitForFinished();
    EXPECT_TRUE(db->isClosed());
    // Closing has an exception type of its own, so a caller can tell it from an error in the SQL.
    EXPECT_THROW(db->customSelect(QStringLiteral("SELECT 1")).waitForFinished(), DatabaseClosedException);
    EXPECT_THROW(
        db->businesses().insert(BusinessesCompanion::insert(QStringLiteral("B"), clock.now())).result(),
        DatabaseClosedException);
}

TEST_F(AppDatabaseTest, WorkQueuedBeforeCloseStillRuns) {
    // Not waited for, so the insert may still be in the queue when close() is called.
    auto pending = db->businesses().insert(BusinessesCompanion::insert(QStringLiteral("B"), clock.now()));
    db->close().waitForFinished();
    EXPECT_NO_THROW(pending.waitForFinished());
    // A closed object takes no more statements, so the row is read through a new one on the same
    // file.
    db = makeDatabase();
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), 1);
}

TEST_F(AppDatabaseTest, ExceptionsKeepTheirTypeAcrossTheThread) {
    // The body throws on the database's thread, and result() throws the exception again here with
    // its full type, so the product and both quantities can still be read.
    auto future =
        db->run([](SqlConnection&) -> int { throw InsufficientStockException(QStringLiteral("Tea"), 2, 3); });
    try {
        future.result();
        FAIL() << "no exception";
    } catch (const InsufficientStockException& e) {
        EXPECT_EQ(e.productName(), "Tea");
        EXPECT_EQ(e.available(), 2);
        EXPECT_EQ(e.requested(), 3);
        EXPECT_EQ(e.message(), "Insufficient stock for \"Tea\": available 2, requested 3");
    }

    // The same through co_await, as screens use it. What the coroutine uses
    // comes in as parameters: they live in its frame, while the captures of a
    // lambda called on the spot die with the lambda at its first suspension.
    QString caught;
    bool done = false;
    auto task = [](AppDatabase& database, QString& caught, bool& done) -> QCoro::Task<void> {
        try {
            co_await database.run(
                [](SqlConnection&) { throw StateException(QStringLiteral("Invalid product p1")); });
        } catch (const StateException& e) {
            caught = e.message();
        }
        // Set after the catch block, so the wait below ends with or without an exception, and
        // caught then tells which it was.
        done = true;
    }(*db, caught, done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(caught, "Invalid product p1");
}

TEST_F(AppDatabaseTest, BodyThatStartsAnotherOperationFailsAndRollsBack) {
    auto future = db->transaction([this](SqlConnection& c) {
        // Passing c makes this insert part of the transaction.
        db->businesses().insert(c, BusinessesCompanion::insert(QStringLiteral("Inside"), clock.now()));
        // The QFuture form would run outside this transaction, or never.
        db->businesses().insert(BusinessesCompanion::insert(QStringLiteral("Outside"), clock.now()));
    });
    // The call without a connection makes the whole transaction fail, and the insert that had
    // worked is undone with it, which leaves 0 rows.
    EXPECT_THROW(future.waitForFinished(), StateException);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), 0);
}

TEST_F(AppDatabaseTest, SqliteErrorsCarryCodeAndText) {
    try {
        db->customStatement(QStringLiteral("INSERT INTO nowhere VALUES (1)")).waitForFinished();
        FAIL() << "no exception";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryCode(), 1); // SQLITE_ERROR
        // Matches a part of the text, since SQLite adds the table's name to it.
        EXPECT_TRUE(e.sqliteMessage().contains("no such table")) << e.message().toStdString();
    }
}

// --- transactions and live queries ---------------------------------------------------------

class LiveQueryTest : public DatabaseTest {
protected:
    LiveQuerySubscription watchBusinesses(Emissions<QList<BusinessesData>>& into) {
        return db->businesses().watch({}, {}, QStringLiteral("name"), &m_context, into.receiver());
    }
    // Context of the subscriptions. It lives on the test's thread, which is where the results have
    // to be delivered.
    QObject m_context;
};

TEST_F(LiveQueryTest, EmitsAtOnceOnTheSubscribersThreadAndAfterEachCommittedWrite) {
    Emissions<QList<BusinessesData>> seen;
    auto subscription = watchBusinesses(seen);
    // The first result comes without a write. Waiting for it keeps it apart from the one that the
    // insert causes; otherwise a single run could answer for both.
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    EXPECT_TRUE(seen.values.first().isEmpty());

    insertBusiness(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));
    EXPECT_EQ(seen.values.last().size(), 1);
    for (QThread* thread : seen.threads)
        EXPECT_EQ(thread, QThread::currentThread());
}

TEST_F(LiveQueryTest, CommittedTransactionNotifiesOnceRolledBackOneNever) {
    Emissions<QList<BusinessesData>> seen;
    auto subscription = watchBusinesses(seen);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));

    auto failing = db->transaction([this](SqlConnection& c) {
        db->businesses().insert(c, BusinessesCompanion::insert(QStringLiteral("Lost"), clock.now()));
        throw StateException(QStringLiteral("abort"));
    });
    EXPECT_THROW(failing.waitForFinished(), StateException);
    // Gives an unwanted result the time to arrive. Without this the count could be read too early
    // and pass by luck.
    settle(*db);
    EXPECT_EQ(seen.values.size(), 1);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), 0);

    // Three inserts under one commit should bring a single new result with three rows; a notice
    // for each insert could bring more.
    db->transaction([this](SqlConnection& c) {
          for (const char* name : {"A", "B", "C"}) {
              db->businesses().insert(c, BusinessesCompanion::insert(QString::fromLatin1(name), clock.now()));
          }
      }).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));
    settle(*db);
    EXPECT_EQ(seen.values.size(), 2);
    EXPECT_EQ(seen.values.last().size(), 3);
}

TEST_F(LiveQueryTest, NestedTransactionRollsBackOnlyItsOwnWork) {
    db->transaction([this](SqlConnection& c) {
          db->businesses().insert(c, BusinessesCompanion::insert(QStringLiteral("Kept"), clock.now()));
          // The inner exception undoes the inner insert and is caught before it leaves the outer
          // body, so the outer transaction goes on and commits.
          try {
              c.transaction([this](SqlConnection& inner) {
                  db->businesses().insert(
                      inner, BusinessesCompanion::insert(QStringLiteral("Dropped"), clock.now()));
                  throw StateException(QStringLiteral("inner"));
              });
          } catch (const StateException&) {
          }
      }).waitForFinished();
    const QList<BusinessesData> rows = db->businesses().select().result();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().name, "Kept");
}

// A bulk write widens the page cache for its transaction only: a cache left
// at 64 MiB after a failed import would hold that memory for the session.
TEST_F(LiveQueryTest, BulkTransactionGivesThePageCacheBackWhetherItCommitsOrNot) {
    const auto cacheSize = [](SqlConnection& c) {
        return c.selectOne(QStringLiteral("PRAGMA cache_size"))->value(0).toLongLong();
    };
    // The cache size belongs to a connection, so it is read through run(), the same way the bulk
    // write goes in.
    const qint64 before = db->run(cacheSize).result();
    // The failing round comes first, so the table holds 0 rows after it and 1 after the round that
    // commits.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "rolled back" : "committed");
        auto bulk = db->run([&](SqlConnection& c) {
            return c.bulkTransaction([&](SqlConnection& t) {
                db->businesses().insert(t, BusinessesCompanion::insert(QStringLiteral("Bulk"), clock.now()));
                if (fails) throw StateException(QStringLiteral("abort"));
                // Read inside the transaction, while the cache is still wide. A cache of 64 MiB
                // reads as -65536.
                return cacheSize(t);
            });
        });
        if (fails) {
            EXPECT_THROW(bulk.waitForFinished(), StateException);
        } else {
            EXPECT_LT(bulk.result(), before) << "a negative size is KiB: more negative is larger";
        }
        EXPECT_EQ(db->run(cacheSize).result(), before);
        EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM businesses")).toInt(), fails ? 0 : 1);
    }
}

TEST_F(LiveQueryTest, TwoWatchesOfOneTableBothReEmit) {
    Emissions<QList<BusinessesData>> first;
    Emissions<QList<BusinessesData>> second;
    auto a = watchBusinesses(first);
    auto b = watchBusinesses(second);
    // Both first results are awaited, so the second pair can come from nothing but the insert.
    ASSERT_TRUE(waitUntil([&] { return first.values.size() == 1 && second.values.size() == 1; }));
    insertBusiness();
    ASSERT_TRUE(waitUntil([&] { return first.values.size() == 2 && second.values.size() == 2; }));
}

TEST_F(LiveQueryTest, OnlyWritesToTablesItReadsMakeItRun) {
    Emissions<QList<BusinessesData>> seen;
    auto subscription = watchBusinesses(seen);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    const QString businessId = insertBusiness();
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));

    // Another table, a raw statement and a write that changed nothing: no run.
    db->categories()
        .insert(CategoriesCompanion::insert(businessId, QStringLiteral("Drinks"), clock.now()))
        .waitForFinished();
    // Changes a row without telling the live queries, so the subscriber still holds the earlier
    // name.
    rawExecute(QStringLiteral("UPDATE businesses SET name = 'Raw'"));
    BusinessesCompanion rename;
    rename.name = QStringLiteral("Nobody");
    // No row has this id, so the update commits without changing anything and must not count as a
    // write.
    db->businesses().write(rename, QStringLiteral("id = ?"), {QStringLiteral("missing")}).waitForFinished();
    settle(*db);
    // Still the first result and the one after insertBusiness().
    EXPECT_EQ(seen.values.size(), 2);

    // The sync engine announces its raw writes itself.
    db->notifyTablesChanged({QStringLiteral("businesses")});
    // The notice alone causes this third run, which reads the name left by the raw update.
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 3; }));
    EXPECT_EQ(seen.values.last().first().name, "Raw");
}

TEST_F(LiveQueryTest, DroppedSubscriptionStopsDeliveringAndLetsGoOfWhatItHeld) {
    Emissions<QList<BusinessesData>> seen;
    // The use count shows whether the database still holds a query: this pointer counts 1, and a
    // copy captured by a query adds to it.
    auto held = std::make_shared<int>(0);
    {
        auto subscription = watchBusinesses(seen);
        auto holding = db->watch(
            {QStringLiteral("businesses")}, [held](SqlConnection&) { return *held; }, &m_context, [](int) {});
        ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    }
    // This commit has two uses: it would bring a second result if the dropped subscription were
    // still served, and it gives the database the occasion to find the dropped queries.
    insertBusiness();
    settle(*db);
    EXPECT_EQ(seen.values.size(), 1);
    // Freed on a reader once the next commit finds it dropped.
    EXPECT_TRUE(waitUntil([&] { return held.use_count() == 1; }));
}

// Screens closed and opened again while nothing is written (staff signing
// out and in without a sale): each closed screen's lists go once the next
// one starts watching, so the database holds one screen's worth, not all.
TEST_F(LiveQueryTest, DroppedSubscriptionsLetGoOfWhatTheyHeldWithoutAWrite) {
    auto held = std::make_shared<int>(0);
    for (int screen = 0; screen < 3; ++screen) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        std::optional<int> shown;
        // The subscription ends with each turn of the loop, but its query, with the captured copy,
        // may stay until the next watch begins.
        auto holding = db->watch(
            {QStringLiteral("businesses")}, [held](SqlConnection&) { return *held; }, &m_context,
            [&shown](int value) { shown = value; });
        ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
        // Two owners are right: the pointer of this test and the query of the screen now open. A
        // count of 3 means that one closed screen is still held.
        EXPECT_TRUE(waitUntil([&] { return held.use_count() == 2; }))
            << held.use_count() - 2 << " closed screens' queries still held";
    }
}

TEST_F(LiveQueryTest, BurstOfCommitsEndsWithTheLatestResult) {
    Emissions<QList<BusinessesData>> seen;
    auto subscription = watchBusinesses(seen);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    QList<QFuture<qint64>> writes;
    // The writes are started without waiting, so commits can pile up while a query runs.
    for (int i = 0; i < 20; ++i) {
        writes.append(db->businesses().insert(BusinessesCompanion::insert(QString::number(i), clock.now())));
    }
    for (auto& write : writes)
        write.waitForFinished();
    // How many results come in between depends on timing, but the last one must show all 20 rows.
    ASSERT_TRUE(waitUntil([&] { return seen.values.last().size() == 20; }));
    settle(*db);
    EXPECT_EQ(seen.values.last().size(), 20);
    // One first result and one per commit would make 21, so fewer shows that some commits shared a
    // run.
    EXPECT_LT(seen.values.size(), 21);
}

TEST_F(LiveQueryTest, FailingQueryReportsItsError) {
    QString error;
    // The missing column is found when the query runs, not by the call to watch(), so the error
    // goes to the last callback.
    auto subscription = db->watch(
        {QStringLiteral("businesses")},
        [](SqlConnection& c) { return c.select(QStringLiteral("SELECT missing FROM businesses")).size(); },
        &m_context, [](qsizetype) {},
        [&error](std::exception_ptr e) {
            try {
                // The error comes as a pointer; throwing it again is the way to get at its type
                // and its SQLite text.
                std::rethrow_exception(e);
            } catch (const SqliteException& sqlite) {
                error = sqlite.sqliteMessage();
            }
        });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_TRUE(error.contains("no such column"));
}

// A subscriber may wait for the first result (a one-shot read over a live
// query); closing the database must end that wait, with the result or with
// the closed error, never leave it hanging.
TEST_F(LiveQueryTest, FirstResultPendingAtCloseStillEndsTheWait) {
    struct Outcome {
        int results = 0;
        int closedErrors = 0;
        // Has to reach 1 and stay there, since a subscriber's wait must end once, by a result or
        // by the closed error.
        int ends() const { return results + closedErrors; }
    };
    auto watchInto = [this](Outcome& outcome) {
        return db->watch(
            {QStringLiteral("businesses")}, [](SqlConnection&) { return 0; }, &m_context,
            [&outcome](int) { ++outcome.results; },
            [&outcome](std::exception_ptr e) {
                // Other exceptions are not counted, so a wrong error type lets the wait run out
                // and fails the test.
                try {
                    std::rethrow_exception(e);
                } catch (const DatabaseClosedException&) {
                    ++outcome.closedErrors;
                } catch (...) {
                }
            });
    };
    insertBusiness();

    // The first run waits behind a write; the readers are busy, so the close
    // queued after that write usually comes first.
    QSemaphore writerGate;
    QSemaphore readerGate;
    // Holds up the writes until the gate opens. After 5000 ms it gives up and returns false, so a
    // broken run fails at the check of blocker instead of hanging.
    auto blocker = db->run([&](SqlConnection&) { return writerGate.tryAcquire(1, 5000); });
    QList<QFuture<bool>> busyReaders;
    for (int i = 0; i < 2; ++i)
        busyReaders.append(db->read([&](SqlConnection&) { return readerGate.tryAcquire(1, 5000); }));
    Outcome pending;
    // The order matters: subscribe while writer and readers are held up, then queue the close, and
    // free the writer after that.
    auto pendingSubscription = watchInto(pending);
    auto closing = db->close();
    writerGate.release();
    EXPECT_TRUE(blocker.result());
    // One permit for each of the two blocked reads.
    readerGate.release(2);
    closing.waitForFinished();
    // The result and the closed error are both accepted, as timing decides between them; what
    // matters is that one of them comes.
    ASSERT_TRUE(waitUntil([&] { return pending.ends() == 1; }));

    // Asked for once the database is closed: the error at once.
    Outcome late;
    auto lateSubscription = watchInto(late);
    ASSERT_TRUE(waitUntil([&] { return late.ends() == 1; }));
    EXPECT_EQ(late.closedErrors, 1);
    // The condition cannot come true, so this is a plain wait of 50 ms in which a second, unwanted
    // end could still arrive.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(pending.ends(), 1);
}

// Every combination of stored status and update: local updates make the row
// pending again, the sync engine's marks stick.
struct TriggerCase {
    const char* name;
    const char* stored;
    const char* update; // the SET clause
    const char* expected;
};

// DatabaseTest already brings the gtest base class, so the parameter comes through the interface
// alone.
class SyncPendingTrigger : public DatabaseTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(SyncPendingTrigger, DecidesTheRowsStatus) {
    const TriggerCase& c = GetParam();
    const QString id = insertBusiness();
    rawExecute(QStringLiteral("UPDATE businesses SET sync_status = ? WHERE id = ?"),
               {QString::fromLatin1(c.stored), id});
    // A SET clause cannot be bound as a value, so it is written into the text, while the id stays
    // bound.
    rawExecute(QStringLiteral("UPDATE businesses SET %1 WHERE id = ?").arg(QString::fromLatin1(c.update)),
               {id});
    EXPECT_EQ(rawValue(QStringLiteral("SELECT sync_status FROM businesses WHERE id = ?"), {id}).toString(),
              QString::fromLatin1(c.expected));
}

// SyncedMarkedSyncedAgain ends as pending because the status is the same before and after, so the
// trigger takes the mark for an edit. PendingMarkedSynced changes the status and is left alone.
INSTANTIATE_TEST_SUITE_P(
    , SyncPendingTrigger,
    ::testing::Values(TriggerCase{"SyncedRowEdited", "synced", "name = 'X'", "pending"},
                      TriggerCase{"FailedRowEdited", "failed", "name = 'X'", "pending"},
                      TriggerCase{"PendingRowEdited", "pending", "name = 'X'", "pending"},
                      TriggerCase{"PendingMarkedSynced", "pending", "sync_status = 'synced'", "synced"},
                      TriggerCase{"PendingMarkedFailed", "pending", "sync_status = 'failed'", "failed"},
                      TriggerCase{"SyncedMarkedFailed", "synced", "sync_status = 'failed'", "failed"},
                      TriggerCase{"SyncedMarkedSyncedAgain", "synced", "sync_status = 'synced'", "pending"},
                      TriggerCase{"FailedMarkedFailedAgain", "failed", "sync_status = 'failed'", "pending"},
                      TriggerCase{"SyncedMarkedPending", "synced", "sync_status = 'pending'", "pending"}),
    [](const auto& info) { return std::string(info.param.name); });

// A product's stock is never sent: a change of it alone leaves the row as
// the sync engine marked it, any other change makes it pending.
struct ProductUpdateCase {
    const char* name;
    const char* update; // the SET clause
    const char* expected;
};

class ProductSyncTrigger : public DatabaseTest, public ::testing::WithParamInterface<ProductUpdateCase> {};

TEST_P(ProductSyncTrigger, SendsTheProductAgainOnlyForWhatIsSent) {
    const ProductUpdateCase& c = GetParam();
    const QString id = insertBusiness();
    // Inserted as synced: the trigger acts on updates, so the row keeps this status until the
    // statement under test.
    rawExecute(QStringLiteral("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, "
                              "updated_at, sync_status) VALUES ('p1', ?, 'Tea', 250, 10, 0, 100, 'synced')"),
               {id});
    rawExecute(QStringLiteral("UPDATE products SET %1 WHERE id = 'p1'").arg(QString::fromLatin1(c.update)));
    EXPECT_EQ(rawValue(QStringLiteral("SELECT sync_status FROM products WHERE id = 'p1'")).toString(),
              QString::fromLatin1(c.expected));
}

// SavedUnchanged moves updated_at from 100 to 200, and that alone makes the product pending. In
// StockAndPrice the price decides, whatever the stock does. MarkedSyncedAgain stays synced, unlike
// the same update on a business above.
INSTANTIATE_TEST_SUITE_P(
    , ProductSyncTrigger,
    ::testing::Values(ProductUpdateCase{"StockOnly", "stock_qty = stock_qty - 2", "synced"},
                      ProductUpdateCase{"StockToTheSameLevel", "stock_qty = 10", "synced"},
                      ProductUpdateCase{"Name", "name = 'Green tea'", "pending"},
                      ProductUpdateCase{"Price", "price = 300", "pending"},
                      ProductUpdateCase{"DescriptionFromNothing", "description = 'Hot'", "pending"},
                      ProductUpdateCase{"StockAndPrice", "stock_qty = 3, price = 300", "pending"},
                      ProductUpdateCase{"SavedUnchanged", "updated_at = 200", "pending"},
                      // Nothing of it changed: nothing to send again.
                      ProductUpdateCase{"MarkedSyncedAgain", "sync_status = 'synced'", "synced"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDatabaseTest, AnOlderStoresProductTriggerIsMadeAgainAtOpen) {
    const QString id = insertBusiness();
    rawExecute(QStringLiteral("DROP TRIGGER trg_products_sync_pending_on_update"));
    // Puts the general trigger in place of the product's own; it would mark the row pending for a
    // change of stock.
    rawExecute(
        QStringLiteral("CREATE TRIGGER trg_products_sync_pending_on_update AFTER UPDATE ON products "
                       "FOR EACH ROW WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != "
                       "'pending' BEGIN UPDATE products SET sync_status = 'pending' WHERE id = NEW.id; "
                       "END"));
    db.reset();
    // A trigger of this name already exists, so creating it only if missing would keep the old
    // text; opening has to replace it.
    db = makeDatabase();
    rawExecute(QStringLiteral("INSERT INTO products (id, business_id, name, price, stock_qty, created_at, "
                              "updated_at, sync_status) VALUES ('p1', ?, 'Tea', 250, 10, 0, 100, 'synced')"),
               {id});
    // Stock goes from 10 to 4. The trigger made by hand would give pending, the renewed one leaves
    // synced.
    rawExecute(QStringLiteral("UPDATE products SET stock_qty = 4 WHERE id = 'p1'"));
    EXPECT_EQ(rawValue(QStringLiteral("SELECT sync_status FROM products WHERE id = 'p1'")).toString(),
              "synced");
    // The count is still 13: the trigger was replaced, not joined by another.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).toInt(),
              13);
}

TEST_F(AppDatabaseTest, SyncStateAndTombstoneUpdatesFireNoTrigger) {
    const QString id = insertBusiness();
    rawExecute(QStringLiteral("INSERT INTO sync_states (business_id) VALUES (?)"), {id});
    // Stored as synced, because that is the status from which an edit would turn a row of a synced
    // table pending.
    rawExecute(QStringLiteral("INSERT INTO sync_tombstones (id, business_id, target_table, target_row_id, "
                              "deleted_at, sync_status) VALUES ('t1', ?, 'categories', 'c1', 5, 'synced')"),
               {id});
    rawExecute(QStringLiteral("UPDATE sync_states SET last_pulled_cursor = 42"));
    rawExecute(QStringLiteral("UPDATE sync_tombstones SET deleted_at = 6"));
    EXPECT_EQ(rawValue(QStringLiteral("SELECT sync_status FROM sync_tombstones")).toString(), "synced");
    // Shows that the update itself took effect, so the test does not pass on a statement that
    // changed nothing.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT last_pulled_cursor FROM sync_states")).toInt(), 42);
}

} // namespace
