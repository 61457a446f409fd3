/*
 * Holds the state behind the staff page and carries out its writes. The session decides which page
 * applies and which business's list is watched; session, list and filter changes all end in
 * changed(), after which the view reads the state again. A write passes quick checks on the data
 * at hand, then a fresh look at the acting member in the store, then the repository. Outcomes of a
 * toggle and refusals or failures of a save go out as signals, while a completed save is told by
 * the returned bool.
 */
#include "features/staff/presentation/staff_management_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "features/shell/presentation/shell_session.h"
#include "features/staff/domain/staff_permissions.h"
#include "features/staff/domain/staff_repository.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kMinPinLength = 4;
constexpr int kMaxPinLength = 8;

bool isActiveAdmin(const StaffEntity& member) {
    return member.isActive && member.role == StaffRole::admin;
}

} // namespace

// Works on a copy, so the caller's list keeps its order. The sort is stable: members with equal
// names stay in the order they came in. Comparison is by code unit, so "Zoe" comes before "anna".
QList<StaffEntity> filterStaff(const QList<StaffEntity>& staff, const QString& search, bool showDisabled) {
    QList<StaffEntity> sorted = staff;
    std::stable_sort(sorted.begin(), sorted.end(), [](const StaffEntity& a, const StaffEntity& b) {
        return a.displayName < b.displayName;
    });
    const QString query = search.trimmed().toLower();
    QList<StaffEntity> kept;
    for (const StaffEntity& member : sorted) {
        if (!showDisabled && !member.isActive) continue;
        // Either match is enough: "man" finds a member called Roman and also every manager. Role
        // names are lower case already, so only the display name is lowered. A blank search skips
        // this test and keeps everyone.
        if (!query.isEmpty() && !member.displayName.toLower().contains(query) &&
            !staffRoleName(member.role).contains(query))
            continue;
        kept.append(member);
    }
    return kept;
}

std::optional<StaffFormProblem> staffFormProblem(bool adding, const QString& name, const QString& pin,
                                                 const QString& confirm) {
    if (name.trimmed().isEmpty()) return StaffFormProblem::noName;
    const QString typedPin = pin.trimmed();
    // Text in either field counts as PIN input. An empty PIN with "1234" as confirmation is
    // therefore reported as pinLength, not taken as a wish to keep the stored PIN. Both sides are
    // trimmed, so " 1234 " matches "1234".
    const bool pinInput = !typedPin.isEmpty() || !confirm.trimmed().isEmpty();
    if (pinInput) {
        if (typedPin.size() < kMinPinLength || typedPin.size() > kMaxPinLength)
            return StaffFormProblem::pinLength;
        if (typedPin != confirm.trimmed()) return StaffFormProblem::pinsDiffer;
    }
    // Reached with both PIN fields blank or with a valid pair; only the blank case on a new member
    // is a problem.
    if (adding && !pinInput) return StaffFormProblem::noPin;
    return std::nullopt;
}

std::optional<QString> staffFormWarning(const AppLocalizations& texts, bool adding, const QString& name,
                                        const QString& pin, const QString& confirm) {
    const auto problem = staffFormProblem(adding, name, pin, confirm);
    if (!problem) return std::nullopt;
    switch (*problem) {
    case StaffFormProblem::noName:
        return texts.enterDisplayName();
    case StaffFormProblem::pinLength:
        return texts.pinMustBe4To8Digits();
    case StaffFormProblem::pinsDiffer:
        return texts.pinsDoNotMatch();
    case StaffFormProblem::noPin:
        return texts.pinRequiredForNewStaff();
    }
    return std::nullopt;
}

