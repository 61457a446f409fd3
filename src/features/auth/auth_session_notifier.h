#pragma once

#include "core/state/live_source.h"
#include "core/state/notifier.h"
#include "features/staff/domain/staff_entity.h"

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class Clock;
class PreferenceStore;
class StaffRepository;

// Who is signed in on this terminal: one staff member, or nobody. The session
// is kept in the preference store so that a restart finds it again, unless
// the application was left in the background when it stopped; more than five
// minutes in the background ends it. While a member is signed in the session
// follows their stored account: disabled there (here or by a sync) signs them
// out, and a new name or role replaces the one held.
class AuthSessionNotifier : public StateNotifier<std::optional<StaffEntity>> {
    Q_OBJECT
public:
    static inline const QString kBusinessIdKey = QStringLiteral("quorvane_session_business_id");
    static inline const QString kStaffIdKey = QStringLiteral("quorvane_session_staff_id");
    static inline const QString kBackgroundedAtKey = QStringLiteral("quorvane_auth_backgrounded_at");
    // Longer than this in the background ends the session; exactly this keeps it.
    static constexpr qint64 kBackgroundLimitMs = 5 * 60 * 1000;

    AuthSessionNotifier(PreferenceStore& store, Clock& clock,
                        std::function<std::shared_ptr<StaffRepository>()> staffRepository,
                        QObject* parent = nullptr);

    const std::optional<StaffEntity>& currentStaff() const { return state(); }

    // The state changes at once; the preference writes follow.
    void login(const StaffEntity& staff);
    void logout();

    // Moves the session to the signed-in member's own account in the business
    // now in use, such as the administrator copied into a business added
    // later, so that the owner works there as its member. Without an account
    // there the member stays as signed in, with no rights in that business.
    QCoro::Task<void> useBusiness(QString businessId);

    // Finds the saved session again after a start. Never throws: a failed
    // restore leaves nobody signed in.
    QCoro::Task<void> restoreSession();

    void onAppPaused();
    void onAppResumed();

private:
    void signIn(const StaffEntity& staff);
    void saveSession(const StaffEntity& staff);
    void follow(const StaffEntity& staff);
    void onStaffList(const QList<StaffEntity>& staff);

    PreferenceStore& m_store;
    Clock& m_clock;
    std::function<std::shared_ptr<StaffRepository>()> m_staffRepository;
    // The repository the follow reads, kept for as long as it runs.
    std::shared_ptr<StaffRepository> m_followed;
    LiveSubscription m_follow;
    // Counts the business switches asked for; only the last one's answer counts.
    quint64 m_businessAsks = 0;
};

} // namespace quorvane
