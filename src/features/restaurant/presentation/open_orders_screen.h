#pragma once

#include "features/shell/presentation/shell_placeholder_screen.h"

namespace quorvane {

// The open orders of the restaurant edition. Until the list is built it is
// an empty page under its title.
class OpenOrdersScreen : public ShellPlaceholderScreen {
    Q_OBJECT
public:
    OpenOrdersScreen(ShellSession& session, std::function<void()> onBack = {}, QWidget* parent = nullptr);
};

} // namespace quorvane
