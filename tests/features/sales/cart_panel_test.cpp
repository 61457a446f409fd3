/*
 * Checks the cart panel from its plain functions, which enable buttons, format percentages and
 * read typed amounts, up to the whole panel on a real cart and product list. The panel tests
 * change the shared cart directly or click the panel's own buttons, process events so that updates
 * go through, and read labels by object name. A stock change arrives later, through the product
 * list, and is waited for instead. Several tests hold guarded pointers to tell a kept widget from
 * a rebuilt one.
 */
#include "features/sales/presentation/cart_panel.h"

#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_button.h"
#include "features/inventory/inventory_providers.h"
#include "features/sales/presentation/pos_cart.h"
#include "pos_fixture.h"
#include "support/ink.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The id doubles as the name. By default the stock limits the sale; with tracks false or service
// true it does not, as the Untracked and Service cases show with a stock of 0.
ProductEntity stocked(const QString& id, qint64 stock, bool tracks = true, bool service = false) {
    ProductEntity p;
    p.id = id;
    p.name = id;
    p.stockQty = stock;
    p.tracksStock = tracks;
    p.isService = service;
    return p;
}

// Lines keep the given order and cost 1.0 a unit, with the id used as the name as well.
CartState cartOf(QList<std::pair<QString, qint64>> lines) {
    CartState cart;
    for (const auto& [id, quantity] : lines)
        cart.lines << CartLine{id, id, 1.0, quantity};
    return cart;
}

// firstPlus is compared when the cart has a line, so the two empty cases carry a value that is not
// checked.
struct ButtonCase {
    const char* name;
    CartState cart;
    bool block;
    std::optional<ProductList> products; // none: still loading
    bool main;
    bool firstPlus;
};

class CartButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(CartButtons, FollowTheStockWhenSalesBeyondItAreBlocked) {
    const ButtonCase& c = GetParam();
    // Null stands for a list that has not loaded yet, as opposed to a loaded list that lacks the
    // product.
    const ProductList* products = c.products ? &*c.products : nullptr;
    EXPECT_EQ(cartMainActionEnabled(c.cart, c.block, products), c.main);
    if (!c.cart.lines.isEmpty()) {
        const CartLine& line = c.cart.lines.first();
        EXPECT_EQ(cartPlusEnabled(line, cartLineStock(line, products), c.block), c.firstPlus);
    }
}

