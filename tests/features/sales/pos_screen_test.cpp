/*
 * Runs the sale screen as widgets: bare in a window, in the shell, behind the PIN gate and with
 * the checkout flow attached. The recurring question is where a scanner's keys end up, so tests
 * send keys to whatever widget holds the focus and then read the cart, the field and the toasts.
 * PosScreenTest opens a bare screen and counts the checkouts it asks for, while CounterTest
 * attaches SaleCompletion so that the sale really runs. Two clocks are in play: the scheduler,
 * which tests advance to let waits run out, and the press times that some keys carry. Events have
 * to be processed between steps, because focus changes, rebuilds and deletions may come after the
 * call that caused them.
 */
#include "features/sales/presentation/pos_screen.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_navigation.h"
#include "core/widgets/app_snack_bar.h"
#include "features/auth/auth_providers.h"
#include "features/auth/presentation/app_session_gate.h"
#include "features/products/domain/product_search.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/sales/presentation/cart_panel.h"
#include "features/sales/presentation/checkout_payment_dialog.h"
#include "features/sales/presentation/restaurant_table_picker.h"
#include "features/sales/presentation/sale_completion.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_session.h"
#include "pos_fixture.h"
#include "support/fake_printing.h"
#include "support/ink.h"
#include "support/timed_keys.h"
#include "support/toast_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <climits>
#include <map>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Nobody is signed in and no business is named. The screen still finds the business the fixture
// stored, which is what open() relies on when it waits for the content page.
class Session : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return std::nullopt; }
    std::optional<QString> effectiveBusinessId() const override { return std::nullopt; }
    void signOut() override {}
};

// A count below zero is treated like zero and gives an empty text; 99 is the last number written
// out and 100 is the first shown as 99+.
TEST(PosBadges, CountUpTo99ThenShow99PlusAndHideAtZero) {
    const std::pair<int, const char*> cases[] = {{0, ""},    {-1, ""},     {1, "1"},
                                                 {99, "99"}, {100, "99+"}, {2500, "99+"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(countBadgeText(count), text) << count;
}

TEST(PosBadges, FloatingCartLabelShowsTheSubtotalOnlyWhenAboveZero) {
    const AppLocalizations texts(AppLanguage::en);
    CartState cart;
    EXPECT_EQ(floatingCartLabel(texts, cart, "USD"), "Cart");
    // Two lines at 1.99 with one unit each make the $3.98 of the label.
    cart.lines = {CartLine{"a", "Tea", 1.99, 1}, CartLine{"b", "Cake", 1.99, 1}};
    EXPECT_EQ(floatingCartLabel(texts, cart, "USD"), QString::fromUtf8("Cart (2)  \u00B7  $3.98"));
    // The number in brackets counts lines, not units: 3 waters and 1 bag are four units but give
    // "Cart (2)". With both prices at zero the amount is left out.
    cart.lines = {CartLine{"a", "Water", 0, 3}, CartLine{"b", "Bag", 0, 1}};
    EXPECT_EQ(floatingCartLabel(texts, cart, "USD"), "Cart (2)");
    // In Arabic the amount is isolated so it is not turned around.
    cart.lines = {CartLine{"a", "Tea", 1.99, 1}};
    // U+2066 opens a left-to-right isolate and U+2069 closes it, so the amount keeps its order
    // inside the Arabic text.
    EXPECT_TRUE(floatingCartLabel(AppLocalizations(AppLanguage::ar), cart, "USD")
                    .endsWith(QString(QChar(0x2066)) + "$1.99" + QChar(0x2069)));
}

// A sale, a stock count or an edit changes a few products of a large
// catalogue: the grid tells the view only the shown cards that changed.
TEST(ProductGridModelTest, ANewerCatalogueTellsOnlyTheShownCardsThatChanged) {
    // The catalogue each case starts from. Every product has its own id, name and price, so a
    // wrong row cannot pass for the right one.
    ProductList base;
    for (int i = 0; i < 1200; ++i) {
        ProductEntity p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Product %1").arg(i);
        p.price = 1 + i;
        p.stockQty = 100;
        base.append(p);
    }
    QList<qsizetype> everySecond; // a filter shows products 0, 2, 4, ...
    for (qsizetype i = 0; i < base.size(); i += 2)
        everySecond << i;
    // Builds a new search object on each call, so the model is handed a different pointer even
    // where the products are the same and has to compare what is in them.
    const auto catalogueOf = [](const ProductList& products) {
        auto search = std::make_shared<ProductSearch>();
        search->setProducts(products);
        return std::shared_ptr<const ProductSearch>(search);
    };
    // Works on a copy of the base list and replaces count products from position at on; the rest
    // stay as the base has them.
    const auto edited = [&](qsizetype at, int count, auto change) {
        ProductList products = base;
        for (qsizetype i = at; i < at + count; ++i) {
            ProductEntity p = products.at(i);
            change(p);
            products.replace(i, p);
        }
        return products;
    };
    const auto sold = [](ProductEntity& p) { --p.stockQty; };
    const auto renamed = [](ProductEntity& p) { p.name += QStringLiteral(" XL"); };
    // Changes a field the card does not draw, so the model is expected to stay silent about it.
    const auto described = [](ProductEntity& p) { p.description = QStringLiteral("not on the card"); };
    ProductList fewer = base;
    fewer.remove(3);
    // The last shown row: every second one of 1200 products gives 600 rows, so this is 599.
    const int all = int(everySecond.size()) - 1;
    struct Case {
        const char* name;
        ProductList after;
        QList<std::pair<int, int>> told; // first and last row of each notice
    };
    // Row r shows product 2r. Product 600 is row 300; of 511, 512 and 513 only 512 is shown, as
    // row 256; 601 is odd and not shown. Selling the first 200 touches 100 shown rows, and the
    // model is expected to send one notice for rows 0 to 599 instead of many. Removing product 3
    // moves all later products up one place, so rows from 2 on show something else and the whole
    // range is told.
    const Case cases[] = {
        {"one sold", edited(600, 1, sold), {{300, 300}}},
        {"three renamed across two chunks", edited(511, 3, renamed), {{256, 256}}},
        {"a product not shown", edited(601, 1, sold), {}},
        {"what the card does not show", edited(4, 1, described), {}},
        {"many changed", edited(0, 200, sold), {{0, all}}},
        {"a product gone", fewer, {{0, all}}},
    };
    for (const Case& c : cases) {
        ProductGridModel model;
        model.setProducts(catalogueOf(base), everySecond, {});
        // The spies start after the first setProducts(), so they record nothing but the step to
        // the newer catalogue.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setProducts(catalogueOf(c.after), everySecond, {});
        QList<std::pair<int, int>> told;
        // dataChanged carries the top left and the bottom right index; in this list their rows are
        // the first and the last of the notice.
        for (const QList<QVariant>& change : changes)
            told << std::pair(change.at(0).toModelIndex().row(), change.at(1).toModelIndex().row());
        EXPECT_EQ(told, c.told) << c.name;
        // A reset would make the view give up its current index and selection, so a newer
        // catalogue with the same rows must not cause one.
        EXPECT_EQ(resets.size(), 0) << c.name;
        for (const auto& [first, last] : told)
            EXPECT_EQ(model.productAt(first).name, c.after.at(everySecond.at(first)).name) << c.name;
    }
}

class PosScreenTest : public PosTest {
protected:
    // Creates a new screen as a child of the window and waits until the content page has replaced
    // the loading state. A test that calls this more than once deletes the previous screen first.
    // The window has no layout, so the screen is sized by hand here and in resizeTo().
    PosScreen* open(int width, int height = 800) {
        window.resize(width, height);
        screen = new PosScreen(scope, session, actions, &window);
        screen->resize(window.size());
        window.show();
        EXPECT_TRUE(waitUntil([&] {
            auto* body = screen->findChild<QStackedWidget*>(QStringLiteral("posBody"));
            return body->currentWidget()->objectName() == "posContent";
        }));
        QCoreApplication::processEvents();
        return screen;
    }
    void resizeTo(int width) {
        window.resize(width, 800);
        screen->resize(window.size());
        QCoreApplication::processEvents();
    }
    // May be null, which is why PosLayout checks the pointer before it asks for visibility.
    CartPanel* sidePanel() const { return screen->findChild<CartPanel*>(QStringLiteral("cartPanel")); }
    AppButton* floating() const { return screen->findChild<AppButton*>(QStringLiteral("posFloatingCart")); }

    QWidget window;
    Session session;
    int checkouts = 0;
    // Checkout requests are counted and go no further; the other two actions are left empty.
    PosScreen::Actions actions{[this](const BusinessEntity&) { ++checkouts; }, {}, {}};
    PosScreen* screen = nullptr;
};

TEST_F(PosScreenTest, AWedgeScannerTypingACodeAddsItWithAToneAndEmptiesTheField) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("4006381333931")});
    // Tea's code is the beginning of Cola's, so the digits pass through a valid code after the
    // fifth key.
    addProduct({QStringLiteral("Tea"), QStringLiteral("40063")});
    open(1280);
    // The field has the keys as soon as the screen opens, so a scan needs no click first.
    EXPECT_EQ(window.focusWidget(), screen->searchField());
    QTest::keyClicks(screen->searchField(), "4006381333931");
    EXPECT_TRUE(cartUnits(screen->controller()).isEmpty());
    scheduler.advance(PosController::kWedgeIdle);
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
    EXPECT_EQ(platform.audio->played.value(0), BarcodeFeedbackSounds::successWav());
    EXPECT_EQ(screen->searchField()->text(), "");
    // Both cards are back: the emptied field no longer filters the grid down to Cola.
    EXPECT_EQ(screen->grid()->model()->rowCount(), 2);
}

