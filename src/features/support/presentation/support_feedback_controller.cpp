/*
 * Checks a feedback form, sends it as one request and reports the outcome through signals. A
 * submission rejects unusable input first, then raises the busy flag, awaits the pairing code and
 * the client in turn, lowers the flag and emits a notice. While the flag is up, category changes
 * and further submissions are dropped.
 */
#include "features/support/presentation/support_feedback_controller.h"

#include <QPointer>

namespace quorvane {

namespace {

constexpr qsizetype kMinimumMessage = 10;
// A reason of 239 UTF-16 units can still be shown; one of 240 gives way to the generic text.
constexpr qsizetype kLongestShownReason = 240;

} // namespace

QString supportFailureReason(const std::optional<QString>& error, const AppLocalizations& texts) {
    const QString reason = error.value_or(QString());
    if (reason == SupportClient::kNoServerUrl) return texts.cloudSyncSetServerUrlFirst();
    // A missing error was turned into an empty string above, so it ends here too.
    if (reason.isEmpty() || reason == SupportClient::kInvalidResponse ||
        reason == SupportClient::kNetworkFailure || reason.startsWith(SupportClient::kStatusPrefix) ||
        reason.size() >= kLongestShownReason || reason.contains(QLatin1String("SocketException")) ||
        reason.contains(QLatin1String("Failed host lookup")))
        return texts.supportFeedbackFailedUnknown();
    return reason;
}

SupportFeedbackController::SupportFeedbackController(Dependencies deps, AppLocalizations texts,
                                                     QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_texts(std::move(texts)) {}

void SupportFeedbackController::setCategory(SupportFeedbackCategory category) {
    if (m_busy || category == m_category) return;
    m_category = category;
    emit changed();
}

// The strings are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<void> SupportFeedbackController::submit(QString message, QString contact) {
    if (m_busy) co_return;
    message = message.trimmed();
    contact = contact.trimmed();
    const bool deletion = m_category == SupportFeedbackCategory::dataDeletion;
    if (deletion && contact.isEmpty()) {
        emit notice(AppSnackKind::error, m_texts.pleaseEnterYourContactEmailForDataDeletionRequests());
        co_return;
    }
    if (!deletion && message.size() < kMinimumMessage) {
        emit notice(AppSnackKind::error, m_texts.supportFeedbackMessageTooShort());
        co_return;
    }
    // The controller may be destroyed during either await, so the pointer is tested after each one
    // before members are used again.
    QPointer self(this);
    // Set before the first await, so a second click already finds it.
    m_busy = true;
    emit changed();
    SupportFeedbackRequest request{m_deps.flavor, m_category,
                                   contact.isEmpty() ? std::nullopt : std::optional<QString>(contact),
                                   message, std::nullopt};
    SupportClient& client = m_deps.client;
    SupportFeedbackResult result;
    try {
        request.syncCode = co_await m_deps.pairingCode();
    } catch (...) {
        // Without a readable business the request goes without a code.
    }
    if (!self) co_return;
    result = co_await client.submit(std::move(request));
    if (!self) co_return;
    m_busy = false;
    emit changed();
    if (result.ok) {
        emit notice(AppSnackKind::success, m_texts.supportFeedbackSent());
        emit sent();
    } else {
        emit notice(AppSnackKind::error,
                    m_texts.supportFeedbackFailed(supportFailureReason(result.error, m_texts)));
    }
}

} // namespace quorvane

#include "moc_support_feedback_controller.cpp"
