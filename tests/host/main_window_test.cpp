#include "main_window.h"

#include "main_restaurant.h"
#include "platform/platform_registry.h"
#include "platform/preference_store.h"
#include "register_generated_plugins.h"
#include "support/temp_log_dir.h"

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
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);

    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    registry.reset();
    delete window;
}
