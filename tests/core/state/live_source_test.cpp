/*
 * Drives the live sources of Family and AutoDisposeProvider, mostly through a fake table. The
 * first holder's watch() runs a start function, which subscribes with the sink's callbacks and
 * returns a handle; emitRows() and fail() push rows and errors through those callbacks to the
 * holders, and destroying the handle ends the subscription. Tests read the started and stopped
 * lists to see when watches begin and end. Retries run on the fake clock, while restarts after an
 * invalidated dependency and results from another thread need the event loop.
 */
#include "core/state/live_source.h"
#include "core/state/provider.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <QThread>

#include <stdexcept>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// A stand-in for a database watch: subscribers register a callback and get
// an RAII handle; the test pushes rows and failures to whoever listens.
class FakeTableWatch {
public:
    // One registration. It is held by shared pointer, so the list copied for an emission keeps it,
    // and the callback being run, alive even when its handle is dropped midway.
    struct Subscriber {
        QString key;
        std::function<void(QStringList)> onData;
        std::function<void(std::exception_ptr)> onError;
    };

    // Owns one subscription and ends it on destruction. It points back to the table, which must
    // therefore outlive it. With move assignment deleted, a handle cannot be overwritten while it
    // holds a subscription.
    class Handle {
    public:
        Handle(FakeTableWatch* owner, std::shared_ptr<Subscriber> subscriber)
            : m_owner(owner)
            , m_subscriber(std::move(subscriber)) {}
        // Clearing the other handle's owner makes its destructor return early. Without that it
        // would go on to read the key through a subscriber pointer that has been moved away.
        Handle(Handle&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr))
            , m_subscriber(std::move(other.m_subscriber)) {}
        Handle& operator=(Handle&&) = delete;
        ~Handle() {
            if (!m_owner) return;
            // Compares pointers, not keys, so another subscriber to the same key stays registered.
            std::erase(m_owner->subscribers, m_subscriber);
            m_owner->stopped << m_subscriber->key;
        }

    private:
        FakeTableWatch* m_owner;
        std::shared_ptr<Subscriber> m_subscriber;
    };

    // Registers without sending any rows, so a holder stays in loading until the test calls
    // emitRows() or fail().
    Handle watch(const QString& key, std::function<void(QStringList)> onData,
                 std::function<void(std::exception_ptr)> onError) {
        started << key;
        auto subscriber =
            std::make_shared<Subscriber>(Subscriber{key, std::move(onData), std::move(onError)});
        subscribers.push_back(subscriber);
        return Handle(this, subscriber);
    }

    void emitRows(const QString& key, const QStringList& rows) {
        // Iterates over a copy because a callback may drop its handle, which erases from
        // subscribers and would invalidate the loop. A subscriber removed during the pass is still
        // called by that pass.
        const auto current = subscribers;
        for (const auto& s : current)
            if (s->key == key) s->onData(rows);
    }
    void fail(const QString& key, const char* message) {
        // Copied for the same reason as in emitRows(): an error callback may change the list.
        const auto current = subscribers;
        for (const auto& s : current)
            if (s->key == key) s->onError(std::make_exception_ptr(std::runtime_error(message)));
    }
    int listeners(const QString& key) const {
        return static_cast<int>(std::count_if(subscribers.begin(), subscribers.end(),
                                              [&](const auto& s) { return s->key == key; }));
    }

    std::vector<std::shared_ptr<Subscriber>> subscribers;
    QStringList started;
    QStringList stopped;
};

class LiveFamilyTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeScheduler scheduler{clock};
    // Declared before the family so that it is destroyed after it: handles still held by sources
    // write to the table when they end.
    FakeTableWatch table;
    Family<QString, QStringList> staff{QStringLiteral("staffForBusinessProvider"),
                                       [this](const QString& businessId, LiveSink<QStringList> sink) {
                                           return table.watch(businessId, sink.dataCallback(),
                                                              sink.errorCallback());
                                       },
                                       scheduler};
};

} // namespace

