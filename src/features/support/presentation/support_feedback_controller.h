#pragma once

#include "core/widgets/app_snack_bar.h"
#include "features/support/domain/support_feedback.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <functional>

namespace quorvane {

// The reason shown after "Could not send feedback:": known codes and network
// noise become words the user can act on; a server's own message stays.
QString supportFailureReason(const std::optional<QString>& error, const AppLocalizations& texts);

// Checks a feedback form, attaches the business's pairing code when it has a
// real one, and sends it.
class SupportFeedbackController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        SupportClient& client;
        AppFlavor flavor;
        // The signed-in member's business pairing code, none when there is no real one.
        std::function<QCoro::Task<std::optional<QString>>()> pairingCode;
    };

    SupportFeedbackController(Dependencies deps, AppLocalizations texts, QObject* parent = nullptr);

    void setTexts(AppLocalizations texts) { m_texts = std::move(texts); }
    SupportFeedbackCategory category() const { return m_category; }
    void setCategory(SupportFeedbackCategory category);
    bool isBusy() const { return m_busy; }

    QCoro::Task<void> submit(QString message, QString contact);

signals:
    void changed();
    void notice(AppSnackKind kind, const QString& message);
    // Sent: the dialog closes.
    void sent();

private:
    Dependencies m_deps;
    AppLocalizations m_texts;
    SupportFeedbackCategory m_category = SupportFeedbackCategory::bug;
    bool m_busy = false;
};

} // namespace quorvane
