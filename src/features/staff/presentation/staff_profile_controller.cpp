/*
 * Changes the signed-in member's own PIN: the current one must verify before the new one is
 * written, and the result of that check goes to a throttle kept by staff id. updatePin is a
 * coroutine that waits twice on the repository, so this object may be gone when it resumes.
 * Outcomes leave as signals, while m_saving blocks a second run. Session changes are passed on as
 * changed, so one signal covers both who is signed in and whether a save is running.
 */
#include "features/staff/presentation/staff_profile_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/auth/auth_session_notifier.h"
#include "features/staff/domain/pin_attempt_throttle.h"
#include "features/staff/domain/staff_repository.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// Both ends count: 4 and 8 characters pass, 3 and 9 do not. updatePin trims first, so outer spaces
// add nothing to the length.
bool validPinLength(const QString& pin) {
    return pin.size() >= 4 && pin.size() <= 8;
}

} // namespace

// Inner runs of spaces collapse first, so "  ana   maria lopez" gives "AM", and a single word
// gives one letter.
QString staffProfileInitials(const QString& displayName) {
    const QStringList words = displayName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    QString initials;
    for (const QString& word : words.mid(0, 2)) {
        // A character outside the basic plane is one letter to the reader.
        const int length = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        initials += word.left(length).toUpper();
    }
    return initials;
}

StaffProfileController::StaffProfileController(Provider<std::shared_ptr<StaffRepository>>& repository,
                                               AuthSessionNotifier& session, PinAttemptThrottle& throttle,
                                               QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_session(session)
    , m_throttle(throttle) {
    connect(&m_session, &NotifierBase::changed, this, &StaffProfileController::changed);
}

std::optional<StaffEntity> StaffProfileController::member() const {
    return m_session.currentStaff();
}

int StaffProfileController::waitSeconds() const {
    const auto staff = member();
    return staff ? m_throttle.remainingSeconds(staff->id) : 0;
}

QCoro::Task<void> StaffProfileController::updatePin(QString currentPin, QString newPin, QString confirm) {
    if (m_saving) co_return;
    // A copy taken before the first wait, so verifying, throttling and writing all concern the
    // same member even if the session changes meanwhile.
    const std::optional<StaffEntity> staff = member();
    if (!staff) co_return;
    const QString current = currentPin.trimmed();
    const QString next = newPin.trimmed();
    if (!validPinLength(current) || !validPinLength(next)) {
        emit warning(m_texts.pinMustBe4To8Digits());
        co_return;
    }
    if (next != confirm.trimmed()) {
        emit warning(m_texts.pinsDoNotMatch());
        co_return;
    }
    if (const int seconds = m_throttle.remainingSeconds(staff->id); seconds > 0) {
        emit warning(m_texts.tooManyPinAttemptsWait(seconds));
        co_return;
    }

    QPointer self(this);
    setSaving(true);
    try {
        const auto repository = m_repository.read();
        const auto verified = co_await repository->verifyPin(staff->businessId, current, staff->id);
        if (!self) co_return;
        if (!verified) {
            // Recorded before setSaving emits changed, because listeners read waitSeconds in
            // response and must see the new wait.
            m_throttle.recordFailure(staff->id);
            setSaving(false);
            emit error(m_texts.incorrectPin());
            co_return;
        }
        // The current PIN was right, so a failed write below does not count as a wrong try.
        m_throttle.recordSuccess(staff->id);
        // Only the PIN is written: a name or role changed since sign-in stays.
        const auto stored = co_await repository->changePin(staff->businessId, next, staff->id);
        if (!self) co_return;
        if (!stored) {
            setSaving(false);
            emit error(m_texts.unexpectedError(QStringLiteral("Account not found")));
            co_return;
        }
        m_session.login(*stored);
        if (!self) co_return;
        setSaving(false);
        emit pinChanged(m_texts.pinUpdated());
    } catch (...) {
        const QString text = m_texts.unexpectedError(errorText(std::current_exception()));
        if (self) {
            setSaving(false);
            emit error(text);
        }
    }
}

// Emits only on a real change, so repeated calls cause no redraw.
void StaffProfileController::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    emit changed();
}

} // namespace quorvane

#include "moc_staff_profile_controller.cpp"
