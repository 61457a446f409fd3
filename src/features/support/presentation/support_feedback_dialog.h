#pragma once

#include "core/widgets/app_dialog.h"
#include "features/support/presentation/support_feedback_controller.h"

class QLabel;
class QPlainTextEdit;

namespace quorvane {

class AppComboBox;
class AppFieldFrame;
class AppScope;
class AppTextField;

// Feedback, a question or a request to delete the business's server data,
// sent to support. Stays open with everything entered when sending fails.
class SupportFeedbackDialog : public AppDialog {
    Q_OBJECT
public:
    SupportFeedbackDialog(SupportFeedbackController::Dependencies deps, QWidget* parent = nullptr);

    SupportFeedbackController& controller() { return *m_controller; }

protected:
    void retranslate() override;
    void restyle() override;

private:
    void redraw();

    SupportFeedbackController* m_controller;
    AppComboBox* m_category = nullptr;
    AppFieldFrame* m_categoryFrame = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeTitle = nullptr;
    QLabel* m_noticeItems = nullptr;
    QLabel* m_noticeLocal = nullptr;
    QLabel* m_noticeTiming = nullptr;
    QPlainTextEdit* m_message = nullptr;
    AppFieldFrame* m_messageFrame = nullptr;
    AppTextField* m_contact = nullptr;
    AppButton* m_cancel = nullptr;
    AppButton* m_submit = nullptr;
};

// Opens the dialog over `context` with the scope's client and the signed-in
// member's business; returns when it has closed.
void showSupportFeedbackDialog(QWidget* context, AppScope& scope);

} // namespace quorvane