TEST_F(LiveFamilyTest, HoldersOfOneArgumentShareOneWatchThatStopsWithTheLast) {
    QList<QStringList> firstSaw;
    auto first = staff.watch("b1", [&](const AsyncValue<QStringList>& v) {
        if (v.hasValue()) firstSaw << v.value();
    });
    auto second = staff.watch("b1");
    // Sharing means the very same source object, not two sources with equal values.
    EXPECT_EQ(&first.source(), &second.source());
    EXPECT_EQ(first.source().name(), "staffForBusinessProvider(b1)");
    EXPECT_EQ(table.started, QStringList{"b1"});
    EXPECT_TRUE(second.value().isLoading());

    table.emitRows("b1", {"Ann", "Bob"});
    EXPECT_EQ(second.value().value(), (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(firstSaw, QList<QStringList>{(QStringList{"Ann", "Bob"})});

    first.reset();
    // One of the two holders has left, and the watch must go on for the other.
    EXPECT_EQ(table.listeners("b1"), 1);
    second.reset();
    EXPECT_EQ(table.listeners("b1"), 0);
    EXPECT_EQ(table.stopped, QStringList{"b1"});
    EXPECT_EQ(staff.liveInstanceCount(), 0);

    // A new holder starts afresh, from loading.
    auto third = staff.watch("b1");
    EXPECT_TRUE(third.value().isLoading());
    // The rows from the earlier life, Ann and Bob, must not reappear.
    EXPECT_FALSE(third.value().hasValue());
    EXPECT_EQ(table.started, (QStringList{"b1", "b1"}));
}

TEST_F(LiveFamilyTest, DifferentArgumentsHaveTheirOwnWatch) {
    auto a = staff.watch("b1");
    auto b = staff.watch("b2");
    table.emitRows("b2", {"Zoe"});
    EXPECT_TRUE(a.value().isLoading());
    EXPECT_EQ(b.value().value(), QStringList{"Zoe"});
    EXPECT_EQ(staff.liveInstanceCount(), 2);
}

TEST_F(LiveFamilyTest, AHolderMayLetGoFromInsideItsOwnNotification) {
    // Declared before it is assigned because the callback refers to it by name in order to release
    // it.
    Watch<QStringList> holder;
    int calls = 0;
    holder = staff.watch("b1", [&](const AsyncValue<QStringList>&) {
        ++calls;
        holder.reset(); // the last holder: the source and its watch end here
    });
    table.emitRows("b1", {"Ann"});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(table.listeners("b1"), 0);
    // Finds no subscriber any more, so the count stays at 1.
    table.emitRows("b1", {"Ann"});
    EXPECT_EQ(calls, 1);
}

TEST_F(LiveFamilyTest, AFailingWatchIsRetriedKeepingThePreviousDataAndTheError) {
    auto holder = staff.watch("b1");
    table.emitRows("b1", {"Ann"});
    table.fail("b1", "disk I/O error");

    const auto& retrying = holder.value();
    EXPECT_TRUE(retrying.isLoading());
    EXPECT_EQ(retrying.value(), QStringList{"Ann"});
    ASSERT_TRUE(retrying.hasError());
    EXPECT_EQ(retrying.error()->message, "disk I/O error");
    // The old rows are still there through value(), but usableValue() withholds them while the
    // error stands.
    EXPECT_EQ(retrying.usableValue(), nullptr);
    EXPECT_EQ(scheduler.pendingDelays(), QList<std::chrono::milliseconds>{200ms});

    // Stopping at 199 ms and then adding 1 ms pins the retry to exactly 200 ms.
    scheduler.advance(199ms);
    EXPECT_EQ(table.started.size(), 1);
    scheduler.advance(1ms);
    EXPECT_EQ(table.started, (QStringList{"b1", "b1"}));
    EXPECT_EQ(table.listeners("b1"), 1) << "the failed watch is replaced, not kept beside the new one";

    table.emitRows("b1", {"Ann", "Bob"});
    EXPECT_EQ(holder.value().kind(), AsyncValue<QStringList>::Kind::data);
    // Fresh rows clear the error that was kept during the retry.
    EXPECT_FALSE(holder.value().hasError());
}

TEST_F(LiveFamilyTest, AfterTheLastRetryTheErrorStays) {
    auto holder = staff.watch("b1");
    // Eleven failures: the first ten are each followed by a restart, since 10 s exceeds the
    // longest delay of 6400 ms, and the last finds no retries left. That makes 1 + 10 = 11 starts.
    for (int attempt = 0; attempt <= 10; ++attempt) {
        table.fail("b1", "locked");
        scheduler.advance(10s);
    }
    EXPECT_EQ(table.started.size(), 11);
    EXPECT_EQ(holder.value().kind(), AsyncValue<QStringList>::Kind::error);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(LiveFamilyTest, AStartThatThrowsIsAFailureLikeAnyOther) {
    int attempts = 0;
    Family<QString, int> broken(
        "broken",
        [&](const QString&, LiveSink<int> sink) -> LiveSubscription {
            if (++attempts < 3) throw std::runtime_error("database is locked");
            // Delivers from inside the start function, before the source has received the
            // subscription. The empty subscription returned next is valid too, as there is nothing
            // to release.
            sink.data(attempts);
            return {};
        },
        scheduler);
    auto holder = broken.watch("b1");
    // The exception does not escape from watch(); the holder gets it as an error value.
    ASSERT_TRUE(holder.value().hasError());
    EXPECT_EQ(holder.value().error()->message, "database is locked");
    // Covers both retries: the second start comes at 200 ms, the third, which succeeds, at 200 +
    // 400 = 600 ms.
    scheduler.advance(600ms);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(holder.value().value(), 3);
    EXPECT_FALSE(holder.value().hasError());
}

TEST_F(LiveFamilyTest, ReleasingDuringARetryCancelsIt) {
    auto holder = staff.watch("b1");
    table.fail("b1", "locked");
    holder.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0);
    // Well past the 200 ms at which the cancelled retry would have started a second watch.
    scheduler.advance(1s);
    EXPECT_EQ(table.started.size(), 1);
}

TEST(LiveSource, ADependencyRebuildStopsTheFeedAtOnceAndRestartsItOnceOnTheNewValue) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    FakeTableWatch table;
    int generation = 0;
    Provider<int> repository("repository", [&](ProviderRef&) { return ++generation; });
    Family<QString, QStringList> products(
        "productsForBusinessProvider",
        [&](const QString& id, LiveSink<QStringList> sink) {
            sink.dependsOn(repository.invalidated());
            const int built = repository.read();
            // The key carries the generation, so b1@1 and b1@2 show which repository value a watch
            // was started on.
            return table.watch(id + "@" + QString::number(built), sink.dataCallback(), sink.errorCallback());
        },
        scheduler);
    auto holder = products.watch("b1");
    table.emitRows("b1@1", {"Tea"});

    repository.invalidate();
    repository.invalidate(); // already gone: nothing more to announce
    // Checked without turning the event loop: the old feed stops within invalidate(), while the
    // restart is waited for below.
    EXPECT_EQ(table.stopped, QStringList{"b1@1"});
    EXPECT_TRUE(holder.value().isReloading());
    // Rows built on the old repository value can still be read but no longer count as usable.
    EXPECT_EQ(holder.value().usableValue(), nullptr);
    EXPECT_EQ(holder.value().value(), QStringList{"Tea"});

    ASSERT_TRUE(waitUntil([&] { return table.started.size() == 2; }));
    EXPECT_EQ(table.started, (QStringList{"b1@1", "b1@2"}));
    table.emitRows("b1@1", {"stale"}); // nobody listens there any more
    table.emitRows("b1@2", {"Tea", "Cake"});
    EXPECT_EQ(holder.value().value(), (QStringList{"Tea", "Cake"}));
}

TEST(LiveSource, DerivedSourcesFollowTheirInputsAndReleaseThemWithTheirLastHolder) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    FakeTableWatch table;
    AutoDisposeProvider<QStringList> names(
        "names",
        [&](LiveSink<QStringList> sink) {
            return table.watch("all", sink.dataCallback(), sink.errorCallback());
        },
        scheduler);
    AutoDisposeProvider<int> count(
        "count",
        [&](LiveSink<int> sink) {
            // The input's watch serves as the subscription. While count is alive it holds names,
            // and releasing it lets names go in turn.
            auto input = std::make_shared<Watch<QStringList>>();
            *input = names.watch([sink](const AsyncValue<QStringList>& v) {
                // Forwards nothing while the input has no usable value, for instance before the
                // first rows arrive.
                if (const auto* list = v.usableValue()) sink.data(static_cast<int>(list->size()));
            });
            return input;
        },
        scheduler);

    auto holder = count.watch();
    // Nobody watches names directly; the holder of count keeps it alive.
    EXPECT_TRUE(names.isAlive());
    table.emitRows("all", {"a", "b", "c"});
    EXPECT_EQ(holder.value().value(), 3);

    holder.reset();
    EXPECT_FALSE(count.isAlive());
    EXPECT_FALSE(names.isAlive());
    EXPECT_EQ(table.listeners("all"), 0);
}

