#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_screen.h"
#include "features/business/presentation/first_business_onboarding_controller.h"

#include <QColor>
#include <QPointer>

#include <memory>

namespace quorvane {

class AppScope;
class RecoveryCodeInputDialog;

// The first-run wizard: a side bar with the steps beside a card on wide
// windows, a header with step dots above the page on narrow ones.
class FirstBusinessOnboardingScreen : public AppScreen {
    Q_OBJECT
public:
    static constexpr int kSidebarWidth = 240;

    explicit FirstBusinessOnboardingScreen(AppScope& scope, QWidget* parent = nullptr);
    ~FirstBusinessOnboardingScreen() override;

    FirstBusinessOnboardingController& controller() { return *m_controller; }
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void retranslate() override;
    void restyle() override;

private:
    // The widgets of the current layout that change with the state.
    struct Parts;

    void rebuild();
    void sync();
    void onPageChanged(int pageIndex);
    void pressPrimary();
    void pressBack();
    bool isSettling() const;
    void playFade();
    void askSyncCode();
    void askRecoveryCode();
    // A failed recovery shown in its open dialog; false when none is open.
    bool showInRecoveryDialog(const QString& message);
    QWidget* buildPages();
    QWidget* buildWelcomePage();
    QWidget* buildBusinessNamePage();
    QWidget* buildDetailsPage();
    QWidget* buildAdminPinPage();
    QWidget* buildSidebar();
    QWidget* buildHeader();
    QWidget* buildBottomActions(bool withRestoreActions);

    AppConfig m_config;
    FirstBusinessOnboardingController* m_controller;
    AppLocalizations m_texts;
    QWidget* m_root = nullptr;
    std::unique_ptr<Parts> m_parts;
    QPointer<RecoveryCodeInputDialog> m_recoveryDialog;
    bool m_wide = false;
    // The theme's colours and the reading direction the pages were built in.
    struct Look {
        bool dark = false;
        QColor primary;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    Look currentLook() const;
    Look m_builtLook;
};

} // namespace quorvane
