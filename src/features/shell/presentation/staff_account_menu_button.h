#pragma once

#include "core/widgets/app_icon_button.h"
#include "features/staff/domain/staff_entity.h"

#include <QMenu>
#include <QPointer>

#include <optional>

namespace quorvane {

class ShellSession;

// The first letter of a display name for the avatar: "?" for a blank name.
QString avatarInitial(const QString& displayName);

// The account button of a screen's title bar: a menu with the signed-in
// member, Profile and Sign out. Takes no space while nobody is signed in.
class StaffAccountMenuButton : public AppIconButton {
    Q_OBJECT
public:
    explicit StaffAccountMenuButton(ShellSession& session, QWidget* parent = nullptr);

    // The menu as it opens; entries "staffAccountProfile", "staffAccountSignOut".
    QMenu* buildMenu();
    QMenu* openMenu() const { return m_menu; }
    void showMenu();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    ShellSession& m_session;
    QPointer<QMenu> m_menu;
};

} // namespace quorvane
