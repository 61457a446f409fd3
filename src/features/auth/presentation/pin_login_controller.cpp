/*
 * Holds the state of a sign-in (business, member, typed PIN, busy flag) and turns it into a
 * session. Choices work downwards: a new business drops the member and the PIN, a new member drops
 * the PIN, and the view rereads the state on changed(). login() checks that state, raises the busy
 * flag and awaits the repository; a wrong PIN is counted and cleared, a right one selects the
 * business and starts the session. Choosing and typing are refused while the flag is up.
 */
#include "features/auth/presentation/pin_login_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/selected_business_id.h"
#include "features/auth/auth_session_notifier.h"
#include "features/staff/domain/staff_repository.h"

#include <QPointer>

#include "features/staff/domain/pin_attempt_throttle.h"

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// The wording used until setTexts() is called; a system locale without a catalogue falls back to
// English.
AppLocalizations defaultTexts() {
    try {
        return lookupAppLocalizations(QLocale());
    } catch (const UnsupportedLocaleError&) {
        return AppLocalizations(AppLanguage::en);
    }
}

// The first character of text as a reader sees it: a surrogate pair stays whole.
QString firstCharacters(const QString& text, int count) {
    // end counts UTF-16 units while i counts characters. For an emoji followed by "ab" and a count
    // of 2, end goes 0, 2, 3. A high surrogate at the very end counts as one unit, so end never
    // passes the size.
    int end = 0;
    for (int i = 0; i < count && end < text.size(); ++i)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

} // namespace

QString initialsForDisplayName(const QString& displayName) {
    const QString name = displayName.simplified();
    // "…" is what a name reads as while it cannot be resolved.
    if (name.isEmpty() || name == QStringLiteral("\u2026")) return QStringLiteral("?");
    // simplified() has left single spaces, so no word is empty. "ana" gives "AN", "Ana Maria
    // Lopez" gives "AM".
    const QStringList words = name.split(QLatin1Char(' '));
    if (words.size() == 1) return firstCharacters(words.first(), 2).toUpper();
    return (firstCharacters(words.at(0), 1) + firstCharacters(words.at(1), 1)).toUpper();
}

QString staffRoleLabel(StaffRole role) {
    QString name = staffRoleName(role);
    if (!name.isEmpty()) name[0] = name.at(0).toUpper();
    return name;
}

PinLoginController::PinLoginController(Provider<std::shared_ptr<StaffRepository>>& staffRepository,
                                       Family<QString, QList<StaffEntity>>& staffForBusiness,
                                       SelectedBusinessId& selection, AuthSessionNotifier& session,
                                       QList<BusinessEntity> businesses, QObject* parent)
    : QObject(parent)
    , m_staffRepository(staffRepository)
    , m_staffForBusiness(staffForBusiness)
    , m_selection(selection)
    , m_session(session)
    , m_businesses(std::move(businesses))
    , m_texts(defaultTexts()) {
    // A single business needs no choice. It has to be set before watchStaff(), which does nothing
    // without one.
    if (m_businesses.size() == 1) m_businessId = m_businesses.first().id;
    watchStaff();
}

void PinLoginController::setBusinesses(QList<BusinessEntity> businesses) {
    m_businesses = std::move(businesses);
    emit changed();
}

PinLoginController::StaffSection PinLoginController::staffSection() const {
    if (!m_businessId || !m_staff) return StaffSection::noBusiness;
    const AsyncValue<QList<StaffEntity>>& value = m_staff.value();
    switch (value.kind()) {
    case AsyncValue<QList<StaffEntity>>::Kind::error:
        return StaffSection::error;
    case AsyncValue<QList<StaffEntity>>::Kind::loading:
        // An invalidated list keeps showing its members while it reloads;
        // retries after a failure count as loading.
        if (!value.isRefreshing() || !value.usableValue()) return StaffSection::loading;
        break;
    case AsyncValue<QList<StaffEntity>>::Kind::data:
        break;
    }
    // Reached with a loaded list or with the old one during a refresh. A business whose members
    // are all inactive counts the same as one without members.
    return activeStaff().isEmpty() ? StaffSection::noActiveStaff : StaffSection::staff;
}

QString PinLoginController::staffErrorText() const {
    if (!m_staff) return {};
    const AsyncError* error = m_staff.value().error();
    return error ? error->message : QString();
}

QList<StaffEntity> PinLoginController::activeStaff() const {
    QList<StaffEntity> active;
    if (!m_businessId || !m_staff) return active;
    if (const QList<StaffEntity>* list = m_staff.value().valueOrNull()) {
        for (const StaffEntity& staff : *list)
            if (staff.isActive) active << staff;
    }
    return active;
}

// Unlike activeStaff() this does not filter on isActive, so the PIN step can still name a member
// who was deactivated after being picked.
std::optional<StaffEntity> PinLoginController::resolvedStaff() const {
    if (!m_staffId || !m_staff) return std::nullopt;
    // The last known list serves while the list reloads or has failed.
    if (const QList<StaffEntity>* list = m_staff.value().valueOrNull()) {
        for (const StaffEntity& staff : *list)
            if (staff.id == *m_staffId) return staff;
    }
    return std::nullopt;
}

