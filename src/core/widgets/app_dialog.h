#pragma once

#include "core/widgets/app_button.h"
#include "core/widgets/app_screen.h"

#include <QDialog>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvane {

// A modal dialog with rounded corners: title, content, actions at the end.
// Subclasses override restyle() and retranslate() as pages do, calling
// AppDialog::restyle() for the title.
class AppDialog : public AppScreenHooks<QDialog> {
    Q_OBJECT
public:
    explicit AppDialog(const QString& title, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    // Adds an action button; accept/reject decide how it closes the dialog.
    AppButton* addAction(const QString& text, AppButton::Variant variant, QDialog::DialogCode result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void restyle() override;

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
};

} // namespace quorvane
