/*
 * Sets up the application, window and plug-ins, calls the edition's entry, then runs the event
 * loop; the entry must return for the loop to start.
 */
#include "host_program.h"

#include "core/diagnostics/guarded_zone.h"
#include "main_window.h"
#include "platform/platform_registry.h"
#include "register_generated_plugins.h"
#include "termination_signals.h"

namespace quorvane {

int runHostProgram(int argc, char** argv, void (*entry)()) {
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window;
    RegisterGeneratedPlugins(PlatformRegistry::instance(), window);
    window.show();
    closeOnTerminationSignals(&window);
    entry();

    const int result = QApplication::exec();
    // Done while the window, which the registry only borrows, still exists.
    PlatformRegistry::instance().reset();
    return result;
}

} // namespace quorvane
