#include "core/diagnostics/crash_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QOperatingSystemVersion>
#include <QSysInfo>

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace quorvane {

namespace {

QMutex& logMutex() {
    static QMutex mutex;
    return mutex;
}

QString& logPath() {
    static QString path;
    return path;
}

QString timestamp() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Qt keeps milliseconds only, so the microsecond digits are always zero
    // and, as the format asks, left out.
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

void append(const QString& level, const QString& text) {
    try {
        const QString line =
            timestamp() + QStringLiteral(" [") + level + QStringLiteral("] ") + text + QStringLiteral("\r\n");
        QMutexLocker locker(&logMutex());
        if (logPath().isEmpty()) return;
        QFile file(logPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(line.toUtf8());
        file.flush();
        ::fsync(file.handle());
    } catch (...) {
    }
}

QString platformName() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QSysInfo::productType();
#endif
}

} // namespace

void CrashLogger::initialize() {
    try {
        {
            QMutexLocker locker(&logMutex());
            logPath().clear();
        }
        const QString dirPath = QDir::tempPath() + QStringLiteral("/Quorvane/logs");
        if (!QDir().mkpath(dirPath)) return;
        const QString filePath = dirPath + QStringLiteral("/quorvane.log");

        QFile existing(filePath);
        if (existing.exists() && existing.size() >= kRotationBytes) {
            const QString previous = filePath + QStringLiteral(".previous");
            if (QFile::exists(previous) && !QFile::remove(previous)) return;
            if (!existing.rename(previous)) return;
        }

        {
            QMutexLocker locker(&logMutex());
            logPath() = filePath;
        }
        append(QStringLiteral("INFO"), QStringLiteral("Process started; platform=") + platformName() +
                                           QStringLiteral("; version=") + QSysInfo::kernelVersion());
    } catch (...) {
    }
}

void CrashLogger::breadcrumb(const QString& text) {
    append(QStringLiteral("INFO"), text);
}

void CrashLogger::recordError(const QString& error, const QString& stackTrace, const QString& context) {
    append(QStringLiteral("ERROR"), context + QStringLiteral(": ") + error + QLatin1Char('\n') + stackTrace);
}

QString CrashLogger::logFilePath() {
    QMutexLocker locker(&logMutex());
    return logPath();
}

QString currentStackTrace() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    if (!symbols) return QString();
    QStringList lines;
    for (int i = 1; i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace quorvane
