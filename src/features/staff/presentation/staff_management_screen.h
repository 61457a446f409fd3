#pragma once

#include "core/config/app_config.h"
#include "core/widgets/app_list_model.h"
#include "core/widgets/app_screen.h"
#include "features/staff/presentation/staff_management_controller.h"

#include <QPointer>

#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace quorvane {

class AppButton;
class AppListView;
class AppScope;
class AppSwitchRow;
class AppTextField;
class ShellSession;

// The administrator's page of the business's staff accounts: counts, search,
// the show-disabled switch, one card per member with Edit and Enable/Disable,
// and "Add staff".
class StaffManagementScreen : public AppScreen {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 980;

    StaffManagementScreen(AppScope& scope, ShellSession& session, std::function<void()> onBack,
                          QWidget* parent = nullptr);
    StaffManagementScreen(StaffManagementController* controller, AppFlavor flavor, ShellSession& session,
                          std::function<void()> onBack, QWidget* parent = nullptr);

    StaffManagementController& controller() { return *m_controller; }

    // The add/edit dialog for a new member (none) or an existing one.
    void openForm(const std::optional<StaffEntity>& member);
    // Asks to enable or disable the member, then does it.
    void askToToggle(const StaffEntity& member);

protected:
    void retranslate() override;
    void restyle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void refreshStaff();
    void placeAddButton();
    QWidget* buildCard(const StaffEntity& member);

    StaffManagementController* m_controller;
    AppFlavor m_flavor;
    ShellSession& m_session;
    std::function<void()> m_onBack;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_body = nullptr;
    QBoxLayout* m_panes = nullptr;
    QWidget* m_sidePane = nullptr;
    QWidget* m_header = nullptr;
    AppTextField* m_search = nullptr;
    AppSwitchRow* m_showDisabled = nullptr;
    AppListView* m_list = nullptr;
    AppListModel<StaffEntity> m_rows{[](const StaffEntity& s) { return s.id; },
                                     [](const StaffEntity& s) { return s.displayName; }};
    AppButton* m_add = nullptr;
    StaffManagementController::Page m_builtPage = StaffManagementController::Page::noBusiness;
    bool m_wide = false;
};

} // namespace quorvane
