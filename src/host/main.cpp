#include "core/diagnostics/guarded_zone.h"
#include "main_restaurant.h"
#include "main_window.h"
#include "platform/platform_registry.h"
#include "register_generated_plugins.h"

int main(int argc, char** argv) {
    quorvane::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setQuitOnLastWindowClosed(true);

    quorvane::MainWindow window;
    quorvane::RegisterGeneratedPlugins(quorvane::PlatformRegistry::instance(), window);
    window.show();
    quorvane::main();

    const int result = QApplication::exec();
    quorvane::PlatformRegistry::instance().reset();
    return result;
}