// Codes back to back, each ended by Enter, every key queued before the
// screen gets to any of them: none may lose a digit to the emptying of the
// field after the code before it.
TEST_F(PosScreenTest, BackToBackScansEachAddOneUnitAndAnUnknownCodeIsToldAndCleared) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("4006381333931")});
    addProduct({QStringLiteral("Croissant"), QStringLiteral("2001")});
    open(1280);
    QLineEdit* field = screen->searchField();
    // 2001234567890 is followed by 2001, which it begins with. A digit lost or left over between
    // the two would add the wrong product or report the wrong code, and the cart and the message
    // below would show it.
    for (const char* code : {"4006381333931", "2001234567890", "2001", "4006381333931", "99999999999"}) {
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola", "Cola", "Croissant"}));
    EXPECT_EQ(field->text(), "");
    // Asserted because the next two checks read through the pointer. The toast must be that of the
    // last code, not of the unknown one before it.
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
    EXPECT_EQ(AppSnackBar::current()->message(), "No product for code: 99999999999");
    // The next code lands in an empty field.
    QTest::keyClicks(field, "2001");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola", "Cola", "Croissant", "Croissant"}));
}

// One scan of a keyboard-wedge scanner: the digits, a pause, maybe Enter,
// and the frame may end before the Enter or not. The times are those the
// screen handles the keys at; a busy till handles them later than pressed.
struct WedgeScan {
    const char* name;
    QString code;
    QString product;
    // Scheduler time let pass before each digit but the first.
    std::chrono::milliseconds betweenDigits;
    std::optional<std::chrono::milliseconds> beforeEnter; // none: no Enter
    // True runs the event loop once before Enter, so whatever the digits posted is handled first;
    // false leaves that work pending when Enter arrives.
    bool frameEndsBeforeEnter;
    // The keys carry their times, this far apart; none: they carry none.
    std::optional<std::chrono::milliseconds> pressedApart = std::nullopt;
};

// All timings share one set of expectations: one unit in the cart, an empty field and a grid with
// all its cards. Each round empties the cart and leaves the field empty for the next.
TEST_F(PosScreenTest, OneWedgeScanAddsOneUnitWhateverItsTiming) {
    using namespace std::chrono_literals;
    addProduct({QStringLiteral("Cola"), QStringLiteral("4006381333931")});
    addProduct({QStringLiteral("Short"), QStringLiteral("123")}); // begins a longer code
    addProduct({QStringLiteral("Long"), QStringLiteral("1234")});
    open(1280);
    // 123 begins the stocked 1234, so it waits 300 ms for more digits. Enter at 299 ms has to end
    // that wait, while Enter at 300 or 500 ms comes after the product was added and must not add
    // another. In the last three rows the keys are handled 100 ms apart, as slowly as a person
    // types, and the press times 6 ms apart are what shows a scanner.
    const WedgeScan scans[] = {
        {"full code, no Enter", "4006381333931", "Cola", 0ms, std::nullopt, false},
        {"full code, Enter in the same frame", "4006381333931", "Cola", 0ms, 0ms, false},
        {"full code, slow digits, Enter in the same frame", "4006381333931", "Cola", 40ms, 0ms, false},
        {"full code, Enter after a pause, same frame", "4006381333931", "Cola", 2ms, 50ms, false},
        {"full code, Enter in the next frame", "4006381333931", "Cola", 2ms, 0ms, true},
        {"full code, Enter a second later", "4006381333931", "Cola", 2ms, 1s, true},
        {"waiting code, no Enter", "123", "Short", 2ms, std::nullopt, false},
        {"waiting code, Enter at once", "123", "Short", 2ms, 0ms, false},
        {"waiting code, Enter just before the wait ends", "123", "Short", 2ms, 299ms, false},
        {"waiting code, Enter as the wait ends", "123", "Short", 2ms, 300ms, false},
        {"waiting code, Enter after the wait, same frame", "123", "Short", 2ms, 500ms, false},
        {"waiting code, Enter after the wait, next frame", "123", "Short", 2ms, 500ms, true},
        {"longer code, Enter in the same frame", "1234", "Long", 2ms, 0ms, false},
        {"full code handled late, no Enter", "4006381333931", "Cola", 100ms, std::nullopt, false, 6ms},
        {"full code handled late, Enter too", "4006381333931", "Cola", 100ms, 100ms, true, 6ms},
        {"waiting code handled late, Enter too", "123", "Short", 100ms, 100ms, false, 6ms},
    };
    // Runs on through all the scans and does not start again, because press times that went
    // backwards would not look like real keys.
    quint64 pressedAt = 1'000'000; // the window system's clock
    for (const WedgeScan& scan : scans) {
        SCOPED_TRACE(scan.name);
        screen->controller().cart().clear();
        QLineEdit* field = screen->searchField();
        for (qsizetype i = 0; i < scan.code.size(); ++i) {
            // The pause comes before a digit and not after it, so the time from the last digit to
            // Enter is exactly beforeEnter.
            if (i > 0) scheduler.advance(scan.betweenDigits);
            if (scan.pressedApart)
                keyAt(field, scan.code.at(i), pressedAt += scan.pressedApart->count());
            else
                QTest::keyClick(field, scan.code.at(i).toLatin1());
        }
        // The code's last key is told as a scanner's: the grid follows it
        // once the keys pause, not at once.
        EXPECT_TRUE(screen->controller().rowsPending());
        if (scan.beforeEnter) {
            scheduler.advance(*scan.beforeEnter);
            if (scan.frameEndsBeforeEnter) QCoreApplication::processEvents();
            if (scan.pressedApart)
                returnAt(field, pressedAt += scan.pressedApart->count());
            else
                QTest::keyClick(field, Qt::Key_Return);
        }
        // Longer than the wait of any row. A code without Enter is taken during this second, and a
        // second add that was still pending would show up too.
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        EXPECT_EQ(cartUnits(screen->controller()), QStringList({scan.product}));
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(screen->grid()->model()->rowCount(), 3);
    }
}

// After any cart action by pointer the next scan must land in the search
// field, not on the pressed button.
TEST_F(PosScreenTest, AfterACartActionTheNextScanGoesToTheSearchField) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    const QString tea = addProduct({QStringLiteral("Tea"), QStringLiteral("777")});
    open(1280);
    // Returns an action that looks the button up when it runs, not when the table is built. The
    // cart is emptied and filled again before each action, so a pointer taken earlier might no
    // longer be valid.
    const auto press = [&](const char* name) {
        return [this, name] {
            auto* button = sidePanel()->findChild<QAbstractButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            button->setFocus(Qt::MouseFocusReason); // as a real press gives it
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // Hides the fixture member of the same name. The first card is Cola, as the grid lists
    // products in the order they were made.
    const struct {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"card tap",
         [this] {
             const QRect card = screen->grid()->visualRect(screen->grid()->model()->index(0, 0));
             QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, card.center());
         }},
        {"plus", press("cartLinePlus")},
        {"minus", press("cartLineMinus")},
        {"remove line", press("cartLineRemove")},
        {"clear cart", press("cartClear")},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        PosCart& cart = screen->controller().cart();
        cart.clear();
        // Two units of Tea, so that minus leaves a line with one unit in place.
        ASSERT_TRUE(cart.addProduct(product(tea), false));
        ASSERT_TRUE(cart.addProduct(product(tea), false));
        QCoreApplication::processEvents();
        action.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.focusWidget(), screen->searchField());
        // Counted after the action, because the tap on the card has itself added a Cola that the
        // scan must not be credited with.
        const qsizetype before = cartUnits(screen->controller()).count("Cola");
        if (QWidget* focused = window.focusWidget()) {
            // The keys go to the widget that has the focus, not straight to the field. Left on a
            // pressed button, they would add nothing and the count below would fail.
            QTest::keyClicks(focused, "555");
            QTest::keyClick(focused, Qt::Key_Return);
        }
        EXPECT_EQ(cartUnits(screen->controller()).count("Cola"), before + 1);
        QCoreApplication::processEvents();
    }
}