StaffManagementController::StaffManagementController(Provider<std::shared_ptr<StaffRepository>>& repository,
                                                     Family<QString, QList<StaffEntity>>& allStaff,
                                                     ShellSession& session, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_allStaff(allStaff)
    , m_session(session) {
    // The watch is moved before changed() goes out, so a listener that reads staff() in response
    // sees the list of the new business.
    connect(&m_session, &ShellSession::changed, this, [this] {
        follow();
        emit changed();
    });
    // The signal reports later changes only, so the state the session already has is picked up
    // here.
    follow();
}

// Keeps m_staff on the business whose page may be shown, and drops the watch when the page is not
// the staff page, so a member without the right holds no list. An unchanged id returns early and
// leaves the running watch and its value alone.
void StaffManagementController::follow() {
    const std::optional<QString> id = page() == Page::staff ? businessId() : std::nullopt;
    if (id == m_followed) return;
    m_followed = id;
    m_staff =
        id ? m_allStaff.watch(*id, [this](const auto&) { emit changed(); }) : Watch<QList<StaffEntity>>();
}

std::optional<QString> StaffManagementController::businessId() const {
    return m_session.effectiveBusinessId();
}

// A missing business and a missing member both give noBusiness. A member who is signed in but
// belongs to another business than the one in use gets notAdministrator, since staffMay refuses
// him whatever his role.
StaffManagementController::Page StaffManagementController::page() const {
    const auto staff = m_session.currentStaff();
    const auto business = businessId();
    if (!business || !staff) return Page::noBusiness;
    return staffMay(staff, business, StaffCapability::manageStaff) ? Page::staff : Page::notAdministrator;
}

// Null while no business is followed. follow() replaces the watch behind this pointer, so ask
// again after a change rather than keep it.
const AsyncValue<QList<StaffEntity>>* StaffManagementController::staff() const {
    return m_staff ? &m_staff.value() : nullptr;
}

// Counts the whole list, not the filtered one, and gives zeros until a list is there. The disabled
// count is derived, so the two parts add up to the total.
StaffCounts StaffManagementController::counts() const {
    StaffCounts counts;
    const auto* value = staff();
    const QList<StaffEntity>* list = value ? value->valueOrNull() : nullptr;
    if (!list) return counts;
    counts.total = int(list->size());
    counts.active = int(std::count_if(list->begin(), list->end(), [](const auto& m) { return m.isActive; }));
    counts.disabled = counts.total - counts.active;
    return counts;
}

QList<StaffEntity> StaffManagementController::visibleStaff() const {
    const auto* value = staff();
    const QList<StaffEntity>* list = value ? value->valueOrNull() : nullptr;
    return list ? filterStaff(*list, m_search, m_showDisabled) : QList<StaffEntity>();
}

void StaffManagementController::setSearch(const QString& search) {
    if (search == m_search) return;
    m_search = search;
    emit changed();
}

void StaffManagementController::setShowDisabled(bool show) {
    if (show == m_showDisabled) return;
    m_showDisabled = show;
    emit changed();
}

void StaffManagementController::retry() {
    if (m_followed) m_allStaff.invalidate(*m_followed);
}

bool StaffManagementController::isOwnAccount(const StaffEntity& member) const {
    const auto staff = m_session.currentStaff();
    return staff && staff->id == member.id;
}

// The permission is tested against the member's own business, not the one in use. Enabling needs
// nothing more; disabling must also pass the own-account and last-administrator checks.
std::optional<QString> StaffManagementController::toggleRefusal(const StaffEntity& member) const {
    if (!staffMay(m_session.currentStaff(), member.businessId, StaffCapability::manageStaff))
        return m_texts.onlyAdministratorsCanManageStaff();
    if (isOwnAccount(member) && member.isActive) return m_texts.cannotDisableOwnAccount();
    // Disabling takes an administrator out of service just as a lesser role would, so the same
    // check is asked with cashier standing for any role but admin.
    if (member.isActive) return roleRefusal(member, StaffRole::cashier);
    return std::nullopt;
}

std::optional<QString> StaffManagementController::roleRefusal(const StaffEntity& member,
                                                              StaffRole role) const {
    if (role == StaffRole::admin || !isActiveAdmin(member)) return std::nullopt;
    const auto* value = staff();
    const QList<StaffEntity>* list = value ? value->valueOrNull() : nullptr;
    // Without the list the store still refuses; its answer is reported then.
    if (!list) return std::nullopt;
    // Only another active administrator of the same business counts. With A active and B disabled,
    // making A a manager is refused, because B could not take over.
    const bool another = std::any_of(list->begin(), list->end(), [&](const StaffEntity& other) {
        return other.id != member.id && other.businessId == member.businessId && isActiveAdmin(other);
    });
    return another ? std::nullopt : std::optional(m_texts.lastAdministratorCannotBeRemoved());
}

// Rethrows the stored exception to sort it by type. A last-administrator refusal from the store
// thus reads the same as the one roleRefusal gives beforehand.
QString StaffManagementController::failureText(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const LastAdministratorException&) {
        return m_texts.lastAdministratorCannotBeRemoved();
    } catch (...) {
        return m_texts.unexpectedError(errorText(std::current_exception()));
    }
}

