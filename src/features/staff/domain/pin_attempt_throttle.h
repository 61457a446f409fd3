#pragma once

#include <QHash>
#include <QString>

namespace quorvane {

class Clock;

// Slows down guessing of one member's PIN: after kFreeAttempts wrong PINs in
// a row each further try must wait, 1 s at first and twice as long after
// every further miss, up to 30 s. A right PIN starts the count again. Shared
// by every screen that checks a PIN, so moving between them does not reset it.
class PinAttemptThrottle {
public:
    static constexpr int kFreeAttempts = 5;
    static constexpr qint64 kFirstWaitMs = 1000;
    static constexpr qint64 kLongestWaitMs = 30000;

    explicit PinAttemptThrottle(Clock& clock)
        : m_clock(clock) {}

    // How long the member must still wait before the next try; 0 when free.
    qint64 remainingMs(const QString& staffId) const;
    // Whole seconds to show in a countdown, rounded up.
    int remainingSeconds(const QString& staffId) const;
    void recordFailure(const QString& staffId);
    void recordSuccess(const QString& staffId);

private:
    struct Entry {
        int failures = 0;
        qint64 blockedUntilMs = 0;
    };
    Clock& m_clock;
    QHash<QString, Entry> m_entries;
};

} // namespace quorvane
