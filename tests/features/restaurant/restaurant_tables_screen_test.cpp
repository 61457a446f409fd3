/*
 * Drives the restaurant tables screen through its dialogs and buttons, on a fixture that supplies
 * the business and its data, and checks the width-to-layout function on its own. The screen works
 * asynchronously, so the helpers and tests poll with waitUntil before they look at the tiles. The
 * helpers need open() first, since the screen pointer starts out null. Lookups by name go to the
 * repository instead of the tiles, so screen and stored data are both exercised.
 */
#include "features/restaurant/tables/presentation/restaurant_tables_screen.h"

#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/restaurant/tables/tables_providers.h"
#include "features/sales/pos_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class RestaurantTablesScreenTest : public PosTest {
protected:
    RestaurantTablesScreenTest()
        : PosTest(AppConfig::restaurant()) {}

    void open(int width = 1280) {
        // A second call replaces the screen over the same stored data, which is how a test reopens
        // it. On the first call the pointer is null and delete does nothing.
        delete screen;
        window.resize(width, 800);
        screen = new RestaurantTablesScreen(scope, {}, &window);
        screen->resize(window.size());
        window.show();
        // Both body names count as loaded, so a business without tables does not time out here. A
        // failing ASSERT returns only from open(), not from the calling test.
        ASSERT_TRUE(waitUntil([&] { return screen->bodyName() == "list" || screen->bodyName() == "empty"; }));
    }

    TableNameDialog* nameDialog() {
        TableNameDialog* found = nullptr;
        // The lambda writes into found, so the pointer outlives the wait. EXPECT is used because
        // ASSERT cannot return from a function with a result; callers check for null themselves.
        EXPECT_TRUE(waitUntil([&] {
            found = screen->findChild<TableNameDialog*>();
            return found && found->isVisible();
        }));
        return found;
    }

    // Types the name into the add dialog and confirms with Enter.
    void add(const QString& name) {
        screen->addTable();
        TableNameDialog* dialog = nameDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->lineEdit()->setText(name);
        QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
    }

    RestaurantTableEntity table(const QString& name) {
        // Only active tables are searched and the name must match exactly. Without a match the
        // test is marked failed and gets a default entity.
        for (const auto& t : scope[restaurantTableRepositoryProvider].read()->listActive(businessId).result())
            if (t.name == name) return t;
        ADD_FAILURE() << "no table " << name.toStdString();
        return {};
    }

    void confirmRemoval(const QString& name, bool yes) {
        screen->removeTable(table(name));
        QDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = screen->findChild<QDialog*>(QStringLiteral("removeTableDialog"));
            return dialog && dialog->isVisible();
        }));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(yes ? QStringLiteral("removeTableConfirm")
                                                                  : QStringLiteral("removeTableCancel")),
                          Qt::LeftButton);
    }

    // Parent of the screen, so the last one opened is deleted along with it.
    QWidget window;
    RestaurantTablesScreen* screen = nullptr;
};

TEST_F(RestaurantTablesScreenTest, NewBusinessHasDefaultsAndABlankNameCannotBeConfirmed) {
    open();
    EXPECT_EQ(screen->tileTexts(), QStringList({"0 Takeaway", "1 Table 1", "2 Table 2"}));

    screen->addTable();
    TableNameDialog* dialog = nameDialog();
    ASSERT_NE(dialog, nullptr);
    // Three spaces count as blank. Both ways of confirming, button and Enter, have to leave the
    // dialog open.
    dialog->field()->lineEdit()->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("tableNameConfirm"), Qt::LeftButton);
    QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());

    // The same dialog is still usable: the name is trimmed and takes the number after the highest
    // one, 2, giving "3 Patio".
    dialog->field()->lineEdit()->setText(QStringLiteral("  Patio "));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("tableNameConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->tileTexts().size() == 4; }));
    EXPECT_EQ(screen->tileTexts().last(), "3 Patio");
}

TEST_F(RestaurantTablesScreenTest, DuplicateFailsAndARemovedNameReturnsWithTheNextNumber) {
    open();
    add(QStringLiteral("Table 1"));
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
    EXPECT_EQ(screen->tileTexts().size(), 3);

    confirmRemoval(QStringLiteral("Table 2"), false);
    // A cancelled removal changes nothing that could be waited for, so a fixed pause gives an
    // unwanted removal time to show up.
    QTest::qWait(50);
    EXPECT_EQ(screen->tileTexts().size(), 3);
    confirmRemoval(QStringLiteral("Table 2"), true);
    ASSERT_TRUE(waitUntil([&] { return screen->tileTexts().size() == 2; }));

    add(QStringLiteral("Table 2"));
    ASSERT_TRUE(waitUntil([&] { return screen->tileTexts().size() == 3; }));
    // The number 2 is not handed out again, even to the same name: the removed table still counts,
    // so the next number is 3.
    EXPECT_EQ(screen->tileTexts(), QStringList({"0 Takeaway", "1 Table 1", "3 Table 2"}));
}

TEST_F(RestaurantTablesScreenTest, RemovedTakeawayIsNotRecreatedOnTheNextOpening) {
    open();
    confirmRemoval(QStringLiteral("Takeaway"), true);
    ASSERT_TRUE(waitUntil([&] { return screen->tileTexts().size() == 2; }));
    // The new screen loads the same business, which would bring Takeaway back if opening seeded it
    // again. At 700 the window is also too narrow for the side panel.
    open(700);
    EXPECT_EQ(screen->tileTexts(), QStringList({"1 Table 1", "2 Table 2"}));
    EXPECT_FALSE(screen->hasSidePanel());
}

TEST_F(RestaurantTablesScreenTest, TheAddButtonFollowsTheReadingDirectionAtOnce) {
    open();
    auto* add = screen->findChild<QAbstractButton*>(QStringLiteral("restaurantTablesAdd"));
    ASSERT_NE(add, nullptr);
    // Pins the starting side, so that the last check proves the button moved.
    ASSERT_GT(add->geometry().center().x(), screen->width() / 2);
    // The application's order: the language first, then its direction.
    window.setLocale(QLocale(QLocale::Arabic));
    window.setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    EXPECT_LT(add->geometry().center().x(), screen->width() / 2);
}

TEST(RestaurantTablesLayout, FollowsTheWindowWidth) {
    struct Case {
        int width;
        bool side;
        int sideWidth;
        int columns;
    };
    // The widths sit on both sides of each edge: the panel appears between 899 and 900 and grows
    // from 300 to 360 between 1199 and 1200. Columns change apart from the panel, as 900 and 1199
    // share a 300 panel but have one and two.
    for (const Case c : {Case{899, false, 0, 1}, Case{900, true, 300, 1}, Case{1199, true, 300, 2},
                         Case{1200, true, 360, 2}, Case{1400, true, 360, 2}}) {
        const RestaurantTablesLayout layout = restaurantTablesLayoutFor(c.width);
        EXPECT_EQ(layout.sidePanel, c.side) << c.width;
        EXPECT_EQ(layout.sidePanelWidth, c.sideWidth) << c.width;
        EXPECT_EQ(layout.columns, c.columns) << c.width;
    }
}

} // namespace
