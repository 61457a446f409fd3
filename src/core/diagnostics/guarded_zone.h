#pragma once

#include <QApplication>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace quorvane {

// Label of errors that escaped everything inside the guarded zone.
inline const QString kGuardedZoneErrorLabel = QStringLiteral("Uncaught error in guarded zone");
// Label of framework error reports that carry no context of their own.
inline const QString kFrameworkErrorLabel = QStringLiteral("Framework error");
inline const QString kPlatformErrorLabel = QStringLiteral("Platform error");

// The text form of a caught exception.
QString errorText(std::exception_ptr error);

// Runs body; anything it throws is logged under the zone's label and dropped.
void runGuarded(const std::function<void()>& body);

// Starts a coroutine whose failure, whenever it comes, is logged like any
// other uncaught error of the zone instead of vanishing with the task.
void spawnGuarded(QCoro::Task<void> task);

// Installs the framework hook: Qt's critical and fatal messages become ERROR
// entries, then reach the handler that was installed before.
void installFrameworkErrorHook();

// The application object: exceptions escaping an event handler are logged
// instead of unwinding through Qt's event loop.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace quorvane
