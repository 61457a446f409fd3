/*
 * Brings the program up step by step inside one guarded zone and ends by handing the widget tree
 * to the UI host. Crash logging is set up before the zone is entered, and the error hooks before
 * the platform services are touched, so a failure in a later step has somewhere to go. The
 * breadcrumbs left between the steps show how far a failed start got.
 */
#include "bootstrap.h"

#include "app.h"
#include "core/diagnostics/crash_logger.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/state/provider_scope.h"
#include "platform/platform_errors.h"
#include "platform/platform_registry.h"
#include "platform/preference_store.h"
#include "platform/ui_host.h"
#include "platform/window_manager.h"

#include <QApplication>

#include <stdexcept>

namespace quorvane {

namespace {
const QString kFullscreenKey = QStringLiteral("quorvane_fullscreen_enabled");

// A value of another kind under the key must not keep the program from ever
// starting: it is logged and read as "off", the default.
bool storedFullscreen(const PreferenceStore& preferences) {
    // Only a value of the wrong kind is forgiven here; any other exception leaves the function and
    // cuts the start-up sequence short.
    try {
        return preferences.getBool(kFullscreenKey).value_or(false);
    } catch (const PreferenceTypeError& e) {
        CrashLogger::recordError(QString::fromUtf8(e.what()), currentStackTrace(),
                                 QStringLiteral("Preferences"));
        return false;
    }
}
} // namespace

void bootstrapQuorvane(const AppConfig& config) {
    CrashLogger::initialize();
    CrashLogger::installCrashHandlers();
    runGuarded([&config] {
        CrashLogger::breadcrumb(QStringLiteral("Initializing ") + config.appName);

        // Qt widgets cannot be built without an application object, and nothing here creates one,
        // so the caller must have done it.
        if (!QApplication::instance()) throw std::logic_error("The application object does not exist");
        installFrameworkErrorHook();
        setPlatformErrorHandler([](const QString& error, const QString& stack) {
            CrashLogger::recordError(error, stack, kPlatformErrorLabel);
            return false;
        });

        auto& platform = PlatformRegistry::instance();
        CrashLogger::breadcrumb(QStringLiteral("Initializing desktop window manager"));
        platform.windowManager().ensureInitialized();
        CrashLogger::breadcrumb(QStringLiteral("Desktop window manager initialized"));

        const bool fullscreen = storedFullscreen(platform.preferences());
        CrashLogger::breadcrumb(QStringLiteral("Preferences loaded; fullscreen=") +
                                (fullscreen ? QStringLiteral("true") : QStringLiteral("false")));
        if (fullscreen) {
            platform.windowManager().setFullScreen(true);
            CrashLogger::breadcrumb(QStringLiteral("Fullscreen restored"));
        }

        CrashLogger::breadcrumb(QStringLiteral("Starting user interface of ") + config.appName);
        // The ProviderScope takes ownership of the AppScope, while QuorvaneApp keeps only a
        // reference, so the scope must outlive the widget the lambda makes.
        auto* root =
            new ProviderScope(std::make_unique<AppScope>(config), [](AppScope& scope, QWidget* parent) {
                return new QuorvaneApp(scope, parent);
            });
        platform.uiHost().setRootWidget(root);
        CrashLogger::breadcrumb(QStringLiteral("User interface started; control passed to the framework"));
    });
}

} // namespace quorvane
