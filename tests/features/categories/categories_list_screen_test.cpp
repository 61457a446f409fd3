/*
 * Drives the categories screen inside a real window on the test database: it opens dialogs,
 * clicks, types and presses keys, then looks at both the widgets and the stored categories. SetUp
 * signs in an admin and empties the category list, and open() must run before anything uses the
 * screen pointer. Changes reach the cards later than the click that caused them, so the tests wait
 * for a condition instead of checking at once.
 */
#include "features/categories/presentation/categories_list_screen.h"

#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class AdminSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    // Needs a staff member to be set, as the optional is dereferenced without a check; the
    // fixture's SetUp does this before a screen exists.
    std::optional<QString> effectiveBusinessId() const override { return staff->businessId; }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

class CategoriesListScreenTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        session.staff =
            StaffEntity{QStringLiteral("ada"), businessId, QStringLiteral("Ada"), StaffRole::admin, true};
        // A new business comes with a category of its own; start from none.
        for (const CategoryEntity& c : categories())
            scope[categoryRepositoryProvider].read()->remove(c.id).waitForFinished();
    }

    // Reads the stored list through the repository and not through the screen, so a test can tell
    // what was saved from what is displayed.
    QList<CategoryEntity> categories() {
        return scope[categoryRepositoryProvider].read()->listByBusiness(businessId).result();
    }

    CategoriesListScreen* open(int width = 1280) {
        window.resize(width, 800);
        // The window is the parent and deletes the screen, so the raw pointer kept here owns
        // nothing.
        screen = new CategoriesListScreen(scope, session, {}, &window);
        // The window has no layout that would size its child, so the screen is given the window's
        // size by hand.
        screen->resize(window.size());
        window.show();
        // Both names are states from before the list is there; any other body, such as "empty",
        // ends the wait. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        EXPECT_TRUE(
            waitUntil([&] { return screen->bodyName() != "loading" && screen->bodyName() != "noBusiness"; }));
        return screen;
    }

    template <typename T = QDialog>
    T* openDialog(const QString& name) {
        T* found = nullptr;
        // Each poll searches again, since the dialog may not exist at first. If it never appears
        // the result is null, so callers check the pointer before using it.
        EXPECT_TRUE(waitUntil([&] { return (found = screen->findChild<T*>(name)) && found->isVisible(); }));
        return found;
    }

    AdminSession session;
    // Declared after the session, so it is destroyed before it and takes the screen along while
    // the session still exists.
    QWidget window;
    CategoriesListScreen* screen = nullptr;
};

TEST_F(CategoriesListScreenTest, ListsByCharacterCodesWithTheCountInTheSidePanel) {
    open();
    EXPECT_EQ(screen->bodyName(), "empty");
    EXPECT_TRUE(screen->hasSidePanel());
    EXPECT_EQ(screen->findChild<QLabel*>("categoriesCount")->text(), "0 Categories");

    // The categories are added with the screen already open, so the cards can only come from a
    // live update.
    for (const char* name : {"apple", "Zebra", "Bread"})
        addCategory(QString::fromUtf8(name), QStringLiteral("drinks"));
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames().size() == 3; }));
    EXPECT_EQ(screen->cardNames(), QStringList({"Bread", "Zebra", "apple"}));
    EXPECT_EQ(screen->findChild<QLabel*>("categoriesCount")->text(), "3 Categories");
    // At 1280 the panel takes 360, which leaves room for two columns.
    EXPECT_EQ(screen->gridColumns(), 2);

    // One pixel below the 900 at which the panel appears.
    screen->resize(899, 800);
    EXPECT_FALSE(screen->hasSidePanel());
    EXPECT_EQ(screen->gridColumns(), 1);
}