// When blocking, the main button needs a known and sufficient stock for all lines, while plus asks
// whether one more unit fits. With 3 in the cart, a stock of 3 allows the sale but no fourth unit,
// and a stock of 2 allows neither. An unknown stock stops the sale but leaves plus on. In the last
// case line a has room, so its plus stays on, yet b needs 4 of 3 and turns the main button off.
// Without blocking, stock plays no part.
INSTANTIATE_TEST_SUITE_P(
    Cases, CartButtons,
    ::testing::Values(
        ButtonCase{"Empty", {}, false, ProductList{}, false, true},
        ButtonCase{"EmptyBlocking", {}, true, ProductList{}, false, true},
        ButtonCase{"MissingProduct", cartOf({{"a", 1}}), true, ProductList{}, false, true},
        ButtonCase{"StillLoading", cartOf({{"a", 5}}), true, std::nullopt, false, true},
        ButtonCase{"StockBelowQuantity", cartOf({{"a", 3}}), true, ProductList{stocked("a", 2)}, false,
                   false},
        ButtonCase{"StockEqualsQuantity", cartOf({{"a", 3}}), true, ProductList{stocked("a", 3)}, true,
                   false},
        ButtonCase{"NotBlocking", cartOf({{"a", 3}}), false, ProductList{stocked("a", 3)}, true, true},
        ButtonCase{"NotBlockingMissing", cartOf({{"a", 3}}), false, ProductList{}, true, true},
        ButtonCase{"Service", cartOf({{"a", 9}}), true, ProductList{stocked("a", 0, true, true)}, true, true},
        ButtonCase{"Untracked", cartOf({{"a", 9}}), true, ProductList{stocked("a", 0, false)}, true, true},
        ButtonCase{"SecondLineShort", cartOf({{"a", 1}, {"b", 4}}), true,
                   ProductList{stocked("a", 5), stocked("b", 3)}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CartLabels, PercentagesShowWholeNumbersBareAndOthersWithOneDecimal) {
    // 12.34 rounds to one decimal, 0.05 rounds up to 0.1, and 15.0 loses its decimal because it is
    // whole.
    const std::pair<double, const char*> cases[] = {{10, "10%"},    {7.5, "7.5%"}, {12.34, "12.3%"},
                                                    {0.05, "0.1%"}, {100, "100%"}, {15.0, "15%"}};
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(formatPctLabel(percent), text) << percent;
}

TEST(CartAmountText, KeepsTheLeadingNumberAndReadsTheRestAsZero) {
    struct Case {
        const char* typed;
        const char* kept;
        double amount;
    };
    // Reading stops at the first character that cannot continue a plain number: a letter, a minus,
    // a second dot or a comma. So 1,000 becomes 1, not a thousand, and -5 keeps nothing. A lone
    // dot is kept, since more digits may follow it, and counts as 0. The last case is a digit
    // outside ASCII, which is dropped.
    const Case cases[] = {{"12.50", "12.50", 12.5}, {"", "", 0},       {".", ".", 0},
                          {"12a34", "12", 12},      {"-5", "", 0},     {"1.2.3", "1.2", 1.2},
                          {"1,000", "1", 1},        {".5", ".5", 0.5}, {"٣", "", 0}};
    for (const Case& c : cases) {
        const QString kept = filterAmountText(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_DOUBLE_EQ(parseAmountText(kept), c.amount) << c.typed;
    }
    // Text for an amount already set: a whole number still shows one decimal, while zero and
    // negative amounts give an empty text.
    const std::pair<double, const char*> initial[] = {
        {5, "5.0"}, {12.5, "12.5"}, {0, ""}, {-3, ""}, {0.1, "0.1"}};
    for (const auto& [amount, text] : initial)
        EXPECT_EQ(initialAmountText(amount), text) << amount;
}

class CartPanelTest : public PosTest {
protected:
    // The window owns the panel as its parent, so a test need not delete the returned pointer. The
    // business is passed in here, which means that a test sets its rates first or calls
    // setBusiness() later. The window is shown because clicks and layout are checked on real
    // geometry.
    CartPanel* makePanel(std::function<void()> action = {}) {
        window.resize(500, 700);
        auto* panel =
            new CartPanel(business, scope[posCartProvider].watch(),
                          scope[productsForBusinessProvider](businessId), false, std::move(action), &window);
        panel->resize(window.size());
        window.show();
        return panel;
    }

    // Lays the panel out and deletes what it let go of.
    static void settle() {
        QCoreApplication::processEvents();
        // processEvents() does not deliver deleteLater() requests made outside an event loop, so
        // they are sent by hand. Without this, removed tiles would still be found and guarded
        // pointers to them would not be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The line tiles from the top down.
    static QList<QWidget*> tiles(const CartPanel* panel) {
        // findChildren() follows the object tree, which need not match the order on screen, so the
        // tiles are sorted by position.
        QList<QWidget*> found = panel->findChildren<QWidget*>(QStringLiteral("cartLine"));
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return found;
    }

    // A missing label and a hidden one both read as (none), which keeps them apart from a label
    // that is shown with no text. Being hidden counts up to the given parent, not beyond it.
    static QString textIn(const QWidget* parent, const char* name) {
        auto* label = parent->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisibleTo(parent) ? label->text() : QStringLiteral("(none)");
    }

    static QAbstractButton* buttonIn(const QWidget* parent, const char* name) {
        return parent->findChild<QAbstractButton*>(QLatin1String(name));
    }

    QWidget window;
};

TEST_F(CartPanelTest, MainButtonTurnsOffWhenStockFallsBelowALineUntilItIsReduced) {
    setBlocking(true);
    const QString id = addProduct({QStringLiteral("Tea"), std::nullopt, 3});
    auto cart = scope[posCartProvider].watch();
    int presses = 0;
    CartPanel* panel = makePanel([&] { ++presses; });
    EXPECT_FALSE(panel->mainButton()->isEnabled()); // empty
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cart->addProduct(product(id), true));
    // With blocking on, the button stays off until the product list has loaded, even with lines in
    // the cart, so this waits for it.
    ASSERT_TRUE(waitUntil([&] { return panel->mainButton()->isEnabled(); }));
    auto* plus = panel->findChild<QAbstractButton*>(QStringLiteral("cartLinePlus"));
    ASSERT_NE(plus, nullptr);
    // Three units use up the stock of 3: the sale may go ahead, a fourth unit may not be added.
    EXPECT_FALSE(plus->isEnabled());

    // Takes one unit off the stored stock, leaving 2 for a line of 3. waitForFinished() returns
    // once the change is applied; the panel learns of it later, through the product list, hence
    // the wait below.
    scope[stockAdjustmentRepositoryProvider]
        .read()
        ->apply(businessId, id, -1, QStringLiteral("damage"), std::nullopt)
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !panel->mainButton()->isEnabled(); }));
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("cartLineMinus")), Qt::LeftButton);
    // Down to 2 units with 2 in stock, so the sale is possible again. A cart change shows without
    // the wait that a stock change needs.
    EXPECT_TRUE(panel->mainButton()->isEnabled());
    QTest::mouseClick(panel->mainButton(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("cartSubtitle"))->text(), "1 line · 2 items");
}

