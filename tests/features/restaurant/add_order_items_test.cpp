/*
 * Checks adding items to an open restaurant order, first through the controller and finally
 * through the screen with real clicks. The fixture stores an order holding one Bread at 1.99; each
 * controller then loads the business and the order afresh, gathers quantities from taps, typed
 * barcodes or scanned counts, and submits them to the sales repository. The scheduler is advanced
 * by hand, so the pause that ends a barcode happens exactly when a test says so. Results are
 * judged by the selection, the warnings and what the repository holds afterwards.
 */
#include "features/restaurant/presentation/add_order_items_controller.h"
#include "features/restaurant/presentation/add_order_items_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_snack_bar.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/sales/pos_fixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Starts each test in the restaurant configuration, with a waiter, one product and an open order
// already stored.
class AddOrderItemsTest : public PosTest {
protected:
    AddOrderItemsTest()
        : PosTest(AppConfig::restaurant()) {}

    // The order matters: the base setup provides the business, and the open order refers to both
    // the waiter's id and the Bread product, so these must be stored before it.
    void SetUp() override {
        PosTest::SetUp();
        waiter = addStaff(businessId, QStringLiteral("Wendy"), QStringLiteral("2222"), StaffRole::waiter);
        bread = addProduct({.name = QStringLiteral("Bread"), .barcode = QStringLiteral("111"), .stock = 20});
        orderId = scope[salesRepositoryProvider]
                      .read()
                      ->createOpenOrder({.businessId = businessId,
                                         .blockSaleWhenOutOfStock = false,
                                         .lines = {{bread, "Bread", 1.99, 1}},
                                         .tableName = QStringLiteral("Table 1"),
                                         .tableNumber = 1,
                                         .userId = waiter.id})
                      .result();
    }

    // Reads the business again on every call, so a test must change settings such as stock
    // blocking before calling this. It returns only once the controller has its data, because the
    // products arrive asynchronously. The waiter callback captures the fixture, which outlives the
    // controller.
    std::unique_ptr<AddOrderItemsController> controller() {
        business = *scope[businessRepositoryProvider].read()->getById(businessId).result();
        const SaleEntity order = *scope[salesRepositoryProvider].read()->getSaleById(orderId).result();
        auto made = std::make_unique<AddOrderItemsController>(
            AddOrderItemsController::Sources{scope[productSearchProvider], scope[productsForBusinessProvider],
                                             scope[categoriesForBusinessProvider],
                                             scope[salesRepositoryProvider].read(),
                                             [this] { return std::optional<QString>(waiter.id); }, scheduler},
            business, order, AppLocalizations(AppLanguage::en));
        EXPECT_TRUE(waitUntil([&] { return made->body() == AddOrderItemsController::Body::data; }));
        return made;
    }

    // Counts the stored lines of the order, not their units. It starts at 1 because of the Bread
    // line.
    qsizetype orderItemCount() {
        return scope[salesRepositoryProvider].read()->getItemsForSale(orderId).result().size();
    }

    StaffEntity waiter;
    QString bread;
    QString orderId;
};

// Three taps use up the stock of 3, after which adding is no longer offered. A barcode for the
// same product then leaves the count alone, warns once and clears the search text; taking one unit
// away makes room again.
TEST_F(AddOrderItemsTest, BlockedStockCapsWhatTheScreenAddsAndTheBarcodeWarns) {
    setBlocking(true);
    const QString soup =
        addProduct({.name = QStringLiteral("Soup"), .barcode = QStringLiteral("900"), .stock = 3});
    auto c = controller();
    QSignalSpy warnings(c.get(), &AddOrderItemsController::warning);
    const ProductEntity p = product(soup);
    for (int i = 0; i < 3; ++i)
        c->changeQuantity(p, +1);
    EXPECT_EQ(c->selectedQuantity(soup), 3);
    EXPECT_FALSE(c->canAdd(p));
    c->setSearchText(QStringLiteral("900"));
    // Typed text counts as a finished barcode only after this idle time.
    scheduler.advance(AddOrderItemsController::kWedgeIdle);
    EXPECT_EQ(c->selectedQuantity(soup), 3);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0][0].toString(), "Maximum quantity is available stock (3).");
    EXPECT_EQ(c->searchText(), "");
    c->changeQuantity(p, -1);
    EXPECT_TRUE(c->canAdd(p));
}

