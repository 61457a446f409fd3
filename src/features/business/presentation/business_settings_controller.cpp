/*
 * Holds the editable settings of one business next to the record last known as stored. The field
 * setters change only the form, and save() validates and writes it as a whole. Switching online
 * sync on is different: enableSync() writes at once, starting from the stored record. Both paths
 * may prepare a recovery code, whose hash is written before the code is shown. The coroutines can
 * outlive the controller, so they test a QPointer after waiting, and flags such as m_saving keep
 * an operation from running twice at once.
 */
#include "features/business/presentation/business_settings_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/clock.h"
#include "core/sync/sync_service.h"
#include "core/utils/sync_codes.h"
#include "features/business/domain/business_repository.h"
#include "features/products/presentation/product_form_rules.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace quorvane {

namespace {

// A hash of nothing but spaces counts as missing, so such a business still gets a recovery code.
bool hasStoredRecoveryHash(const BusinessEntity& business) {
    return business.recoveryCodeHash && !business.recoveryCodeHash->trimmed().isEmpty();
}

} // namespace

// m_fields is copied from m_opened, so m_opened has to be declared before it in the class. The two
// start equal, and the setters change only m_fields.
BusinessSettingsController::BusinessSettingsController(Dependencies dependencies,
                                                       const BusinessEntity& business, AppLocalizations texts,
                                                       QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(texts)
    , m_stored(business)
    , m_opened(settingsFieldsFor(business))
    , m_fields(m_opened)
    , m_recoveryPersisted(hasStoredRecoveryHash(business)) {}

// A missing callback counts as nobody signed in. An active administrator of another business is
// refused as well, because the business ids have to match.
bool BusinessSettingsController::mayManage() const {
    const std::optional<StaffEntity> staff = m_deps.currentStaff ? m_deps.currentStaff() : std::nullopt;
    return staff && staff->isActive && staff->role == StaffRole::admin && staff->businessId == m_stored.id;
}

bool BusinessSettingsController::hasPairingCode() const {
    return !isPlaceholderOrMissingSyncCode(m_fields.pairingCode);
}

// Returns true when the action is refused, and has then already told the user, so callers just
// stop.
bool BusinessSettingsController::refuseUnlessAdmin() {
    if (mayManage()) return false;
    emit notice(AppSnackKind::error, m_texts.onlyAdministratorsCanManageStoreSettings());
    return true;
}

bool BusinessSettingsController::serverConfigured() {
    // A missing callback and an address of only spaces both count as not configured.
    const QString url = m_deps.serverUrl ? m_deps.serverUrl().trimmed() : QString();
    if (!url.isEmpty()) return true;
    emit notice(AppSnackKind::error, m_texts.cloudSyncSetServerUrlFirst());
    return false;
}

// Code and hash belong together and are dropped together: a leftover hash with a new code would no
// longer match.
void BusinessSettingsController::dropPreparedRecoveryCode() {
    m_preparedCode.reset();
    m_preparedHash.reset();
    m_codeShown = false;
}

void BusinessSettingsController::setTexts(const AppLocalizations& texts) {
    m_texts = texts;
    // Messages are finished text, so shown errors are produced again in the new language. A form
    // without errors is not validated here, which keeps a language change from raising messages
    // early.
    if (m_errors.any()) m_errors = validateSettings(m_fields, m_texts);
    emit changed();
}

// Takes in a newer stored record without touching the unsaved edits. Records of another business
// are ignored. m_recoveryPersisted is only ever raised here, so a record arriving without a hash
// does not cause a second code.
void BusinessSettingsController::setStoredBusiness(const BusinessEntity& business) {
    if (business.id != m_stored.id || business == m_stored) return;
    m_stored = business;
    if (hasStoredRecoveryHash(business)) m_recoveryPersisted = true;
    emit changed();
}

// The pointer to member picks the field, which lets the text setters share one comparison and one
// signal.
void BusinessSettingsController::setField(QString BusinessSettingsFields::*field, const QString& text) {
    if (m_fields.*field == text) return;
    m_fields.*field = text;
    emit changed();
}

void BusinessSettingsController::setName(const QString& text) {
    setField(&BusinessSettingsFields::name, text);
}
void BusinessSettingsController::setPhone(const QString& text) {
    setField(&BusinessSettingsFields::phone, text);
}
void BusinessSettingsController::setAddress(const QString& text) {
    setField(&BusinessSettingsFields::address, text);
}
void BusinessSettingsController::setCurrency(const QString& code) {
    setField(&BusinessSettingsFields::currency, code);
}
void BusinessSettingsController::setTaxPercent(const QString& text) {
    // The form keeps the result of decimalPrefix(), not the raw input. Input that reduces to the
    // value already held emits nothing.
    setField(&BusinessSettingsFields::taxPercent, decimalPrefix(text));
}
void BusinessSettingsController::setServiceChargePercent(const QString& text) {
    setField(&BusinessSettingsFields::serviceChargePercent, decimalPrefix(text));
}
void BusinessSettingsController::setDiscountValue(const QString& text) {
    setField(&BusinessSettingsFields::discountValue, decimalPrefix(text));
}
void BusinessSettingsController::setMinStockQuantityAlert(const QString& text) {
    setField(&BusinessSettingsFields::minStockQuantityAlert, text);
}

void BusinessSettingsController::setBlockOutOfStock(bool on) {
    if (m_fields.blockOutOfStock == on) return;
    m_fields.blockOutOfStock = on;
    emit changed();
}

void BusinessSettingsController::setAllowCreditSales(bool on) {
    if (m_fields.allowCreditSales == on) return;
    m_fields.allowCreditSales = on;
    emit changed();
}

void BusinessSettingsController::setDiscountEnabled(bool on) {
    if (m_fields.discountEnabled == on) return;
    m_fields.discountEnabled = on;
    emit changed();
}

void BusinessSettingsController::setDiscountMode(const QString& mode) {
    setField(&BusinessSettingsFields::discountMode, mode);
}

void BusinessSettingsController::removeLogo() {
    // Refused while a logo is being picked, as the result of the picking would replace the
    // removal. Only the path in the form is cleared; no file is deleted here.
    if (m_pickingLogo || !m_fields.logoPath) return;
    m_fields.logoPath.reset();
    emit changed();
}

QCoro::Task<void> BusinessSettingsController::pickLogo(std::function<std::optional<QString>()> picker) {
    if (m_pickingLogo || !picker || !m_deps.storeLogo) co_return;
    QPointer self(this);
    m_pickingLogo = true;
    emit changed();
    QString stored;
    bool failed = false;
    try {
        const std::optional<QString> file = picker();
        // The controller may be gone by the time the picker returns, so this test comes before
        // m_deps is used again.
        if (!self) co_return;
        if (file) {
            // Shrinking a photo takes long enough to freeze the page.
            QFuture<QString> storing = QtConcurrent::run(m_deps.storeLogo, *file);
            stored = co_await storing;
            // An empty path from the store means failure. A cancelled picker never gets here:
            // stored stays empty and failed stays false, so the logo remains and no notice
            // appears.
            failed = stored.isEmpty();
        }
    } catch (...) {
        // The picker and the store fail in ways the user can act on: a
        // missing camera, an unreadable or oversized file.
        failed = true;
    }
    if (!self) co_return;
    m_pickingLogo = false;
    if (failed)
        emit notice(AppSnackKind::error, m_texts.couldNotSaveLogo());
    else if (!stored.isEmpty())
        m_fields.logoPath = stored;
    emit changed();
}

QCoro::Task<bool> BusinessSettingsController::save() {
    if (m_saving) co_return false;
    // The refusals come before m_saving is set, so these exits have no flag to reset.
    if (refuseUnlessAdmin()) co_return false;
    m_errors = validateSettings(m_fields, m_texts);
    emit changed();
    if (m_errors.any()) co_return false;
    if (m_fields.syncEnabled && !serverConfigured()) co_return false;

    QPointer self(this);
    // A copy, because m_stored is replaced after the write while the old sync state is still
    // needed to decide whether to push.
    const BusinessEntity stored = m_stored;
    m_saving = true;
    if (m_fields.syncEnabled && !hasPairingCode()) m_fields.pairingCode = generateSyncCode();
    emit changed();

    // Stored off and form on gives true; on and on gives false, so an ordinary save prepares no
    // code and uses the plain update().
    const bool turningOn = !stored.syncEnabled && m_fields.syncEnabled;
    std::optional<QString> recoveryCode;
    BusinessEntity record = settingsRecord(m_fields, m_opened, stored);
    if (turningOn && !m_recoveryPersisted && !hasStoredRecoveryHash(stored)) {
        // A pair left from an earlier attempt whose write failed is used again. The hash covers
        // the normalised code, whereas the user is shown the code as generated.
        if (!m_preparedHash || !m_preparedCode) {
            m_preparedCode = generateRecoveryCode();
            m_preparedHash = recoveryCodeSha256Hex(normalizeRecoveryCodeInput(*m_preparedCode));
        }
        recoveryCode = m_preparedCode;
        record.recoveryCodeHash = m_preparedHash;
        // The new code has not been seen yet, so an older acknowledgement must not stand beside
        // its hash.
        record.recoveryCodeAcknowledgedAt.reset();
    }

    bool syncLater = false;
    try {
        const auto repository = m_deps.repository();
        QFuture<void> writing =
            turningOn ? repository->updateMarkingTreePending(record) : repository->update(record);
        co_await writing;
        if (!self) co_return false;
        m_stored = record;

        // The server is told only when the switch really changed and there is a usable code.
        // Changing just the name pushes nothing.
        if (record.syncEnabled != stored.syncEnabled && !isPlaceholderOrMissingSyncCode(record.syncCode)) {
            try {
                SyncService& sync = m_deps.sync();
                QCoro::Task<void> pushing =
                    sync.pushRemoteSyncPolicy(record.id, record.syncEnabled, *record.syncCode);
                co_await pushing;
            } catch (...) {
                // The local write has already succeeded, so a failed push becomes a notice instead
                // of failing the save.
                syncLater = true;
            }
            if (!self) co_return false;
            if (syncLater) emit notice(AppSnackKind::info, m_texts.savedLocallySyncLater());
        }

        if (recoveryCode) {
            m_recoveryPersisted = true;
            if (!m_codeShown) {
                QCoro::Task<void> showing = m_deps.showRecoveryCode(*recoveryCode);
                co_await showing;
            }
            if (!self) co_return false;
            dropPreparedRecoveryCode();
            // Read again because the record may have changed while the code was on show; writing
            // the older copy would undo that change. If the business is gone, there is nothing to
            // acknowledge.
            QFuture<std::optional<BusinessEntity>> reading = repository->getById(record.id);
            const std::optional<BusinessEntity> current = co_await reading;
            if (!self) co_return false;
            if (current) {
                const BusinessEntity acknowledged = current->withRecoveryAcknowledged();
                QFuture<void> acknowledging = repository->update(acknowledged);
                co_await acknowledging;
                if (!self) co_return false;
                m_stored = acknowledged;
            }
        }
    } catch (...) {
        // The exception has to be read inside the handler. Its text needs no member, unlike
        // everything after the test of self.
        const QString error = errorText(std::current_exception());
        if (!self) co_return false;
        m_saving = false;
        emit notice(AppSnackKind::error, m_texts.saveFailed(error));
        emit changed();
        co_return false;
    }

    // Saved here even when the push failed; the wait was said on its own.
    emit notice(AppSnackKind::success, m_texts.businessSaved());
    // Still true when a receiver of the notice destroyed the controller, since the write went
    // through.
    if (!self) co_return true;
    m_saving = false;
    emit changed();
    co_return true;
}

// The two directions differ. Off changes only the form and waits for save(), while on is written
// at once by enableSync(). Refusals emit changed() although no value changed, because the switch
// has already moved on the screen.
QCoro::Task<void> BusinessSettingsController::setOnlineSync(bool on) {
    if (m_enabling) co_return;
    if (refuseUnlessAdmin()) {
        emit changed(); // the switch shows the form's value again
        co_return;
    }
    if (!on) {
        m_fields.syncEnabled = false;
        // A code prepared but not yet stored is worthless once sync is off; switching on again
        // generates a new one.
        dropPreparedRecoveryCode();
        emit changed();
        co_return;
    }
    if (m_fields.syncEnabled) co_return;
    if (!serverConfigured()) {
        emit changed();
        co_return;
    }
    QCoro::Task<void> enabling = enableSync();
    co_await enabling;
}

QCoro::Task<void> BusinessSettingsController::enableSync() {
    QPointer self(this);
    const BusinessEntity stored = m_stored;
    // Kept for the failure path, which puts back the code the form had before one was generated.
    const std::optional<QString> codeBefore = m_fields.pairingCode;
    m_enabling = true;
    m_fields.syncEnabled = true;
    if (!hasPairingCode()) m_fields.pairingCode = generateSyncCode();
    emit changed();

    // Skipped when a hash is already stored, so switching sync off and on again does not replace
    // the code the user has kept.
    if (!m_recoveryPersisted && !hasStoredRecoveryHash(stored) && (!m_preparedCode || !m_preparedHash)) {
        m_preparedCode = generateRecoveryCode();
        m_preparedHash = recoveryCodeSha256Hex(normalizeRecoveryCodeInput(*m_preparedCode));
    }

    // The stored record, not the unsaved edits, goes out with sync on. The
    // hash is kept before the code is shown, so a code the user keeps
    // always matches what the server will hold.
    BusinessEntity record = stored;
    record.syncEnabled = true;
    record.syncCode = m_fields.pairingCode;
    if (m_preparedHash) {
        record.recoveryCodeHash = m_preparedHash;
        record.recoveryCodeAcknowledgedAt = m_deps.clock ? m_deps.clock->now() : QDateTime::currentDateTime();
    }
    try {
        QFuture<void> writing = m_deps.repository()->updateMarkingTreePending(record);
        co_await writing;
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!self) co_return;
        // Puts the form back as it was before the switch: sync off, the earlier pairing code and
        // no prepared recovery code.
        m_enabling = false;
        m_fields.syncEnabled = false;
        m_fields.pairingCode = codeBefore;
        dropPreparedRecoveryCode();
        emit notice(AppSnackKind::error, m_texts.saveFailed(error));
        emit changed();
        co_return;
    }
    if (!self) co_return;
    m_stored = record;
    if (m_preparedCode) {
        // Raised as soon as the hash is written, before the wait for the user, so a save() in the
        // meantime does not prepare another code.
        m_recoveryPersisted = true;
        const QString code = *m_preparedCode;
        QCoro::Task<void> showing = m_deps.showRecoveryCode(code);
        co_await showing;
        if (!self) co_return;
        dropPreparedRecoveryCode();
    }

    bool syncLater = false;
    try {
        SyncService& sync = m_deps.sync();
        // The pairing code is certain to have a value here, because a missing or placeholder one
        // was replaced before the write.
        QCoro::Task<void> pushing = sync.pushRemoteSyncPolicy(record.id, true, *record.syncCode);
        co_await pushing;
    } catch (...) {
        syncLater = true;
    }
    if (!self) co_return;
    SyncService& sync = m_deps.sync();
    // Runs even after a failed push. m_enabling stays set until it ends, so setOnlineSync()
    // ignores the switch in both directions until then.
    QCoro::Task<void> running = sync.runOnce();
    co_await running;
    if (!self) co_return;
    m_enabling = false;
    if (syncLater)
        emit notice(AppSnackKind::info, m_texts.savedLocallySyncLater());
    else
        emit notice(AppSnackKind::success, m_texts.businessSaved());
    emit changed();
}

QCoro::Task<void> BusinessSettingsController::regeneratePairingCode() {
    if (m_regenerating || !m_fields.syncEnabled) co_return;
    if (refuseUnlessAdmin()) co_return;
    QPointer self(this);
    m_regenerating = true;
    emit changed();
    try {
        SyncService& sync = m_deps.sync();
        QCoro::Task<QString> regenerating = sync.regeneratePairingCode(m_stored.id);
        const QString code = co_await regenerating;
        if (!self) co_return;
        // Form and stored record both take the new code, since save() builds its record from the
        // two together. Nothing is written to the repository from here.
        m_fields.pairingCode = code;
        m_stored.syncCode = code;
        emit notice(AppSnackKind::success, m_texts.newPairingCode(code));
    } catch (...) {
        const QString error = errorText(std::current_exception());
        if (!self) co_return;
        emit notice(AppSnackKind::error, m_texts.couldNotRegenerate(error));
    }
    // Needed on the success path as well, as a receiver of the notice may have destroyed the
    // controller.
    if (!self) co_return;
    m_regenerating = false;
    emit changed();
}

} // namespace quorvane

#include "moc_business_settings_controller.cpp"