// A click on the page that leaves the keys on no text field (a greyed
// button, the grid's background, a greyed card) leaves them for the next
// scan: it adds its product.
TEST_F(PosScreenTest, AfterAClickThatTakesNothingTheNextScanAdds) {
    setBlocking(true);
    // Cards follow the order of creation: Last loaf is row 0, Sold out row 1 and Cola row 2.
    const QString loaf = addProduct({QStringLiteral("Last loaf"), std::nullopt, 1});
    addProduct({QStringLiteral("Sold out"), std::nullopt, 0});
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")}); // not the grid's first card
    open(1280);
    PosCart& cart = screen->controller().cart();
    // The only loaf goes into the cart, so the line is at its stock and its plus button is
    // disabled, which the first click depends on.
    ASSERT_TRUE(cart.addProduct(product(loaf), true)); // the line at its stock
    QCoreApplication::processEvents();
    ProductGridView* grid = screen->grid();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const struct {
        const char* name;
        std::function<void()> click;
    } clicks[] = {
        {"the greyed plus of a line at its stock",
         [&] {
             auto* plus = sidePanel()->findChild<QAbstractButton*>(QStringLiteral("cartLinePlus"));
             ASSERT_NE(plus, nullptr);
             ASSERT_FALSE(plus->isEnabled());
             QTest::mouseClick(plus, Qt::LeftButton);
         }},
        {"the grid's background",
         [&] {
             // A point 4 pixels in from the bottom right corner. The assertion after it makes sure
             // that no card lies there before the click is trusted to hit the background.
             const QPoint empty = grid->viewport()->rect().bottomRight() - QPoint(4, 4);
             ASSERT_FALSE(grid->indexAt(empty).isValid());
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, empty);
         }},
        {"a greyed card",
         [&] {
             const QModelIndex soldOut = grid->model()->index(1, 0);
             ASSERT_FALSE(soldOut.flags().testFlag(Qt::ItemIsEnabled));
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(soldOut).center());
         }},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        // Each click starts with the keys in the search field, so the check tells what this click
        // did with them.
        screen->searchField()->setFocus();
        click.click();
        QCoreApplication::processEvents();
        // With no focus widget the keys go to the window itself, so a scan is still delivered and
        // the screen has to pick it up from there.
        QWidget* keys = window.focusWidget() ? window.focusWidget() : &window;
        const qsizetype before = cartUnits(screen->controller()).count("Cola");
        QTest::keyClicks(keys, "555");
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_EQ(cartUnits(screen->controller()).count("Cola"), before + 1)
            << "the keys were in " << keys->objectName().toStdString();
        QCoreApplication::processEvents();
    }
    // Neither the clicks nor the Enter that ends each scan may have acted on the loaf.
    EXPECT_EQ(cartUnits(screen->controller()).count("Last loaf"), 1);
}

TEST_F(PosScreenTest, WithSoundsOffAScanAddsSilently) {
    // Written to the store before the screen opens, so this covers a setting kept from earlier and
    // not a switch flipped while selling.
    store.setBool(PosFeedbackPreferencesNotifier::kSoundsKey, false);
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    open(1280);
    QTest::keyClicks(screen->searchField(), "555");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
    EXPECT_TRUE(platform.audio->played.isEmpty());
}

TEST_F(PosScreenTest, ATapOnACardAddsAndADisabledCardIgnoresIt) {
    setBlocking(true);
    addProduct({QStringLiteral("Cola"), std::nullopt, 4});
    addProduct({QStringLiteral("Sold out"), std::nullopt, 0});
    open(1280);
    ProductGridView* grid = screen->grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const QModelIndex cola = grid->model()->index(0, 0);
    const QModelIndex soldOut = grid->model()->index(1, 0);
    // A greyed card says why in its accessible text: name, price and stock state in one string.
    EXPECT_EQ(soldOut.data(Qt::AccessibleTextRole).toString(), "Sold out, $1.99, Out of stock");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cola).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(soldOut).center());
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
    // The one sound belongs to Cola. A disabled card is not even refused, which would have played
    // the error tone.
    EXPECT_EQ(platform.audio->played.size(), 1);
}

// A seller signed in to the test's business, for the shell around the screen.
class CashierSession : public ShellSession {
public:
    // The business id is moved into the staff record, and effectiveBusinessId() reads it from
    // there, so the two cannot differ.
    explicit CashierSession(QString businessId)
        : m_staff{QStringLiteral("cashier-1"), std::move(businessId), QStringLiteral("Maya"),
                  StaffRole::cashier, true} {}
    std::optional<StaffEntity> currentStaff() const override { return m_staff; }
    std::optional<QString> effectiveBusinessId() const override { return m_staff.businessId; }
    void signOut() override {}

private:
    StaffEntity m_staff;
};

// Cards are kept as painted pictures: a card must show each change of its
// product as a fresh paint would, and a change of the cart alone must leave
// the grid as it is (no new list, no card painted again).
TEST_F(PosScreenTest, ACardShowsEachChangeOfItsProductAndTheCartLeavesTheGridAlone) {
    const QString cola = addProduct({QStringLiteral("Cola"), std::nullopt, 4});
    addProduct({QStringLiteral("Tea"), std::nullopt, 9});
    open(1280);
    ProductGridView* grid = screen->grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // Grabs the whole viewport and cuts out the rectangle of one row, so two pictures of a card
    // can be compared pixel by pixel.
    const auto card = [grid](int row) {
        return grid->viewport()->grab().toImage().copy(grid->visualRect(grid->model()->index(row, 0)));
    };
    // What the screen reads besides the catalogue (the business, the
    // categories) may still come in and build the list once more.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    // Waits in steps of 100 ms until a step brings no further reset. Starting at -1 forces at
    // least one wait even when nothing has been reset yet.
    for (qsizetype seen = -1; seen != resets.size();) {
        seen = resets.size();
        QTest::qWait(100);
    }
    resets.clear();
    const QImage colaBefore = card(0);
    const QImage teaBefore = card(1);

    QSignalSpy changes(grid->model(), &QAbstractItemModel::dataChanged);
    // Adds and removes a unit, so the cart changes twice and ends as it began. Neither step may
    // reach the grid's model.
    ASSERT_TRUE(screen->controller().cart().addProduct(product(cola), false));
    screen->controller().cart().clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(changes.size(), 0);

    ProductEntity renamed = product(cola);
    renamed.name = QStringLiteral("Cola Zero");
    renamed.price = 2.49;
    updateProduct(renamed);
    // The update travels through the repository and the live provider, so the new name is awaited
    // in the model before any picture is taken.
    ASSERT_TRUE(waitUntil([&] { return grid->model()->index(0, 0).data().toString() == "Cola Zero"; }));
    EXPECT_EQ(resets.size(), 0) << "the same rows of a newer catalogue are not a new list";
    const QImage colaAfter = card(0);
    EXPECT_NE(colaAfter, colaBefore);
    // The other card must come out exactly as before, since its product was not touched.
    EXPECT_EQ(card(1), teaBefore);
    // Drops the kept pictures so that the next grab has to paint. An equal result shows that the
    // picture kept after the rename was already the new one.
    grid->forgetPaintedCards();
    EXPECT_EQ(card(0), colaAfter) << "the kept picture differs from a fresh paint";
}

