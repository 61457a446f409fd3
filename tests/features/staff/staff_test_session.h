/*
 * Adapts the auth notifier to ShellSession for tests: staff lookups, sign-out and change signals
 * pass straight through, while the business id stays as given at construction, even with nobody
 * signed in.
 */
#pragma once

#include "features/auth/auth_session_notifier.h"
#include "features/shell/presentation/shell_session.h"

namespace quorvane::test {

// The signed-in member from the scope's session, in one fixed business.
class StaffTestSession : public ShellSession {
public:
    StaffTestSession(AuthSessionNotifier& session, QString businessId)
        : m_session(session)
        , m_businessId(std::move(businessId)) {
        connect(&m_session, &NotifierBase::changed, this, &ShellSession::changed);
    }
    std::optional<StaffEntity> currentStaff() const override { return m_session.currentStaff(); }
    std::optional<QString> effectiveBusinessId() const override { return m_businessId; }
    void signOut() override { m_session.logout(); }

private:
    // Not owned: the notifier must outlive this session.
    AuthSessionNotifier& m_session;
    QString m_businessId;
};

} // namespace quorvane::test
