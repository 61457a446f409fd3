#pragma once

#include "core/config/app_config.h"
#include "core/state/provider.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class AuthSessionNotifier;
class BusinessRepository;
class Clock;
class SelectedBusinessId;
class SyncService;

// The first-run wizard: four pages that end in the first business with its
// administrator signed in, or a restore of an existing business from the
// cloud. Holds everything typed, so the view can be rebuilt at any time.
class FirstBusinessOnboardingController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageCount = 4;
    static constexpr int kMinPinLength = 4;
    static constexpr int kMaxPinLength = 8;
    static constexpr int kMinStockQuantityAlert = 10;

    // What the wizard works with.
    struct Dependencies {
        Provider<std::shared_ptr<BusinessRepository>>& businesses;
        // Takes the created business; a restore asks nothing of it.
        SelectedBusinessId& selection;
        // The administrator signs in here; a restore signs out.
        AuthSessionNotifier& session;
        // Reading it the first time creates the sync engine, so only a restore does.
        std::function<SyncService&()> syncService;
        Clock& clock;
        AppFlavor flavor = AppFlavor::retail;
    };

    explicit FirstBusinessOnboardingController(Dependencies dependencies, QObject* parent = nullptr);

    bool isRestaurant() const { return m_restaurant; }
    int pageIndex() const { return m_pageIndex; }

    const QString& businessName() const { return m_businessName; }
    const QString& phone() const { return m_phone; }
    const QString& address() const { return m_address; }
    const QString& adminName() const { return m_adminName; }
    const QString& pin() const { return m_pin; }
    const QString& confirmPin() const { return m_confirmPin; }
    const QString& currency() const { return m_currency; }
    bool blockSaleWhenOutOfStock() const { return m_blockSaleWhenOutOfStock; }
    // The business-name field's message; set when leaving the name page fails
    // and kept until a name is typed.
    QString businessNameError() const { return m_businessNameInvalid ? m_texts.enterAName() : QString(); }

    bool isSubmitting() const { return m_submitting; }
    bool isJoining() const { return m_joining; }
    bool isRecovering() const { return m_recovering; }
    bool isRestoring() const { return m_joining || m_recovering; }

    // Typing does not announce a change: the field already shows it. Only
    // the name's message going away does.
    void setBusinessName(const QString& text);
    void setPhone(const QString& text) { m_phone = text; }
    void setAddress(const QString& text) { m_address = text; }
    void setAdminName(const QString& text) { m_adminName = text; }
    void setPin(const QString& text) { m_pin = text; }
    void setConfirmPin(const QString& text) { m_confirmPin = text; }
    // Codes outside the offered list are ignored.
    void setCurrency(const QString& code);
    void setBlockSaleWhenOutOfStock(bool block);

    // The catalogue that messages are written in.
    void setTexts(AppLocalizations texts) { m_texts = std::move(texts); }
    const AppLocalizations& texts() const { return m_texts; }

    // One page on; the name page first checks the business name. True when
    // the page changed.
    bool next();
    void back();

    // Checks the last page's entries, creates the business with its
    // administrator, selects it and signs the administrator in.
    QCoro::Task<void> submit();

    // The dialogs' answers; nothing or an empty code does nothing.
    QCoro::Task<void> restoreFromSyncCode(std::optional<QString> code);
    QCoro::Task<void> restoreFromRecoveryCode(std::optional<QString> code);

signals:
    void changed();
    // The page moved; the view plays its fade.
    void pageChanged(int pageIndex);
    void warning(const QString& message);
    void error(const QString& message);
    void success(const QString& message);

private:
    enum class RestoreKind { syncCode, recoveryCode };
    QCoro::Task<void> restore(RestoreKind kind, QString code);
    void setRestoring(RestoreKind kind, bool on);
    void moveTo(int pageIndex);

    Dependencies m_deps;
    AppLocalizations m_texts;
    bool m_restaurant;

    int m_pageIndex = 0;
    QString m_businessName;
    QString m_phone;
    QString m_address;
    QString m_adminName;
    QString m_pin;
    QString m_confirmPin;
    QString m_currency = QStringLiteral("USD");
    bool m_blockSaleWhenOutOfStock;
    bool m_businessNameInvalid = false;

    bool m_submitting = false;
    bool m_joining = false;
    bool m_recovering = false;
};

} // namespace quorvane