TEST_F(AddOrderItemsTest, NoCapWithoutBlockingOrForServicesAndUntrackedProducts) {
    struct Case {
        const char* name;
        bool block;
        bool service;
        bool tracks;
    };
    // Stock is 1 in each case while four units are added, so any cap that still applied would hold
    // the count at 1.
    for (const Case k : {Case{"NotBlocking", false, false, true}, Case{"Service", true, true, true},
                         Case{"Untracked", true, false, false}}) {
        setBlocking(k.block);
        const QString id = addProduct({.name = QString::fromLatin1(k.name),
                                       .stock = 1,
                                       .tracksStock = k.tracks,
                                       .isService = k.service});
        auto c = controller();
        for (int i = 0; i < 4; ++i)
            c->changeQuantity(product(id), +1);
        EXPECT_EQ(c->selectedQuantity(id), 4) << k.name;
    }
}

TEST_F(AddOrderItemsTest, TypedBarcodesAddOnlyAnExactSingleMatchOnceTheScannerPauses) {
    const QString a = addProduct({.name = QStringLiteral("Cola A"), .barcode = QStringLiteral("555")});
    const QString b = addProduct({.name = QStringLiteral("Cola B"), .barcode = QStringLiteral("555")});
    const QString shortCode = addProduct({.name = QStringLiteral("Tea"), .barcode = QStringLiteral("12")});
    const QString longCode =
        addProduct({.name = QStringLiteral("Tea box"), .barcode = QStringLiteral("123")});
    const QString croissant =
        addProduct({.name = QStringLiteral("Croissant"), .barcode = QStringLiteral("2001")});
    auto c = controller();
    QSignalSpy warnings(c.get(), &AddOrderItemsController::warning);
    // Sends a code one character at a time, as a scanner acting as a keyboard does, so every
    // prefix passes through the search text.
    const auto typed = [&](const QString& code) {
        for (qsizetype n = 1; n <= code.size(); ++n)
            c->setSearchText(code.left(n));
    };

    c->setSearchText(QStringLiteral("555"));
    scheduler.advance(AddOrderItemsController::kWedgeIdle);
    // Two products share this barcode. With no single match neither is added, and the text stays
    // for the user to see.
    EXPECT_EQ(c->selectedQuantity(a) + c->selectedQuantity(b), 0);
    EXPECT_EQ(c->searchText(), "555");
    EXPECT_TRUE(c->listedRows().isEmpty()); // the barcode is no substring search

    // "12" begins "123": only the pause after it tells them apart.
    typed(QStringLiteral("123"));
    // "12" was a full match for a moment while the code was being typed, yet nothing may be added
    // before the pause.
    EXPECT_EQ(c->selectedQuantity(shortCode) + c->selectedQuantity(longCode), 0);
    scheduler.advance(AddOrderItemsController::kWedgeIdle);
    EXPECT_EQ(c->selectedQuantity(shortCode), 0);
    EXPECT_EQ(c->selectedQuantity(longCode), 1);

    c->setSearchText(QStringLiteral("12"));
    scheduler.advance(AddOrderItemsController::kWedgeIdle);
    EXPECT_EQ(c->selectedQuantity(shortCode), 1);
    c->setSearchText(QStringLiteral("12"));
    // Submitting does not wait for the pause: the exact match is added at once and the text is
    // cleared.
    c->submitSearch();
    EXPECT_EQ(c->selectedQuantity(shortCode), 2);
    EXPECT_EQ(c->searchText(), "");

    // A code the shop does not stock that begins with one it does adds
    // nothing; Enter says so and leaves the field for the next scan.
    typed(QStringLiteral("2001234567890"));
    scheduler.advance(AddOrderItemsController::kWedgeIdle);
    c->submitSearch();
    EXPECT_EQ(c->selectedQuantity(croissant), 0);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0][0].toString(), "No product for code: 2001234567890");
    EXPECT_EQ(c->searchText(), "");
    // The same prefix as a complete code does match, which shows that the long code was refused
    // for its extra digits.
    typed(QStringLiteral("2001"));
    c->submitSearch();
    EXPECT_EQ(c->selectedQuantity(croissant), 1);
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(AddOrderItemsTest, ScannedCountsMergeAndTheSubtotalAddsHundredths) {
    const QString tea = addProduct({.name = QStringLiteral("Tea"), .price = 0.29});
    auto c = controller();
    c->changeQuantity(product(tea), +1);
    c->changeQuantity(product(tea), +1);
    c->mergeScanned({{tea, 3}, {bread, 1}});
    EXPECT_EQ(c->selectedQuantity(tea), 5);
    EXPECT_EQ(c->totalQuantity(), 6);
    EXPECT_EQ(c->subtotalMinor(), 5 * 29 + 199);
}

