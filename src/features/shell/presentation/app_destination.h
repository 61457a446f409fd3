#pragma once

#include "core/widgets/app_icons.h"

#include <QString>

namespace quorvane {

// The screens the shell can show; each is built without arguments.
enum class ShellScreen { pos, openOrders, productsList, publicMenu, kitchenDisplay, salesList, dashboard };

// One symbol, outlined or in its filled (selected) form.
struct ShellGlyph {
    AppIconKind icon = AppIconKind::dashboard;
    bool filled = false;
    bool operator==(const ShellGlyph&) const = default;
};

// One navigation entry.
struct AppDestination {
    QString label;
    ShellGlyph icon;
    ShellGlyph selectedIcon;
    ShellScreen screen = ShellScreen::pos;
    int badgeCount = 0;  // a badge shows above 0
    bool inMore = false; // narrow layout only: listed in the More sheet

    bool operator==(const AppDestination&) const = default;
};

} // namespace quorvane