TEST_F(CartPanelTest, ShowsServiceAndTaxOnlyWithLinesAndClearsAtOnce) {
    business.discountEnabled = true;
    business.serviceChargePercent = 10;
    business.taxPercent = 7.5;
    const QString id = addProduct({QStringLiteral("Tea"), std::nullopt, 3, true, std::nullopt, 10});
    auto cart = scope[posCartProvider].watch();
    CartPanel* panel = makePanel();
    // Takes the row's short name: discount reads the label discountValue.
    auto value = [&](const char* name) {
        auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name) + "Value");
        return label && label->isVisibleTo(panel) ? label->text() : QStringLiteral("(none)");
    };
    // The discount row shows even at zero because the business allows discounts, while the service
    // and tax rows wait for a line.
    EXPECT_EQ(value("discount"), "$0.00");
    EXPECT_EQ(value("service"), "(none)");
    EXPECT_EQ(value("tax"), "(none)");
    EXPECT_FALSE(panel->mainButton()->isEnabled());

    ASSERT_TRUE(cart->addProduct(product(id), false));
    cart->setDiscount(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("serviceLabel"))->text(), "Service (10%)");
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("taxLabel"))->text(), "Tax (7.5%)");
    EXPECT_EQ(value("discount"), "$2.00");
    // The subtotal is the sum of the lines before the discount of 2 is taken off.
    EXPECT_EQ(value("subtotal"), "$10.00");

    // No question is asked first: the lines and the discount are gone when the click returns, and
    // the subtitle follows once events are processed.
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("cartClear")), Qt::LeftButton);
    EXPECT_TRUE(cart->state().lines.isEmpty());
    EXPECT_EQ(cart->state().discountAmount, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("cartSubtitle"))->text(), "No items yet");
}

// A Latin product name starts where the page reads from, away from its line total.
TEST_F(CartPanelTest, ALineStartsItsNameWhereThePageReadsFrom) {
    const QString id = addProduct({QStringLiteral("Bakery")});
    auto cart = scope[posCartProvider].watch();
    ASSERT_TRUE(cart->addProduct(product(id), false));
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        // Set before the panel is built, so each round checks a panel that starts out in this
        // direction.
        window.setLayoutDirection(direction);
        // The panel is deleted at the end of each round. That also takes it out of the window's
        // children, so the window does not delete it again.
        std::unique_ptr<CartPanel> panel(makePanel());
        QCoreApplication::processEvents();
        auto* name = panel->findChild<QLabel*>(QStringLiteral("cartLineName"));
        auto* total = panel->findChild<QLabel*>(QStringLiteral("cartLineTotal"));
        ASSERT_TRUE(name && total);
        const int nameX = name->mapTo(panel.get(), QPoint()).x();
        const int totalX = total->mapTo(panel.get(), QPoint()).x();
        for (const char* leading : {"cartLineName", "cartLineUnit", "cartSubtitle"}) {
            auto* label = panel->findChild<QLabel*>(QLatin1String(leading));
            // Measures the painted columns rather than the label's box, since a label can span the
            // full width and still draw its text at the wrong end. A blank label would give first
            // greater than last, which the assert catches.
            const auto [first, last] = inkColumns(label);
            ASSERT_LE(first, last) << leading << " shows nothing";
            // Two pixels of slack at either edge: in a label 100 wide the last column is 99, so
            // right-to-left text has to reach 97.
            if (direction == Qt::LeftToRight)
                EXPECT_LE(first, 2) << leading;
            else
                EXPECT_GE(last, label->width() - 3) << leading;
        }
        if (direction == Qt::LeftToRight)
            EXPECT_LT(nameX, totalX);
        else
            EXPECT_GT(nameX, totalX);
    }
}

