#pragma once

#include <QString>

namespace quorvane {

// Append-only log of breadcrumbs and errors in <temp>/Quorvane/logs/quorvane.log.
// Never throws: logging must not be able to take the program down.
class CrashLogger {
public:
    CrashLogger() = delete;

    // Opens (or reopens) the log; a fatal signal is written to this file.
    static void initialize();
    // On SIGSEGV, SIGABRT, SIGBUS and SIGFPE the signal and the stack go to
    // the log before the program ends. Handlers of the signals already in
    // place (the default, a sanitizer's) still run after ours.
    static void installCrashHandlers();
    static void breadcrumb(const QString& text);
    // A routine line (sync progress) that many may follow: written, not
    // forced to disk, so a long upload does not wait on the disk per line.
    static void note(const QString& text);
    static void recordError(const QString& error, const QString& stackTrace, const QString& context);

    // Empty until initialize() succeeded.
    static QString logFilePath();

    static constexpr qint64 kRotationBytes = 1'048'576;
};

// The calling thread's stack as text, one frame a line.
QString currentStackTrace();

} // namespace quorvane
