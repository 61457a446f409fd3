/*
 * Keeps failures in callbacks, coroutines and event handlers from escaping, and records them
 * together with Qt's critical and fatal messages. Each exception path converts what it caught with
 * errorText() and hands it to CrashLogger under the zone's label. The stack logged with it is that
 * of the catch site, as unwinding has already removed the throwing frames.
 */
#include "core/diagnostics/guarded_zone.h"

#include "core/diagnostics/crash_logger.h"

namespace quorvane {

QString errorText(std::exception_ptr error) {
    try {
        // A null pointer skips the throw and yields the empty string at the end.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    return QString();
}

void runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 kGuardedZoneErrorLabel);
    }
}

namespace {

QCoro::Task<void> awaitGuarded(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 kGuardedZoneErrorLabel);
    }
}

QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void frameworkMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QString category = QString::fromUtf8(context.category ? context.category : "");
        const QString label =
            category.isEmpty() || category == QLatin1String("default") ? kFrameworkErrorLabel : category;
        // Logged before the previous handler runs, because with a fatal message that call may not
        // return.
        CrashLogger::recordError(message, currentStackTrace(), label);
    }
    if (QtMessageHandler previous = previousHandler()) {
        previous(type, context, message);
    } else {
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

} // namespace

void spawnGuarded(QCoro::Task<void> task) {
    // QCoro starts a task at once, so dropping the returned one leaves the coroutine to run on to
    // its end.
    awaitGuarded(std::move(task));
}

void installFrameworkErrorHook() {
    static bool installed = false;
    // A second install would store this handler as its own predecessor and recurse without end.
    if (installed) return;
    installed = true;
    previousHandler() = qInstallMessageHandler(frameworkMessageHandler);
}

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 kGuardedZoneErrorLabel);
        return false;
    }
}

} // namespace quorvane
