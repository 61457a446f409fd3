#include "features/shell/presentation/auth_shell_session.h"

#include "core/state/app_scope.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"

namespace quorvane {

AuthShellSession::AuthShellSession(AppScope& scope, QObject* parent)
    : ShellSession(parent)
    , m_scope(scope) {
    connect(&m_scope[authSessionProvider], &NotifierBase::changed, this, &ShellSession::changed);
    m_effectiveBusinessId =
        m_scope[effectiveBusinessIdProvider].watch([this](const auto&) { emit changed(); });
}

std::optional<StaffEntity> AuthShellSession::currentStaff() const {
    return m_scope[authSessionProvider].currentStaff();
}

std::optional<QString> AuthShellSession::effectiveBusinessId() const {
    const auto* id = m_effectiveBusinessId.value().usableValue();
    return id ? *id : std::nullopt;
}

void AuthShellSession::signOut() {
    m_scope[authSessionProvider].logout();
}

} // namespace quorvane
