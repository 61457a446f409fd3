#pragma once

namespace quorvane {

// The desktop window: size and full screen. Failures throw.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual void ensureInitialized() = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() const = 0;
};

} // namespace quorvane
