#pragma once

#include "core/state/provider.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quorvane {

class AuthSessionNotifier;
class PinAttemptThrottle;
class StaffRepository;

// The first letters of the first two words of a name, upper-cased; "?"
// for a blank name.
QString staffProfileInitials(const QString& displayName);

// The signed-in member's own page: who is signed in, and changing one's own
// PIN after proving the current one.
class StaffProfileController : public QObject {
    Q_OBJECT
public:
    StaffProfileController(Provider<std::shared_ptr<StaffRepository>>& repository,
                           AuthSessionNotifier& session, PinAttemptThrottle& throttle,
                           QObject* parent = nullptr);

    void setTexts(AppLocalizations texts) { m_texts = texts; }

    std::optional<StaffEntity> member() const;
    bool isSaving() const { return m_saving; }
    // Seconds the member must wait before the next try; 0 when free.
    int waitSeconds() const;

    // Checks the three fields, then the current PIN, and stores the new one.
    QCoro::Task<void> updatePin(QString currentPin, QString newPin, QString confirm);

signals:
    void changed();
    void warning(const QString& message);
    void error(const QString& message);
    // The PIN was stored; the page empties its fields.
    void pinChanged(const QString& message);

private:
    void setSaving(bool saving);

    Provider<std::shared_ptr<StaffRepository>>& m_repository;
    AuthSessionNotifier& m_session;
    PinAttemptThrottle& m_throttle;
    AppLocalizations m_texts{AppLanguage::en};
    bool m_saving = false;
};

} // namespace quorvane
