/*
 * Drives the product list page through its own widgets, with products and categories written to
 * the fixture's database. A test seeds rows, puts the callbacks it needs into actions, then calls
 * open(), which builds the page from the shared session and actions and waits until it has left
 * its loading states. From then on the tests click, type or resize and read back the grid's model,
 * the card rectangles, the chips and the notice. Stored changes reach the page later through live
 * lists, so checks that depend on them poll with waitUntil.
 */
#include "features/products/presentation/products_list_screen.h"

#include "core/widgets/app_snack_bar.h"
#include "features/categories/categories_providers.h"
#include "features/products/presentation/product_availability_controller.h"
#include "features/products/presentation/products_grid.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"
#include "support/member_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The page is a child of window, so a test that does not delete it leaves that to window's
// destructor. Members are destroyed in reverse order, which takes the page down before the actions
// and the session it was built with.
class ProductsListScreenTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        // An admin may change products; the pill test later turns this same member into a cashier
        // to provoke the refusal.
        session.staff =
            StaffEntity{QStringLiteral("ada"), businessId, QStringLiteral("Ada"), StaffRole::admin, true};
    }

    // Builds a new page on each call and points screen at it. The previous page is not deleted
    // here, so a test that opens several deletes each one itself.
    ProductsListScreen* open(int width = 1280) {
        window.resize(width, 800);
        screen = new ProductsListScreen(scope, session, actions, &window);
        // No layout manages the page inside the window, so it is sized by hand; tests that resize
        // the window later repeat this step.
        screen->resize(window.size());
        window.show();
        screen->show();
        // The catalogue arrives after construction, so both interim states have to pass before a
        // test may look at the body.
        EXPECT_TRUE(
            waitUntil([&] { return screen->bodyName() != "loading" && screen->bodyName() != "noBusiness"; }));
        // The grid exists on screen only with products. Waiting for its viewport, at least 1220
        // pixels for a width of 1280, keeps later geometry checks from reading sizes of an
        // unfinished layout.
        if (screen->bodyName() == "catalogue") {
            EXPECT_TRUE(waitUntil([&] { return screen->grid()->viewport()->width() >= width - 60; }));
        }
        return screen;
    }

    // Cards laid out on the first row, once the grid has placed them.
    int cardsInFirstRow() const {
        // Counts the cards whose top edge equals that of card 0, so the model needs at least one
        // row. The result reflects the real layout, not the column count the grid reports.
        const QAbstractItemModel* model = screen->grid()->model();
        const int top = screen->grid()->visualRect(model->index(0, 0)).top();
        int count = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            // A card that has not been placed yet has no valid rectangle and is left out, so
            // callers poll until the count settles.
            const QRect cell = screen->grid()->visualRect(model->index(row, 0));
            if (cell.isValid() && cell.top() == top) ++count;
        }
        return count;
    }

    // Reads the model in row order, so it needs no finished layout and also shows the sorting.
    QStringList gridNames() const {
        QStringList names;
        for (int row = 0; row < screen->grid()->model()->rowCount(); ++row)
            names << screen->grid()->model()->index(row, 0).data().toString();
        return names;
    }

    void clickPill(int row) {
        // The grid lays its cards out from the event loop.
        EXPECT_TRUE(waitUntil(
            [&] { return screen->grid()->visualRect(screen->grid()->model()->index(row, 0)).isValid(); }));
        const QRect cell = screen->grid()->visualRect(screen->grid()->model()->index(row, 0));
        // visualRect() speaks in viewport coordinates, so the click goes to the viewport and not
        // to the grid. The pill's place depends on the reading direction, hence the page's own
        // direction is passed along.
        QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {},
                          ProductsGridView::pillRect(cell, screen->layoutDirection()).center());
    }

    MemberSession session;
    // Filled in before open(), because that is where the page receives it.
    ProductsListScreen::Actions actions;
    QWidget window;
    ProductsListScreen* screen = nullptr;
};

