#pragma once

#include "core/widgets/app_screen.h"
#include "features/app_settings/presentation/app_settings_controller.h"

class QLabel;

namespace quorvane {

class AppButton;
class AppCard;
class AppComboBox;
class AppFieldFrame;
class AppTitleBar;
class AppScope;
class AppSegmentedControl;
class AppSwitchRow;
class AnonymousUsagePreferenceNotifier;
class FullscreenPreferenceNotifier;
class PosFeedbackPreferencesNotifier;

// The device's settings: look, scan feedback, display, language, usage
// statistics, the wipe of all local data and a short about line.
class AppSettingsScreen : public AppScreen {
    Q_OBJECT
public:
    // From this width the header card sits beside the sections.
    static constexpr int kWideLayoutWidth = 980;

    // With openWipeDialog the wipe confirmation opens right after the first frame.
    AppSettingsScreen(AppScope& scope, bool openWipeDialog, QWidget* parent = nullptr);
    AppSettingsScreen(AppSettingsController::Dependencies deps, bool openWipeDialog,
                      QWidget* parent = nullptr);

    AppSettingsController& controller() { return *m_controller; }

    // Asks for the typed-free confirmation, then wipes; cancelling changes nothing.
    void startWipeFlow();

signals:
    void closeRequested();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(bool openWipeDialog);
    void redraw();
    void applyWidth();
    AppSettingsController::Notify notifier();

    AppSettingsController::Dependencies m_deps;
    AppSettingsController* m_controller = nullptr;
    AppTitleBar* m_titleBar = nullptr;
    AppCard* m_headerCard = nullptr;
    QLabel* m_headerTitle = nullptr;
    QLabel* m_headerText = nullptr;
    QList<QLabel*> m_sectionTitles;
    QList<QLabel*> m_sectionTexts;
    AppSegmentedControl* m_theme = nullptr;
    QLabel* m_themeStatus = nullptr;
    AppSwitchRow* m_sounds = nullptr;
    AppSwitchRow* m_haptics = nullptr;
    AppSwitchRow* m_fullscreen = nullptr;
    AppComboBox* m_language = nullptr;
    AppFieldFrame* m_languageFrame = nullptr;
    QLabel* m_languageStatus = nullptr;
    AppSwitchRow* m_anonymousUsage = nullptr;
    QLabel* m_wipeTitle = nullptr;
    QLabel* m_wipeText = nullptr;
    AppButton* m_wipe = nullptr;
    QLabel* m_aboutTitle = nullptr;
    QLabel* m_aboutText = nullptr;
    bool m_redrawing = false;
};

} // namespace quorvane