// Changing the cart changes the texts on screen, not the widgets: each
// product keeps its tile and the totals card keeps its rows.
TEST_F(CartPanelTest, KeepsItsTilesAndTotalsThroughAQuantityChangeAndANewLine) {
    business.taxPercent = 10;
    const QString tea = addProduct({QStringLiteral("Tea"), std::nullopt, 10, true, std::nullopt, 10});
    const QString cake = addProduct({QStringLiteral("Cake"), std::nullopt, 10, true, std::nullopt, 2.5});
    auto cart = scope[posCartProvider].watch();
    CartPanel* panel = makePanel();
    ASSERT_TRUE(cart->addProduct(product(tea), false));
    settle();
    ASSERT_EQ(tiles(panel).size(), 1);
    // A guarded pointer, because a rebuilt tile could land on the old address and pass a
    // comparison of plain pointers; this one turns null when its tile is deleted.
    const QPointer<QWidget> teaTile = tiles(panel).first();
    // Gathers the widgets at any depth inside the totals card. Equal lists before and after a
    // change mean that none was replaced, added or removed.
    auto totalsWidgets = [&] {
        QList<QPointer<QWidget>> found;
        for (QWidget* widget :
             panel->findChild<QWidget*>(QStringLiteral("cartTotals"))->findChildren<QWidget*>())
            found << widget;
        return found;
    };
    const QList<QPointer<QWidget>> totals = totalsWidgets();
    ASSERT_FALSE(totals.isEmpty());

    QTest::mouseClick(buttonIn(teaTile, "cartLinePlus"), Qt::LeftButton);
    settle();
    ASSERT_EQ(tiles(panel).size(), 1);
    ASSERT_EQ(tiles(panel).first(), teaTile.get());
    EXPECT_EQ(textIn(teaTile, "cartLineQuantity"), "2");
    EXPECT_EQ(textIn(teaTile, "cartLineTotal"), "$20.00");
    EXPECT_EQ(totalsWidgets(), totals);

    ASSERT_TRUE(cart->addProduct(product(cake), false));
    settle();
    const QList<QWidget*> shown = tiles(panel);
    ASSERT_EQ(shown.size(), 2);
    // The tea tile is still the first one and still the same widget; the cake got a tile of its
    // own below it.
    EXPECT_EQ(shown[0], teaTile.get());
    EXPECT_TRUE(shown[1]->isVisible());
    EXPECT_EQ(textIn(shown[1], "cartLineName"), "Cake");
    EXPECT_EQ(textIn(shown[1], "cartLineUnit"), "$2.50 x");
    EXPECT_EQ(totalsWidgets(), totals);
    // 2 teas at 10 and a cake at 2.50 make 22.50, and 10% tax adds 2.25.
    EXPECT_EQ(textIn(panel, "totalValue"), "$24.75");
}