// The session's copy is tested first, which spares the read when it already says no. The stored
// account then has to agree, so a member demoted or disabled since signing in is refused. The
// parameter is taken by value because it is used again after the wait.
QCoro::Task<bool> StaffManagementController::actorMayManage(QString businessId) {
    const auto actor = m_session.currentStaff();
    if (!staffMay(actor, businessId, StaffCapability::manageStaff)) co_return false;
    const std::optional<StaffEntity> stored = co_await m_repository.read()->getById(actor->id);
    co_return stored && stored->businessId == businessId&& isActiveAdmin(*stored);
}

QCoro::Task<void> StaffManagementController::toggleActive(StaffEntity member) {
    if (const auto refusal = toggleRefusal(member)) {
        emit warning(*refusal);
        co_return;
    }
    // The target comes from the record the caller passed, so the action is the one the user saw
    // even if the list has changed since.
    const bool target = !member.isActive;
    // The controller can be destroyed while a wait is pending. The pointer then turns null, and
    // the coroutine ends without emitting a signal.
    QPointer self(this);
    try {
        const bool allowed = co_await actorMayManage(member.businessId);
        if (!self) co_return;
        if (!allowed) {
            emit error(m_texts.onlyAdministratorsCanManageStaff());
            co_return;
        }
        co_await m_repository.read()->setActive(member.businessId, target, member.id);
        if (!self) co_return;
        emit success(target ? m_texts.staffEnabled(member.displayName)
                            : m_texts.staffDisabled(member.displayName));
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self) emit error(text);
    }
}

QCoro::Task<bool> StaffManagementController::saveMember(std::optional<StaffEntity> existing,
                                                        QString businessId, QString name, QString pin,
                                                        QString confirm, StaffRole role) {
    if (const auto refusal = staffFormWarning(m_texts, !existing, name, pin, confirm)) {
        emit warning(*refusal);
        co_return false;
    }
    if (existing) {
        // Spares a round trip when the list at hand already shows the refusal; the repository
        // makes the same check when it writes.
        if (const auto refusal = roleRefusal(*existing, role)) {
            emit warning(*refusal);
            co_return false;
        }
    }
    const QString trimmedPin = pin.trimmed();
    QPointer self(this);
    try {
        // An edit is checked and written under the member's own business, so switching business
        // while the form is open cannot redirect it. The businessId argument serves new members
        // only.
        const bool allowed = co_await actorMayManage(existing ? existing->businessId : businessId);
        if (!self) co_return false;
        if (!allowed) {
            emit error(m_texts.onlyAdministratorsCanManageStaff());
            co_return false;
        }
        const auto repository = m_repository.read();
        if (existing) {
            // A blank PIN is passed on as no PIN, which keeps the stored one. When adding, the
            // form check has already ruled a blank PIN out.
            co_await repository->updateProfile(
                existing->businessId, name.trimmed(),
                trimmedPin.isEmpty() ? std::nullopt : std::optional(trimmedPin), role, existing->id);
        } else {
            co_await repository->create(businessId, name.trimmed(), trimmedPin, role);
        }
        co_return true;
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self) emit error(text);
        co_return false;
    }
}

} // namespace quorvane

#include "moc_staff_management_controller.cpp"
