/*
 * Backs the process-wide clock with Qt's current local time.
 */
#include "core/state/clock.h"

namespace quorvane {

namespace {
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
} // namespace

Clock& Clock::system() {
    // Built on first call, so static initialisers elsewhere can use it.
    static SystemClock clock;
    return clock;
}

} // namespace quorvane
