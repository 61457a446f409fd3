#include "main_window.h"

#include "core/providers/database_providers.h"
#include "core/state/provider_scope.h"
#include "main_restaurant.h"
#include "main_retail.h"
#include "platform/platform_registry.h"
#include "platform/preference_store.h"
#include "register_generated_plugins.h"
#include "support/temp_log_dir.h"
#include "support/wait.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvane;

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

    EXPECT_EQ(window->size(), MainWindow::kInitialSize);
    EXPECT_EQ(window->windowTitle(), "Quorvane Restaurant");
    ASSERT_NE(window->centralWidget(), nullptr);
    EXPECT_TRUE(window->centralWidget()->isVisible());

    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(0, window, [window] { window->close(); });
    // exec() returns only because closing the last window quits the loop.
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

    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    registry.reset();
    delete window;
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
