/*
 * Runs account deletion as one guarded coroutine: the typed word opens the gate, sync stops, the
 * server is asked when there is a usable code and address, and the device is wiped last. The
 * changed() signal tells listeners when the gate or the busy state moves. What the run needs after
 * its first wait is copied beforehand, since the controller may be destroyed along the way.
 */
#include "features/app_settings/presentation/delete_account_controller.h"

#include "core/sync/sync_service.h"
#include "core/utils/sync_codes.h"

#include <QPointer>

#include <exception>
#include <stdexcept>

namespace quorvane {

DeleteAccountController::DeleteAccountController(Dependencies deps, AppLocalizations texts, Notify notify,
                                                 QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_texts(std::move(texts))
    , m_notify(std::move(notify)) {}

// Case and surrounding blanks do not count, so " delete " passes. The signal goes out only when
// the answer flips, not on each keystroke.
void DeleteAccountController::setConfirmationText(const QString& text) {
    const bool confirmed = text.trimmed().toUpper() == kConfirmationWord;
    if (confirmed == m_confirmed) return;
    m_confirmed = confirmed;
    emit changed();
}

QCoro::Task<void> DeleteAccountController::deleteAccount() {
    if (m_busy || !m_confirmed) co_return;
    const std::optional<QString> businessId = m_deps.signedInBusinessId();
    if (!businessId) co_return;
    // Turns null if the controller is destroyed during a wait. Between the first wait and the
    // check of this pointer, only local copies may be used.
    QPointer self(this);
    // Copied: the wipe takes the page, and this controller with it, away.
    const Notify notify = m_notify;
    const AppLocalizations texts = m_texts;
    const Dependencies deps = m_deps;
    m_busy = true;
    emit changed();
    bool deletedOnServer = false;
    bool failed = false;
    try {
        deps.sync().stop();
        QCoro::Task<std::optional<QString>> lookup = deps.storedSyncCode(*businessId);
        const std::optional<QString> code = co_await std::move(lookup);
        const QString base = deps.serverUrl().trimmed();
        if (code && !isPlaceholderOrMissingSyncCode(code) && !base.isEmpty()) {
            QCoro::Task<bool> request = deps.deleteOnServer(*businessId, base, *code);
            const bool confirmed = co_await std::move(request);
            // A refusal takes the same path as a thrown error: the wipe below is skipped and the
            // local data stays.
            if (!confirmed) throw std::runtime_error("server_delete_failed");
            deletedOnServer = true;
        }
        QCoro::Task<void> wipe = deps.wipe();
        co_await std::move(wipe);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // With the account still on the server, sync goes on as before; once
        // it is gone, sync must not send this device's rows back up.
        if (!deletedOnServer) deps.sync().start();
        notify(AppSnackKind::error, texts.couldNotDeleteAccount());
    } else {
        notify(AppSnackKind::success, deletedOnServer ? texts.accountDeleted() : texts.wipeDeviceDone());
    }
    if (!self) co_return;
    m_busy = false;
    emit changed();
}

} // namespace quorvane

#include "moc_delete_account_controller.cpp"