// Back on the sale screen through the rail, a scan goes to the search field,
// not to the rail that was clicked; a rail walked by keyboard keeps its keys.
TEST_F(PosScreenTest, ComingBackThroughTheRailTheNextScanGoesToTheSearchField) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    CashierSession cashier(businessId);
    // Filled by the factory below, because the shell and not the test decides when the screen is
    // built.
    PosScreen* pos = nullptr;
    RoleBasedShell shell(AppConfig::retail(), cashier, ShellCountFeeds{},
                         [&](ShellScreen kind, const QString&, ShellSession& s) -> QWidget* {
                             // The factory builds the sale screen and answers null for the other
                             // kinds, so Sales exists in the rail without a screen from this test.
                             if (kind != ShellScreen::pos) return nullptr;
                             return pos = new PosScreen(scope, s, actions);
                         });
    shell.resize(1280, 800);
    shell.show();
    QApplication::setActiveWindow(&shell);
    // Qt gives the keyboard focus to widgets of the active window, so without this wait the focus
    // checks could fail for reasons of timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    ASSERT_NE(pos, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pos->grid()->model()->rowCount() == 1; }));
    AppNavigationRail* rail = shell.appShell()->rail();
    ASSERT_EQ(rail->count(), 2); // POS, Sales
    // What a wedge scanner does: the code and Enter, into whatever holds the keys.
    const auto scan = [&] {
        // Reads the focus anew at each scan. With no focus widget nothing is typed, and the count
        // that follows fails.
        QWidget* keys = shell.focusWidget();
        if (!keys) return;
        QTest::keyClicks(keys, "555");
        QTest::keyClick(keys, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    const auto clickRail = [&](int index) {
        rail->setFocus(Qt::MouseFocusReason); // as a real press gives it
        QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(index).center());
        QCoreApplication::processEvents();
    };
    QCoreApplication::processEvents();
    scan();
    EXPECT_EQ(cartUnits(pos->controller()), QStringList({"Cola"}));

    // The scan before the loop left one unit and each round adds another, so round 0 ends with 2
    // and round 1 with 3. The second round shows that the focus also returns after a repeated
    // change of screen.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clickRail(1);
        ASSERT_EQ(shell.appShell()->selectedIndex(), 1);
        clickRail(0);
        ASSERT_EQ(shell.appShell()->currentScreen(), pos);
        EXPECT_EQ(shell.focusWidget(), pos->searchField());
        scan();
        EXPECT_EQ(cartUnits(pos->controller()).size(), round + 2);
    }

    // Walking the rail by keys through the sale screen leaves the keys there.
    clickRail(0);
    // Down goes to Sales and Up comes back to the sale screen. Unlike a click, this return must
    // leave the focus on the rail, or the next Down would go to the search field and the walk
    // would end there.
    QTest::keyClick(rail, Qt::Key_Down);
    QTest::keyClick(rail, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.appShell()->currentScreen(), pos);
    EXPECT_EQ(shell.focusWidget(), rail);
    QTest::keyClick(rail, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.appShell()->selectedIndex(), 1);
}

// The sale screen as the program puts it together: its cart's main button
// runs the real checkout, or in the restaurant edition sends the order to a
// table. The scanner types into wherever the window's keys are.
class CounterTest : public PosTest {
protected:
    explicit CounterTest(AppConfig config = AppConfig::retail())
        : PosTest(std::move(config)) {}

    // The order matters: SaleCompletion is built with the screen and the actions call
    // SaleCompletion, so the screen starts with empty actions and gets the real ones through
    // setActions(). Derived fixtures change the edition through the configuration and not by
    // overriding this.
    void SetUp() override {
        PosTest::SetUp();
        addProduct({QStringLiteral("Croissant"), QStringLiteral("2001")});
        window.resize(1280, 800);
        screen = new PosScreen(scope, session, {}, &window);
        auto deps = SaleCompletion::dependenciesOf(scope);
        // Sharing and printer preferences are replaced by the fixture's fakes before the flow is
        // built from them.
        deps.printServices = {.share = &share, .preferences = &prefs};
        completion = new SaleCompletion(deps, screen);
        const bool restaurant = scope.appConfigProvider().flavor == AppFlavor::restaurant;
        // The edition is captured by value, since the local variable is gone when the button is
        // pressed. The returned task is kept in the fixture while the flow runs.
        screen->setActions({[this, restaurant](const BusinessEntity& business) {
                                running = restaurant ? completion->submitOpenRestaurantOrder(screen, business)
                                                     : completion->completePosSale(screen, business);
                            },
                            {},
                            {}});
        screen->resize(window.size());
        window.show();
        ASSERT_TRUE(waitUntil([&] { return screen->grid()->model()->rowCount() == 1; }));
        screen->searchField()->setFocus();
    }

    // A flow waits for its sheet or dialog, so those are closed first and the end of the flow is
    // awaited next. Objects marked for deletion are then removed while the scope they use still
    // exists, and the base class is torn down last.
    void TearDown() override {
        for (auto* open : window.findChildren<SaleReceiptSheet*>())
            emit open->closeRequested();
        for (auto* open : window.findChildren<QDialog*>())
            if (open->isVisible()) open->reject();
        EXPECT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
        // Delivers the pending deletions directly, since processEvents() alone does not promise to
        // carry them out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PosTest::TearDown();
    }

