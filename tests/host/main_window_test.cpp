#include "main_window.h"

#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "core/state/provider_scope.h"
#include "main_restaurant.h"
#include "main_retail.h"
#include "platform/platform_registry.h"
#include "platform/preference_store.h"
#include "register_generated_plugins.h"
#include "support/scoped_data_dir.h"
#include "support/temp_log_dir.h"
#include "support/wait.h"
#include "termination_signals.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>

using namespace quorvane;

namespace {

// Runs the program's event loop, which something it started must end; one
// that runs 30 s is stopped and fails.
void expectTheLoopEndsByItself() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::exit(1);
    });
    watchdog.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

} // namespace

TEST(HostProgram, RegistersPluginsInFixedOrder) {
    MainWindow window;
    auto& registry = PlatformRegistry::instance();
    registry.reset();
    RegisterGeneratedPlugins(registry, window);
    EXPECT_EQ(
        registry.registeredPlugins(),
        QStringList({"audio", "file_chooser", "camera_scanner", "bluetooth_printer", "printing",
                     "screen_info", "share", "preferences", "sqlite", "url_launcher", "window_manager"}));
    EXPECT_NE(registry.audio(), nullptr);
    EXPECT_NE(registry.haptics(), nullptr);
    registry.preferences().setBool("probe", true);
    EXPECT_EQ(registry.preferences().getBool("probe"), true);
    registry.reset();
}

TEST(HostProgram, StartsWithItsFrameShowsTheAppAndQuitsWhenTheWindowCloses) {
    test::TempLogDir log;
    auto* window = new MainWindow;
    auto& registry = PlatformRegistry::instance();
    registry.reset();
    RegisterGeneratedPlugins(registry, *window);
    window->show();
    quorvane::main();
    QApplication::processEvents();

    // The designed size, or what of it the screen has room for.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(test::waitUntil([&] { return available.contains(window->frameGeometry()); }))
        << window->frameGeometry().height() << " high on " << available.height();
    const QMargins frame = window->windowHandle()->frameMargins();
    EXPECT_EQ(window->size(), MainWindow::kInitialSize.boundedTo(available.marginsRemoved(frame).size()));
    EXPECT_EQ(window->windowTitle(), "Quorvane Restaurant");
    ASSERT_NE(window->centralWidget(), nullptr);
    EXPECT_TRUE(window->centralWidget()->isVisible());

    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(0, window, [window] { window->close(); });
    // exec() returns only because closing the last window quits the loop.
    expectTheLoopEndsByItself();

    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    registry.reset();
    delete window;
}