TEST_F(ProductsListScreenTest, SearchAndChipsNarrowTheGridAndTheNoticeSaysWhy) {
    const QString drinks = addCategory(QStringLiteral("Drinks"), QStringLiteral("drinks"));
    addCategory(QStringLiteral("Seasonal"));
    // The name does not contain "abc", so a hit for that search can only come from the barcode.
    addProduct({.name = QStringLiteral("apple"), .barcode = QStringLiteral("xABCx")});
    addProduct({.name = QStringLiteral("Zebra cola"), .categoryId = drinks});
    addProduct({.name = QStringLiteral("Banana")});
    open();

    EXPECT_EQ(screen->bodyName(), "catalogue");
    // Upper case sorts before lower case, which puts "apple" behind "Zebra cola".
    EXPECT_EQ(gridNames(), QStringList({"Banana", "Zebra cola", "apple"}));
    EXPECT_EQ(screen->countText(), "3 items");
    // All, then the business's categories (a new business may come with some).
    const qsizetype categories =
        scope[categoryRepositoryProvider].read()->listByBusiness(businessId).result().size();
    // Asserted because the next line indexes the first chip.
    ASSERT_EQ(screen->chips().size(), categories + 1);
    EXPECT_TRUE(screen->chips()[0]->isChecked());

    // The surrounding spaces and the lower case must not matter: "abc" still finds the barcode
    // xABCx.
    QTest::keyClicks(screen->searchField(), QStringLiteral(" abc "));
    EXPECT_EQ(gridNames(), QStringList({"apple"}));
    EXPECT_EQ(screen->countText(), "1 item");
    // The keys are appended to what is already there, so the field now holds " abc zzz".
    QTest::keyClicks(screen->searchField(), QStringLiteral("zzz"));
    EXPECT_EQ(screen->noticeText(), "No products match your search.");

    // With the field empty again, the next notice can come from the category filter alone.
    screen->searchField()->clear();
    // Finds a chip by its label at the moment of the call, so no pointer is kept while the list of
    // chips changes.
    const auto chipNamed = [&](const QString& name) {
        for (QAbstractButton* chip : screen->chips())
            if (chip->text() == name) return chip;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<QAbstractButton*>(nullptr);
    };
    QTest::mouseClick(chipNamed(QStringLiteral("Seasonal")), Qt::LeftButton);
    EXPECT_TRUE(chipNamed(QStringLiteral("Seasonal"))->isChecked());
    EXPECT_FALSE(screen->chips()[0]->isChecked());
    EXPECT_EQ(screen->noticeText(), "No products in this category.");

    // Selects the category that is about to be removed, so the fallback to All is really
    // exercised.
    QTest::mouseClick(chipNamed(QStringLiteral("Drinks")), Qt::LeftButton);
    EXPECT_EQ(gridNames(), QStringList({"Zebra cola"}));
    // The selected category is deleted elsewhere: All again, every product shown.
    scope[categoryRepositoryProvider].read()->remove(drinks).waitForFinished();
    // The products and the categories arrive from two live lists, in either order.
    ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 3 && screen->chips().size() == categories; }));
    // All plus one category fewer makes exactly as many chips as there were categories, which is
    // the number awaited above.
    EXPECT_TRUE(screen->chips()[0]->isChecked());
}

TEST_F(ProductsListScreenTest, TheFieldsFocusPreparesTheSearchAndAProductAddedMeanwhileIsSearchedToo) {
    addProduct({.name = QStringLiteral("Tea")});
    addProduct({.name = QStringLiteral("Coffee")});
    open();
    // Sending the event directly triggers the field's focus handling without depending on the
    // window being active.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(screen->searchField(), &focusIn);
    EXPECT_TRUE(waitUntil([&] { return screen->list().searchReady(); }));

    QTest::keyClicks(screen->searchField(), QStringLiteral("cof"));
    EXPECT_EQ(gridNames(), QStringList({"Coffee"}));
    // Added while "cof" is still in the field: it has to pass through the current search without
    // another key press.
    addProduct({.name = QStringLiteral("Coffee beans")});
    ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 2; }));
    EXPECT_EQ(gridNames(), QStringList({"Coffee", "Coffee beans"}));
    EXPECT_EQ(screen->countText(), "2 items");
    // The field now reads "cofx", which neither coffee matches.
    QTest::keyClicks(screen->searchField(), QStringLiteral("x"));
    EXPECT_EQ(screen->noticeText(), "No products match your search.");
}

