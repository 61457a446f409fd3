#include "features/auth/auth_session_notifier.h"

#include "core/diagnostics/crash_logger.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/state/clock.h"
#include "features/staff/domain/staff_repository.h"
#include "platform/preference_store.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// Local time without a zone, with milliseconds: what the mark has always held.
const QString kBackgroundedAtFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

} // namespace

AuthSessionNotifier::AuthSessionNotifier(PreferenceStore& store, Clock& clock,
                                         std::function<std::shared_ptr<StaffRepository>()> staffRepository,
                                         QObject* parent)
    : StateNotifier(std::nullopt, parent)
    , m_store(store)
    , m_clock(clock)
    , m_staffRepository(std::move(staffRepository)) {}

void AuthSessionNotifier::signIn(const StaffEntity& staff) {
    const bool sameAccount = state() && state()->id == staff.id && state()->businessId == staff.businessId;
    setState(staff);
    if (!sameAccount) follow(staff);
}

void AuthSessionNotifier::follow(const StaffEntity& staff) {
    m_follow.reset();
    m_followed.reset();
    try {
        m_followed = m_staffRepository();
        if (!m_followed) return;
        m_follow = m_followed->watchForBusiness(
            staff.businessId, this,
            [this](const QList<StaffEntity>& list) {
                // Signing out ends the watch, which must not happen inside its own delivery.
                QMetaObject::invokeMethod(
                    this, [this, list] { onStaffList(list); }, Qt::QueuedConnection);
            },
            {}, true);
    } catch (...) {
        // Without the follow the session works as before; the next sign-in tries again.
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 QStringLiteral("Session follow failed"));
    }
}

void AuthSessionNotifier::onStaffList(const QList<StaffEntity>& staff) {
    const std::optional<StaffEntity> current = state();
    if (!current) return;
    for (const StaffEntity& member : staff) {
        if (member.id != current->id) continue;
        if (!member.isActive) {
            logout();
        } else {
            setState(member);
        }
        return;
    }
}

void AuthSessionNotifier::saveSession(const StaffEntity& staff) {
    m_store.setString(kBusinessIdKey, staff.businessId);
    m_store.setString(kStaffIdKey, staff.id);
}

void AuthSessionNotifier::login(const StaffEntity& staff) {
    signIn(staff);
    m_store.remove(kBackgroundedAtKey);
    saveSession(staff);
}

QCoro::Task<void> AuthSessionNotifier::useBusiness(QString businessId) {
    const quint64 ask = ++m_businessAsks;
    const std::optional<StaffEntity> asking = state();
    if (!asking || businessId.isEmpty() || asking->businessId == businessId) co_return;
    QPointer self(this);
    try {
        const std::shared_ptr<StaffRepository> staff = m_staffRepository();
        if (!staff) co_return;
        const std::optional<StaffEntity> member = co_await staff->sameAccountIn(businessId, asking->id);
        // A later switch, a sign-out or another sign-in meanwhile wins.
        if (!self || ask != m_businessAsks || !member || !state() || state()->id != asking->id) co_return;
        signIn(*member);
        // A restart then finds the member of the business last in use.
        saveSession(*member);
    } catch (...) {
        // The member stays as signed in; that business's screens refuse them.
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 QStringLiteral("Session business switch failed"));
    }
}

void AuthSessionNotifier::logout() {
    m_follow.reset();
    m_followed.reset();
    setState(std::nullopt);
    m_store.remove(kBusinessIdKey);
    m_store.remove(kStaffIdKey);
    m_store.remove(kBackgroundedAtKey);
}

QCoro::Task<void> AuthSessionNotifier::restoreSession() {
    QPointer self(this);
    try {
        // Left in the background when the program last stopped: never restored.
        if (m_store.value(kBackgroundedAtKey)) {
            logout();
            co_return;
        }
        const std::optional<QString> businessId = m_store.getString(kBusinessIdKey);
        const std::optional<QString> staffId = m_store.getString(kStaffIdKey);
        if (!businessId || !staffId) co_return;
        const std::shared_ptr<StaffRepository> staff = m_staffRepository();
        // Only an active member is found; one of another business is not restored.
        const std::optional<StaffEntity> member = co_await staff->getById(*staffId);
        if (!self) co_return;
        if (member && member->businessId == *businessId) signIn(*member);
    } catch (...) {
        // An unreadable store or a failed query: nobody is signed in, and the
        // sign-in screen lets the member in again.
        CrashLogger::recordError(errorText(std::current_exception()), currentStackTrace(),
                                 QStringLiteral("Session restore failed"));
    }
}

void AuthSessionNotifier::onAppPaused() {
    m_store.setString(kBackgroundedAtKey, m_clock.now().toString(kBackgroundedAtFormat));
}

void AuthSessionNotifier::onAppResumed() {
    const auto stored = m_store.value(kBackgroundedAtKey);
    if (!stored) return;
    if (const QString* text = std::get_if<QString>(&*stored)) {
        const QDateTime since = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (since.isValid() && since.msecsTo(m_clock.now()) > kBackgroundLimitMs) {
            logout();
            return;
        }
    }
    // An unreadable mark, or one in the future, is dropped and the session goes on.
    m_store.remove(kBackgroundedAtKey);
}

} // namespace quorvane

#include "moc_auth_session_notifier.cpp"