TEST(LiveSource, ResultsFromAnotherThreadArriveOnTheHoldersThreadAndNotAfterTheLastHolderLeft) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    QThread worker;
    QObject workerSide;
    // Calls queued to this object now run in the worker's event loop.
    workerSide.moveToThread(&worker);
    worker.start();
    std::atomic<int> posted = 0;
    Family<QString, QThread*> rows(
        "rows",
        [&](const QString&, LiveSink<QThread*> sink) {
            // Like a database watch: the result is made on the worker and queued
            // to the context object.
            QMetaObject::invokeMethod(
                &workerSide,
                [target = QPointer<QObject>(sink.context()), deliver = sink.dataCallback(), &posted] {
                    if (QObject* context = target.data()) {
                        // Qt runs the queued call on the context's thread and discards it if the
                        // context is destroyed first. The thread is read inside that call, so the
                        // value tells where the delivery took place.
                        QMetaObject::invokeMethod(
                            context, [deliver] { deliver(QThread::currentThread()); }, Qt::QueuedConnection);
                    }
                    // Counted whether or not the context still exists, so the test can wait for
                    // the dropped request as well.
                    ++posted;
                },
                Qt::QueuedConnection);
            return LiveSubscription();
        },
        scheduler);

    auto holder = rows.watch("b1");
    ASSERT_TRUE(waitUntil([&] { return holder.value().hasValue(); }));
    EXPECT_EQ(holder.value().value(), QThread::currentThread());

    auto dropped = rows.watch("b2");
    dropped.reset();
    ASSERT_TRUE(waitUntil([&] { return posted == 2; }));
    QCoreApplication::processEvents(); // the late result finds no source and is dropped
    // The thread has to be stopped and joined here, because destroying a QThread that is still
    // running ends the program.
    worker.quit();
    worker.wait();
}

} // namespace quorvane::test
