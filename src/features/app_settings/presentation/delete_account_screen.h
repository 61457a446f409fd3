/*
 * Declares the page that joins the confirmation field, the warning and the delete button to a
 * DeleteAccountController. One constructor derives the controller's dependencies from the app
 * scope and passes them to the other, which takes them ready made.
 */
#pragma once

#include "core/widgets/app_screen.h"
#include "features/app_settings/presentation/delete_account_controller.h"

class QFrame;
class QLabel;

namespace quorvane {

class AppButton;
class AppIconView;
class AppScope;
class AppTextField;
class AppTitleBar;

// Deletes the business's cloud account and wipes this device, once the
// confirmation word is typed.
class DeleteAccountScreen : public AppScreen {
    Q_OBJECT
public:
    explicit DeleteAccountScreen(AppScope& scope, QWidget* parent = nullptr);
    DeleteAccountScreen(DeleteAccountController::Dependencies deps, QWidget* parent = nullptr);

    // Valid as long as the screen lives, since the screen owns the controller.
    DeleteAccountController& controller() { return *m_controller; }

signals:
    // Emitted when back is pressed in the title bar; the screen does not close itself.
    void closeRequested();

protected:
    void retranslate() override;
    void restyle() override;

private:
    void build();
    void redraw();
    // Bound to the window at the time of the call, so it is called again before each run.
    DeleteAccountController::Notify notifier();

    DeleteAccountController* m_controller = nullptr;
    AppTitleBar* m_titleBar = nullptr;
    QFrame* m_warning = nullptr;
    AppIconView* m_warningIcon = nullptr;
    QLabel* m_warningTitle = nullptr;
    QLabel* m_items = nullptr;
    QLabel* m_warningText = nullptr;
    QLabel* m_confirmLabel = nullptr;
    AppTextField* m_confirmField = nullptr;
    AppButton* m_delete = nullptr;
};

} // namespace quorvane
