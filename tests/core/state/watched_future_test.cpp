/*
 * Checks watched(), which wraps a QFuture in a task for a coroutine to await, with work that
 * succeeds, fails or is abandoned. In the table-driven test record() awaits the task and writes
 * its result or error to an Outcome, while the test turns the event loop until done is set. A
 * second test covers work without a result.
 */
#include "core/state/watched_future.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QThread>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvane::test {

namespace {

// Filled in by record(). Since done is set last, on success and on failure, value and error are
// final once it is true.
struct Outcome {
    bool done = false;
    std::optional<int> value;
    QString error;
};

// Takes the task by value so that the coroutine owns it while suspended. The outcome is a
// reference and must outlive the coroutine.
QCoro::Task<void> record(QCoro::Task<int> task, Outcome& outcome) {
    try {
        outcome.value = co_await std::move(task);
    } catch (const std::invalid_argument& e) {
        // The prefix proves that the exception kept its own type. This handler has to come before
        // the one for std::exception, which would catch it too.
        outcome.error = QStringLiteral("invalid_argument: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    outcome.done = true;
}

// How the work ends, and whether it ended before anyone waited.
struct Case {
    const char* name;
    // A function, so the work starts when its case is reached and not when the table is built.
    std::function<QFuture<int>()> start;
    std::optional<int> value;
    QString error;
};

QFuture<int> finishedWith(int value) {
    QPromise<int> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    // The future shares its state with the promise, so the result outlives the local promise.
    return promise.future();
}

// Finished on another thread after the coroutine began to wait.
QFuture<int> laterOnAThread(std::function<void(QPromise<int>&)> end) {
    // Shared because the thread needs the promise after this function has returned, and a QPromise
    // cannot be copied.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();
    QThread* thread = QThread::create([promise, end] {
        // Gives the caller time to start waiting before the work ends.
        QThread::msleep(20);
        end(*promise);
        promise->finish();
    });
    // Nobody joins the thread; it is deleted through the event loop once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

TEST(WatchedFuture, HandsOverTheResultOrTheErrorOfTheWork) {
    const Case cases[] = {
        {"already finished", [] { return finishedWith(7); }, 7, {}},
        {"finished later elsewhere",
         [] { return laterOnAThread([](QPromise<int>& p) { p.addResult(42); }); },
         42,
         {}},
        {"failed with its own type",
         [] {
             return laterOnAThread([](QPromise<int>& p) {
                 p.setException(std::make_exception_ptr(std::invalid_argument("no such product")));
             });
         },
         std::nullopt, "invalid_argument: no such product"},
        {"abandoned without a result",
         [] {
             auto promise = std::make_unique<QPromise<int>>();
             promise->start();
             QFuture<int> future = promise->future();
             promise.reset(); // an unfinished promise cancels its future
             return future;
         },
         std::nullopt, "The operation was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        auto task = watched(c.start());
        auto recording = record(std::move(task), outcome);
        ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.value, c.value);
        EXPECT_EQ(outcome.error, c.error);
    }
}

TEST(WatchedFuture, VoidWorkEndsOrRaises) {
    for (const bool fails : {false, true}) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        bool done = false;
        QString error;
        // The coroutine gets its state as parameters because the lambda object does not outlive
        // this statement.
        auto run = [](QFuture<void> future, bool& done, QString& error) -> QCoro::Task<void> {
            try {
                auto task = watched(future);
                co_await std::move(task);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            done = true;
        }(promise->future(), done, error);
        // Lets the loop turn once, so a task that ended too early would be noticed.
        QCoreApplication::processEvents();
        EXPECT_FALSE(done); // still waiting for the work
        // Must come before finish(), as a finished future no longer accepts an exception.
        if (fails) promise->setException(std::make_exception_ptr(std::runtime_error("disk full")));
        promise->finish();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(error, fails ? QStringLiteral("disk full") : QString());
    }
}

} // namespace

} // namespace quorvane::test