// The window with its title bar and borders fits the screen's available
// area: 1280x800 and a title bar do not fit a screen 800 high.
TEST(HostProgram, TheFirstWindowFitsTheAvailableArea) {
    struct Case {
        const char* name;
        QRect available;
        QMargins frame;
        QRect inside;
    };
    const Case cases[] = {
        {"room to spare", {0, 0, 1920, 1080}, {1, 24, 1, 1}, {320, 151, 1280, 800}},
        {"800 high with a title bar", {0, 0, 1366, 800}, {1, 22, 1, 1}, {43, 22, 1280, 777}},
        {"768 high", {0, 0, 1366, 768}, {1, 22, 1, 1}, {43, 22, 1280, 745}},
        {"a panel on top, no frame known yet", {0, 30, 1366, 738}, {}, {43, 30, 1280, 738}},
        {"a second screen to the right", {1920, 0, 1366, 768}, {1, 22, 1, 1}, {1963, 22, 1280, 745}},
        {"smaller than the least size", {0, 0, 320, 400}, {1, 22, 1, 1}, {1, 22, 360, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect inside = MainWindow::fittedGeometry(MainWindow::kInitialSize, c.available, c.frame);
        EXPECT_EQ(inside, c.inside);
        if (c.available.width() >= MainWindow::kMinimumSize.width() + 2 &&
            c.available.height() >= MainWindow::kMinimumSize.height() + 23)
            EXPECT_TRUE(c.available.contains(inside.marginsAdded(c.frame)));
    }
}

// Each edition's program starts the interface with its own configuration:
// the names, and through them the database file it opens.
TEST(HostProgram, EachEntryStartsItsEdition) {
    struct Case {
        void (*entry)();
        AppFlavor flavor;
        QString title;
        QString databaseName;
    };
    for (const Case& c :
         {Case{&quorvane::main, AppFlavor::restaurant, "Quorvane Restaurant", "quorvane_restaurant.db"},
          Case{&quorvane::mainRetail, AppFlavor::retail, "Quorvane", "quorvane.db"}}) {
        SCOPED_TRACE(c.title.toStdString());
        test::TempLogDir log;
        auto& registry = PlatformRegistry::instance();
        registry.reset();
        {
            // The window and the interface in it go before the platform they use.
            MainWindow window;
            RegisterGeneratedPlugins(registry, window);
            window.show();
            c.entry();
            QApplication::processEvents();

            auto* root = qobject_cast<ProviderScope*>(window.centralWidget());
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->scope().appConfigProvider().flavor, c.flavor);
            EXPECT_EQ(root->scope().appConfigProvider().databaseName, c.databaseName);
            EXPECT_EQ(window.windowTitle(), c.title);
            // Start-up finishes before the interface goes, as in a real run.
            AppScope& scope = root->scope();
            EXPECT_TRUE(test::waitUntil([&] { return scope[appBootstrapProvider].future().isFinished(); }));
            test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
        }
        registry.reset();
    }
}

namespace {

// What the database file alone holds, without its journal beside it: what a
// backup that copies only that file would get (-1: not even the table).
int businessesInMainFileOnly(const QString& databasePath) {
    const QString copy = databasePath + QStringLiteral(".copy");
    QFile::remove(copy);
    if (!QFile::copy(databasePath, copy)) return -1;
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM businesses WHERE name = 'Signal Cafe'", -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    QFile::remove(copy);
    return count;
}

} // namespace

// A logout, a shutdown or kill ends the program as closing its window does:
// the database is closed, so its file holds the day's data without the
// journal, and the log tells why, not as a crash.
TEST(HostProgram, ATerminationSignalClosesTheProgramAsClosingItsWindowDoes) {
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    for (const int signal : {SIGTERM, SIGINT}) {
        const QString name = TerminationSignals::nameOf(signal);
        SCOPED_TRACE(name.toStdString());
        test::TempLogDir log;
        test::ScopedDataDir data;
        auto& registry = PlatformRegistry::instance();
        registry.reset();
        auto* window = new MainWindow;
        RegisterGeneratedPlugins(registry, *window);
        window->show();
        // As a desktop session starts the program; a runner may have started
        // the tests with the signal ignored, which the program would keep.
        std::signal(signal, SIG_DFL);
        closeOnTerminationSignals(window);
        quorvane::main();
        auto* root = qobject_cast<ProviderScope*>(window->centralWidget());
        ASSERT_NE(root, nullptr);
        AppScope& scope = root->scope();
        ASSERT_TRUE(test::waitUntil([&] { return scope[appBootstrapProvider].future().isFinished(); }));
        AppDatabase& database = *scope[databaseProvider].read();
        const QString databasePath =
            database.customSelect(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = 'main'"))
                .result()
                .value(0)
                .value(0)
                .toString();
        ASSERT_FALSE(databasePath.isEmpty());
        database
            .customStatement(QStringLiteral("INSERT INTO businesses (id, name, created_at) VALUES "
                                            "('signal-cafe', 'Signal Cafe', 0)"))
            .waitForFinished();
        // Written, but still in the journal beside the file.
        ASSERT_NE(businessesInMainFileOnly(databasePath), 1);

        QTimer::singleShot(0, [signal] { ::raise(signal); });
        expectTheLoopEndsByItself();
        EXPECT_FALSE(window->isVisible());

        // The program's end: the window and the interface in it go.
        delete window;
        registry.reset();
        EXPECT_EQ(businessesInMainFileOnly(databasePath), 1);
        EXPECT_FALSE(QFile::exists(databasePath + QStringLiteral("-wal")) &&
                     QFile(databasePath + QStringLiteral("-wal")).size() > 0);
        const QStringList entries = log.entries();
        EXPECT_TRUE(entries.contains(QStringLiteral("[INFO] ") + name + QStringLiteral(" received; closing")))
            << entries.join(u'\n').toStdString();
        EXPECT_FALSE(log.logText().contains(QStringLiteral("Fatal signal")));
    }
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
}