    // A keyboard wedge: the code and Enter into whatever holds the keys of
    // the window, or of a dialog over it, a moment after the cashier's last action.
    void scan(const char* code = "2001", QWidget* into = nullptr) {
        QCoreApplication::processEvents();
        QWidget* target = into ? into : &window;
        QWidget* keys = target->focusWidget() ? target->focusWidget() : target;
        QTest::keyClicks(keys, code);
        QTest::keyClick(keys, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    qsizetype units() const { return cartUnits(screen->controller()).size(); }

    // A tap, which gives the keys to what it presses.
    static void tap(QAbstractButton* button) {
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on and
        // fails at its next check.
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void press(QWidget* dialog, Qt::Key key) {
        // Sends the key to the widget in the dialog that has the focus, as the window system
        // would, so a button focused at opening reacts to Return.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
    }
    template <typename Dialog>
    Dialog* shown() {
        // Gives null when no such dialog becomes visible in time, which is why callers assert on
        // the result. The outcome of waitUntil() is ignored and the final test decides, so a
        // dialog that exists but stays hidden counts as none.
        Dialog* found = nullptr;
        waitUntil([&] {
            found = window.findChild<Dialog*>();
            return found && found->isVisible();
        });
        return found && found->isVisible() ? found : nullptr;
    }
    // The flow has ended, a checkout it left open is closed, and what it
    // left behind is gone.
    void settle() {
        EXPECT_TRUE(waitUntil([&] {
            // Checked at each poll and not once before the wait, because the flow may open its
            // checkout while this is waiting.
            if (auto* left = window.findChild<CheckoutPaymentDialog*>(); left && left->isVisible())
                left->reject();
            return !completion->isRunning();
        }));
        // Without this the next findChild() could return a dialog that is closed but not yet
        // deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    Session session;
    PosScreen* screen = nullptr;
    SaleCompletion* completion = nullptr;
    QCoro::Task<void> running;
    FakeShareService share;
    FakePreferenceStore prefs;
};

// Every way back to the counter after a sale leaves the keys in the search
// field: the next scan adds exactly one unit, and its Enter opens nothing.
TEST_F(CounterTest, AfterEachWayBackTheNextScanAddsOneUnit) {
    // Presses the cart's main button as a cashier would and waits for the dialog; null means that
    // none opened.
    const auto checkout = [&] {
        tap(screen->findChild<AppButton*>(QStringLiteral("cartMainButton")));
        return shown<CheckoutPaymentDialog>();
    };
    const auto done = [&] {
        SaleReceiptSheet* sheet = nullptr;
        // The sheet appears after the sale has gone through the repository, so it is awaited. A
        // failure here leaves this lambda alone.
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<SaleReceiptSheet*>()) != nullptr; }))
            << "no sale";
        tap(sheet->doneButton());
        settle();
    };
    // Each walk begins with one unit in the cart and has to end with the flow finished and its
    // windows closed, because the scan that follows is aimed at the counter.
    const struct {
        const char* name;
        std::function<void()> walk;
    } paths[] = {
        {"Done on the sale-complete sheet",
         [&] {
             CheckoutPaymentDialog* dialog = checkout();
             ASSERT_NE(dialog, nullptr);
             tap(dialog->confirmButton());
             done();
         }},
        {"Return in the checkout just opened, then Done",
         [&] {
             CheckoutPaymentDialog* dialog = checkout();
             ASSERT_NE(dialog, nullptr);
             press(dialog, Qt::Key_Return);
             done();
         }},
        {"Escape from the checkout",
         [&] {
             CheckoutPaymentDialog* dialog = checkout();
             ASSERT_NE(dialog, nullptr);
             press(dialog, Qt::Key_Escape);
             settle();
         }},
        {"the checkout's close button",
         [&] {
             CheckoutPaymentDialog* dialog = checkout();
             ASSERT_NE(dialog, nullptr);
             tap(dialog->findChild<QAbstractButton*>(QStringLiteral("checkoutClose")));
             settle();
         }},
        {"the toast of an unknown code", [&] { scan("999999"); }},
        {"a scan into the checkout, then Escape",
         [&] {
             CheckoutPaymentDialog* dialog = checkout();
             ASSERT_NE(dialog, nullptr);
             const qsizetype before = units();
             // Return alone completes the sale, as the second path shows. At the end of a scanned
             // code the same key must not, so the dialog has to tell a burst of digits from a
             // person's key.
             scan("2001", dialog);
             EXPECT_TRUE(dialog->isVisible()) << "the scan's Return completed the sale";
             EXPECT_EQ(toastText(), "Scan not added: close this window first, then scan again");
             EXPECT_EQ(units(), before);
             press(dialog, Qt::Key_Escape);
             settle();
             // No receipt means that the scan did not complete a sale behind the dialog.
             EXPECT_EQ(window.findChild<SaleReceiptSheet*>(), nullptr);
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        screen->controller().cart().clear();
        screen->searchField()->setFocus(); // each path starts at a counter that works
        scan();
        ASSERT_EQ(units(), 1);
        path.walk();
        // Taken after the walk because the paths differ: a completed sale leaves the cart empty,
        // while leaving the checkout keeps its one unit.
        const qsizetype before = units();
        scan();
        // Plus one exactly: no unit means the keys were elsewhere, and two would mean that the
        // code was taken twice.
        EXPECT_EQ(units(), before + 1)
            << "the keys were in "
            << (window.focusWidget() ? window.focusWidget()->objectName() : QStringLiteral("nothing"))
                   .toStdString();
        const auto reopened = [&] {
            auto* checkout = window.findChild<CheckoutPaymentDialog*>();
            return checkout && checkout->isVisible();
        };
        // Ends when the flow is idle or a checkout has come up, whichever is first. The result is
        // not used, as the next line tells the two apart.
        waitUntil([&] { return !completion->isRunning() || reopened(); });
        EXPECT_FALSE(reopened()) << "the scan's Enter opened the checkout";
        settle();
    }
}

// The sale-complete sheet over the counter: while it is open no key, typed
// or scanned, into the sheet or into the search field under it, adds to the
// cart or opens a checkout.
TEST_F(CounterTest, NoKeyReachesTheCounterUnderTheSaleCompleteSheet) {
    quint64 pressedAt = 1'000'000;
    // Every key of the list is tried with the focus where the sheet put it and again with the
    // focus forced into the search field beneath, where a key would do the most harm.
    for (const bool underSheet : {false, true}) {
        for (const SheetKey key : kSheetKeys) {
            SCOPED_TRACE(std::string(underSheet ? "keys left in the search field, " : "keys in the sheet, ") +
                         keyName(key));
            screen->controller().cart().clear();
            screen->searchField()->setFocus();
            scan();
            ASSERT_EQ(units(), 1);
            tap(screen->findChild<AppButton*>(QStringLiteral("cartMainButton")));
            CheckoutPaymentDialog* dialog = shown<CheckoutPaymentDialog>();
            ASSERT_NE(dialog, nullptr);
            tap(dialog->confirmButton());
            SaleReceiptSheet* receipt = nullptr;
            ASSERT_TRUE(
                waitUntil([&] { return (receipt = window.findChild<SaleReceiptSheet*>()) != nullptr; }));
            QCoreApplication::processEvents();
            // The finished sale has emptied the cart, so any unit found later was put there by the
            // key under test.
            ASSERT_EQ(units(), 0);
            QWidget* keys = window.focusWidget() ? window.focusWidget() : &window;
            if (underSheet) {
                keys = screen->searchField();
                keys->setFocus(Qt::OtherFocusReason);
            }
            pressSheetKey(keys, key, QStringLiteral("2001"), pressedAt);
            QCoreApplication::processEvents();
            // Lets the wait for a scanned code run out, so that a code collected in secret would
            // be added before the checks.
            scheduler.advance(PosController::kWedgeIdle);
            QCoreApplication::processEvents();
            EXPECT_EQ(units(), 0);
            EXPECT_EQ(screen->searchField()->text(), "");
            auto* again = window.findChild<CheckoutPaymentDialog*>();
            EXPECT_FALSE(again && again->isVisible()) << "a key opened the checkout";
            // Closes whatever sheet is still there. The key may have closed it already, and then
            // the list is simply empty.
            for (auto* open : window.findChildren<SaleReceiptSheet*>())
                emit open->closeRequested();
            settle();
            // Moves the press time well ahead, so the keys of the next round do not look like a
            // continuation of this burst.
            pressedAt += 1000;
        }
    }
}

// A toast that comes and goes over a keyboard walk of the grid or the cart
// (its entrance leaves the window soon after it shows, the toast later)
// leaves the keys on the card or button walked to: the walk's next key acts
// there, not in the search field.
TEST_F(CounterTest, AToastOverAKeyboardWalkLeavesTheKeysWhereTheWalkIs) {
    // The screen is already open at this point, so the new rule and the new product reach it
    // through the providers; the wait below needs to see both before the walk starts.
    setBlocking(true);
    addProduct({QStringLiteral("Last loaf"), std::nullopt, 1});
    ASSERT_TRUE(waitUntil([&] {
        return screen->grid()->model()->rowCount() == 2 &&
               screen->controller().business()->blockSaleWhenOutOfStock;
    }));
    scan(); // a Croissant line, whose buttons the cart's walk reaches
    ASSERT_EQ(units(), 1);
    scheduler.advance(KeyBurst::kGap); // the scanner paused: the grid shows every card again
    ASSERT_TRUE(waitUntil([&] { return screen->grid()->model()->rowCount() == 2; }));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A function and not a stored pointer, because the focus may move with every key.
    const auto keys = [&] { return window.focusWidget() ? window.focusWidget() : &window; };
    // walk returns the widget that must still have the keys once the toast is gone, and next holds
    // the keys that continue from there and add one Croissant.
    const struct {
        const char* name;
        std::function<QWidget*()> walk; // what the walk reached
        std::vector<Qt::Key> next;      // the walk goes on: one more Croissant
    } walks[] = {
        {"Enter on a card the cart holds all of",
         [&]() -> QWidget* {
             QWidget* grid = screen->grid();
             // Home selects Croissant and Right moves to Last loaf. The first Return adds the only
             // loaf and the second is refused, which raises the toast. From there Left and Return
             // reach Croissant again.
             grid->setFocus(Qt::TabFocusReason);
             QTest::keyClick(grid, Qt::Key_Home);
             QTest::keyClick(grid, Qt::Key_Right); // Last loaf
             QTest::keyClick(grid, Qt::Key_Return);
             QTest::keyClick(grid, Qt::Key_Return); // refused, with its toast
             return grid;
         },
         {Qt::Key_Left, Qt::Key_Return}},
        {"a toast from elsewhere over the cart's buttons",
         [&]() -> QWidget* {
             auto* plus = screen->findChild<QAbstractButton*>(QStringLiteral("cartLinePlus"));
             plus->setFocus(Qt::TabFocusReason);
             // The toast does not come from the cart, so this walk covers one raised by something
             // the cashier did not do.
             AppSnackBar::info(screen, QStringLiteral("Synced"));
             return plus;
         },
         {Qt::Key_Space}},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        screen->searchField()->setFocus();
        QWidget* reached = walk.walk();
        ASSERT_TRUE(waitUntil([] { return AppSnackBar::current() != nullptr; }));
        // The entrance is a widget of its own that goes away before the toast does. Waiting for it
        // separately lets both departures happen while the focus is watched.
        ASSERT_TRUE(
            waitUntil([&] { return !window.findChild<QWidget*>(QStringLiteral("appToastEntrance")); }));
        QCoreApplication::processEvents();
        AppSnackBar::dismiss(AppSnackBar::current());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(keys(), reached) << "the keys went to " << keys()->objectName().toStdString();
        // Counted after the toast, since the first walk has itself added a loaf.
        const qsizetype before = units();
        for (const Qt::Key key : walk.next)
            QTest::keyClick(keys(), key);
        EXPECT_EQ(units(), before + 1);
    }
}

// The same counter in the restaurant edition; SetUp() sees the flavor and connects the main button
// to the order for a table.
class RestaurantCounterTest : public CounterTest {
protected:
    RestaurantCounterTest()
        : CounterTest(AppConfig::restaurant()) {}
};

// The order goes to a table (a dialog, then a toast) or stays: either way the
// next scan lands in the search field.
TEST_F(RestaurantCounterTest, AfterTheTablePickerTheNextScanAddsOneUnit) {
    // Key_unknown is used as a mark for the path that taps a table and presses no key.
    const struct {
        const char* name;
        Qt::Key key; // on the picker; none: a table is tapped
    } paths[] = {{"a table tapped, then its toast", Qt::Key_unknown},
                 {"the picker left by Escape", Qt::Key_Escape}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        screen->controller().cart().clear();
        screen->searchField()->setFocus(); // each path starts at a counter that works
        scan();
        ASSERT_EQ(units(), 1);
        tap(screen->findChild<AppButton*>(QStringLiteral("cartMainButton")));
        auto* picker = shown<RestaurantTablePickerDialog>();
        ASSERT_NE(picker, nullptr);
        if (path.key == Qt::Key_unknown) {
            tap(picker->findChild<QAbstractButton*>(QStringLiteral("restaurantTableTile")));
            // The toast is the sign that the order went out. Waiting for it before settle() makes
            // sure the scan comes while it is still the latest thing to have happened.
            ASSERT_TRUE(waitUntil([] { return toastText().contains("sent to kitchen"); }))
                << toastText().toStdString();
        } else {
            press(picker, path.key);
        }
        settle();
        // Measured anew, as the cart differs between an order that was sent and one that was kept.
        const qsizetype before = units();
        scan();
        EXPECT_EQ(units(), before + 1);
    }
}

// Signed in through the PIN screen, by keys as at a counter, the sale screen
// takes the first scan: also when a wrong PIN came first and its toast is
// still over the screen.
TEST_F(PosTest, AfterSigningInTheFirstScanAddsOneUnit) {
    addProduct({QStringLiteral("Croissant"), QStringLiteral("2001")});
    const struct {
        const char* name;
        QStringList pins;
    } visits[] = {{"the right PIN", {"1234"}}, {"a wrong PIN, then the right one", {"9999", "1234"}}};
    // The gate builds the PIN screen and later the sale screen by itself, so the test finds both
    // through their types and object names.
    AppSessionGate gate(scope);
    gate.resize(1280, 800);
    gate.show();
    QApplication::setActiveWindow(&gate);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gate));
    gate.start();
    const auto keys = [&]() -> QWidget* { return gate.focusWidget() ? gate.focusWidget() : &gate; };
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.name);
        QAbstractButton* tile = nullptr;
        // Runs at the start of each visit; on the second it waits until the logout has brought the
        // staff tiles back.
        ASSERT_TRUE(waitUntil([&] {
            tile = gate.findChild<QAbstractButton*>(QStringLiteral("pinLoginStaffTile"));
            return tile && tile->isVisible();
        }));
        QTest::keyClick(tile, Qt::Key_Return);
        ASSERT_TRUE(waitUntil(
            [&] { return gate.focusWidget() && gate.focusWidget()->objectName() == "pinLoginPinDots"; }));
        // A wrong PIN has to be answered by its toast before the next is typed, otherwise the
        // digits of both could run together. After the last PIN there is no toast to wait for.
        for (const QString& pin : visit.pins) {
            QTest::keyClicks(keys(), pin);
            QTest::keyClick(keys(), Qt::Key_Return);
            if (pin != visit.pins.last())
                ASSERT_TRUE(waitUntil([] { return toastText() == "Incorrect PIN"; }));
        }
        PosScreen* pos = nullptr;
        // Deletions are delivered inside the poll, so the PIN screen is really gone before the
        // focus is looked at. The row count shows that the catalogue has loaded as well.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the PIN screen
            pos = gate.findChild<PosScreen*>();
            return pos && pos->isVisible() && pos->grid()->model()->rowCount() == 1;
        }));
        // Starts each visit from an empty cart, so that one unit is the right answer both times.
        pos->controller().cart().clear();
        QCoreApplication::processEvents();
        QTest::keyClicks(keys(), "2001");
        QTest::keyClick(keys(), Qt::Key_Return);
        EXPECT_EQ(cartUnits(pos->controller()).size(), 1)
            << "the keys were in " << keys()->objectName().toStdString();
        // Returns the gate to the PIN screen for the next visit.
        scope[authSessionProvider].logout();
    }
}

