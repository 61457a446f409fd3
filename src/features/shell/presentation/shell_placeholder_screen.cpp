/*
 * Builds a screen from an AppTitleBar above a stretch that takes the remaining height, and calls
 * screenReady() last, when the layout is complete.
 */
#include "features/shell/presentation/shell_placeholder_screen.h"

#include "core/widgets/app_title_bar.h"
#include "features/shell/presentation/staff_account_menu_button.h"

#include <QVBoxLayout>

namespace quorvane {

ShellPlaceholderScreen::ShellPlaceholderScreen(const QString& title, ShellSession& session,
                                               std::function<void()> onBack, QWidget* parent)
    : AppScreen(parent)
    , m_title(title) {
    setObjectName(QStringLiteral("placeholderScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new AppTitleBar(QStringLiteral("placeholder"),
                                onBack ? AppTitleBar::Back::shown : AppTitleBar::Back::none, this);
    bar->setTitle(title);
    // The move empties onBack, so the choice of back button above has to read it first. With no
    // callback nothing is connected and the bar has no back button.
    if (onBack) connect(bar, &AppTitleBar::backRequested, this, [onBack = std::move(onBack)] { onBack(); });
    bar->addAction(new StaffAccountMenuButton(session));
    column->addWidget(bar);
    column->addStretch(1);
    screenReady();
}

} // namespace quorvane

#include "moc_shell_placeholder_screen.cpp"