TEST_F(ProductsListScreenTest, ThePillSwitchesAvailabilityOnceAndTheStoredStateComesBack) {
    const QString tea = addProduct({.name = QStringLiteral("Tea"), .stock = 7});
    open();
    // Keeps the first write pending so that the second tap meets it in flight. Without the hold
    // the write could finish between the taps, and the second would switch the product back.
    auto hold = holdDatabase();
    clickPill(0);
    EXPECT_TRUE(screen->availability().isInFlight(tea));
    clickPill(0); // a second tap while the first is written
    hold->release();
    // Two waits, because the stored value changes first and the grid follows once the live list
    // has delivered it.
    ASSERT_TRUE(waitUntil([&] { return !product(tea).isAvailable; }));
    ASSERT_TRUE(waitUntil([&] {
        return !screen->grid()->model()->index(0, 0).data(ProductsListItemModel::AvailableRole).toBool();
    }));
    EXPECT_FALSE(screen->availability().isInFlight(tea));
    // Switching availability must leave the stock of 7 alone.
    EXPECT_EQ(product(tea).stockQty, 7);
    EXPECT_EQ(screen->grid()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "Tea, $1.99, Stock 7");

    // A cashier who reached the page some other way is refused by the operation.
    session.staff->role = StaffRole::cashier;
    clickPill(0);
    // Checked straight after the click, without waiting, so the refusal has to be reported within
    // the click itself.
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(),
              "Update failed: You do not have permission to change products.");
    // An accepted click would have made the product available again, so false here means that
    // nothing was switched.
    EXPECT_FALSE(product(tea).isAvailable);
}

TEST_F(ProductsListScreenTest, KeyboardAloneSwitchesTheCurrentCard) {
    const QString tea = addProduct({.name = QStringLiteral("Tea")});
    open();
    screen->grid()->setFocus();
    screen->grid()->setCurrentIndex(screen->grid()->model()->index(0, 0));
    QTest::keyClick(screen->grid(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !product(tea).isAvailable; }));
    // The stored change comes back through the live list; the card stays current.
    ASSERT_TRUE(waitUntil([&] {
        return !screen->grid()->model()->index(0, 0).data(ProductsListItemModel::AvailableRole).toBool();
    }));
    // The current index is not set again, so this press works only if the card stayed current
    // through the update. Waiting for the grid first also keeps the press clear of the write still
    // in flight.
    QTest::keyClick(screen->grid(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return product(tea).isAvailable; }));
}

TEST_F(ProductsListScreenTest, AnEmptyCatalogueShowsItsOwnStateWithoutToolbar) {
    // A category alone does not make a catalogue: the empty state depends on the products.
    addCategory(QStringLiteral("Drinks"));
    open(500);
    EXPECT_EQ(screen->bodyName(), "empty");
    // isVisibleTo() asks about the field within the page, whatever the state of the window around
    // it.
    EXPECT_FALSE(screen->searchField()->isVisibleTo(screen));
}

TEST_F(ProductsListScreenTest, GridColumnsFollowTheWidth) {
    addProduct({.name = QStringLiteral("Tea")});
    for (const auto& [width, columns] : {std::pair{1600, 4}, {1200, 3}, {900, 2}, {600, 1}}) {
        open(width);
        EXPECT_EQ(screen->grid()->columns(), columns) << width;
        // Without this the old page would stay in the window beside the next one.
        delete screen;
    }
}

