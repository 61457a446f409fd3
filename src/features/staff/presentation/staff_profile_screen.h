#pragma once

#include "core/widgets/app_screen.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppScope;
class AppTextField;
class ShellSession;
class StaffProfileController;

// The signed-in member's own page: initials, name, role and business, and
// the form that changes one's own PIN.
class StaffProfileScreen : public AppScreen {
    Q_OBJECT
public:
    // businessName gives the name of the business in use, or an empty text.
    StaffProfileScreen(StaffProfileController* controller, std::function<QString()> businessName,
                       ShellSession& session, std::function<void()> onBack, QWidget* parent = nullptr);
    StaffProfileScreen(AppScope& scope, ShellSession& session, std::function<void()> onBack,
                       QWidget* parent = nullptr);
    ~StaffProfileScreen() override;

    StaffProfileController& controller() { return *m_controller; }
    AppTextField* currentPinField() const { return m_current; }
    AppTextField* newPinField() const { return m_new; }
    AppTextField* confirmPinField() const { return m_confirm; }
    AppButton* saveButton() const { return m_save; }
    // The countdown line under the form; empty while tries are free.
    QString countdownText() const;

    void submit();

protected:
    void retranslate() override;
    void restyle() override;

private:
    void rebuild();
    void refreshState();

    struct Holder;
    std::unique_ptr<Holder> m_holder;
    StaffProfileController* m_controller;
    std::function<QString()> m_businessName;
    ShellSession& m_session;
    std::function<void()> m_onBack;
    QVBoxLayout* m_root;
    QTimer* m_tick;
    AppTextField* m_current = nullptr;
    AppTextField* m_new = nullptr;
    AppTextField* m_confirm = nullptr;
    AppButton* m_save = nullptr;
    QLabel* m_countdown = nullptr;
    QString m_builtFor;
};

} // namespace quorvane
