/*
 * Runs the first-run wizard's state: what was typed, the current page, and the two ways out,
 * creating a business or restoring one. Setters store the entries, next() and back() move through
 * the pages, and submit() checks the last entries before it asks the repository to create the
 * business with its administrator. Both restore calls share one path through the sync service.
 * Each long call raises a flag while it runs, reports its outcome through signals, and checks
 * after a wait that the controller still exists.
 */
#include "features/business/presentation/first_business_onboarding_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/providers/selected_business_id.h"
#include "core/state/clock.h"
#include "core/sync/sync_service.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/domain/business_repository.h"
#include "features/business/domain/currency_codes.h"
#include "l10n/widget_texts.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// Blank input becomes no value: "  " gives none, while " 12 " gives "12".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

FirstBusinessOnboardingController::FirstBusinessOnboardingController(Dependencies dependencies,
                                                                     QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(textsFor(nullptr))
    , m_restaurant(m_deps.flavor == AppFlavor::restaurant)
    // Restaurants track stock on few items, so blocking starts off there.
    , m_blockSaleWhenOutOfStock(!m_restaurant) {}

void FirstBusinessOnboardingController::setBusinessName(const QString& text) {
    m_businessName = text;
    // The message goes once the name would pass.
    if (m_businessNameInvalid && !text.trimmed().isEmpty()) {
        m_businessNameInvalid = false;
        emit changed();
    }
}

void FirstBusinessOnboardingController::setCurrency(const QString& code) {
    // Choosing the current code again is silent, which also ends the round trip when the view
    // writes this value back into its picker.
    if (code == m_currency || !supportedCurrencyCodes().contains(code)) return;
    m_currency = code;
    emit changed();
}

void FirstBusinessOnboardingController::setBlockSaleWhenOutOfStock(bool block) {
    if (block == m_blockSaleWhenOutOfStock) return;
    m_blockSaleWhenOutOfStock = block;
    emit changed();
}

bool FirstBusinessOnboardingController::next() {
    if (m_pageIndex >= kPageCount - 1) return false;
    if (m_pageIndex == 1) {
        m_businessNameInvalid = m_businessName.trimmed().isEmpty();
        if (m_businessNameInvalid) {
            emit changed();
            return false;
        }
    }
    moveTo(m_pageIndex + 1);
    return true;
}

void FirstBusinessOnboardingController::back() {
    if (m_pageIndex == 0) return;
    moveTo(m_pageIndex - 1);
}

void FirstBusinessOnboardingController::moveTo(int pageIndex) {
    // The index is set before either signal, and changed() goes first: the view switches its page
    // on that signal and then, on pageChanged(), puts the focus into a field of the page now
    // showing.
    m_pageIndex = pageIndex;
    emit changed();
    emit pageChanged(pageIndex);
}

QCoro::Task<void> FirstBusinessOnboardingController::submit() {
    if (m_submitting) co_return;
    const QString name = m_businessName.trimmed();
    const QString adminName = m_adminName.trimmed();
    const QString pin = m_pin.trimmed();
    if (name.isEmpty()) {
        emit warning(m_texts.enterYourBusinessName());
        co_return;
    }
    if (adminName.isEmpty()) {
        emit warning(m_texts.enterYourNameAsAdministrator());
        co_return;
    }
    if (pin.size() < kMinPinLength || pin.size() > kMaxPinLength) {
        emit warning(m_texts.pinMustBe4To8Digits());
        co_return;
    }
    if (pin != m_confirmPin.trimmed()) {
        emit warning(m_texts.pinsDoNotMatch());
        co_return;
    }

    // Raised before the first wait, so a second press finds it set and returns at the top.
    m_submitting = true;
    emit changed();

    BusinessEntity business;
    business.name = name;
    business.phone = trimmedOrNone(m_phone);
    business.address = trimmedOrNone(m_address);
    business.currency = m_currency;
    business.blockSaleWhenOutOfStock = m_blockSaleWhenOutOfStock;
    business.allowCreditSales = false;
    business.discountEnabled = false;
    business.discountMode = QStringLiteral("seller");
    business.minStockQuantityAlert = kMinStockQuantityAlert;
    business.syncEnabled = false;
    business.createdAt = m_deps.clock.now();

    // The controller may be destroyed while the repository works; this pointer then turns null,
    // and no member may be touched after that.
    QPointer self(this);
    try {
        const auto repository = m_deps.businesses.read();
        const FirstBusinessSetupResult result =
            co_await repository->createFirstBusinessWithAdmin(adminName, business, pin);
        if (!self) co_return;
        // The business is selected before the login, because the login can take this controller
        // away together with its screen.
        m_deps.selection.set(result.businessId);
        // Signing in replaces this screen; nothing below may rely on it.
        if (self) m_deps.session.login(result.admin);
    } catch (...) {
        if (self) emit error(m_texts.couldNotCreateAdminAccount(errorText(std::current_exception())));
    }
    if (!self) co_return;
    m_submitting = false;
    emit changed();
}

QCoro::Task<void> FirstBusinessOnboardingController::restoreFromSyncCode(std::optional<QString> code) {
    if (!code || code->trimmed().isEmpty()) co_return;
    co_await restore(RestoreKind::syncCode, *code);
}

QCoro::Task<void> FirstBusinessOnboardingController::restoreFromRecoveryCode(std::optional<QString> code) {
    if (!code || code->trimmed().isEmpty()) co_return;
    co_await restore(RestoreKind::recoveryCode, *code);
}

void FirstBusinessOnboardingController::setRestoring(RestoreKind kind, bool on) {
    (kind == RestoreKind::syncCode ? m_joining : m_recovering) = on;
    emit changed();
}

// The code is taken by value, so the coroutine keeps its own copy across the waits.
QCoro::Task<void> FirstBusinessOnboardingController::restore(RestoreKind kind, QString code) {
    if (isRestoring()) co_return;
    QPointer self(this);
    setRestoring(kind, true);
    try {
        // Fetched inside the try, so a failure to create the sync engine is reported like a failed
        // restore.
        SyncService& sync = m_deps.syncService();
        int rows = 0;
        if (kind == RestoreKind::syncCode)
            rows = co_await sync.restoreBusinessFromSyncCode(code);
        else
            rows = co_await sync.restoreBusinessFromRecoveryCode(code);
        if (!self) co_return;
        // A code that brings in no rows ends in a warning, not an exception, and leaves the
        // signed-in session alone.
        if (rows < 1) {
            emit warning(m_texts.noRecordsRestoredForPairingCode());
        } else {
            const auto repository = m_deps.businesses.read();
            const QList<BusinessEntity> businesses = co_await repository->listAll();
            if (!self) co_return;
            if (businesses.isEmpty()) {
                emit warning(m_texts.restoreCompletedNoBusinessesFound());
            } else {
                // Whoever was signed in before must sign in again on the
                // restored business.
                m_deps.session.logout();
                if (self) emit success(m_texts.restoreComplete(rows));
            }
        }
    } catch (const SyncUnavailableException&) {
        if (self) emit error(m_texts.syncNotAvailableYet());
    } catch (const PairingCodeReplacedException&) {
        if (self) emit error(m_texts.pairingCodeReplaced());
    } catch (...) {
        if (self) emit error(m_texts.restoreFailed(errorText(std::current_exception())));
    }
    // Cleared last: the signals above go out while the flag is still on, and the view relies on
    // that to show them in its recovery dialog.
    if (self) setRestoring(kind, false);
}

} // namespace quorvane

#include "moc_first_business_onboarding_controller.cpp"