struct AddedBoundCase {
    const char* name;
    bool scanned; // by the camera's tally, else by taps
    double price;
    // Number of single taps, or the count handed over in one scan.
    qint64 units;
    // Whether the whole quantity is expected to be accepted.
    bool taken;
};

class AddedItemBounds : public AddOrderItemsTest, public ::testing::WithParamInterface<AddedBoundCase> {};

// The order holds Bread at 1.99: what is added may take its goods up to the
// amount bound and no further, and what is taken is stored exactly.
TEST_P(AddedItemBounds, TakeUnitsOnlyWithinTheAmountBound) {
    const AddedBoundCase& c = GetParam();
    // Stock is not tracked, so only the amount can refuse a unit.
    const QString gold = addProduct({.name = QStringLiteral("Gold"), .price = c.price, .tracksStock = false});
    auto made = controller();
    QSignalSpy warnings(made.get(), &AddOrderItemsController::warning);
    if (c.scanned) {
        made->mergeScanned({{gold, c.units}});
    } else {
        for (qint64 i = 0; i < c.units; ++i)
            made->changeQuantity(product(gold), +1);
    }
    if (!c.taken) {
        // A scanned count is taken or refused as a whole, leaving 0. Taps are judged one by one,
        // so only the last is refused and the earlier ones stay.
        EXPECT_EQ(made->selectedQuantity(gold), c.scanned ? 0 : c.units - 1);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_EQ(warnings[0][0].toString(), "Cannot add this product");
        return;
    }
    EXPECT_EQ(made->selectedQuantity(gold), c.units);
    EXPECT_TRUE(warnings.isEmpty());
    // A test body cannot co_await, so this small coroutine stores the answer where the test can
    // poll for it. It holds references, so the controller and the result must outlive the sending.
    auto submit = [](AddOrderItemsController& controller, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await controller.submit();
    };
    std::optional<bool> sent;
    auto sending = submit(*made, sent);
    ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
    EXPECT_EQ(sent, true);
    const SaleEntity order = *scope[salesRepositoryProvider].read()->getSaleById(orderId).result();
    // Compared in whole hundredths, so an error of a single cent at these sizes would show.
    EXPECT_EQ(toMinorUnits(order.totalAmount), 199 + toMinorUnits(c.price) * c.units);
}