// A tile goes with its line, also the one whose own button removed it; the
// others stay, in the cart's order, and a cleared cart shows the hint.
TEST_F(CartPanelTest, ALineThatGoesTakesOnlyItsOwnTile) {
    QStringList ids;
    for (const char* name : {"Tea", "Cake", "Soup"})
        ids << addProduct({QString::fromLatin1(name)});
    auto cart = scope[posCartProvider].watch();
    CartPanel* panel = makePanel();
    for (const QString& id : ids)
        ASSERT_TRUE(cart->addProduct(product(id), false));
    settle();
    const QList<QWidget*> shown = tiles(panel);
    ASSERT_EQ(shown.size(), 3);
    // Guarded pointers, so a deleted tile can be seen as null further down.
    QList<QPointer<QWidget>> tea{shown[0]}, cake{shown[1]}, soup{shown[2]};
    EXPECT_EQ(textIn(soup[0], "cartLineName"), "Soup");

    // The button sits inside the tile that it removes, so the tile has to outlive the click that
    // it is handling; settle() then lets the deletion go through.
    QTest::mouseClick(buttonIn(cake[0], "cartLineRemove"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cake[0].isNull());
    // The neighbours are the widgets from before, now next to each other in cart order.
    ASSERT_EQ(tiles(panel), (QList<QWidget*>{tea[0], soup[0]}));

    // The last unit's minus removes the line too.
    QTest::mouseClick(buttonIn(tea[0], "cartLineMinus"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(tea[0].isNull());
    EXPECT_EQ(tiles(panel), (QList<QWidget*>{soup[0]}));
    EXPECT_EQ(textIn(panel, "cartSubtitle"), AppLocalizations(AppLanguage::en).orderLineAndItems(1, 1));

    cart->clear();
    settle();
    EXPECT_TRUE(tiles(panel).isEmpty());
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("cartEmptyHint"))->isVisible());
    EXPECT_FALSE(panel->mainButton()->isEnabled());

    // After the empty state a new line gets a visible tile again, here for the product that was
    // removed earlier.
    ASSERT_TRUE(cart->addProduct(product(ids[1]), false));
    settle();
    ASSERT_EQ(tiles(panel).size(), 1);
    EXPECT_TRUE(tiles(panel).first()->isVisible());
    EXPECT_EQ(textIn(tiles(panel).first(), "cartLineName"), "Cake");
}

TEST_F(CartPanelTest, TextsFollowTheLinesTheDiscountAndTheBusiness) {
    business.discountEnabled = true; // by the seller
    business.taxPercent = 10;
    const QString tea = addProduct({QStringLiteral("Tea"), std::nullopt, 10, true, std::nullopt, 10});
    const QString cake = addProduct({QStringLiteral("Cake"), std::nullopt, 10, true, std::nullopt, 2.5});
    auto cart = scope[posCartProvider].watch();
    CartPanel* panel = makePanel();
    // Returns an action for later, because the steps are listed before any tile exists. The tile
    // is looked up when the action runs, and name is copied since the parameter is gone by then.
    auto teaButton = [&](const char* name) {
        return [&, name] { QTest::mouseClick(buttonIn(tiles(panel).first(), name), Qt::LeftButton); };
    };
    // Edits the fixture's own business and hands it to the panel again, so changes add up from
    // step to step. The change is copied into the action, which runs after this call has returned.
    auto withBusiness = [&](std::function<void(BusinessEntity&)> change) {
        return [&, change] {
            change(business);
            panel->setBusiness(business);
        };
    };
    // One action and the texts expected after it. The steps share one cart and business, so each
    // builds on the state left by those before it and their order matters.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* quantity; // of the tea line
        const char* lineTotal;
        const char* subtotal;
        const char* discount;
        const char* tax;
        const char* total;
    };
    // Tax is taken after the discount. With the cake, 22.50 less 5.00 leaves 17.50, 10% of that is
    // 1.75, and the total is 19.25. At 20% on 12.50 less 5.00 the tax is 1.50 and the total 9.00.
    // Turning discounts off drops the 5.00 still set in the cart, so the tax rises to 2.50 on the
    // full 12.50.
    const Step steps[] = {
        {"tea", [&] { cart->addProduct(product(tea), false); }, "1", "$10.00", "$10.00", "$0.00", "$1.00",
         "$11.00"},
        {"plus", teaButton("cartLinePlus"), "2", "$20.00", "$20.00", "$0.00", "$2.00", "$22.00"},
        {"discount", [&] { cart->setDiscount(5); }, "2", "$20.00", "$20.00", "$5.00", "$1.50", "$16.50"},
        {"cake", [&] { cart->addProduct(product(cake), false); }, "2", "$20.00", "$22.50", "$5.00", "$1.75",
         "$19.25"},
        {"minus", teaButton("cartLineMinus"), "1", "$10.00", "$12.50", "$5.00", "$0.75", "$8.25"},
        {"tax rate", withBusiness([](BusinessEntity& b) { b.taxPercent = 20; }), "1", "$10.00", "$12.50",
         "$5.00", "$1.50", "$9.00"},
        {"no discount", withBusiness([](BusinessEntity& b) { b.discountEnabled = false; }), "1", "$10.00",
         "$12.50", "(none)", "$2.50", "$15.00"},
        {"no tax", withBusiness([](BusinessEntity& b) { b.taxPercent = 0; }), "1", "$10.00", "$12.50",
         "(none)", "(none)", "$12.50"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        settle();
        ASSERT_FALSE(tiles(panel).isEmpty());
        // Tea was added first and never leaves the cart, so its tile is the top one throughout.
        QWidget* teaTile = tiles(panel).first();
        EXPECT_EQ(textIn(teaTile, "cartLineQuantity"), step.quantity);
        EXPECT_EQ(textIn(teaTile, "cartLineTotal"), step.lineTotal);
        EXPECT_EQ(textIn(teaTile, "cartLineUnit"), "$10.00 x");
        EXPECT_EQ(textIn(panel, "subtotalValue"), step.subtotal);
        EXPECT_EQ(textIn(panel, "discountValue"), step.discount);
        EXPECT_EQ(textIn(panel, "taxValue"), step.tax);
        EXPECT_EQ(textIn(panel, "totalValue"), step.total);
        // The discount column also tells whether the edit button should show: both go when the
        // business has discounts turned off. A button that does not exist counts as not shown.
        const bool discount = QLatin1String(step.discount) != QLatin1String("(none)");
        const QAbstractButton* edit = buttonIn(panel, "cartDiscountEdit");
        EXPECT_EQ(edit && edit->isVisibleTo(panel), discount);
        // The label names the rate in force, which the steps change in the fixture's business;
        // with no tax there is no label to compare.
        if (QLatin1String(step.tax) != QLatin1String("(none)"))
            EXPECT_EQ(textIn(panel, "taxLabel"), business.taxPercent == 20 ? "Tax (20%)" : "Tax (10%)");
    }
}

// Switching the language or the theme reaches the tiles and totals already
// on screen.
TEST_F(CartPanelTest, ALanguageOrThemeSwitchRestylesWhatIsShown) {
    const QString tea = addProduct({QStringLiteral("Tea")});
    auto cart = scope[posCartProvider].watch();
    CartPanel* panel = makePanel();
    ASSERT_TRUE(cart->addProduct(product(tea), false));
    settle();
    ASSERT_EQ(tiles(panel).size(), 1);
    // Kept across both switches, so the checks below read the tile that was on screen before them.
    QWidget* tile = tiles(panel).first();

    // A widget's locale passes down to its children, so setting it on the window reaches the panel
    // and its tiles.
    window.setLocale(QLocale(QLocale::German));
    settle();
    // The expected texts come from the app's own German table, so a reworded translation does not
    // break the test.
    const AppLocalizations german(AppLanguage::de);
    EXPECT_EQ(textIn(panel, "cartTitle"), german.currentOrder());
    EXPECT_EQ(textIn(panel, "cartSubtitle"), german.orderLineAndItems(1, 1));
    EXPECT_EQ(textIn(panel, "subtotalLabel"), german.subtotal());
    EXPECT_EQ(textIn(panel, "totalLabel"), german.total());
    EXPECT_EQ(buttonIn(tile, "cartLineRemove")->accessibleName(), german.removeLine());
    EXPECT_EQ(panel->mainButton()->text(), german.completeSale());

    // Starts light and then switches, so that the change to dark happens with the widgets already
    // on screen.
    AppThemeController theme(AppFlavor::retail, AppThemeController::Mode::light);
    theme.setMode(AppThemeController::Mode::dark);
    settle();
    const AppThemeData dark = AppTheme::dark(AppFlavor::retail);
    // Reads the text colour from the label's palette.
    auto colour = [&](const QWidget* parent, const char* name) {
        return parent->findChild<QLabel*>(QLatin1String(name))->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(colour(tile, "cartLineName"), dark.colors.onSurface);
    EXPECT_EQ(colour(tile, "cartLineTotal"), dark.colors.primary);
    EXPECT_EQ(colour(panel, "totalValue"), dark.colors.primary);
    EXPECT_EQ(colour(panel, "subtotalLabel"), dark.colors.onSurfaceVariant);
    // The tile gets its background from a style sheet, so the colour is searched for there.
    EXPECT_TRUE(tile->styleSheet().contains(cssColor(dark.colors.surfaceContainerLow)));
    // The theme reaches the whole application, so light mode is restored and the style sheet
    // emptied to keep dark colours out of the tests that run afterwards.
    theme.setMode(AppThemeController::Mode::light);
    settle();
    qApp->setStyleSheet(QString());
}

} // namespace
