#pragma once

#include "features/auth/presentation/app_session_gate_controller.h"

#include <QWidget>

#include <functional>

namespace quorvane {

class AppScope;

// The home screen: progress, an error with its retry, first-business
// onboarding, PIN sign-in or the signed-in member's navigation, as the
// controller decides. A screen is built anew only when the page changes.
class AppSessionGate : public QWidget {
    Q_OBJECT
public:
    // How each page's screen is made; the defaults build the real screens.
    // Each screen is made as a child of the gate (the last argument), so it
    // is built for the window it shows in: one made without a parent takes
    // its own default size for the window's and builds again at its first
    // resize.
    struct Screens {
        std::function<QWidget*(AppScope&, QWidget*)> onboarding;
        std::function<QWidget*(AppScope&, const QList<BusinessEntity>&, QWidget*)> pinLogin;
        std::function<QWidget*(AppScope&, QWidget*)> shell;
    };

    explicit AppSessionGate(AppScope& scope, QWidget* parent = nullptr);
    AppSessionGate(AppScope& scope, Screens screens, QWidget* parent = nullptr);

    AppSessionGateController& controller() { return *m_controller; }
    QWidget* currentScreen() const { return m_current; }

    // Starts the session restore; the root calls it after the first frame.
    void start();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildPage();

    AppScope& m_scope;
    Screens m_screens;
    AppSessionGateController* m_controller;
    QWidget* m_current = nullptr;
    std::optional<GatePage> m_shown;
    QString m_shownError;
};

} // namespace quorvane
