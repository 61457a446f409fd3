#pragma once

#include "features/shell/presentation/shell_session.h"
#include "platform/window_manager.h"

#include <optional>

// The pieces of a signed-in program that the screen benchmarks stand in for.
namespace quorvane::bench {

class NoWindowManager : public WindowManager {
public:
    void ensureInitialized() override {}
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
};

// A member signed in to their business.
class MemberSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override {
        return staff ? std::optional(staff->businessId) : std::nullopt;
    }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

} // namespace quorvane::bench
