/*
 * Holds one instant that readers see until `set` or `advance` replaces it; a mutex guards it, so a
 * test can move time while other threads read it.
 */
#pragma once

#include "core/state/clock.h"

#include <QMutex>

#include <chrono>

namespace quorvane::test {

// A clock that stands still until the test moves it.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(12, 0)))
        : m_now(std::move(start)) {}

    QDateTime now() const override {
        QMutexLocker locker(&m_mutex);
        return m_now;
    }
    void set(const QDateTime& time) {
        QMutexLocker locker(&m_mutex);
        m_now = time;
    }
    void advance(std::chrono::milliseconds by) {
        QMutexLocker locker(&m_mutex);
        m_now = m_now.addMSecs(by.count());
    }

private:
    // Mutable because `now` is const and still has to lock.
    mutable QMutex m_mutex;
    QDateTime m_now;
};

} // namespace quorvane::test
