#pragma once

#include "features/shell/presentation/shell_session.h"

namespace quorvane {

class AuthSessionNotifier;

// The shell's view of the staff session and the effective business. When the
// business in use changes, the session moves to the signed-in member's own
// account there, where they have one.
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
    void followBusiness();

    AuthSessionNotifier& m_session;
    Watch<std::optional<QString>> m_effectiveBusinessId;
};

} // namespace quorvane
