/*
 * Joins the staff session and the effective business into one source for the shell. A change in
 * either is passed on through changed() and then handed to followBusiness(), which may start a
 * switch of the session to the business in use. The getters read both sources on each call and
 * keep no copy.
 */
#include "features/shell/presentation/auth_shell_session.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/auth/auth_session_notifier.h"

namespace quorvane {

AuthShellSession::AuthShellSession(AuthSessionNotifier& session,
                                   AutoDisposeProvider<std::optional<QString>>& effectiveBusinessId,
                                   QObject* parent)
    : ShellSession(parent)
    , m_session(session) {
    connect(&m_session, &NotifierBase::changed, this, [this] {
        emit changed();
        followBusiness();
    });
    m_effectiveBusinessId = effectiveBusinessId.watch([this](const auto&) {
        emit changed();
        followBusiness();
    });
    followBusiness();
}

void AuthShellSession::followBusiness() {
    // An owner who switches to another of their businesses works there as
    // that business's member; asking again for the business held is a no-op.
    const std::optional<QString> businessId = effectiveBusinessId();
    const std::optional<StaffEntity>& staff = m_session.currentStaff();
    // Equal ids end the chain: a changed signal that arrives after a switch to the same business
    // starts no further one.
    if (!businessId || !staff || staff->businessId == *businessId) return;
    spawnGuarded(m_session.useBusiness(*businessId));
}

std::optional<StaffEntity> AuthShellSession::currentStaff() const {
    return m_session.currentStaff();
}

std::optional<QString> AuthShellSession::effectiveBusinessId() const {
    // Null means no usable value, which callers get as nullopt.
    const auto* id = m_effectiveBusinessId.value().usableValue();
    return id ? *id : std::nullopt;
}

void AuthShellSession::signOut() {
    m_session.logout();
}

} // namespace quorvane

#include "moc_auth_shell_session.cpp"
