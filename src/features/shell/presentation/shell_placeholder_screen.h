#pragma once

#include "core/widgets/app_screen.h"

#include <functional>

namespace quorvane {

class ShellSession;

// A page with a title bar (title, account menu, optional back button) and an
// empty body: what a destination shows until its screen exists.
class ShellPlaceholderScreen : public AppScreen {
    Q_OBJECT
public:
    ShellPlaceholderScreen(const QString& title, ShellSession& session, std::function<void()> onBack = {},
                           QWidget* parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace quorvane
