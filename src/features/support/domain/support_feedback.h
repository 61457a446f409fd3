#pragma once

#include "core/config/app_config.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvane {

enum class SupportFeedbackCategory { bug, feature, question, dataDeletion, other };

// "bug", "feature", "question", "data_deletion" or "other", as the server takes them.
QString supportCategoryWireName(SupportFeedbackCategory category);

struct SupportFeedbackRequest {
    AppFlavor flavor = AppFlavor::retail;
    SupportFeedbackCategory category = SupportFeedbackCategory::bug;
    std::optional<QString> contactEmail;
    QString message;
    std::optional<QString> syncCode;
};

struct SupportFeedbackResult {
    bool ok = false;
    std::optional<QString> error;
};

// The support endpoint of the cloud server. Never throws: every failure comes
// back as a result with a reason.
class SupportClient {
public:
    // No server address is configured; nothing was sent.
    static inline const QString kNoServerUrl = QStringLiteral("no_server_url");
    // A success status without an "ok" answer.
    static inline const QString kInvalidResponse = QStringLiteral("invalid_response");
    // Followed by the status code when a failed answer carries no error text.
    static inline const QString kStatusPrefix = QStringLiteral("http_");
    // The server could not be reached or did not answer in time.
    static inline const QString kNetworkFailure = QStringLiteral("network_failure");

    virtual ~SupportClient() = default;
    virtual QCoro::Task<SupportFeedbackResult> submit(SupportFeedbackRequest request) = 0;
};

} // namespace quorvane
