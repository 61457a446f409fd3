#pragma once

#include "core/state/live_source.h"
#include "core/state/provider.h"
#include "features/business/domain/business_entity.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quorvane {

class AuthSessionNotifier;
class PinAttemptThrottle;
class SelectedBusinessId;
class StaffRepository;

// The badge text of a staff member: up to two letters from the first two
// words, "?" when there is no name to take them from.
QString initialsForDisplayName(const QString& displayName);
// The stored role name with a capital first letter; deliberately not
// translated, so every terminal shows the same word as the staff screen.
QString staffRoleLabel(StaffRole role);

// Signing a staff member in: pick the business (when there are several),
// pick yourself from its staff, type the PIN, unlock.
class PinLoginController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPinLength = 8;
    static constexpr int kMinPinLength = 4;

    // What the staff section of the card shows.
    enum class StaffSection { noBusiness, loading, error, noActiveStaff, staff };

    // staffForBusiness lists the tiles; the repository checks the PIN; a
    // success selects the business in selection, then signs in on session.
    PinLoginController(Provider<std::shared_ptr<StaffRepository>>& staffRepository,
                       Family<QString, QList<StaffEntity>>& staffForBusiness, SelectedBusinessId& selection,
                       AuthSessionNotifier& session, QList<BusinessEntity> businesses,
                       QObject* parent = nullptr);

    const QList<BusinessEntity>& businesses() const { return m_businesses; }
    // The gate's list changed; the chosen business stays chosen.
    void setBusinesses(QList<BusinessEntity> businesses);
    // Messages are worded in this catalogue.
    void setTexts(AppLocalizations texts) { m_texts = texts; }
    // Wrong PINs are counted here; tries wait once there were too many.
    void setThrottle(PinAttemptThrottle* throttle) { m_throttle = throttle; }
    // Seconds the chosen member must wait before the next try; 0 when free.
    int waitSeconds() const;

    const std::optional<QString>& businessId() const { return m_businessId; }
    const std::optional<QString>& staffId() const { return m_staffId; }
    const QString& pin() const { return m_pin; }
    bool isBusy() const { return m_busy; }

    StaffSection staffSection() const;
    // The text form of the staff list's failure, in the error state.
    QString staffErrorText() const;
    // The tiles: the active members of the chosen business.
    QList<StaffEntity> activeStaff() const;
    // The chosen member as the staff list (or its last known value) has it.
    std::optional<StaffEntity> resolvedStaff() const;

    // Each intent is ignored while a PIN check runs.
    void chooseBusiness(const QString& businessId);
    void chooseStaff(const QString& staffId);
    // Back from the PIN step to the staff grid.
    void clearStaff();
    void appendDigit(int digit);
    void backspace();
    void clearPin();
    // A key pressed (or repeating) while the PIN row has the focus; text is
    // the printed character(s) of the key. Returns whether it was a PIN key.
    bool pressKey(int key, const QString& text);
    QCoro::Task<void> login();

signals:
    void changed();
    void warned(const QString& message);
    void failed(const QString& message);
    // The PIN was right; the session starts right after.
    void unlocked();

private:
    void watchStaff();
    void setBusy(bool busy);

    Provider<std::shared_ptr<StaffRepository>>& m_staffRepository;
    Family<QString, QList<StaffEntity>>& m_staffForBusiness;
    SelectedBusinessId& m_selection;
    AuthSessionNotifier& m_session;
    QList<BusinessEntity> m_businesses;
    AppLocalizations m_texts;
    std::optional<QString> m_businessId;
    std::optional<QString> m_staffId;
    QString m_pin;
    bool m_busy = false;
    PinAttemptThrottle* m_throttle = nullptr;
    Watch<QList<StaffEntity>> m_staff;
};

} // namespace quorvane
