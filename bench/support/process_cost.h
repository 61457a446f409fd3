#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>

// What this process (or another one, by its pid) has cost so far.
namespace quorvane::bench {

inline qint64 processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline double processCpuSeconds() {
    return double(processCpuNs()) / 1e9;
}

// A figure of /proc/<pid>/status in MB (VmRSS, VmHWM).
inline double statusMb(const QString& pid, const char* field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

inline double rssMb() {
    return statusMb(QStringLiteral("self"), "VmRSS");
}

inline double peakMb() {
    return statusMb(QStringLiteral("self"), "VmHWM");
}

// Starts the peak over from the current size.
inline void resetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

} // namespace quorvane::bench
