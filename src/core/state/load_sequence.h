#pragma once

#include <QtGlobal>

namespace quorvane {

// Numbers the loads of one screen. A load that is overtaken by a later one
// can still finish last; it asks isCurrent() with its ticket before it
// touches anything, so what is shown always comes from the newest request.
class LoadSequence {
public:
    quint64 begin() { return ++m_current; }
    bool isCurrent(quint64 ticket) const { return ticket == m_current; }

private:
    quint64 m_current = 0;
};

} // namespace quorvane
