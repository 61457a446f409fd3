#include "features/restaurant/presentation/open_orders_screen.h"

#include "l10n/widget_texts.h"

namespace quorvane {

OpenOrdersScreen::OpenOrdersScreen(ShellSession& session, std::function<void()> onBack, QWidget* parent)
    : ShellPlaceholderScreen(textsFor(parent).openOrders(), session, std::move(onBack), parent) {
    setObjectName(QStringLiteral("openOrdersScreen"));
}

} // namespace quorvane
