/*
 * Declares a Qt screen for signing in with a PIN: one page that has room for a brand panel, a
 * header, a business picker, a staff picker and a PIN step. Sign-in itself goes through a
 * PinLoginController, while the screen keeps the widgets and a few flags about what is on view.
 * The widget pointers start null and the lists empty, so code that touches them has to run after
 * they are built.
 */
#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_screen.h"
#include "features/auth/presentation/pin_login_controller.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QSpacerItem;
class QTimer;

namespace quorvane {

class AppButton;
class AppCard;
class AppScope;
class AppComboBox;
class AppIconButton;
class AppInlineErrorText;
class AppScrollingPage;
class AppToast;

namespace pin_login {
// Forward declarations are enough here because these widgets are held by pointer; a source file
// that calls into them needs their full definitions.
class BusinessChip;
class InitialsBadge;
class PinDotsRow;
class PinKey;
class StaffGrid;
} // namespace pin_login

// Where a staff member signs in: beside a brand panel on a wide window, the
// sign-in card alone on a narrow one.
class PinLoginScreen : public AppScreen {
    Q_OBJECT
public:
    PinLoginScreen(AppScope& scope, QList<BusinessEntity> businesses, QWidget* parent = nullptr);

    // Dereferences m_controller without a check. That member has no default value, so the
    // constructor must set it before anyone calls this.
    PinLoginController& controller() { return *m_controller; }
    // False until m_wide is set, so an early false does not prove that the window is narrow.
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Qt asks this on Tab with next true and on Shift+Tab with next false, so the override has a
    // say in where keyboard focus moves within the screen.
    bool focusNextPrevChild(bool next) override;
    void retranslate() override;
    void restyle() override;

private:
    QWidget* buildBrandPanel();
    QWidget* buildHeader();
    QWidget* buildPinStepHeader();
    QWidget* buildBusinessPicker();
    QWidget* buildPinStep();
    void applyWidth();
    void sync();
    void showCountdown();
    void focusPinRowSoon();
    void focusFirstChoiceSoon();

    PinLoginController* m_controller;
    AppConfig m_config;
    // The last message this screen raised, while it may still show.
    QPointer<AppToast> m_toast;
    bool m_wide = false;
    bool m_layoutKnown = false;
    bool m_pinStepShown = false;
    bool m_choiceShown = false;

    AppScrollingPage* m_scroll = nullptr;
    QWidget* m_page = nullptr;
    QWidget* m_brand = nullptr;
    QSpacerItem* m_brandGap = nullptr;
    AppCard* m_card = nullptr;

    QLabel* m_brandWordMark = nullptr;
    QLabel* m_brandEdition = nullptr;
    QLabel* m_brandTagline = nullptr;
    QList<QLabel*> m_featureTexts;
    QList<QLabel*> m_featureIcons;

    QWidget* m_header = nullptr;
    QLabel* m_headerWordMark = nullptr;
    QLabel* m_headerAppName = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_instructions = nullptr;

    QWidget* m_pinHeader = nullptr;
    AppIconButton* m_back = nullptr;
    pin_login::InitialsBadge* m_badge = nullptr;
    QLabel* m_staffName = nullptr;
    QLabel* m_staffRole = nullptr;

    pin_login::BusinessChip* m_businessChip = nullptr;
    QWidget* m_businessField = nullptr;
    QLabel* m_businessCaption = nullptr;
    AppComboBox* m_businessCombo = nullptr;

    QProgressBar* m_staffLoading = nullptr;
    AppInlineErrorText* m_staffError = nullptr;
    QLabel* m_noActiveStaff = nullptr;
    QWidget* m_staffPicker = nullptr;
    QLabel* m_whoIsSigningIn = nullptr;
    pin_login::StaffGrid* m_staffGrid = nullptr;

    QWidget* m_pinStep = nullptr;
    QLabel* m_enterPin = nullptr;
    pin_login::PinDotsRow* m_dots = nullptr;
    QList<pin_login::PinKey*> m_keys;
    AppButton* m_unlock = nullptr;

    QLabel* m_footer = nullptr;
    QLabel* m_countdown = nullptr;
    QTimer* m_countdownTick = nullptr;
};

} // namespace quorvane
