#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/business/domain/business_entity.h"
#include "features/business/presentation/business_settings_form.h"
#include "features/staff/domain/staff_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class BusinessRepository;
class Clock;
class SyncService;

// The business settings form of one business: the fields as typed, the logo,
// the save, and the online-sync switch with its pairing and recovery codes.
// Every operation acts for an administrator of this business only.
class BusinessSettingsController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<BusinessRepository>()> repository;
        std::function<SyncService&()> sync;
        std::function<std::optional<StaffEntity>()> currentStaff;
        // The cloud server's base address; blank: none configured.
        std::function<QString()> serverUrl;
        // Shows a recovery code until the user confirms having kept it.
        std::function<QCoro::Task<void>(QString code)> showRecoveryCode;
        // Stores a picked logo file; the stored path, empty when nothing was
        // stored. Runs off the interface thread and may throw.
        std::function<QString(const QString& file)> storeLogo;
        Clock* clock = nullptr;
    };

    BusinessSettingsController(Dependencies dependencies, const BusinessEntity& business,
                               AppLocalizations texts, QObject* parent = nullptr);

    const BusinessSettingsFields& fields() const { return m_fields; }
    const BusinessSettingsErrors& errors() const { return m_errors; }
    const BusinessEntity& storedBusiness() const { return m_stored; }
    bool mayManage() const;
    bool isSaving() const { return m_saving; }
    bool isPickingLogo() const { return m_pickingLogo; }
    bool isEnablingSync() const { return m_enabling; }
    bool isRegenerating() const { return m_regenerating; }
    bool recoveryPersisted() const { return m_recoveryPersisted; }
    bool hasPairingCode() const;

    void setTexts(const AppLocalizations& texts);
    // The live record changed (by this form or a sync); what was typed stays.
    void setStoredBusiness(const BusinessEntity& business);

    void setName(const QString& text);
    void setPhone(const QString& text);
    void setAddress(const QString& text);
    void setCurrency(const QString& code);
    // The three numbers keep only their leading digits and one point.
    void setTaxPercent(const QString& text);
    void setServiceChargePercent(const QString& text);
    void setDiscountValue(const QString& text);
    void setMinStockQuantityAlert(const QString& text);
    void setBlockOutOfStock(bool on);
    void setAllowCreditSales(bool on);
    void setDiscountEnabled(bool on);
    void setDiscountMode(const QString& mode);
    void removeLogo();

    // Runs the picker and stores what it gives; the preview follows.
    QCoro::Task<void> pickLogo(std::function<std::optional<QString>()> picker);
    // Validates and writes the whole record; true once it is stored.
    QCoro::Task<bool> save();
    // On: stored at once with its pairing code and, the first time, a
    // recovery code shown once. Off: only the form, until Save.
    QCoro::Task<void> setOnlineSync(bool on);
    QCoro::Task<void> regeneratePairingCode();

signals:
    void changed();
    void notice(AppSnackKind kind, const QString& message);

private:
    bool refuseUnlessAdmin();
    bool serverConfigured();
    void dropPreparedRecoveryCode();
    void setField(QString BusinessSettingsFields::*field, const QString& text);
    QCoro::Task<void> enableSync();

    Dependencies m_deps;
    AppLocalizations m_texts;
    BusinessEntity m_stored;
    BusinessSettingsFields m_opened;
    BusinessSettingsFields m_fields;
    BusinessSettingsErrors m_errors;
    bool m_saving = false;
    bool m_pickingLogo = false;
    bool m_enabling = false;
    bool m_regenerating = false;
    bool m_recoveryPersisted = false;
    // Held only until its dialog closes.
    std::optional<QString> m_preparedCode;
    std::optional<QString> m_preparedHash;
    bool m_codeShown = false;
};

} // namespace quorvane
