#pragma once

#include "core/widgets/app_screen.h"
#include "features/shell/presentation/role_based_shell_controller.h"

#include <functional>

class QStackedWidget;

namespace quorvane {

class AppShell;

// What the signed-in member works in: the navigation shell of the role and
// edition, the kitchen display alone, or a message page.
class RoleBasedShell : public AppScreen {
    Q_OBJECT
public:
    // Builds a destination's screen; an empty factory shows each destination
    // as an empty page with its title.
    using ScreenFactory =
        std::function<QWidget*(ShellScreen screen, const QString& title, ShellSession& session)>;
    // Wraps the shell or the kitchen display of a signed-in member with a
    // business selected (the restaurant's kitchen alerts); returns the
    // widget to show in its place.
    using BaseWrapper =
        std::function<QWidget*(QWidget* base, const StaffEntity& staff, const QString& businessId)>;

    // A wrapper given here holds the page from its first build, so the
    // member's screens are built once.
    RoleBasedShell(AppConfig config, ShellSession& session, ShellCountFeeds feeds, ScreenFactory factory = {},
                   BaseWrapper wrapper = {}, QWidget* parent = nullptr);

    RoleBasedShellController& controller() { return *m_controller; }
    AppShell* appShell() const { return m_shell; }
    // The page on top: the shell, a message page, the kitchen display or a pushed page.
    QWidget* currentPage() const;

    // Shows a page over the shell until its back action pops it.
    void pushPage(QWidget* page);
    void popPage();
    // Replaces the wrapper; the page is built again with it.
    void setBaseWrapper(BaseWrapper wrapper);
    // Builds the signed-in member's profile page; back pops it.
    using ProfileFactory = std::function<QWidget*(ShellSession& session, std::function<void()> onBack)>;
    void setProfileFactory(ProfileFactory factory) { m_profileFactory = std::move(factory); }
    // Opens the signed-in member's profile from any widget inside a shell.
    static void openProfileFrom(QWidget* origin);
    // The shell that holds origin, if any.
    static RoleBasedShell* of(QWidget* origin);

protected:
    void retranslate() override;

private:
    void sync();
    void rebuildBase();
    QWidget* buildScreen(ShellScreen screen, const QString& title);

    RoleBasedShellController* m_controller;
    ScreenFactory m_factory;
    ProfileFactory m_profileFactory;
    BaseWrapper m_baseWrapper;
    QStackedWidget* m_stack;
    QWidget* m_base = nullptr;
    AppShell* m_shell = nullptr;
    ShellPageKind m_builtKind = ShellPageKind::sessionError;
    QString m_builtKey;
    bool m_built = false;
};

} // namespace quorvane
