/*
 * Checks how the camera sale page turns detected codes into cart lines, sounds, vibrations and
 * toasts, and how its buttons, totals and layout follow the cart. A test usually adds products,
 * opens the page, which waits until they have loaded, and reports codes through the fake camera.
 * It then reads the cart, the toast, the recorded feedback and widgets found by object name. The
 * page gets a fake clock and scheduler, which makes the wait between repeats of one code exact.
 * Checkouts are coroutines held open by a promise that the test finishes.
 */
#include "features/sales/presentation/barcode_scan_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "features/sales/presentation/barcode_feedback_sounds.h"
#include "pos_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace quorvane::test {
namespace {

using namespace std::chrono_literals;

// The camera sale page on a real product list and cart, with a fake camera
// and a checkout that finishes when the test says so.
class BarcodeScanTest : public PosTest {
protected:
    // The toast scheduler is static state that outlives a single test, so the destructor has to
    // clear it again.
    BarcodeScanTest() { AppSnackBar::setScheduler(&scheduler); }
    ~BarcodeScanTest() override {
        // The page goes first, while the fake scheduler is still installed. The static pointer is
        // cleared next, before the fixture's scheduler is destroyed.
        screen.reset();
        AppSnackBar::setScheduler(nullptr);
    }

    // Opening again replaces the page: the new one is built before the old one is deleted. The
    // business is handed over at construction, so a test sets it up before calling this.
    BarcodeScanScreen& open(QSize size = {1100, 700}) {
        screen = std::make_unique<BarcodeScanScreen>(
            BarcodeScanController::Sources{scope[productsForBusinessProvider], scope[posCartProvider],
                                           scope[posFeedbackPreferencesProvider], clock, scheduler,
                                           platform.audio.get(), platform.haptics.get()},
            business, BarcodeScanScreen::Actions{{}, [this](QWidget*, BusinessEntity) -> QCoro::Task<void> {
                                                     ++checkouts;
                                                     // A fresh gate for each run; checkoutGate therefore
                                                     // refers to the checkout started last.
                                                     checkoutGate = std::make_shared<QPromise<void>>();
                                                     checkoutGate->start();
                                                     // The coroutine stops here until the test finishes
                                                     // the gate. It resumes through the event loop, so a
                                                     // test has to process events before checkoutsDone
                                                     // rises.
                                                     co_await checkoutGate->future();
                                                     ++checkoutsDone;
                                                 }});
        screen->resize(size);
        screen->show();
        EXPECT_TRUE(
            waitUntil([&] { return screen->controller().body() == BarcodeScanController::Body::data; }));
        QCoreApplication::processEvents();
        return *screen;
    }

    // Refers to the newest camera the platform made, so a page must be open.
    FakeCameraScannerController& camera() { return *platform.camera->last; }

    // Detections at the given times from now, on the fake scheduler.
    void detectAt(QList<std::pair<int, QString>> reports) {
        // The handles must live until the advance below, because a dropped handle cancels its
        // shot.
        std::vector<TimerHandle> timers;
        int last = 0;
        for (const auto& [ms, code] : reports) {
            timers.push_back(scheduler.singleShot(std::chrono::milliseconds(ms),
                                                  [this, code = code] { camera().detectCode(code); }));
            last = std::max(last, ms);
        }
        // One millisecond past the latest report, so that one has fired too.
        scheduler.advance(std::chrono::milliseconds(last + 1));
    }

    // Writes the cart out as one name per unit, in line order: two apples and one bread give
    // Apple, Apple, Bread.
    QStringList units() const { return cartUnits(screen->controller().cart().state()); }
    static QStringList cartUnits(const CartState& cart) {
        QStringList list;
        for (const CartLine& line : cart.lines)
            for (qint64 i = 0; i < line.quantity; ++i)
                list << line.productName;
        return list;
    }

    int played(const QByteArray& wav) const { return int(platform.audio->played.count(wav)); }
    static QString toast() { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }
    QList<AppIconButton*> plusButtons() const {
        return screen->findChildren<AppIconButton*>(QStringLiteral("barcodeCartPlus"));
    }
    // A missing or hidden label reads as an empty string. Visibility is taken relative to the
    // page, so it does not depend on the page itself being shown.
    QString labelText(const char* name) const {
        const auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(screen.get()) ? label->text() : QString();
    }

