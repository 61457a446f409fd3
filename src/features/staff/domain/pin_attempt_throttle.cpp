/*
 * Keeps a count of wrong PINs per staff id and turns it into a time before which the next try must
 * wait. The caller reports each outcome and asks for the remaining time itself; recording a
 * failure blocks nothing on its own.
 */
#include "features/staff/domain/pin_attempt_throttle.h"

#include "core/state/clock.h"

#include <algorithm>

namespace quorvane {

qint64 PinAttemptThrottle::remainingMs(const QString& staffId) const {
    const auto it = m_entries.constFind(staffId);
    if (it == m_entries.cend()) return 0;
    return std::max<qint64>(0, it->blockedUntilMs - m_clock.currentMSecsSinceEpoch());
}

int PinAttemptThrottle::remainingSeconds(const QString& staffId) const {
    // Adding 999 rounds up: 1 ms left shows 1, 1000 shows 1, 1001 shows 2, and 0 stays 0.
    return int((remainingMs(staffId) + 999) / 1000);
}

void PinAttemptThrottle::recordFailure(const QString& staffId) {
    Entry& entry = m_entries[staffId];
    ++entry.failures;
    if (entry.failures < kFreeAttempts) return;
    // Capped before shifting, so a long run of misses cannot overflow.
    const int doublings = std::min(entry.failures - kFreeAttempts, 5);
    // The 5th miss waits 1000 ms, the 6th 2000 and the 9th 16000; the 10th would give 32000 and is
    // cut to 30000.
    const qint64 wait = std::min(kLongestWaitMs, kFirstWaitMs << doublings);
    entry.blockedUntilMs = m_clock.currentMSecsSinceEpoch() + wait;
}

void PinAttemptThrottle::recordSuccess(const QString& staffId) {
    m_entries.remove(staffId);
}

} // namespace quorvane
