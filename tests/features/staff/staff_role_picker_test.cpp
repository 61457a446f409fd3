/*
 * Checks the role picker widget: the roles each edition offers, what a tap does as against
 * setChosen, and where the tiles are placed. The tests build the widget directly and look at it
 * through tiles(). Two helpers do the searching: chosenTiles lists the roles drawn as chosen, and
 * tileFor finds the tile to click.
 */
#include "features/staff/presentation/staff_role_picker.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// Gives a list rather than one role, so that two tiles chosen at once, or none, would show in a
// comparison.
QList<StaffRole> chosenTiles(const StaffRolePicker& picker) {
    QList<StaffRole> chosen;
    for (const StaffRoleTile* tile : picker.tiles())
        if (tile->isChosen()) chosen << tile->role();
    return chosen;
}

// The roles and labels one edition must show, both in display order.
struct EditionCase {
    const char* name;
    AppFlavor flavor;
    QList<StaffRole> roles;
    QStringList labels;
};

class StaffRolePickerEditions : public ::testing::TestWithParam<EditionCase> {};

// Holds staffRoleOptions and the tiles against the same list, so the function and the widget
// cannot drift apart.
TEST_P(StaffRolePickerEditions, OffersTheEditionsRolesInOrder) {
    const EditionCase& c = GetParam();
    QList<StaffRole> optionRoles;
    for (const StaffRoleOption& option : staffRoleOptions(c.flavor))
        optionRoles << option.role;
    EXPECT_EQ(optionRoles, c.roles);

    StaffRolePicker picker(c.flavor, StaffRole::cashier);
    QList<StaffRole> tileRoles;
    QStringList labels;
    for (const StaffRoleTile* tile : picker.tiles()) {
        tileRoles << tile->role();
        labels << tile->text();
    }
    EXPECT_EQ(tileRoles, c.roles);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(chosenTiles(picker), QList<StaffRole>{StaffRole::cashier});
}

INSTANTIATE_TEST_SUITE_P(
    , StaffRolePickerEditions,
    ::testing::Values(EditionCase{"Retail",
                                  AppFlavor::retail,
                                  {StaffRole::cashier, StaffRole::manager, StaffRole::admin},
                                  {"Cashier", "Manager", "Administrator"}},
                      EditionCase{"Restaurant",
                                  AppFlavor::restaurant,
                                  {StaffRole::cashier, StaffRole::manager, StaffRole::admin,
                                   StaffRole::waiter, StaffRole::kitchen},
                                  {"Cashier", "Manager", "Administrator", "Waiter", "Kitchen"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives nullptr when the edition has no such role; the tests below ask for roles their edition
// does have.
StaffRoleTile* tileFor(const StaffRolePicker& picker, StaffRole role) {
    for (StaffRoleTile* tile : picker.tiles())
        if (tile->role() == role) return tile;
    return nullptr;
}

// The form owns the choice: a tap only reports, setChosen redraws.
TEST(StaffRolePicker, ARoleTheEditionLacksLeavesEveryTilePlainUntilTheFormPicksOne) {
    // Retail has no waiter, so the picker starts with a role it cannot show.
    StaffRolePicker picker(AppFlavor::retail, StaffRole::waiter);
    picker.show();
    QList<StaffRole> tapped;
    QObject::connect(&picker, &StaffRolePicker::roleTapped, [&](StaffRole role) { tapped << role; });
    EXPECT_TRUE(chosenTiles(picker).isEmpty());

    QTest::mouseClick(tileFor(picker, StaffRole::manager), Qt::LeftButton);
    EXPECT_EQ(tapped, QList<StaffRole>{StaffRole::manager});
    // The tap was reported, yet the tiles stay plain until setChosen is called.
    EXPECT_TRUE(chosenTiles(picker).isEmpty());

    picker.setChosen(StaffRole::manager);
    EXPECT_EQ(chosenTiles(picker), QList<StaffRole>{StaffRole::manager});
    // A role without a tile also clears the earlier choice; manager must not stay marked.
    picker.setChosen(StaffRole::kitchen);
    EXPECT_TRUE(chosenTiles(picker).isEmpty());
}

// A tap on the chosen tile is neither swallowed nor taken as a deselection.
TEST(StaffRolePicker, TappingTheChosenTileReportsItAgain) {
    StaffRolePicker picker(AppFlavor::restaurant, StaffRole::kitchen);
    picker.show();
    QList<StaffRole> tapped;
    QObject::connect(&picker, &StaffRolePicker::roleTapped, [&](StaffRole role) { tapped << role; });
    StaffRoleTile* kitchen = tileFor(picker, StaffRole::kitchen);
    QTest::mouseClick(kitchen, Qt::LeftButton);
    QTest::mouseClick(kitchen, Qt::LeftButton);
    EXPECT_EQ(tapped, (QList<StaffRole>{StaffRole::kitchen, StaffRole::kitchen}));
    EXPECT_EQ(chosenTiles(picker), QList<StaffRole>{StaffRole::kitchen});
}

// 250 wide holds two 116-wide tiles with the 8 gap; the rest wrap, and a
// right-to-left page starts at the right.
TEST(StaffRolePicker, TilesWrapWithEightApartAndFollowTheReadingDirection) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget host;
        host.setLayoutDirection(direction);
        // The host owns the picker as its parent and deletes it at the end of each round.
        auto* picker = new StaffRolePicker(AppFlavor::restaurant, StaffRole::cashier, &host);
        picker->setGeometry(0, 0, 250, picker->heightForWidth(250));
        host.resize(250, picker->height());
        host.show();
        // Lets the pending show and layout events run before positions are read.
        QCoreApplication::processEvents();

        const QList<StaffRoleTile*>& tiles = picker->tiles();
        const int h = tiles[0]->height();
        EXPECT_EQ(tiles[0]->width(), 116);
        // Two tiles take 116 + 8 + 116 = 240 of the 250; a third would need 364. Five tiles
        // therefore make three rows, with two gaps between them.
        EXPECT_EQ(picker->height(), 3 * h + 2 * 8);
        const bool rtl = direction == Qt::RightToLeft;
        // From the right, the first tile starts at 134 and the second at 10, leaving the spare 10
        // pixels on the left.
        const int firstX = rtl ? 250 - 116 : 0;
        const int secondX = rtl ? 250 - 116 - 8 - 116 : 116 + 8;
        EXPECT_EQ(tiles[0]->geometry().topLeft(), QPoint(firstX, 0)) << rtl;
        EXPECT_EQ(tiles[1]->geometry().topLeft(), QPoint(secondX, 0)) << rtl;
        EXPECT_EQ(tiles[2]->geometry().topLeft(), QPoint(firstX, h + 8)) << rtl;
        // The fifth tile is alone in the third row and still starts at the reading side.
        EXPECT_EQ(tiles[4]->geometry().topLeft(), QPoint(firstX, 2 * (h + 8))) << rtl;
    }
}

} // namespace

} // namespace quorvane::test
