#pragma once

#include "features/shell/presentation/shell_session.h"

namespace quorvane {

class AppScope;

// The shell's view of the staff session and the effective business.
class AuthShellSession : public ShellSession {
    Q_OBJECT
public:
    explicit AuthShellSession(AppScope& scope, QObject* parent = nullptr);

    std::optional<StaffEntity> currentStaff() const override;
    std::optional<QString> effectiveBusinessId() const override;
    void signOut() override;

private:
    AppScope& m_scope;
    Watch<std::optional<QString>> m_effectiveBusinessId;
};

} // namespace quorvane
