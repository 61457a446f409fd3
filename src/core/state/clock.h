#pragma once

#include <QDateTime>

namespace quorvane {

// The time source of the whole program, so tests can set and move time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time

    qint64 currentMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    qint64 currentSecsSinceEpoch() const { return now().toSecsSinceEpoch(); }

    // The real clock; lives for the whole process.
    static Clock& system();
};

} // namespace quorvane