using InkColumns = QList<std::optional<std::pair<int, int>>>;

// Each column holds the rows of its topmost and bottommost ink, or nothing if it is blank. The
// result is the leftmost column with ink, or -1 for none, so a check such as "right of the middle"
// also fails when nothing was drawn.
int firstInk(const InkColumns& columns) {
    for (int x = 0; x < columns.size(); ++x)
        if (columns[x]) return x;
    return -1;
}

// Which end of a drawn "=SUM(A1)" holds the "=", the one glyph that stays
// clear of both the top of the line and the baseline over four or more
// columns: -1 the left end, 1 the right end, 0 neither (or nothing drawn).
int equalsSignEnd(const InkColumns& columns) {
    // Counts how many columns end at each row; the row with the highest count is taken as the
    // baseline.
    std::map<int, int> bottoms;
    int first = -1;
    int last = -1;
    // Rows grow downwards, so the smallest first value is the top of the line. The start value is
    // larger than any row and gives way to the first inked column.
    int top = INT_MAX;
    for (int x = 0; x < columns.size(); ++x) {
        if (!columns[x]) continue;
        ++bottoms[columns[x]->second];
        top = std::min(top, columns[x]->first);
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return 0;
    // Most columns end on the baseline.
    const int baseline = std::max_element(bottoms.begin(), bottoms.end(), [](auto a, auto b) {
                             return a.second < b.second;
                         })->first;
    const auto inside = [&](int x) {
        // The test for ink comes first, as reading a blank column would be undefined. The ink must
        // then start more than 2 pixels below the top and end above the baseline.
        return columns[x] && columns[x]->first > top + 2 && columns[x]->second < baseline;
    };
    // Measures runs of such columns. With ink from column 10 to 60, a run from 11 to 16 is 6 long
    // and begins within 2 columns of the left end, giving -1; a run from 54 to 59 ends within 2 of
    // the right end, giving 1. Shorter runs and those in the middle are passed over.
    for (int x = first; x <= last;) {
        int end = x;
        while (end <= last && inside(end))
            ++end;
        if (end - x >= 4) {
            if (x <= first + 2) return -1;
            if (end - 1 >= last - 2) return 1;
        }
        // Moves on by at least one column, since an empty run has end equal to x and the loop
        // would otherwise stand still.
        x = std::max(end, x + 1);
    }
    return 0;
}

// A name reads in its own direction: "=SUM(A1)" on an Arabic page still
// starts with its "=", on the page's side of the card and of the cart line.
// The bar's fixed texts are set with the language rather than on every
// redraw: they follow a new language, and the redraw of the next cart change
// leaves them in it.
TEST_F(PosScreenTest, TheBarFollowsANewLanguageAndKeepsItThroughASale) {
    const QString tea = addProduct({QStringLiteral("Tea")});
    open(1280);
    auto* subtitle = screen->findChild<QLabel*>(QStringLiteral("posSubtitle"));
    auto* cartButton = screen->findChild<QAbstractButton*>(QStringLiteral("posCartButton"));
    EXPECT_EQ(subtitle->text(), AppLocalizations(AppLanguage::en).pointOfSale());

    // The locale is set on the open screen, so this goes through the handling of a change and not
    // through construction.
    screen->setLocale(QLocale(QLocale::German));
    QCoreApplication::processEvents();
    const AppLocalizations german(AppLanguage::de);
    // Guards the test itself: if both languages had the same text, the comparison below would
    // prove nothing.
    ASSERT_NE(german.pointOfSale(), AppLocalizations(AppLanguage::en).pointOfSale());
    // A change of the cart redraws the bar, which is the moment at which texts in the old language
    // could come back.
    ASSERT_TRUE(screen->controller().cart().addProduct(product(tea), false));
    QCoreApplication::processEvents();
    EXPECT_EQ(subtitle->text(), german.pointOfSale());
    EXPECT_EQ(screen->searchField()->placeholderText(), german.searchNameSkuBarcode());
    EXPECT_EQ(cartButton->accessibleName(), german.cart());
    EXPECT_EQ(screen->findChild<QAbstractButton*>(QStringLiteral("posScan"))->toolTip(),
              german.scanBarcode());
}

TEST_F(PosScreenTest, ALatinNameOnAnArabicPageKeepsItsOrder) {
    const QString formula = addProduct({QStringLiteral("=SUM(A1)")});
    addProduct({QStringLiteral(" ")}); // the same card without a visible name
    // As an Arabic page is set up: the whole application reads right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The direction belongs to the whole application. The guard puts it back even when an ASSERT
    // leaves the test early, so later tests do not run mirrored.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    window.setLayoutDirection(Qt::RightToLeft);
    open(1280);
    ProductGridView* grid = screen->grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const QImage cards = grid->viewport()->grab().toImage();
    const QRect named = grid->visualRect(grid->model()->index(0, 0));
    const QRect unnamed = grid->visualRect(grid->model()->index(1, 0));
    // The two cards differ in their names alone, so comparing their pictures leaves the ink of the
    // name and drops frame, price and stock.
    const auto card = textInkColumns(cards.copy(named), cards.copy(unnamed));

    EXPECT_EQ(equalsSignEnd(card), -1) << "the name does not start with =";
    // On a page that reads from right to left a line starts at the right, so the name's ink has to
    // begin in the right half of the card.
    EXPECT_GT(firstInk(card), named.width() / 2) << "the name left the page's side";

    ASSERT_TRUE(screen->controller().cart().addProduct(product(formula), false));
    QCoreApplication::processEvents();
    auto* line = sidePanel()->findChild<QLabel*>(QStringLiteral("cartLineName"));
    ASSERT_NE(line, nullptr);
    const QImage withName = line->grab().toImage();
    // Emptied after the first picture was taken: the label without its text serves as the
    // background to compare with.
    line->setText(QString());
    const auto cart = textInkColumns(withName, line->grab().toImage());
    EXPECT_EQ(equalsSignEnd(cart), -1);
    EXPECT_GT(firstInk(cart), line->width() / 2);
}

// A window width with what it should give: a cart beside the grid or a floating button, and the
// number of card columns.
struct Breakpoint {
    int width;
    bool sideCart;
    int columns;
};

class PosLayout : public PosScreenTest, public ::testing::WithParamInterface<Breakpoint> {};

TEST_P(PosLayout, PutsTheCartBesideTheGridFrom800Pixels) {
    addProduct({QStringLiteral("Cola")});
    // Opens wide and is resized afterwards, so the switch of layout is tested on a living screen,
    // as when a user drags the window.
    open(1280);
    const Breakpoint& b = GetParam();
    resizeTo(b.width);
    EXPECT_EQ(sidePanel() != nullptr && sidePanel()->isVisible(), b.sideCart);
    EXPECT_EQ(floating()->isVisible(), !b.sideCart);
    EXPECT_EQ(screen->grid()->columns(), b.columns);
    const int cell = screen->grid()->cellSize().width();
    // Checks the real geometry as well as the reported number: as many whole cells as columns must
    // fit in the viewport.
    EXPECT_EQ(screen->grid()->viewport()->width() / cell, b.columns) << cell;
    // Cards sit side by side in reading order, the next row below.
    const QRect first = screen->grid()->visualRect(screen->grid()->model()->index(0, 0));
    EXPECT_EQ(screen->grid()->indexAt(first.center()).row(), 0);
}

// 799 and 800 lie on either side of the switch to the side cart, 1099 and 1100 on either side of
// the step from three to four columns. The width also names the test, so each may appear once.
INSTANTIATE_TEST_SUITE_P(Widths, PosLayout,
                         ::testing::Values(Breakpoint{799, false, 2}, Breakpoint{800, true, 3},
                                           Breakpoint{1099, true, 3}, Breakpoint{1100, true, 4},
                                           Breakpoint{1400, true, 5}, Breakpoint{600, false, 2}),
                         [](const auto& info) { return std::to_string(info.param.width); });

TEST_F(PosScreenTest, TheCartSheetStartsCheckoutOnlyFromItsMainButton) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    // 700 pixels is below the 800 at which the side cart appears, so the cart is reached through
    // the floating button and its sheet.
    open(700);
    QTest::keyClicks(screen->searchField(), "555");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(floating()->text(), QString::fromUtf8("Cart (1)  \u00B7  $1.99"));

    QTest::mouseClick(floating(), Qt::LeftButton);
    AppBottomSheet* sheet = window.findChild<AppBottomSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape); // dismissed like a drag down
    QCoreApplication::processEvents();
    // Opening the sheet and leaving it is no checkout; the count may change through the main
    // button alone.
    EXPECT_EQ(checkouts, 0);

    sheet = screen->openCartSheet();
    ASSERT_NE(sheet, nullptr);
    auto* main = sheet->findChild<AppButton*>(QStringLiteral("cartMainButton"));
    ASSERT_TRUE(main->isEnabled());
    QTest::mouseClick(main, Qt::LeftButton);
    // Awaited because the request may come after the click has returned, for instance when the
    // sheet closes first.
    ASSERT_TRUE(waitUntil([&] { return checkouts == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<AppBottomSheet*>(), nullptr);
}

// With the cart sheet open over the sale screen no key adds to the cart or
// starts a checkout: not with the keys in the sheet, not with them left in
// the search field under it, not from a scanner's burst.
TEST_F(PosScreenTest, NoKeyReachesTheSaleScreenUnderTheCartSheet) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    open(700);
    QTest::keyClicks(screen->searchField(), "555");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
    quint64 pressedAt = 1'000'000;
    // The same two placements of the focus as for the sale-complete sheet, here with a sheet that
    // holds the cart itself and its buttons.
    for (const bool underSheet : {false, true}) {
        for (const SheetKey key : kSheetKeys) {
            SCOPED_TRACE(std::string(underSheet ? "keys left in the search field, " : "keys in the sheet, ") +
                         keyName(key));
            // Some of the keys may close the sheet, which then deletes itself. The guarded pointer
            // turns null in that case, and the dismissal at the end of the round is skipped.
            QPointer<AppBottomSheet> sheet = screen->openCartSheet();
            ASSERT_TRUE(sheet);
            QWidget* keys = window.focusWidget();
            // The sheet has to take the focus when it opens; otherwise keys would still go to the
            // screen below.
            ASSERT_TRUE(keys == sheet || sheet->isAncestorOf(keys));
            if (underSheet) {
                keys = screen->searchField();
                keys->setFocus(Qt::OtherFocusReason);
            }
            pressSheetKey(keys, key, QStringLiteral("555"), pressedAt);
            QCoreApplication::processEvents();
            // After the wait for a scanned code has passed, the cart must still hold the one Cola
            // from the start.
            scheduler.advance(PosController::kWedgeIdle);
            QCoreApplication::processEvents();
            EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
            EXPECT_EQ(screen->searchField()->text(), "");
            EXPECT_EQ(checkouts, 0);
            if (sheet) sheet->dismiss();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            pressedAt += 1000;
        }
    }
}