TEST_F(ProductsListScreenTest, GridColumnsDependOnlyOnTheCurrentWidthWhateverTheScrollBarOrResizeHistory) {
    // Window and page change together, as in open().
    const auto resize = [&](int width) {
        window.resize(width, 800);
        screen->resize(window.size());
    };
    // Adds items from up to, but not including, to. The padded numbers make the names sort in
    // numeric order.
    const auto addItems = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            addProduct({.name = QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'))});
    };
    // A short catalogue that needs no scroll bar, then one that scrolls at every width.
    for (const int cards : {4, 30}) {
        // The second pass adds 26 to the four already stored. Four is the smallest number that can
        // fill a row of four columns.
        addItems(cards == 4 ? 0 : 4, cards);
        // The widths sit on both sides of each step: four columns from 1500, three from 1100, two
        // from 720, one below that.
        for (const auto& [width, columns] :
             {std::pair{1500, 4}, {1499, 3}, {1100, 3}, {1099, 2}, {720, 2}, {719, 1}}) {
            open(width);
            EXPECT_TRUE(waitUntil([&] { return cardsInFirstRow() == columns; }))
                << cards << " cards at " << width << " show " << cardsInFirstRow();
            // Going through a single column and back reaches the same width from another history,
            // which must give the same columns.
            resize(420);
            ASSERT_TRUE(waitUntil([&] { return cardsInFirstRow() == 1; }));
            resize(width);
            EXPECT_TRUE(waitUntil([&] { return cardsInFirstRow() == columns; }))
                << cards << " cards at 420 then " << width << " show " << cardsInFirstRow();
            delete screen;
        }
    }
}

TEST_F(ProductsListScreenTest, ANarrowToolbarPutsTheCountUnderTheSearchField) {
    addProduct({.name = QStringLiteral("Tea")});
    // The page has to be open before its label can be found, so the lambda does both in order.
    auto* count = [&] {
        open(1280);
        return screen->findChild<QLabel*>(QStringLiteral("productsCount"));
    }();
    QLineEdit* search = screen->searchField();
    // On a wide page the count shares the search field's centre line and starts to the right of
    // it.
    EXPECT_TRUE(waitUntil([&] {
        return count->geometry().center().y() == search->geometry().center().y() &&
               count->geometry().left() > search->geometry().right();
    }));
    window.resize(420, 800);
    screen->resize(window.size());
    EXPECT_TRUE(waitUntil([&] {
        return count->geometry().top() > search->geometry().bottom() &&
               count->geometry().left() == search->geometry().left();
    })) << count->geometry().x()
        << "," << count->geometry().y();
}

TEST_F(ProductsListScreenTest, TheRestockButtonShowsItsIconOnlyFrom600PixelsAlsoAfterARestyle) {
    addProduct({.name = QStringLiteral("Tea")});
    // The callback can be empty, since the button is looked at but not pressed.
    actions.openRestock = [] {};
    for (const auto& [width, icon] : {std::pair{599, false}, {600, true}}) {
        open(width);
        auto* restock = screen->findChild<QAbstractButton*>(QStringLiteral("productsRestock"));
        ASSERT_NE(restock, nullptr);
        EXPECT_EQ(!restock->icon().isNull(), icon) << width;
        // A new reading direction restyles the page.
        window.setLayoutDirection(Qt::RightToLeft);
        // Lets the events posted by the change of direction run before the icon is checked again:
        // at 599 it must not come back, at 600 it must not vanish.
        QApplication::processEvents();
        EXPECT_EQ(!restock->icon().isNull(), icon) << width << " after a restyle";
        window.setLayoutDirection(Qt::LeftToRight);
        delete screen;
    }
}

TEST_F(ProductsListScreenTest, TheLastRowScrollsClearOfTheAddButton) {
    // At 1280 pixels three columns fit, so 14 items make five rows, the last with two cards.
    for (int i = 0; i < 14; ++i)
        addProduct({.name = QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'))});
    actions.openProduct = [](const QString&, const std::optional<QString>&) {};
    open(1280);
    auto* add = screen->findChild<QAbstractButton*>(QStringLiteral("productsAdd"));
    ASSERT_TRUE(add && add->isVisible());
    ProductsGridView* grid = screen->grid();
    const QModelIndex last = grid->model()->index(grid->model()->rowCount() - 1, 0);
    ASSERT_TRUE(waitUntil([&] { return grid->visualRect(last).isValid(); }));
    // Moves the card's rectangle from viewport to page coordinates so that it can be compared with
    // the button's geometry.
    const auto lastCard = [&] {
        return grid->visualRect(last).translated(grid->viewport()->mapTo(screen, QPoint()));
    };
    // Scrolled to the end once the grid has laid every row out.
    EXPECT_TRUE(waitUntil([&] {
        // Set anew on every poll, because the maximum can still grow while rows are being laid
        // out.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        return lastCard().bottom() < add->geometry().top();
    })) << lastCard().bottom()
        << " under " << add->geometry().top();
    // The cards keep the page's side padding rather than touching its edges.
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    EXPECT_GE(grid->viewport()->mapTo(screen, first.topLeft()).x() + ProductsGridView::kSpacing / 2, 24);
}

TEST_F(ProductsListScreenTest, TabFollowsThePageFromTheSearchFieldThroughTheChipsToTheGrid) {
    // Something that takes the focus, created before the page as the side bar is.
    auto* sideBar = new QPushButton(QStringLiteral("Orders"), &window);
    addCategory(QStringLiteral("Drinks"));
    addProduct({.name = QStringLiteral("Tea")});
    actions.openProduct = [](const QString&, const std::optional<QString>&) {};
    open();
    window.activateWindow();
    // Keyboard focus needs an active window; without one focusWidget() could be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    screen->searchField()->setFocus(Qt::TabFocusReason);

    QList<QWidget*> expected;
    for (QAbstractButton* chip : screen->chips())
        expected << chip;
    expected << screen->grid() << screen->findChild<QAbstractButton*>(QStringLiteral("productsAdd"));
    QList<QWidget*> reached;
    for (int i = 0; i < expected.size(); ++i) {
        // Each Tab goes to whichever widget the last one reached, so one wrong stop shows up in
        // the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, expected);
    EXPECT_FALSE(reached.contains(sideBar));
    // Backwards from the first chip lands in the search field again.
    expected.first()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), screen->searchField());
}

TEST_F(ProductsListScreenTest, TheAddButtonFollowsTheReadingDirectionAtOnce) {
    addProduct({.name = QStringLiteral("Tea")});
    actions.openProduct = [](const QString&, const std::optional<QString>&) {};
    // Changes the window and not the page, which inherits locale and direction from its parent.
    const auto switchTo = [&](QLocale::Language language, Qt::LayoutDirection direction) {
        // The application's order: the language first, then its direction.
        window.setLocale(QLocale(language));
        window.setLayoutDirection(direction);
        QApplication::processEvents();
    };
    // Set before open(), so the button's first placement is tested as well as the later switches.
    switchTo(QLocale::Arabic, Qt::RightToLeft);
    open();
    auto* add = screen->findChild<QAbstractButton*>(QStringLiteral("productsAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_LT(add->geometry().center().x(), screen->width() / 2);
    switchTo(QLocale::English, Qt::LeftToRight);
    // The page was built in Arabic, so the English text proves that the label is translated again.
    EXPECT_EQ(add->text(), "Add product");
    EXPECT_GT(add->geometry().center().x(), screen->width() / 2);
    switchTo(QLocale::Arabic, Qt::RightToLeft);
    EXPECT_LT(add->geometry().center().x(), screen->width() / 2);
}

} // namespace

TEST_F(ProductsListScreenTest, TheFileMenuListsItsFourEntriesInOrderEachWithItsIcon) {
    addProduct({.name = QStringLiteral("Tea")});
    open();
    QStringList entries;
    bool everyIcon = true;
    // Queued before the click, because nothing runs the event loop between the click and the
    // checks below. The timer has to fire while the click is still inside the open menu, and
    // closing the menu lets the click return.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // Separators carry neither text nor icon and would spoil both checks.
            if (action->isSeparator()) continue;
            entries << action->text();
            everyIcon &= !action->icon().isNull();
        }
        menu->close();
    });
    QTest::mouseClick(screen->findChild<QAbstractButton*>("productsFileMenu"), Qt::LeftButton);
    EXPECT_EQ(entries, QStringList({"Export stock PDF", "Download spreadsheet", "Download template",
                                    "Upload spreadsheet"}));
    EXPECT_TRUE(everyIcon);
}
