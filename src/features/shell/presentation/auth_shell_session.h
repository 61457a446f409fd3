#pragma once

#include "features/shell/presentation/shell_session.h"

namespace quorvane {

class AuthSessionNotifier;

// The shell's view of the staff session and the effective business.
class AuthShellSession : public ShellSession {
    Q_OBJECT
public:
    AuthShellSession(AuthSessionNotifier& session,
                     AutoDisposeProvider<std::optional<QString>>& effectiveBusinessId,
                     QObject* parent = nullptr);

    std::optional<StaffEntity> currentStaff() const override;
    std::optional<QString> effectiveBusinessId() const override;
    void signOut() override;

private:
    AuthSessionNotifier& m_session;
    Watch<std::optional<QString>> m_effectiveBusinessId;
};

} // namespace quorvane