// Escape reaches the sheet wherever the keys are after a tap in it: a line's
// buttons are rebuilt under the pointer and their focus has to go somewhere.
TEST_F(PosScreenTest, EscapeClosesTheCartSheetAfterATapInIt) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    addProduct({QStringLiteral("Tea"), QStringLiteral("556")});
    open(700);
    QTest::keyClicks(screen->searchField(), "555");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClicks(screen->searchField(), "556");
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The empty name is the round without a tap. The order keeps something to press: there are two
    // lines at first, plus adds a unit before minus takes one, and remove comes last.
    for (const char* tapped : {"", "cartLinePlus", "cartLineMinus", "cartLineRemove"}) {
        QTest::mouseClick(floating(), Qt::LeftButton);
        QPointer<AppBottomSheet> sheet = window.findChild<AppBottomSheet*>();
        ASSERT_NE(sheet, nullptr) << tapped;
        if (*tapped) {
            auto* button = sheet->findChild<QAbstractButton*>(QString::fromLatin1(tapped));
            ASSERT_NE(button, nullptr) << tapped;
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        // Asks the window where the keys are after the tap. A button that was rebuilt has lost
        // them, and if they had gone nowhere the assertion would stop the test.
        QWidget* keys = window.focusWidget();
        ASSERT_NE(keys, nullptr) << tapped;
        QTest::keyClick(keys, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!sheet || !sheet->isVisible())
            << tapped << ": keys were in " << keys->objectName().toStdString();
        // Reached with an open sheet if Escape failed; closing it here keeps one failure from
        // spoiling the rounds that follow.
        if (sheet) sheet->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The scanner gets its keys back.
        EXPECT_EQ(window.focusWidget(), screen->searchField()) << tapped;
    }
    EXPECT_EQ(checkouts, 0);
}

// The page is built before it is first shown, as the shell builds it: the
// floating button must still end up at the bottom, clear of the search field.
TEST_F(PosScreenTest, TheFloatingCartSitsAtTheBottomClearOfTheSearchField) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    for (const int height : {800, 600}) {
        // The first round builds the screen before the window is shown, the second in a window
        // that is already visible, so both orders are covered.
        open(700, height);
        screen->show(); // a page added to a window already shown waits for its own show()
        AppButton* button = floating();
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); })) << height;
        // Both rectangles are mapped to the window, since the button and the field need not share
        // a parent and their own positions could not be compared.
        const QRect placed(button->mapTo(&window, QPoint()), button->size());
        QLineEdit* search = screen->searchField();
        EXPECT_FALSE(placed.intersects(QRect(search->mapTo(&window, QPoint()), search->size()))) << height;
        // The button's lower edge has to lie within the last 100 pixels, and its centre within 2
        // pixels of 350, the middle of the 700 wide window.
        EXPECT_GT(placed.bottom(), height - 100) << height;
        EXPECT_NEAR(placed.center().x(), 350, 2) << height;
        // Deleted by hand because open() adds another screen to the same window for the next
        // height.
        delete screen;
        screen = nullptr;
    }
}