    std::unique_ptr<BarcodeScanScreen> screen;
    int checkouts = 0;
    int checkoutsDone = 0;
    std::shared_ptr<QPromise<void>> checkoutGate; // finishing it ends the running checkout
};

struct TimingCase {
    const char* name;
    QList<std::pair<int, QString>> reports;
    QStringList units;
};

// The fixture already derives from testing::Test, so the cases come in through WithParamInterface;
// TestWithParam would add a second Test base.
class ScanTiming : public BarcodeScanTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ScanTiming, RepeatsOfOneCodeCountEvery700Ms) {
    addProduct({QStringLiteral("Apple"), QStringLiteral("A")});
    addProduct({QStringLiteral("Bread"), QStringLiteral("B")});
    open();
    detectAt(GetParam().reports);
    EXPECT_EQ(units(), GetParam().units);
    // Ignored repeats make no sound either.
    EXPECT_EQ(played(BarcodeFeedbackSounds::successWav()), GetParam().units.size());
}

// A held code counts at 0 and again at exactly 700 ms, while 300 and 650 are ignored. In the
// second case the other code in between lifts the wait, so A counts again after 200 ms. In the
// third, 400 is ignored and does not restart the wait: 800 counts, being 800 ms after the accepted
// scan at 0, and 1300 is only 500 ms after that one. Timing from the ignored report would leave a
// single apple.
INSTANTIATE_TEST_SUITE_P(
    , ScanTiming,
    ::testing::Values(
        TimingCase{"sameCodeHeld", {{0, "A"}, {300, "A"}, {650, "A"}, {700, "A"}}, {"Apple", "Apple"}},
        TimingCase{"alternatingCodes", {{0, "A"}, {100, "B"}, {200, "A"}}, {"Apple", "Apple", "Bread"}},
        TimingCase{"repeatTimedFromTheAcceptedScan",
                   {{0, "A"}, {400, "A"}, {800, "A"}, {1300, "A"}},
                   {"Apple", "Apple"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeScanTest, CodesAreLookedUpAmongAvailableProductsAndUnknownOnesQuotedAsScanned) {
    addProduct({QStringLiteral("Upper"), QStringLiteral("ABC-1")});
    addProduct({QStringLiteral("Hidden"), QStringLiteral("OFF-1"), 10, false});
    open();
    // Spaces around the code and letter case do not matter for the match.
    detectAt({{0, QStringLiteral(" abc-1 ")}});
    EXPECT_EQ(units(), QStringList{"Upper"});

    // A blank code, the code of an unavailable product and one that looks like markup must all end
    // the same way.
    for (const QString& code : {QStringLiteral("   "), QStringLiteral("OFF-1"), QStringLiteral("<b>x</b>")}) {
        clock.advance(1s);
        // The records are emptied for each code, so the counts below belong to this code alone.
        platform.audio->played.clear();
        platform.haptics->impacts.clear();
        camera().detectCode(code);
        // The toast keeps the code untrimmed: for the blank one it ends in its three spaces.
        EXPECT_EQ(toast(), QStringLiteral("No product for code: ") + code);
        EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
        EXPECT_EQ(played(BarcodeFeedbackSounds::errorWav()), 1) << code.toStdString();
        // value(0) is empty when nothing was recorded, so a missing pulse fails the check instead
        // of reading out of range.
        EXPECT_EQ(platform.haptics->impacts.value(0), "heavy");
    }
    EXPECT_EQ(units(), QStringList{"Upper"});
    // The message shows the code as text, not as markup.
    const auto* text = AppSnackBar::current()->findChild<QLabel*>(QStringLiteral("appToastText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

struct RefusalCase {
    const char* name;
    bool block;
    qint64 stock;
    int scans;
    QStringList units;
    QString warning;  // empty: none
    bool plusEnabled; // of the line, when there is one
};

class ScanRefusals : public BarcodeScanTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ScanRefusals, ARefusedScanSoundsAnErrorAndSaysWhy) {
    const RefusalCase& c = GetParam();
    setBlocking(c.block);
    addProduct({QStringLiteral("Milk"), QStringLiteral("M1"), c.stock});
    open();
    for (int i = 0; i < c.scans; ++i) {
        // Cleared before each scan, so the checks after the loop see the last scan's sounds alone.
        platform.audio->played.clear();
        detectAt({{0, QStringLiteral("M1")}});
        // Longer than the 700 ms wait, so the same code counts again in the next round.
        clock.advance(1s);
    }
    EXPECT_EQ(units(), c.units);
    if (c.warning.isEmpty()) {
        EXPECT_EQ(played(BarcodeFeedbackSounds::successWav()), 1);
        EXPECT_EQ(toast(), QString());
    } else {
        // The last scan was refused: its sound is the error one, never the success one.
        EXPECT_EQ(played(BarcodeFeedbackSounds::errorWav()), 1);
        EXPECT_EQ(played(BarcodeFeedbackSounds::successWav()), 0);
        EXPECT_EQ(toast(), c.warning);
        EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
    }
    if (!c.units.isEmpty()) {
        ASSERT_EQ(plusButtons().size(), 1);
        EXPECT_EQ(plusButtons().first()->isEnabled(), c.plusEnabled);
    }
}

// With a stock of 2 and three scans, the first two add a unit each and the third is refused: the
// cart stays at two, the toast names the limit and plus is off. With a stock of 0 no line appears,
// so that case's plusEnabled is not compared. Without blocking, the same empty stock still sells.
INSTANTIATE_TEST_SUITE_P(
    , ScanRefusals,
    ::testing::Values(RefusalCase{"outOfStock", true, 0, 1, {}, "Cannot add: out of stock", false},
                      RefusalCase{"cartHoldsAllTheStock",
                                  true,
                                  2,
                                  3,
                                  {"Milk", "Milk"},
                                  "Maximum in cart is available stock (2).",
                                  false},
                      RefusalCase{"notBlocking", false, 0, 1, {"Milk"}, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeScanTest, LineButtonsStepRemoveAndStopAtTheStock) {
    setBlocking(true);
    addProduct({QStringLiteral("Tea"), QStringLiteral("T1"), 2});
    open();
    detectAt({{0, QStringLiteral("T1")}});
    // Leaves the three button presses below as the only pulses recorded.
    platform.haptics->impacts.clear();
    plusButtons().first()->click();
    EXPECT_EQ(units(), (QStringList{"Tea", "Tea"}));
    EXPECT_FALSE(plusButtons().first()->isEnabled());
    // Looked up anew for each press, so the test does not rely on the line keeping its widgets.
    screen->findChild<AppIconButton*>(QStringLiteral("barcodeCartMinus"))->click();
    screen->findChild<AppIconButton*>(QStringLiteral("barcodeCartMinus"))->click();
    EXPECT_TRUE(units().isEmpty()); // the last unit takes the line with it
    EXPECT_EQ(platform.haptics->impacts, (QStringList{"selection", "selection", "selection"}));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("barcodeCartEmpty"))->isVisible());
}

TEST_F(BarcodeScanTest, CheckoutWarnsOnAnEmptyCartAndRunsOneSaleAtATime) {
    addProduct({QStringLiteral("Apple"), QStringLiteral("A")});
    open();
    auto* checkout = screen->findChild<AppButton*>(QStringLiteral("barcodeScanCheckout"));
    checkout->click();
    EXPECT_EQ(toast(), "Cart is empty");
    EXPECT_EQ(checkouts, 0);

    detectAt({{0, QStringLiteral("A")}});
    checkout->click();
    // The first checkout is still waiting at its gate, so this click must do nothing.
    checkout->click();
    EXPECT_EQ(checkouts, 1);
    checkoutGate->finish();
    ASSERT_TRUE(waitUntil([&] {
        // Finishing the gate frees the page some events later, so the click is repeated until one
        // starts the second checkout. The cart still holds its apple, since the test's checkout
        // does not empty it.
        checkout->click();
        return checkouts == 2;
    }));
    checkoutGate->finish();
    // Lets the second coroutine run to its end before the fixture is taken down.
    EXPECT_TRUE(waitUntil([&] { return checkoutsDone == 2; }));
}

TEST_F(BarcodeScanTest, OpeningOnAFilledCartScrollsToItsLastLine) {
    // The page shares the sale screen's cart, lines and all.
    const std::shared_ptr<PosCart> cart = scope[posCartProvider].watch();
    for (const char* name : {"One", "Two", "Three"})
        cart->addProduct(product(addProduct({QString::fromLatin1(name)})), false);
    open({900, 420});
    QScrollBar* bar = screen->cartList()->verticalScrollBar();
    // A list that fits has a maximum of 0 and would meet the second condition without scrolling,
    // so the first one makes sure that it overflows.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    EXPECT_EQ(units(), (QStringList{"One", "Two", "Three"}));
}

TEST_F(BarcodeScanTest, ACartFilledWhileTheListCannotBeSeenScrollsOnceItShows) {
    // The page is built before it is shown, or shows its loading state first:
    // the scroll asked for meanwhile must wait for the list, not be dropped.
    const std::shared_ptr<PosCart> cart = scope[posCartProvider].watch();
    for (const char* name : {"One", "Two", "Three"})
        cart->addProduct(product(addProduct({QString::fromLatin1(name)})), false);
    // Built by hand because open() would show the page at once.
    screen = std::make_unique<BarcodeScanScreen>(
        BarcodeScanController::Sources{scope[productsForBusinessProvider], scope[posCartProvider],
                                       scope[posFeedbackPreferencesProvider], clock, scheduler,
                                       platform.audio.get(), platform.haptics.get()},
        business, BarcodeScanScreen::Actions{});
    screen->resize(900, 420);
    ASSERT_TRUE(waitUntil([&] { return screen->controller().body() == BarcodeScanController::Body::data; }));
    QTest::qWait(20); // the hidden page's scroll request comes and goes
    screen->show();
    QScrollBar* bar = screen->cartList()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
}

TEST_F(BarcodeScanTest, FooterShowsTheDiscountModeAndOnlyChargesThatApply) {
    business.discountEnabled = true;
    business.discountMode = QStringLiteral("percent");
    business.serviceChargePercent = 10;
    // Builds a page for each value: 12.5 keeps its decimal, 10 is written without one.
    for (const double percent : {12.5, 10.0}) {
        business.discountValue = percent;
        open();
        EXPECT_EQ(labelText("barcodeCartDiscountMode"), percent == 10 ? "10%" : "12.5%");
        // At this width the totals stay on screen with an empty cart, so the empty string means
        // that the service row itself is hidden, although a charge of 10 is set.
        EXPECT_EQ(labelText("serviceLabel"), QString()); // no lines yet
        EXPECT_EQ(labelText("subtotalValue"), labelText("totalValue"));
        EXPECT_TRUE(labelText("discountValue").startsWith("- "));
    }
}

TEST_F(BarcodeScanTest, TorchFollowsTheCameraAndClosingFreesIt) {
    // Set before opening, so the page's camera starts out without a torch.
    platform.camera->torch = TorchState::unavailable;
    open();
    auto* torch = screen->findChild<AppIconButton*>(QStringLiteral("barcodeScanTorch"));
    EXPECT_FALSE(torch->isEnabled());
    EXPECT_TRUE(camera().isRunning());
    camera().setTorch(TorchState::off);
    ASSERT_TRUE(torch->isEnabled());
    torch->click();
    EXPECT_EQ(camera().torchState(), TorchState::on);
    EXPECT_EQ(torch->kind(), AppIconKind::flashOn);

    screen.reset();
    // The guarded pointer turns null when the camera object is deleted, which shows that the page
    // took its camera with it.
    EXPECT_TRUE(platform.camera->last.isNull());
}

TEST_F(BarcodeScanTest, NarrowWindowStacksTheCameraOverTheCart) {
    addProduct({QStringLiteral("Apple"), QStringLiteral("A")});
    open({480, 800});
    EXPECT_FALSE(screen->isWide());
    // An empty cart shows its hint alone.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("barcodeCartTotals"))->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("barcodeCartEmpty"))->isVisible());
    // In the narrow layout the first line is what brings the totals on screen.
    detectAt({{0, QStringLiteral("A")}});
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("barcodeCartTotals"))->isVisible());
    const QWidget* view = screen->findChild<QWidget*>(QStringLiteral("cameraScannerView"));
    EXPECT_LT(view->geometry().bottom(), screen->cartList()->mapTo(screen.get(), QPoint(0, 0)).y());
}

} // namespace
} // namespace quorvane::test
