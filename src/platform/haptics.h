#pragma once

namespace quorvane {

// Vibration pulses of a handheld; a desktop has none.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void heavyImpact() = 0;
    virtual void mediumImpact() = 0;
    virtual void lightImpact() = 0;
    // The tick of a stepper or a picker.
    virtual void selectionClick() = 0;
};

} // namespace quorvane
