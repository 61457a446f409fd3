#pragma once

#include "features/support/domain/support_feedback.h"

#include <functional>

namespace quorvane {

class PreferenceStore;
class Scheduler;

// Sends one support message to the cloud server's feedback endpoint. Every
// outcome, a lost connection included, comes back as a result.
QCoro::Task<SupportFeedbackResult> submitSupportFeedback(SupportFeedbackRequest request, QString baseUrl,
                                                         PreferenceStore& preferences, Scheduler& scheduler);

// The client the support dialog uses, reading the server address per message.
class HttpSupportClient : public SupportClient {
public:
    HttpSupportClient(PreferenceStore& preferences, Scheduler& scheduler, std::function<QString()> serverUrl);
    QCoro::Task<SupportFeedbackResult> submit(SupportFeedbackRequest request) override;

private:
    PreferenceStore& m_preferences;
    Scheduler& m_scheduler;
    std::function<QString()> m_serverUrl;
};

} // namespace quorvane
