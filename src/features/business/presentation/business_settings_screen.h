/*
 * Declares the settings form for one business and the screen that holds either that form or a
 * notice. The screen keeps references to the scope and session, watches an optional business
 * record, and carries the picker and close callback that the form's constructor also asks for. The
 * form keeps a controller, its layout state and plain pointers to its widgets. Its save(),
 * pickLogo() and askRegenerate() are public, so a caller can drive the form without reaching into
 * those widgets.
 */
#pragma once

#include "core/state/live_source.h"
#include "core/widgets/app_screen.h"
#include "features/business/domain/business_entity.h"

#include <functional>
#include <optional>

// Forward declarations are enough for types this header names only by pointer or reference. The
// watched BusinessEntity is different: a member holds it by value, so its header has to be
// included.
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppComboBox;
class AppFieldFrame;
class AppScope;
class AppScrollingPage;
class AppSwitchRow;
class AppTextField;
class AppTitleBar;
class BusinessSettingsController;
class ShellSession;

enum class LogoSource { gallery, camera };

// A picture file the user chose, or nothing when cancelled; throws where the
// source is not available (desktops have no camera picker).
using LogoPicker = std::function<std::optional<QString>(QWidget* parent, LogoSource source)>;
std::optional<QString> pickBusinessLogoFile(QWidget* parent, LogoSource source);

// The form of one business; a different business gets a new form, while a
// changed record of the same one leaves what was typed alone.
class BusinessSettingsForm : public AppScreen {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 980;

    BusinessSettingsForm(AppScope& scope, ShellSession& session, const BusinessEntity& business,
                         LogoPicker pick, std::function<void()> close, QWidget* parent = nullptr);

    BusinessSettingsController& controller() const { return *m_controller; }
    QString businessId() const;
    bool isWide() const { return m_wide; }
    void setStoredBusiness(const BusinessEntity& business);
    void save();
    void pickLogo(LogoSource source);
    void askRegenerate();

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void arrange();
    void redraw();
    void showLogo();

    // Unlike the widget pointers below, this one has no initialiser, and controller() dereferences
    // it unchecked. The constructor has to set it before anything can call controller().
    BusinessSettingsController* m_controller;
    LogoPicker m_pick;
    std::function<void()> m_close;
    bool m_wide = false;
    std::optional<QString> m_shownLogo;
    bool m_logoShown = false;

    // These start null and are plain pointers, so destroying the form does not delete through
    // them; the widgets need a Qt parent to own them.
    AppScrollingPage* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QLabel* m_logoLabel = nullptr;
    QWidget* m_logoHolder = nullptr;
    QWidget* m_logoPreview = nullptr;
    AppButton* m_gallery = nullptr;
    AppButton* m_camera = nullptr;
    AppButton* m_removeLogo = nullptr;
    QProgressBar* m_logoBusy = nullptr;
    QList<QBoxLayout*> m_pairs;
    AppTextField* m_name = nullptr;
    AppTextField* m_phone = nullptr;
    AppFieldFrame* m_addressFrame = nullptr;
    QPlainTextEdit* m_address = nullptr;
    AppFieldFrame* m_currencyFrame = nullptr;
    AppComboBox* m_currency = nullptr;
    QLabel* m_currencyError = nullptr;
    AppTextField* m_tax = nullptr;
    AppTextField* m_service = nullptr;
    AppTextField* m_threshold = nullptr;
    AppSwitchRow* m_blockSale = nullptr;
    AppSwitchRow* m_credit = nullptr;
    AppSwitchRow* m_discount = nullptr;
    QWidget* m_discountBlock = nullptr;
    AppFieldFrame* m_modeFrame = nullptr;
    AppComboBox* m_mode = nullptr;
    AppTextField* m_discountValue = nullptr;
    AppSwitchRow* m_sync = nullptr;
    QProgressBar* m_syncBusy = nullptr;
    QWidget* m_preparing = nullptr;
    QLabel* m_preparingTitle = nullptr;
    QLabel* m_preparingNote = nullptr;
    QWidget* m_codeBlock = nullptr;
    QLabel* m_codeTitle = nullptr;
    QLabel* m_codeNote = nullptr;
    QLabel* m_code = nullptr;
    AppButton* m_regenerate = nullptr;
    QBoxLayout* m_saveRow = nullptr;
    AppButton* m_save = nullptr;
};

// The administrator's settings of the business in use, opened from the
// dashboard. Others see only who may use it.
class BusinessSettingsScreen : public AppScreen {
    Q_OBJECT
public:
    // A caller that wants to pass a parent has to name the picker too, since default arguments
    // fill in only from the right.
    BusinessSettingsScreen(AppScope& scope, ShellSession& session, std::function<void()> close,
                           LogoPicker pick = &pickBusinessLogoFile, QWidget* parent = nullptr);

    // Null while a notice stands in for the form.
    BusinessSettingsForm* form() const { return m_form; }
    QString noticeText() const;

protected:
    void retranslate() override;
    void restyle() override;

private:
    void rebuild();

    // Held by reference: the scope and the session must outlive this screen.
    AppScope& m_scope;
    ShellSession& m_session;
    std::function<void()> m_close;
    LogoPicker m_pick;
    Watch<std::optional<BusinessEntity>> m_business;
    // The layout and the title bar have no initialiser, so the constructor must set both before
    // they are read.
    QVBoxLayout* m_root;
    AppTitleBar* m_titleBar;
    QLabel* m_notice = nullptr;
    BusinessSettingsForm* m_form = nullptr;
};

} // namespace quorvane
