#pragma once

#include "features/shell/presentation/shell_session.h"

#include <optional>

namespace quorvane::test {

// A member signed in to their business; no member when staff is empty.
class MemberSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override {
        return staff ? std::optional(staff->businessId) : std::nullopt;
    }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

} // namespace quorvane::test
