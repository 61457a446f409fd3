#pragma once

#include "platform/haptics.h"

namespace quorvane {

// A desktop cannot vibrate.
class NoHaptics : public Haptics {
public:
    void heavyImpact() override {}
    void mediumImpact() override {}
    void lightImpact() override {}
    void selectionClick() override {}
};

} // namespace quorvane
