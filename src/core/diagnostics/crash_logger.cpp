#include "core/diagnostics/crash_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QOperatingSystemVersion>
#include <QSysInfo>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iterator>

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

void append(const QString& level, const QString& text, bool durable = true) {
    try {
        const QString line =
            timestamp() + QStringLiteral(" [") + level + QStringLiteral("] ") + text + QStringLiteral("\r\n");
        QMutexLocker locker(&logMutex());
        if (logPath().isEmpty()) return;
        QFile file(logPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(line.toUtf8());
        file.flush();
        if (durable) ::fsync(file.handle());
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

// What the fatal-signal handler may touch: a descriptor opened beforehand,
// fixed buffers and plain system calls; nothing that allocates or locks.
std::atomic<int> g_crashFd{-1};
std::atomic<long> g_crashingThread{0};

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction g_previousActions[std::size(kCrashSignals)];

void reopenCrashFd(const QString& path) {
    const int fd = path.isEmpty() ? -1
                                  : ::open(QFile::encodeName(path).constData(),
                                           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    const int old = g_crashFd.exchange(fd);
    if (old >= 0) ::close(old);
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        size -= size_t(written);
    }
}

// A line put together in a fixed buffer, digits by hand.
class SignalText {
public:
    void add(const char* text) {
        while (*text && m_size < sizeof m_buffer)
            m_buffer[m_size++] = *text++;
    }
    void addNumber(unsigned long long value, int width = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < int(sizeof digits));
        for (int i = count; i < width; ++i)
            add("0");
        while (count > 0 && m_size < sizeof m_buffer)
            m_buffer[m_size++] = digits[--count];
    }
    void addHex(std::uintptr_t value) {
        add("0x");
        char digits[2 * sizeof value];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value > 0);
        while (count > 0 && m_size < sizeof m_buffer)
            m_buffer[m_size++] = digits[--count];
    }
    // The log's time stamp, 2026-01-31T12:00:00.000Z, from the real-time clock.
    void addUtcTimestamp() {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const long long seconds = now.tv_sec > 0 ? now.tv_sec : 0;
        const long long secondOfDay = seconds % 86400;
        // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
        const long long days = seconds / 86400 + 719468;
        const long long era = days / 146097;
        const long long dayOfEra = days - era * 146097;
        const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const long long monthIndex = (5 * dayOfYear + 2) / 153;
        const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
        const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
        const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        addNumber(year, 4);
        add("-");
        addNumber(month, 2);
        add("-");
        addNumber(day, 2);
        add("T");
        addNumber(secondOfDay / 3600, 2);
        add(":");
        addNumber(secondOfDay / 60 % 60, 2);
        add(":");
        addNumber(secondOfDay % 60, 2);
        add(".");
        addNumber(now.tv_nsec / 1'000'000, 3);
        add("Z");
    }
    void writeTo(int fd) const { writeAll(fd, m_buffer, m_size); }

private:
    char m_buffer[256];
    size_t m_size = 0;
};

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    }
    return "unknown signal";
}

// Kept out of line so the frames to leave out are exactly this one and the handler.
[[gnu::noinline]] void writeCrashTrace(int fd, int signal, const siginfo_t* info) {
    SignalText head;
    head.addUtcTimestamp();
    head.add(" [ERROR] Fatal signal: ");
    head.add(signalName(signal));
    // A signal sent by kill() carries the sender, not an address.
    if (info && info->si_code > 0 && (signal == SIGSEGV || signal == SIGBUS)) {
        head.add(" at ");
        head.addHex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    head.add("\n");
    head.writeTo(fd);

    void* frames[64];
    const int count = ::backtrace(frames, int(std::size(frames)));
    for (int i = 2; i < count; ++i) {
        SignalText number;
        number.add("#");
        number.addNumber(i - 2);
        number.add(" ");
        number.writeTo(fd);
        // One frame a call, so each line gets its number; each ends with a line feed.
        ::backtrace_symbols_fd(&frames[i], 1, fd);
    }
    writeAll(fd, "\r\n", 2);
    ::fsync(fd);
}

// The handler that was in place before takes over: a fault meets it when its
// instruction runs again on return, a sent signal is sent again.
void passOn(int signal, const siginfo_t* info) {
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == signal) ::sigaction(signal, &g_previousActions[i], nullptr);
    if (!info || info->si_code <= 0) ::raise(signal);
}

void onCrashSignal(int signal, siginfo_t* info, void*) {
    const long self = long(::syscall(SYS_gettid));
    long first = 0;
    if (!g_crashingThread.compare_exchange_strong(first, self) && first != self) {
        // Another thread is writing its trace and then ends the program.
        for (;;)
            ::pause();
    }
    const int fd = g_crashFd.load();
    if (fd >= 0) writeCrashTrace(fd, signal, info);
    passOn(signal, info);
}

} // namespace

void CrashLogger::installCrashHandlers() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;

    // The first call loads the unwinder, which must not happen inside the handler.
    void* warmUp[4];
    ::backtrace(warmUp, int(std::size(warmUp)));

    // A stack overflow leaves no stack to run the handler on: give it its own.
    static char alternateStack[64 * 1024];
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        ::sigaltstack(&stack, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = &onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault while the trace is written ends the program at once.
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        ::sigaction(kCrashSignals[i], &action, &g_previousActions[i]);
}

void CrashLogger::initialize() {
    try {
        {
            QMutexLocker locker(&logMutex());
            logPath().clear();
        }
        reopenCrashFd(QString());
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
        reopenCrashFd(filePath);
        append(QStringLiteral("INFO"), QStringLiteral("Process started; platform=") + platformName() +
                                           QStringLiteral("; version=") + QSysInfo::kernelVersion());
    } catch (...) {
    }
}

void CrashLogger::breadcrumb(const QString& text) {
    append(QStringLiteral("INFO"), text);
}

void CrashLogger::note(const QString& text) {
    append(QStringLiteral("INFO"), text, false);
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