// The cases close in on a total of 1,000,000,000,000.00 including the Bread. 999,999,999,998.01 +
// 1.99 meets it exactly and is taken; 2 * 499,999,999,999.01 + 1.99 ends at .01 above it and is
// refused. The price near two to the 53rd is 9,007,199,254,740,993 hundredths, one more than the
// range in which a double holds every whole number.
INSTANTIATE_TEST_SUITE_P(
    , AddedItemBounds,
    ::testing::Values(AddedBoundCase{"TapsToTheBound", false, 499'999'999'999.00, 2, true},
                      AddedBoundCase{"TapOneCentOver", false, 499'999'999'999.01, 2, false},
                      AddedBoundCase{"TapNearTwoTo53", false, 90'071'992'547'409.93, 1, false},
                      AddedBoundCase{"ScanToTheBound", true, 999'999'999'998.01, 1, true},
                      AddedBoundCase{"ScanPastTheBound", true, 333'333'333'333.00, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddOrderItemsTest, SentItemsGoOnceAndAFailureKeepsTheSelection) {
    const QString tea = addProduct({.name = QStringLiteral("Tea")});
    auto submit = [](AddOrderItemsController& controller, std::optional<bool>& out) -> QCoro::Task<void> {
        out = co_await controller.submit();
    };
    auto c = controller();
    c->changeQuantity(product(tea), +1);
    std::optional<bool> first, whileBusy, afterSending;
    auto sending = submit(*c, first);
    // Checked before any event is handled, so the controller must become busy before its first
    // wait.
    EXPECT_TRUE(c->isBusy());
    auto second = submit(*c, whileBusy);
    // The second call has to answer false at once, without waiting for the first.
    EXPECT_EQ(whileBusy, false);
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first, true);
    EXPECT_EQ(orderItemCount(), 2);
    // The screen closes after sending; a tap that still reaches it sends nothing.
    EXPECT_TRUE(c->isBusy());
    auto third = submit(*c, afterSending);
    EXPECT_EQ(afterSending, false);
    // Gives a wrongly started second sending the chance to reach the repository before the lines
    // are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(orderItemCount(), 2);

    // The product was switched off meanwhile: refused, nothing stored.
    ProductEntity off = product(tea);
    off.isAvailable = false;
    updateProduct(off);
    auto d = controller();
    QSignalSpy failures(d.get(), &AddOrderItemsController::failed);
    d->changeQuantity(product(tea), +1);
    // Bread could be sold by itself. It goes along to show that one refused product keeps the
    // whole batch out of the order.
    d->changeQuantity(product(bread), +1);
    std::optional<bool> refused;
    auto refusing = submit(*d, refused);
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(refused, false);
    // Unlike after a success, the controller is free again and both quantities remain, so the
    // waiter can correct the selection and retry.
    EXPECT_FALSE(d->isBusy());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(orderItemCount(), 2);
    EXPECT_EQ(d->selectedQuantity(tea), 1);
    EXPECT_EQ(d->selectedQuantity(bread), 1);
}

TEST_F(AddOrderItemsTest, LayoutSwitchesAtNineHundredAndTheSubmitClosesOnce) {
    QWidget window;
    window.resize(899, 700);
    business = *scope[businessRepositoryProvider].read()->getById(businessId).result();
    const SaleEntity order = *scope[salesRepositoryProvider].read()->getSaleById(orderId).result();
    // The other tests hand the waiter's id to the controller directly; here the waiter signs in
    // through the session before the screen is built.
    scope[authSessionProvider].login(waiter);
    QList<bool> closed;
    auto* screen = new AddOrderItemsScreen(
        scope, business, order, [&](bool added) { closed << added; }, {}, &window);
    screen->resize(window.size());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return screen->bodyName() == "grid"; }));
    struct Case {
        int width;
        bool side;
        int sideWidth;
    };
    // Widths on both sides of each switch: the side panel appears at 900 and grows from 320 to 360
    // at 1200. The panel width for 899 is not compared, since the bottom bar stands in for the
    // panel there.
    for (const Case c :
         {Case{899, false, 320}, Case{900, true, 320}, Case{1199, true, 320}, Case{1200, true, 360}}) {
        screen->resize(c.width, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->hasSidePanel(), c.side) << c.width;
        EXPECT_EQ(screen->findChild<QWidget*>("selectedOrderItemsPanel")->isVisible(), c.side) << c.width;
        EXPECT_EQ(screen->findChild<QWidget*>("addOrderItemsBottomBar")->isVisible(), !c.side) << c.width;
        if (c.side) {
            EXPECT_EQ(screen->findChild<QWidget*>("selectedOrderItemsPanel")->width(), c.sideWidth);
        }
    }
    EXPECT_FALSE(screen->submitButton()->isEnabled());
    // The plus button is a rectangle within the grid's viewport, so the click goes to the viewport
    // at that rectangle's centre.
    QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, screen->grid()->plusRect(0).center());
    EXPECT_EQ(screen->controller().totalQuantity(), 1);
    EXPECT_EQ(screen->submitButton()->text(), "Add 1 item");
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    // The second click comes before the test waits for the first sending to finish. The callback
    // must still run exactly once, and the order must gain one line, not two.
    QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !closed.isEmpty(); }));
    EXPECT_EQ(closed, QList<bool>({true}));
    EXPECT_EQ(orderItemCount(), 2);
    EXPECT_EQ(AppSnackBar::current()->message(), "Items added and sent to kitchen");
}

} // namespace