// Every line of a small order shows whole in the sheet of a narrow window.
TEST_F(PosScreenTest, TheCartSheetShowsItsLinesWhole) {
    // Name and barcode share these digits, so each scan makes a line of its own and the sheet has
    // three to show.
    const QStringList codes{"101", "102", "103"};
    for (const QString& code : codes)
        addProduct({QStringLiteral("Item ") + code, code});
    for (const int height : {800, 640}) {
        open(700, height);
        screen->show();
        for (const QString& code : codes) {
            QTest::keyClicks(screen->searchField(), code);
            QTest::keyClick(screen->searchField(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(screen->controller().cart().state().lines.size(), 3);
        AppBottomSheet* sheet = screen->openCartSheet();
        ASSERT_NE(sheet, nullptr);
        // Past the scroll to the newest line.
        QTest::qWait(400);
        auto* lines = sheet->findChild<QAbstractScrollArea*>(QStringLiteral("cartLines"));
        ASSERT_NE(lines, nullptr);
        // The visible part of the list in window coordinates. A tile that is scrolled out or cut
        // off reaches beyond it, which contains() reports.
        const QRect shown(lines->viewport()->mapTo(&window, QPoint()), lines->viewport()->size());
        const QList<QWidget*> tiles = sheet->findChildren<QWidget*>(QStringLiteral("cartLine"));
        ASSERT_EQ(tiles.size(), 3) << height;
        for (QWidget* tile : tiles)
            EXPECT_TRUE(shown.contains(QRect(tile->mapTo(&window, QPoint()), tile->size())))
                << height << " "
                << tile->findChild<QLabel*>(QStringLiteral("cartLineName"))->text().toStdString();
        sheet->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Emptied so that the second height starts with no lines and again builds its three from
        // scans.
        screen->controller().cart().clear();
        delete screen;
        screen = nullptr;
    }
}

TEST_F(PosScreenTest, EmptyStatesTellNoProductsFromNoMatches) {
    // With no products stored the content page still comes up, so open() returns and the empty
    // text is what the grid area shows.
    open(1280);
    auto* empty = screen->findChild<QLabel*>(QStringLiteral("posGridEmpty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No products yet.\nAdd products in the Products screen.");
    addProduct({QStringLiteral("Cola")});
    ASSERT_TRUE(waitUntil([&] { return screen->grid()->model()->rowCount() == 1; }));
    // The first z already matches nothing, and a first key filters at once, so the text can be
    // checked without advancing the scheduler.
    QTest::keyClicks(screen->searchField(), "zzz");
    EXPECT_EQ(empty->text(), "No products match your search.");
}

} // namespace

namespace {

class Waiter : public Session {
public:
    std::optional<StaffEntity> currentStaff() const override {
        // The staff id is what the test looks for in the key of the open orders feed; the business
        // id is left empty, as the screen does not get its business from here.
        return StaffEntity{QStringLiteral("waiter-7"), QString(), QStringLiteral("Wes"), StaffRole::waiter,
                           true};
    }
};

class RestaurantPosTest : public PosTest {
protected:
    RestaurantPosTest()
        : PosTest(AppConfig::restaurant()) {}

    // Open orders the test sets by hand; each feed remembers whose orders it counts.
    void SetUp() override {
        PosTest::SetUp();
        // Replaced before any screen exists, so the first reader already gets the feed the test
        // controls. The sink is kept instead of answered at once, which lets publish() choose the
        // moment and the number.
        scope.overrideWith(openOrdersProvider,
                           std::make_shared<Family<OpenOrdersKey, QList<SaleEntity>>>(
                               QStringLiteral("openOrdersProvider"),
                               [this](const OpenOrdersKey& key, LiveSink<QList<SaleEntity>> sink) {
                                   keys << key;
                                   sinks << sink;
                                   return LiveSubscription();
                               },
                               scheduler));
    }
    void publish(int count) {
        // Sends lists of default orders to every feed opened so far; their number is all that the
        // badge reads.
        for (const auto& sink : sinks)
            sink.data(QList<SaleEntity>(count));
        QCoreApplication::processEvents();
    }

    QList<OpenOrdersKey> keys;
    QList<LiveSink<QList<SaleEntity>>> sinks;
};

TEST_F(RestaurantPosTest, TheOpenOrdersBadgeCountsTheWaitersOwnOrdersUpTo99Plus) {
    addProduct({QStringLiteral("Soup")});
    Waiter waiter;
    QWidget window;
    window.resize(1280, 800);
    auto* screen = new PosScreen(scope, waiter, {}, &window);
    screen->resize(window.size());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !keys.isEmpty(); }));
    // The feed is asked for by business and by staff id, so the badge counts this waiter's orders
    // and not everyone's.
    EXPECT_EQ(keys.last(), OpenOrdersKey(businessId, QStringLiteral("waiter-7")));
    auto* badge = screen->findChild<QLabel*>(QStringLiteral("posOpenOrdersBadge"));
    const std::pair<int, const char*> counts[] = {{3, "3"}, {100, "99+"}, {0, ""}};
    for (const auto& [count, text] : counts) {
        publish(count);
        // isVisibleTo() tells whether the badge itself is hidden, whatever the state of the window
        // around the screen.
        EXPECT_EQ(badge->isVisibleTo(screen), count > 0) << count;
        EXPECT_EQ(badge->text(), text);
    }
    // The side cart comes with the screen's data, which may follow the badge's list.
    AppButton* send = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (send = screen->findChild<AppButton*>(QStringLiteral("cartMainButton"))) != nullptr; }));
    EXPECT_EQ(send->text(), "Send to kitchen");
}

TEST_F(PosScreenTest, KeyboardAloneReachesACardAndAddsIt) {
    addProduct({QStringLiteral("Cola")});
    addProduct({QStringLiteral("Tea")});
    open(1280);
    window.activateWindow();
    // Focus given as by the Tab key starts at the first card, so one step to the right reaches
    // Tea.
    screen->grid()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->grid(), Qt::Key_Right);
    QTest::keyClick(screen->grid(), Qt::Key_Return);
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Tea"}));
    QTest::keyClick(screen->grid(), Qt::Key_Left);
    // Key_Enter is the key on the number pad; it has to add a card just as Key_Return does.
    QTest::keyClick(screen->grid(), Qt::Key_Enter);
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Tea", "Cola"}));
}

TEST_F(PosScreenTest, ChipsFilterTheGridAndTakeSpaceLikeButtons) {
    const QString drinks = addCategory(QStringLiteral("Drinks"), QStringLiteral("drinks"));
    addProduct({QStringLiteral("Cola"), std::nullopt, 5, true, drinks});
    addProduct({QStringLiteral("Soap")});
    open(1280);
    // The chip appears once the categories have come in, which may be after the grid is ready.
    // Drinks is the only category here, so the first chip found is its own.
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QAbstractButton*>(QStringLiteral("posChip")); }));
    auto* chip = screen->findChild<QAbstractButton*>(QStringLiteral("posChip"));
    chip->setFocus();
    QTest::keyClick(chip, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen->grid()->model()->rowCount() == 1; }));
    EXPECT_EQ(screen->grid()->model()->index(0, 0).data().toString(), "Cola");
    // The chip for all products lifts the filter and brings Soap, which has no category, back into
    // the grid.
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("posChipAll")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->grid()->model()->rowCount() == 2; }));
}

class FailingProductsTest : public PosScreenTest {
protected:
    void SetUp() override {
        PosScreenTest::SetUp();
        // Set before the screen is built. The feed fails each time it is started, and with the
        // policy of no retries a further start has to come from the button.
        scope.overrideWith(productsForBusinessProvider,
                           std::make_shared<Family<QString, ProductList>>(
                               QStringLiteral("productsForBusinessProvider"),
                               [this](const QString&, LiveSink<ProductList> sink) {
                                   ++starts;
                                   sink.error(std::make_exception_ptr(std::runtime_error("disk on fire")));
                                   return LiveSubscription();
                               },
                               scheduler, RetryPolicy::never()));
    }
    int starts = 0;
};

TEST_F(FailingProductsTest, AFailedProductListShowsItsErrorWithARetryThatReadsAgain) {
    // Does not use open(), which waits for the content page that a failed list does not reach.
    window.resize(1280, 800);
    screen = new PosScreen(scope, session, actions, &window);
    window.show();
    auto* body = screen->findChild<QStackedWidget*>(QStringLiteral("posBody"));
    ASSERT_TRUE(waitUntil([&] { return body->currentWidget()->objectName() == "posError"; }));
    auto* panel = screen->findChild<AppErrorPanel*>(QStringLiteral("posErrorPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message(), "Could not load products: disk on fire");
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("posAppBar"))->isVisible());
    // Compared with the count just before the click, so the test does not depend on how often the
    // list was started while the screen opened.
    const int before = starts;
    QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
    EXPECT_GT(starts, before);
}

// Builds on AppScopeTest directly, because the set-up of PosTest would store a business.
class NoBusinessTest : public AppScopeTest {};

TEST_F(NoBusinessTest, WithoutABusinessOnlyTheEmptyStateShows) {
    FakePlatform platform;
    Session session;
    QWidget window;
    auto* screen = new PosScreen(scope, session, {}, &window);
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    auto* body = screen->findChild<QStackedWidget*>(QStringLiteral("posBody"));
    // The session names no business and none is stored, so the screen settles on this page, with
    // the bar hidden as there is nothing to sell.
    EXPECT_EQ(body->currentWidget()->objectName(), "posNoBusiness");
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("posAppBar"))->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("posNoBusinessTitle"))->text(),
              "Add a business to start selling");
}

} // namespace
