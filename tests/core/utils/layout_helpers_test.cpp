/*
 * Pins the window sizes at which the layout changes and the height of the cart sheet. Width alone
 * decides padding, side cart and column count, so one table drives all three. The sheet height
 * depends on window height and top inset and has its own table. A last test goes through the
 * overloads that take a widget.
 */
#include "core/utils/layout_helpers.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

struct WidthCase {
    const char* name;
    qreal width;
    QMargins padding;
    bool sideCart;
    int columns;
};

// Each boundary appears as a pair, the last width before it and the first one on it, so the lower
// bounds are inclusive. Padding changes at 600 and 1200, the side cart at 800, the columns at 800,
// 1100 and 1400. The width 1399.5 shows that fractions are not rounded up first.
const WidthCase kWidthCases[] = {
    {"Narrow", 360, {12, 8, 12, 8}, false, 2},
    {"JustBelowTablet", 599, {12, 8, 12, 8}, false, 2},
    {"Tablet", 600, {16, 16, 16, 16}, false, 2},
    {"JustBelowSideCart", 799, {16, 16, 16, 16}, false, 2},
    {"SideCart", 800, {16, 16, 16, 16}, true, 3},
    {"JustBelowFourColumns", 1099, {16, 16, 16, 16}, true, 3},
    {"FourColumns", 1100, {16, 16, 16, 16}, true, 4},
    {"JustBelowWide", 1199, {16, 16, 16, 16}, true, 4},
    {"Wide", 1200, {24, 24, 24, 24}, true, 4},
    {"JustBelowFiveColumns", 1399.5, {24, 24, 24, 24}, true, 4},
    {"FiveColumns", 1400, {24, 24, 24, 24}, true, 5},
};

class LayoutByWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(LayoutByWidth, SwitchesAtTheBoundary) {
    const auto& c = GetParam();
    EXPECT_EQ(screenPadding(c.width), c.padding);
    EXPECT_EQ(useSideCart(c.width), c.sideCart);
    EXPECT_EQ(productGridCrossAxisCount(c.width), c.columns);
}

INSTANTIATE_TEST_SUITE_P(, LayoutByWidth, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SheetCase {
    const char* name;
    qreal height;
    qreal topInset;
    qreal expected;
};

// A is the height less the inset less 60, B is 73 % of the height. The smaller one wins, is raised
// to at least 240, and is then held to the window height: at 200, A = 140 becomes 240 and ends as
// 200.
const SheetCase kSheetCases[] = {
    {"ShareOfHeightWins", 1000, 0, 730},       // A = 940, B = 730
    {"RoomBelowInsetWins", 400, 60, 280},      // A = 280, B = 292
    {"RaisedToFloor", 300, 0, 240},            // A = 240, B = 219
    {"FloorAtExactHeight", 240, 0, 240},       // A = 180, B = 175.2
    {"LowerThanFloorUsesWindow", 200, 0, 200}, // floor would exceed the window
    {"ZeroHeight", 0, 0, 0},
};

class CartSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CartSheet, Height) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(cartSheetHeight(QSizeF(800, c.height), c.topInset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(, CartSheet, ::testing::ValuesIn(kSheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutHelpers, FollowTheWindowOfTheWidgetAfterAResize) {
    QWidget window;
    auto* child = new QWidget(&window);
    // Only the window is resized; the child keeps its own small size, so answers taken from the
    // child would stay at the narrow layout.
    window.resize(799, 1000);
    EXPECT_FALSE(useSideCart(child));
    window.resize(800, 1000);
    EXPECT_TRUE(useSideCart(child));
    EXPECT_EQ(productGridCrossAxisCount(child), 3);
    EXPECT_DOUBLE_EQ(cartSheetHeight(child), 730);
}

} // namespace
} // namespace quorvane::test
