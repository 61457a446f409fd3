#pragma once

#include "core/state/live_source.h"
#include "core/state/provider.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quorvane {

class ShellSession;
class StaffRepository;

// The members to list: disabled ones only when asked for, then those whose
// name or stored role name (admin, cashier…) holds the trimmed search text,
// case ignored; ordered by name, code unit by code unit.
QList<StaffEntity> filterStaff(const QList<StaffEntity>& staff, const QString& search, bool showDisabled);

// The first thing wrong with the add/edit form, in the order the form is
// read: the name, the PIN's length, the confirmation, a missing PIN for a new
// member. Blank PIN fields on an existing member keep the stored PIN.
enum class StaffFormProblem { noName, pinLength, pinsDiffer, noPin };
std::optional<StaffFormProblem> staffFormProblem(bool adding, const QString& name, const QString& pin,
                                                 const QString& confirm);
// The same, as the warning the form shows.
std::optional<QString> staffFormWarning(const AppLocalizations& texts, bool adding, const QString& name,
                                        const QString& pin, const QString& confirm);

struct StaffCounts {
    int total = 0;
    int active = 0;
    int disabled = 0;
};

// The administrator's staff page: every member of the business in use, the
// search and show-disabled filters, enabling and disabling accounts, and the
// add/edit form's save.
class StaffManagementController : public QObject {
    Q_OBJECT
public:
    enum class Page { noBusiness, notAdministrator, staff };

    StaffManagementController(Provider<std::shared_ptr<StaffRepository>>& repository,
                              Family<QString, QList<StaffEntity>>& allStaff, ShellSession& session,
                              QObject* parent = nullptr);

    void setTexts(AppLocalizations texts) { m_texts = texts; }
    const AppLocalizations& texts() const { return m_texts; }

    Page page() const;
    std::optional<QString> businessId() const;
    // The business's whole staff as last read; loading or failed as it is.
    const AsyncValue<QList<StaffEntity>>* staff() const;
    StaffCounts counts() const;
    QList<StaffEntity> visibleStaff() const;
    const QString& search() const { return m_search; }
    bool showDisabled() const { return m_showDisabled; }
    void setSearch(const QString& search);
    void setShowDisabled(bool show);
    // Reads the list again after a failure.
    void retry();

    bool isOwnAccount(const StaffEntity& member) const;
    // Whether the member's enable/disable button can be pressed.
    bool canToggle(const StaffEntity& member) const { return !(isOwnAccount(member) && member.isActive); }
    // Why the member may not be switched to the other state, when not.
    std::optional<QString> toggleRefusal(const StaffEntity& member) const;
    // Why the member may not be given the role, when not.
    std::optional<QString> roleRefusal(const StaffEntity& member, StaffRole role) const;

    // Switches the member to the other state; reports through the signals.
    QCoro::Task<void> toggleActive(StaffEntity member);
    // Checks the form and writes it; true when the member was written.
    QCoro::Task<bool> saveMember(std::optional<StaffEntity> existing, QString businessId, QString name,
                                 QString pin, QString confirm, StaffRole role);

signals:
    void changed();
    void warning(const QString& message);
    void error(const QString& message);
    void success(const QString& message);

private:
    void follow();
    // Re-reads the signed-in member: only an active administrator of the
    // business may change its staff, whatever the screen showed.
    QCoro::Task<bool> actorMayManage(QString businessId);
    QString failureText(std::exception_ptr error) const;

    Provider<std::shared_ptr<StaffRepository>>& m_repository;
    Family<QString, QList<StaffEntity>>& m_allStaff;
    ShellSession& m_session;
    AppLocalizations m_texts{AppLanguage::en};
    std::optional<QString> m_followed;
    Watch<QList<StaffEntity>> m_staff;
    QString m_search;
    bool m_showDisabled = true;
};

} // namespace quorvane
