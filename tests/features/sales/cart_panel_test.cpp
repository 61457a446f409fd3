#include "features/sales/presentation/cart_panel.h"

#include "core/widgets/app_button.h"
#include "features/inventory/inventory_providers.h"
#include "features/sales/presentation/pos_cart.h"
#include "pos_fixture.h"
#include "support/ink.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace quorvane;
using namespace quorvane::test;

namespace {

ProductEntity stocked(const QString& id, qint64 stock, bool tracks = true, bool service = false) {
    ProductEntity p;
    p.id = id;
    p.name = id;
    p.stockQty = stock;
    p.tracksStock = tracks;
    p.isService = service;
    return p;
}

CartState cartOf(QList<std::pair<QString, qint64>> lines) {
    CartState cart;
    for (const auto& [id, quantity] : lines)
        cart.lines << CartLine{id, id, 1.0, quantity};
    return cart;
}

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
    const ProductList* products = c.products ? &*c.products : nullptr;
    EXPECT_EQ(cartMainActionEnabled(c.cart, c.block, products), c.main);
    if (!c.cart.lines.isEmpty()) {
        const CartLine& line = c.cart.lines.first();
        EXPECT_EQ(cartPlusEnabled(line, cartLineStock(line, products), c.block), c.firstPlus);
    }
}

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
    const Case cases[] = {{"12.50", "12.50", 12.5}, {"", "", 0},       {".", ".", 0},
                          {"12a34", "12", 12},      {"-5", "", 0},     {"1.2.3", "1.2", 1.2},
                          {"1,000", "1", 1},        {".5", ".5", 0.5}, {"٣", "", 0}};
    for (const Case& c : cases) {
        const QString kept = filterAmountText(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_DOUBLE_EQ(parseAmountText(kept), c.amount) << c.typed;
    }
    const std::pair<double, const char*> initial[] = {
        {5, "5.0"}, {12.5, "12.5"}, {0, ""}, {-3, ""}, {0.1, "0.1"}};
    for (const auto& [amount, text] : initial)
        EXPECT_EQ(initialAmountText(amount), text) << amount;
}

class CartPanelTest : public PosTest {
protected:
    CartPanel* makePanel(std::function<void()> action = {}) {
        window.resize(500, 700);
        auto* panel =
            new CartPanel(business, scope[posCartProvider].watch(),
                          scope[productsForBusinessProvider](businessId), false, std::move(action), &window);
        panel->resize(window.size());
        window.show();
        return panel;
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
    ASSERT_TRUE(waitUntil([&] { return panel->mainButton()->isEnabled(); }));
    auto* plus = panel->findChild<QAbstractButton*>(QStringLiteral("cartLinePlus"));
    ASSERT_NE(plus, nullptr);
    EXPECT_FALSE(plus->isEnabled());

    scope[stockAdjustmentRepositoryProvider]
        .read()
        ->apply(businessId, id, -1, QStringLiteral("damage"), std::nullopt)
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !panel->mainButton()->isEnabled(); }));
    QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("cartLineMinus")), Qt::LeftButton);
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
    auto value = [&](const char* name) {
        auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name) + "Value");
        return label && label->isVisibleTo(panel) ? label->text() : QStringLiteral("(none)");
    };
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
    EXPECT_EQ(value("subtotal"), "$10.00");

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
        window.setLayoutDirection(direction);
        std::unique_ptr<CartPanel> panel(makePanel());
        QCoreApplication::processEvents();
        auto* name = panel->findChild<QLabel*>(QStringLiteral("cartLineName"));
        auto* total = panel->findChild<QLabel*>(QStringLiteral("cartLineTotal"));
        ASSERT_TRUE(name && total);
        const int nameX = name->mapTo(panel.get(), QPoint()).x();
        const int totalX = total->mapTo(panel.get(), QPoint()).x();
        for (const char* leading : {"cartLineName", "cartLineUnit", "cartSubtitle"}) {
            auto* label = panel->findChild<QLabel*>(QLatin1String(leading));
            const auto [first, last] = inkColumns(label);
            ASSERT_LE(first, last) << leading << " shows nothing";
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

} // namespace
