#include "features/shell/presentation/auth_shell_session.h"

#include "features/auth/auth_session_notifier.h"

namespace quorvane {

AuthShellSession::AuthShellSession(AuthSessionNotifier& session,
                                   AutoDisposeProvider<std::optional<QString>>& effectiveBusinessId,
                                   QObject* parent)
    : ShellSession(parent)
    , m_session(session) {
    connect(&m_session, &NotifierBase::changed, this, &ShellSession::changed);
    m_effectiveBusinessId = effectiveBusinessId.watch([this](const auto&) { emit changed(); });
}

std::optional<StaffEntity> AuthShellSession::currentStaff() const {
    return m_session.currentStaff();
}

std::optional<QString> AuthShellSession::effectiveBusinessId() const {
    const auto* id = m_effectiveBusinessId.value().usableValue();
    return id ? *id : std::nullopt;
}

void AuthShellSession::signOut() {
    m_session.logout();
}

} // namespace quorvane