TEST_F(CategoriesListScreenTest, RenameWithANewIconAndDeleteOnlyAfterConfirming) {
    const QString id = addCategory(QStringLiteral("Drinks"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames() == QStringList({"Drinks"}); }));
    const CategoryEntity drinks = categories().value(0);

    screen->editCategory(drinks);
    auto* rename = openDialog("renameCategoryDialog");
    ASSERT_NE(rename, nullptr);
    auto* name = rename->findChild<AppTextField*>("renameCategoryName");
    EXPECT_EQ(name->text(), "Drinks");
    name->lineEdit()->setText(QStringLiteral("  Hot drinks "));
    // Index 5 is the sixth icon in picker order, "coffee", which the stored row confirms below.
    // The spaces around the typed name test trimming through the dialog as well.
    QTest::mouseClick(rename->findChildren<QAbstractButton*>("categoryIconCell")[5], Qt::LeftButton);
    QTest::mouseClick(rename->findChild<QAbstractButton*>("renameCategorySave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames() == QStringList({"Hot drinks"}); }));
    EXPECT_EQ(categories().value(0).iconName, "coffee");
    ASSERT_TRUE(waitUntil([&] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->message(), "Category updated");

    screen->confirmDelete(categories().value(0));
    auto* confirm = openDialog("deleteCategoryDialog");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QAbstractButton*>("deleteCategoryCancel"), Qt::LeftButton);
    // Nothing is expected to happen after Cancel, so there is no condition to wait for; the pause
    // gives a wrongly started delete time to show.
    QTest::qWait(50);
    EXPECT_EQ(categories().size(), 1);

    screen->confirmDelete(categories().value(0));
    confirm = openDialog("deleteCategoryDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_NE(confirm->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively), nullptr);
    QTest::mouseClick(confirm->findChild<QAbstractButton*>("deleteCategoryConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->bodyName() == "empty"; }));
    EXPECT_TRUE(categories().isEmpty());
    // The renamed and deleted category was the one created at the start, not a replacement with a
    // new id.
    EXPECT_EQ(id, drinks.id);
}

TEST_F(CategoriesListScreenTest, EnterInTheRenameDialogSavesAndEscapeCancels) {
    addCategory(QStringLiteral("Drinks"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames() == QStringList({"Drinks"}); }));
    // Escape comes first because it leaves "Drinks" in place, so both rounds start from the same
    // name. Return changes it and has to be last.
    for (const auto& [key, expected] :
         {std::pair{Qt::Key_Escape, "Drinks"}, {Qt::Key_Return, "Cold drinks"}}) {
        screen->editCategory(categories().value(0));
        // A dialog may delete itself when it closes. QPointer then turns null, where a raw pointer
        // would dangle in the wait below.
        QPointer<QDialog> rename = openDialog("renameCategoryDialog");
        ASSERT_NE(rename, nullptr);
        QLineEdit* name = rename->findChild<AppTextField*>("renameCategoryName")->lineEdit();
        name->setText(QStringLiteral("Cold drinks"));
        QTest::keyClick(name, key);
        ASSERT_TRUE(waitUntil([&] { return !rename || !rename->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return screen->cardNames() == QStringList({expected}); }))
            << expected << " after " << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(CategoriesListScreenTest, TheRenameDialogFitsANarrowWindow) {
    addCategory(QStringLiteral("Drinks"));
    open(420);
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames() == QStringList({"Drinks"}); }));
    screen->editCategory(categories().value(0));
    auto* rename = openDialog("renameCategoryDialog");
    ASSERT_NE(rename, nullptr);
    // The limit is the window width passed to open().
    EXPECT_LE(rename->width(), 420);
}

TEST_F(CategoriesListScreenTest, TabGoesThroughEveryCardsButtonsAndThenTheAddButton) {
    addCategory(QStringLiteral("Drinks"));
    addCategory(QStringLiteral("Food"));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->cardNames().size() == 2; }));
    // Keyboard focus needs an active window; without this focusWidget() could be null in the loop.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* add = screen->findChild<QWidget*>(QStringLiteral("categoriesAdd"));
    // Starting on the last stop makes the first Tab wrap round to the first card.
    add->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // Two cards with two buttons each make four stops, and the fifth Tab returns to the add
    // button.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    // The scrolling list is no stop of its own.
    EXPECT_EQ(reached, QStringList({"categoryRename", "categoryDelete", "categoryRename", "categoryDelete",
                                    "categoriesAdd"}));
}

TEST_F(CategoriesListScreenTest, TheAddButtonFollowsTheReadingDirectionAtOnce) {
    const auto switchTo = [&](QLocale::Language language, Qt::LayoutDirection direction) {
        // The application's order: the language first, then its direction.
        window.setLocale(QLocale(language));
        window.setLayoutDirection(direction);
        // Delivers the pending layout events, so that the positions read afterwards are the new
        // ones.
        QApplication::processEvents();
    };
    // Set before the screen is built, so this half covers the starting direction; the second
    // switch happens with the screen open and must move the button and change its text.
    switchTo(QLocale::Arabic, Qt::RightToLeft);
    open();
    auto* add = screen->findChild<QAbstractButton*>(QStringLiteral("categoriesAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_LT(add->geometry().center().x(), screen->width() / 2);
    switchTo(QLocale::English, Qt::LeftToRight);
    EXPECT_EQ(add->text(), "Add category");
    EXPECT_GT(add->geometry().center().x(), screen->width() / 2);
}

} // namespace
