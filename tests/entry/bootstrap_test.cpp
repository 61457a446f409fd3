/*
 * Runs the whole start-up against a fake platform and a temporary log directory, then reads the
 * log, the window requests and the root widget to see what happened. The log is the main witness:
 * the cases compare its lines for a normal start, a window manager that fails and a stored value
 * of the wrong type. The guarded zone tests skip the bootstrap and throw from a plain call, a
 * coroutine and an event handler. Each test creates its own log directory before the code that
 * writes to it.
 */
#include "bootstrap.h"

#include "app.h"
#include "core/diagnostics/crash_logger.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/state/provider_scope.h"
#include "platform/platform_errors.h"
#include "support/fake_platform.h"
#include "support/temp_log_dir.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Needs a log with at least one entry, as removeFirst() may not be called on an empty list.
QStringList levelsAndTexts(const TempLogDir& dir) {
    QStringList result = dir.entries();
    result.removeFirst(); // the process-start entry
    return result;
}

} // namespace

// An empty stored value means that the key is absent, which is a different case from a stored
// false. The requested flag is the outcome expected from the start.
struct FullscreenCase {
    const char* name;
    std::optional<bool> stored;
    bool requested;
};

class BootstrapFullscreen : public ::testing::TestWithParam<FullscreenCase> {};

TEST_P(BootstrapFullscreen, LogsBreadcrumbsInOrderAndRestoresFullscreen) {
    const FullscreenCase& c = GetParam();
    TempLogDir dir;
    FakePlatform platform;
    // Preferences have to be in place before the bootstrap, which reads them as it runs.
    if (c.stored) platform.preferences->values.insert("quorvane_fullscreen_enabled", *c.stored);

    bootstrapQuorvane(AppConfig::restaurant());

    QStringList expected{
        "[INFO] Initializing Quorvane Restaurant", "[INFO] Initializing desktop window manager",
        "[INFO] Desktop window manager initialized",
        QString("[INFO] Preferences loaded; fullscreen=") + (c.requested ? "true" : "false")};
    // This line sits between loading the preferences and starting the interface, so the list is
    // built up in steps to keep the order.
    if (c.requested) expected << "[INFO] Fullscreen restored";
    expected << "[INFO] Starting user interface of Quorvane Restaurant"
             << "[INFO] User interface started; control passed to the framework";
    // The sync service writes its own lines to the same log as it starts.
    QStringList logged = levelsAndTexts(dir);
    // The comparison below is exact, so lines that the sync service adds at its own pace would
    // break it.
    logged.removeIf([](const QString& line) { return line.startsWith("[INFO] [SyncService] "); });
    EXPECT_EQ(logged, expected);
    // Fullscreen off makes no request at all, rather than a request with false.
    EXPECT_EQ(platform.windowManager->fullScreenRequests, c.requested ? QList<bool>{true} : QList<bool>{});

    auto* scope = qobject_cast<ProviderScope*>(platform.uiHost->root.data());
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->scope().appConfigProvider(), AppConfig::restaurant());
    EXPECT_NE(qobject_cast<QuorvaneApp*>(scope->child()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, BootstrapFullscreen,
                         ::testing::Values(FullscreenCase{"Missing", std::nullopt, false},
                                           FullscreenCase{"False", false, false},
                                           FullscreenCase{"True", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error must be the last entry, which shows that start-up stopped there. The null root
// confirms that no interface was handed to the host.
TEST(Bootstrap, FailureBeforeStartLogsZoneErrorAndStartsNoInterface) {
    TempLogDir dir;
    FakePlatform platform;
    platform.windowManager->failInitialize = true;

    bootstrapQuorvane(AppConfig::restaurant());

    const QStringList entries = levelsAndTexts(dir);
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(
        entries.last().startsWith("[ERROR] " + kGuardedZoneErrorLabel + ": Window manager unavailable"))
        << entries.last().toStdString();
    // Joining the entries allows one substring search over all of them.
    EXPECT_FALSE(entries.join("|").contains("Starting user interface"));
    EXPECT_TRUE(platform.uiHost->root.isNull());
}

// A string is stored where a bool belongs. The error is logged, the setting reads as false, and
// start-up still goes on to create the interface.
TEST(Bootstrap, FullscreenValueOfAnotherKindIsLoggedAndReadAsOff) {
    TempLogDir dir;
    FakePlatform platform;
    platform.preferences->values.insert("quorvane_fullscreen_enabled", QString("yes"));

    bootstrapQuorvane(AppConfig::restaurant());

    const QStringList entries = levelsAndTexts(dir);
    EXPECT_TRUE(entries.join("|").contains("[ERROR] Preferences: "));
    EXPECT_TRUE(entries.contains("[INFO] Preferences loaded; fullscreen=false"));
    EXPECT_TRUE(platform.windowManager->fullScreenRequests.isEmpty());
    EXPECT_FALSE(platform.uiHost->root.isNull());
}

TEST(Bootstrap, FrameworkAndPlatformErrorsAreLogged) {
    TempLogDir dir;
    FakePlatform platform;
    bootstrapQuorvane(AppConfig::restaurant());

    // Goes through Qt's message handling, whereas the next call reports directly. The two must end
    // up under different labels.
    qCritical("widget exploded");
    reportPlatformError("printer vanished", "#0 here");

    const QString text = dir.logText();
    EXPECT_TRUE(text.contains("[ERROR] " + kFrameworkErrorLabel + ": widget exploded\n"));
    // The stack text follows on a line of its own, and the expected entry ends in a carriage
    // return and line feed.
    EXPECT_TRUE(text.contains("[ERROR] Platform error: printer vanished\n#0 here\r\n"));
    // Warnings are not errors.
    qWarning("just a warning");
    EXPECT_FALSE(dir.logText().contains("just a warning"));
}

// The first exception leaves a plain call and is caught on the spot. The second is thrown after a
// suspension, so it surfaces from the event loop, long after spawnGuarded() has returned.
TEST(GuardedZone, ExceptionsFromEventHandlersAndCoroutinesAreLogged) {
    TempLogDir dir;
    CrashLogger::initialize();

    runGuarded([] { throw std::runtime_error("sync failure"); });

    // The lambda object is destroyed at the end of this statement while its coroutine is still
    // suspended, so it must not capture anything.
    spawnGuarded([]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("async failure");
    }());
    EXPECT_TRUE(waitUntil([&] { return dir.logText().contains("async failure"); }));

    EXPECT_TRUE(dir.logText().contains("[ERROR] " + kGuardedZoneErrorLabel + ": sync failure\n"));
    EXPECT_TRUE(dir.logText().contains("[ERROR] " + kGuardedZoneErrorLabel + ": async failure\n"));
}

namespace {
// Throws for QEvent::User alone and leaves other events to QObject, so the failure happens just
// when the test posts that event.
class ThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("handler failure");
        return QObject::event(e);
    }
};
} // namespace

TEST(GuardedZone, ApplicationLogsExceptionsEscapingEventHandlers) {
    // The exception is caught by the application object, so the test means nothing unless the test
    // program runs a GuardedApplication.
    ASSERT_NE(dynamic_cast<GuardedApplication*>(QCoreApplication::instance()), nullptr);
    TempLogDir dir;
    CrashLogger::initialize();
    ThrowingObject object;
    // The event queue takes ownership of a posted event and deletes it, so it has to be allocated
    // with new.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dir.logText().contains("[ERROR] " + kGuardedZoneErrorLabel + ": handler failure\n"));
}
