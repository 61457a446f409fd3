/*
 * Checks nextEmission(), which lets a coroutine await a single emission of a Qt signal. The first
 * two tests start a coroutine on a QBuffer, emit the signal by hand and turn the event loop to let
 * the coroutine go on; the last passes a null object.
 */
#include "core/state/next_emission.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include <optional>
#include <tuple>

namespace quorvane::test {

namespace {

TEST(NextEmission, TakesTheFirstOfEmissionsInARowAndGoesOnFromTheLoop) {
    QBuffer buffer;
    int resumed = 0;
    std::optional<qint64> written;
    // State comes in as parameters, not captures: the coroutine keeps its parameters, while the
    // lambda object is gone after this statement.
    auto waiting = [](QBuffer* buffer, int& resumed, std::optional<qint64>& written) -> QCoro::Task<void> {
        written = co_await nextEmission(buffer, &QIODevice::bytesWritten);
        ++resumed;
    }(&buffer, resumed, written);

    // A socket changes state several times within one event: each emission
    // must not reach the waiter once its coroutine has ended.
    emit buffer.bytesWritten(3);
    emit buffer.bytesWritten(5);
    EXPECT_EQ(resumed, 0); // not inside the emitter's signal
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    emit buffer.bytesWritten(8);
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
    // The first emission wins over the 5 that followed it.
    EXPECT_EQ(written, 3);
}

TEST(NextEmission, GivesEveryArgumentOfTheSignal) {
    QBuffer buffer;
    std::optional<std::tuple<int, qint64>> written;
    auto waiting = [](QBuffer* buffer, std::optional<std::tuple<int, qint64>>& written) -> QCoro::Task<void> {
        // A signal with several arguments yields a tuple, where bytesWritten yields the bare
        // value.
        written = co_await nextEmission(buffer, &QIODevice::channelBytesWritten);
    }(&buffer, written);
    emit buffer.channelBytesWritten(1, 9);
    ASSERT_TRUE(waitUntil([&] { return written.has_value(); }));
    EXPECT_EQ(*written, std::make_tuple(1, qint64(9)));
}

TEST(NextEmission, AnObjectAlreadyGoneEndsTheWaitAtOnce) {
    QBuffer* gone = nullptr;
    bool ended = false;
    QString error;
    auto waiting = [](QBuffer* gone, bool& ended, QString& error) -> QCoro::Task<void> {
        // With no arguments to hand over, a null object simply ends the wait; the next call owes a
        // value and throws instead.
        co_await nextEmission(gone, &QIODevice::readyRead);
        try {
            co_await nextEmission(gone, &QIODevice::bytesWritten);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        ended = true;
    }(gone, ended, error);
    EXPECT_TRUE(ended);
    EXPECT_EQ(error, QStringLiteral("The object went away before its signal"));
}

} // namespace

} // namespace quorvane::test
