#include "features/sales/presentation/pos_screen.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_snack_bar.h"
#include "features/sales/presentation/cart_panel.h"
#include "features/shell/presentation/shell_session.h"
#include "pos_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class Session : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return std::nullopt; }
    std::optional<QString> effectiveBusinessId() const override { return std::nullopt; }
    void signOut() override {}
};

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
    cart.lines = {CartLine{"a", "Tea", 1.99, 1}, CartLine{"b", "Cake", 1.99, 1}};
    EXPECT_EQ(floatingCartLabel(texts, cart, "USD"), QString::fromUtf8("Cart (2)  \u00B7  $3.98"));
    cart.lines = {CartLine{"a", "Water", 0, 3}, CartLine{"b", "Bag", 0, 1}};
    EXPECT_EQ(floatingCartLabel(texts, cart, "USD"), "Cart (2)");
}

class PosScreenTest : public PosTest {
protected:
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
    CartPanel* sidePanel() const { return screen->findChild<CartPanel*>(QStringLiteral("cartPanel")); }
    AppButton* floating() const { return screen->findChild<AppButton*>(QStringLiteral("posFloatingCart")); }

    QWidget window;
    Session session;
    int checkouts = 0;
    PosScreen::Actions actions{[this](const BusinessEntity&) { ++checkouts; }, {}, {}};
    PosScreen* screen = nullptr;
};

TEST_F(PosScreenTest, AWedgeScannerTypingACodeAddsItWithAToneAndEmptiesTheField) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("4006381333931")});
    addProduct({QStringLiteral("Tea"), QStringLiteral("40063")});
    open(1280);
    EXPECT_EQ(window.focusWidget(), screen->searchField());
    QTest::keyClicks(screen->searchField(), "4006381333931");
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
    EXPECT_EQ(platform.audio->played.value(0), BarcodeFeedbackSounds::successWav());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->searchField()->text(), "");
    EXPECT_EQ(screen->grid()->model()->rowCount(), 2);
}

TEST_F(PosScreenTest, WithSoundsOffAScanAddsSilently) {
    store.setBool(PosFeedbackPreferencesNotifier::kSoundsKey, false);
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    open(1280);
    QTest::keyClicks(screen->searchField(), "555");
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
    EXPECT_EQ(soldOut.data(Qt::AccessibleTextRole).toString(), "Sold out, $1.99, Out of stock");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cola).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(soldOut).center());
    EXPECT_EQ(cartUnits(screen->controller()), QStringList({"Cola"}));
    EXPECT_EQ(platform.audio->played.size(), 1);
}

struct Breakpoint {
    int width;
    bool sideCart;
    int columns;
};

class PosLayout : public PosScreenTest, public ::testing::WithParamInterface<Breakpoint> {};

TEST_P(PosLayout, PutsTheCartBesideTheGridFrom800Pixels) {
    addProduct({QStringLiteral("Cola")});
    open(1280);
    const Breakpoint& b = GetParam();
    resizeTo(b.width);
    EXPECT_EQ(sidePanel() != nullptr && sidePanel()->isVisible(), b.sideCart);
    EXPECT_EQ(floating()->isVisible(), !b.sideCart);
    EXPECT_EQ(screen->grid()->columns(), b.columns);
    const int cell = screen->grid()->cellSize().width();
    EXPECT_EQ(screen->grid()->viewport()->width() / cell, b.columns) << cell;
    // Cards sit side by side in reading order, the next row below.
    const QRect first = screen->grid()->visualRect(screen->grid()->model()->index(0, 0));
    EXPECT_EQ(screen->grid()->indexAt(first.center()).row(), 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, PosLayout,
                         ::testing::Values(Breakpoint{799, false, 2}, Breakpoint{800, true, 3},
                                           Breakpoint{1099, true, 3}, Breakpoint{1100, true, 4},
                                           Breakpoint{1400, true, 5}, Breakpoint{600, false, 2}),
                         [](const auto& info) { return std::to_string(info.param.width); });

TEST_F(PosScreenTest, TheCartSheetStartsCheckoutOnlyFromItsMainButton) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("555")});
    open(700);
    QTest::keyClicks(screen->searchField(), "555");
    QCoreApplication::processEvents();
    EXPECT_EQ(floating()->text(), QString::fromUtf8("Cart (1)  \u00B7  $1.99"));

    QTest::mouseClick(floating(), Qt::LeftButton);
    AppBottomSheet* sheet = window.findChild<AppBottomSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape); // dismissed like a drag down
    QCoreApplication::processEvents();
    EXPECT_EQ(checkouts, 0);

    sheet = screen->openCartSheet();
    ASSERT_NE(sheet, nullptr);
    auto* main = sheet->findChild<AppButton*>(QStringLiteral("cartMainButton"));
    ASSERT_TRUE(main->isEnabled());
    QTest::mouseClick(main, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return checkouts == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<AppBottomSheet*>(), nullptr);
}

TEST_F(PosScreenTest, EmptyStatesTellNoProductsFromNoMatches) {
    open(1280);
    auto* empty = screen->findChild<QLabel*>(QStringLiteral("posGridEmpty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No products yet.\nAdd products in the Products screen.");
    addProduct({QStringLiteral("Cola")});
    ASSERT_TRUE(waitUntil([&] { return screen->grid()->model()->rowCount() == 1; }));
    QTest::keyClicks(screen->searchField(), "zzz");
    EXPECT_EQ(empty->text(), "No products match your search.");
}

} // namespace
