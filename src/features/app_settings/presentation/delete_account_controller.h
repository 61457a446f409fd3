#pragma once

#include "core/widgets/app_snack_bar.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quorvane {

class SyncService;

// Deletes the signed-in business's cloud account, then wipes this device.
// The word must be typed first; one run at a time.
class DeleteAccountController : public QObject {
    Q_OBJECT
public:
    static inline const QString kConfirmationWord = QStringLiteral("DELETE");

    struct Dependencies {
        // Read when the deletion starts, not when the page opens.
        std::function<SyncService&()> sync;
        std::function<std::optional<QString>()> signedInBusinessId;
        // The business's stored pairing code; none when the business has no row.
        std::function<QCoro::Task<std::optional<QString>>(QString businessId)> storedSyncCode;
        std::function<QString()> serverUrl;
        // True when the server confirmed the deletion; throws when it could not be asked.
        std::function<QCoro::Task<bool>(QString businessId, QString baseUrl, QString syncCode)>
            deleteOnServer;
        std::function<QCoro::Task<void>()> wipe;
    };
    // Toasts go to `notify`; it may outlive the controller (the window does).
    using Notify = std::function<void(AppSnackKind, const QString&)>;

    DeleteAccountController(Dependencies deps, AppLocalizations texts, Notify notify,
                            QObject* parent = nullptr);

    void setTexts(AppLocalizations texts) { m_texts = std::move(texts); }
    void setNotify(Notify notify) { m_notify = std::move(notify); }

    void setConfirmationText(const QString& text);
    bool confirmed() const { return m_confirmed; }
    bool busy() const { return m_busy; }

    // Nothing happens unless confirmed, idle and someone is signed in. A
    // business without a real pairing code, or a build without a server, is
    // only wiped here, and the message says so.
    QCoro::Task<void> deleteAccount();

signals:
    void changed();

private:
    Dependencies m_deps;
    AppLocalizations m_texts;
    Notify m_notify;
    bool m_confirmed = false;
    bool m_busy = false;
};

} // namespace quorvane