void PinLoginController::chooseBusiness(const QString& businessId) {
    if (m_busy) return;
    // watchStaff() reads m_businessId, so the id is set first. Choosing the same business again
    // also starts over.
    m_businessId = businessId;
    m_staffId.reset();
    m_pin.clear();
    watchStaff();
    emit changed();
}

void PinLoginController::chooseStaff(const QString& staffId) {
    if (m_busy || !m_businessId) return;
    m_staffId = staffId;
    m_pin.clear();
    emit changed();
}

void PinLoginController::clearStaff() {
    if (m_busy || !m_staffId) return;
    m_staffId.reset();
    m_pin.clear();
    emit changed();
}

// Haptic taps on key presses have nothing to drive on a desktop.
void PinLoginController::appendDigit(int digit) {
    // With eight digits typed, a ninth is dropped without a signal.
    if (m_busy || digit < 0 || digit > 9 || m_pin.size() >= kMaxPinLength) return;
    m_pin += QChar(u'0' + digit);
    emit changed();
}

void PinLoginController::backspace() {
    if (m_busy || m_pin.isEmpty()) return;
    m_pin.chop(1);
    emit changed();
}

void PinLoginController::clearPin() {
    if (m_pin.isEmpty()) return;
    m_pin.clear();
    emit changed();
}

bool PinLoginController::pressKey(int key, const QString& text) {
    // A held Enter must not start a second check.
    if (m_busy) return false;
    // Only the printed character counts, so a keypad digit with Num Lock off
    // (which prints nothing) does not type.
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
        appendDigit(text.at(0).unicode() - u'0');
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // The row has no caret, so both keys take the last digit. They count as PIN keys even when
        // nothing is typed.
        backspace();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The check runs on after this returns; its outcome arrives through the signals.
        spawnGuarded(login());
        return true;
    default:
        return false;
    }
}

// The conditions are tested in the order business, member, length, waiting time. The first that
// fails gives one warning and leaves the typed PIN as it is.
QCoro::Task<void> PinLoginController::login() {
    if (m_busy) co_return;
    const QString pin = m_pin.trimmed();
    if (!m_businessId) {
        emit warned(m_texts.selectBusiness());
        co_return;
    }
    if (!m_staffId) {
        emit warned(m_texts.selectYourAccount());
        co_return;
    }
    if (pin.size() < kMinPinLength) {
        emit warned(m_texts.enterAtLeastDigits(kMinPinLength));
        co_return;
    }

    // These copies live in the coroutine's frame across the await, so the ids that were checked
    // are the ones counted and selected afterwards.
    const QString businessId = *m_businessId;
    const QString staffId = *m_staffId;
    if (const int seconds = waitSeconds(); seconds > 0) {
        emit warned(m_texts.tooManyPinAttemptsWait(seconds));
        co_return;
    }
    QPointer<PinLoginController> self(this);
    // Raised before the await, so a second call meanwhile returns at the top.
    setBusy(true);
    try {
        const auto repository = m_staffRepository.read();
        const std::optional<StaffEntity> staff = co_await repository->verifyPin(businessId, pin, staffId);
        if (!self) co_return;
        if (!staff) {
            // Wrong PIN, or the account was disabled meanwhile: type again.
            if (m_throttle) m_throttle->recordFailure(staffId);
            // The failure is counted and the PIN cleared before setBusy() emits changed(), so that
            // one refresh shows the new waiting time, empty dots and a free keypad together.
            m_pin.clear();
            setBusy(false);
            emit failed(m_texts.incorrectPin());
            co_return;
        }
        if (m_throttle) m_throttle->recordSuccess(staffId);
        // Sent while this object is sure to exist, since the session login below can lead to its
        // deletion.
        emit unlocked();
        // Selected before the session starts, so whatever reacts to the login already sees the
        // right business.
        m_selection.set(businessId);
        // The gate usually replaces this screen right here.
        m_session.login(*staff);
        if (!self) co_return;
        setBusy(false);
    } catch (...) {
        // A thrown error is not a wrong PIN: no failure is counted here and the digits stay for
        // another try. The text is made before the check on self because it needs no member.
        const QString error = errorText(std::current_exception());
        if (self) {
            setBusy(false);
            emit failed(m_texts.unexpectedError(error));
        }
    }
}

int PinLoginController::waitSeconds() const {
    // Also 0 without a throttle or a chosen member.
    return m_throttle && m_staffId ? m_throttle->remainingSeconds(*m_staffId) : 0;
}

void PinLoginController::watchStaff() {
    // The former business's watch goes first, so its staff changes no longer reach the view.
    m_staff.reset();
    if (!m_businessId) return;
    m_staff = m_staffForBusiness.watch(*m_businessId,
                                       [this](const AsyncValue<QList<StaffEntity>>&) { emit changed(); });
}

void PinLoginController::setBusy(bool busy) {
    // Only a real change of the flag is announced.
    if (m_busy == busy) return;
    m_busy = busy;
    emit changed();
}

} // namespace quorvane

#include "moc_pin_login_controller.cpp"
