/*
 * Drives the barcode scanning screen of an order with a fake camera, clock and scheduler, and
 * checks the tally, the warnings and haptics, the result handed back and the layout. A test calls
 * open() with products and perhaps quantities already selected, then feeds codes through detectAt
 * or detectApart. It then reads the controller, child widgets, current snack bar or the results
 * list filled by the closing callback. Business flags must be set before open(), which passes them
 * to the screen's constructor.
 */
#include "features/restaurant/presentation/order_items_barcode_scan_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_icon_button.h"
#include "core/widgets/app_snack_bar.h"
#include "shared/widgets/camera_scanner_view.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

ProductEntity product(const char* id, const char* barcode, qint64 stock = 10) {
    ProductEntity p;
    p.id = QString::fromLatin1(id);
    p.name = p.id;
    p.barcode = QString::fromLatin1(barcode);
    p.stockQty = stock;
    return p;
}

// The scanner of an open order over a fixed product list, a fake camera and
// fake time.
class OrderItemsScanTest : public ::testing::Test {
protected:
    OrderItemsScanTest() { AppSnackBar::setScheduler(&scheduler); }
    // AppSnackBar holds its scheduler statically, so the pointer is cleared before the scheduler
    // member is destroyed. The screen goes first, while results, which its callback writes to,
    // still exists.
    ~OrderItemsScanTest() override {
        screen.reset();
        AppSnackBar::setScheduler(nullptr);
    }

    OrderItemsBarcodeScanScreen& open(QList<ProductEntity> products, QHash<QString, qint64> selection = {}) {
        screen = std::make_unique<OrderItemsBarcodeScanScreen>(
            business, std::move(products), std::move(selection), clock,
            [this](std::optional<ScanTally> result) { results << result; });
        screen->resize(600, 800);
        screen->show();
        return *screen;
    }

    // Turns every report into a one-shot timer at its offset in milliseconds, then fires them all
    // with a single advance. Going 1 ms past the latest offset keeps that last report inside the
    // span: offsets 0 and 650 advance 651 ms.
    void detectAt(QList<std::pair<int, QString>> reports) {
        std::vector<TimerHandle> timers;
        int last = 0;
        for (const auto& [ms, code] : reports) {
            timers.push_back(scheduler.singleShot(std::chrono::milliseconds(ms), [this, code = code] {
                platform.camera->last->detectCode(code);
            }));
            last = std::max(last, ms);
        }
        scheduler.advance(std::chrono::milliseconds(last + 1));
    }
    // The one-second step exceeds the 700 ms repeat gap, so when a repeated code is refused here,
    // the cause is something else.
    void detectApart(const QString& code, int times) {
        for (int i = 0; i < times; ++i) {
            detectAt({{0, code}});
            clock.advance(std::chrono::seconds(1));
        }
    }

    // Without a snack bar this is an empty string, so tests can check for silence without handling
    // null.
    static QString toast() { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }
    AppButton* addButton() const { return screen->findChild<AppButton*>(QStringLiteral("orderScanAdd")); }

    FakePlatform platform;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    BusinessEntity business;
    std::unique_ptr<OrderItemsBarcodeScanScreen> screen;
    QList<std::optional<ScanTally>> results;
};

struct TimingCase {
    const char* name;
    QList<std::pair<int, QString>> reports;
    ScanTally tally;
};

class OrderScanTiming : public OrderItemsScanTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(OrderScanTiming, RepeatsOfOneCodeCountEvery700Ms) {
    open({product("a", "A"), product("b", "B")});
    detectAt(GetParam().reports);
    EXPECT_EQ(screen->controller().tally(), GetParam().tally);
}

// The limit itself counts: a repeat after 650 ms is dropped, one after exactly 700 ms is taken.
// Another code in between lifts the wait, so the second A in the alternating case counts 300 ms
// after the first.
INSTANTIATE_TEST_SUITE_P(
    , OrderScanTiming,
    ::testing::Values(TimingCase{"sameCodeWithin700", {{0, "A"}, {650, "A"}}, {{"a", 1}}},
                      TimingCase{"sameCodeAt700", {{0, "A"}, {700, "A"}}, {{"a", 2}}},
                      TimingCase{"alternating", {{0, "A"}, {100, "B"}, {300, "A"}}, {{"a", 2}, {"b", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderItemsScanTest, StockLimitCountsWhatWasAlreadySelected) {
    business.blockSaleWhenOutOfStock = true;
    ProductEntity service = product("service", "S", 0);
    service.isService = true;
    ProductEntity untracked = product("untracked", "U", 0);
    untracked.tracksStock = false;
    // Two of the five units in stock are selected beforehand, which leaves 5 - 2 = 3 scans. The
    // tally holds just the newly scanned units, so it stops at 3, not 5.
    open({product("wine", "W", 5), service, untracked}, {{"wine", 2}});

    detectApart(QStringLiteral("W"), 3);
    EXPECT_EQ(screen->controller().tally(), (ScanTally{{"wine", 3}}));
    EXPECT_EQ(toast(), QString());
    // Drops the impacts of the accepted scans, so the list below shows the refused fourth scan
    // alone.
    platform.haptics->impacts.clear();
    detectApart(QStringLiteral("W"), 1);
    EXPECT_EQ(screen->controller().tally(), (ScanTally{{"wine", 3}}));
    EXPECT_EQ(toast(), "Maximum quantity is available stock (5).");
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
    EXPECT_EQ(platform.haptics->impacts, QStringList{"heavy"});

    // A service, or a product that keeps no stock, has no limit.
    detectApart(QStringLiteral("S"), 2);
    detectApart(QStringLiteral("U"), 2);
    EXPECT_EQ(screen->controller().tally(), (ScanTally{{"wine", 3}, {"service", 2}, {"untracked", 2}}));
}

TEST_F(OrderItemsScanTest, UnknownAndSwitchedOffCodesAreNamedBlankOnesIgnored) {
    ProductEntity off = product("off", "OFF");
    off.isAvailable = false;
    open({product("upper", "ABC-1"), off});
    // Surrounding spaces and letter case don't matter for the match, so this finds ABC-1.
    detectApart(QStringLiteral(" abc-1 "), 1);
    EXPECT_EQ(screen->controller().tally(), (ScanTally{{"upper", 1}}));
    EXPECT_EQ(platform.haptics->impacts, QStringList{"selection"});

    // The code "off" does match a listed product, but an unavailable one is reported like an
    // unknown code. The message repeats the code as scanned, including the spaces around zz.
    for (const QString& code : {QStringLiteral(" zz "), QStringLiteral("off")}) {
        detectApart(code, 1);
        EXPECT_EQ(toast(), QStringLiteral("No product for code: ") + code);
        EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
    }
    // Removes the error left by the loop; otherwise toast() could not show that the blank code
    // raised nothing.
    delete AppSnackBar::current();
    detectApart(QStringLiteral("   "), 1);
    EXPECT_EQ(toast(), QString());
    EXPECT_EQ(screen->controller().tally(), (ScanTally{{"upper", 1}}));
}

TEST_F(OrderItemsScanTest, AddHandsBackTheTallyAndBackHandsBackNothing) {
    open({product("a", "A"), product("b", "B")});
    EXPECT_FALSE(addButton()->isEnabled());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("orderScanLastProduct"))->text(), "Scan a barcode");
    detectApart(QStringLiteral("A"), 2);
    detectApart(QStringLiteral("B"), 1);
    EXPECT_EQ(addButton()->text(), "Add 3 items");
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("orderScanCount"))->text(), "3 items");
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("orderScanLastProduct"))->text(), "b");
    addButton()->click();
    addButton()->click(); // closes once
    EXPECT_EQ(results, (QList<std::optional<ScanTally>>{ScanTally{{"a", 2}, {"b", 1}}}));
    EXPECT_FALSE(platform.camera->last->isRunning());

    results.clear();
    open({product("a", "A")});
    detectApart(QStringLiteral("A"), 1);
    screen->findChild<AppIconButton*>(QStringLiteral("orderScanBack"))->click();
    // Going back gives nullopt although one scan was counted, which tells leaving apart from
    // adding.
    EXPECT_EQ(results, (QList<std::optional<ScanTally>>{std::nullopt}));
}

// The camera frame keeps 1.6 : 1 and spans the page, except where that
// would push the add button off a low window.
TEST_F(OrderItemsScanTest, CameraSpansThePageAndLeavesTheAddButtonInView) {
    const struct {
        // At 1280 wide, a full frame would be 1248 by 780 and leave 20 of 800 pixels for
        // everything else, so it has to shrink. At 600 wide, 568 by 355 fits.
        QSize window;
        bool fullWidth;
    } cases[] = {{{420, 800}, true}, {{600, 800}, true}, {{1280, 800}, false}, {{1280, 600}, false}};
    open({product("a", "A")});
    for (const auto& c : cases) {
        screen->resize(c.window);
        QCoreApplication::processEvents();
        auto* view = screen->findChild<CameraScannerView*>();
        const QRect camera(view->mapTo(screen.get(), QPoint()), view->size());
        const QRect add = addButton()->geometry();
        const std::string name = std::to_string(c.window.width()) + "x" + std::to_string(c.window.height());
        // Whole pixels can miss the exact ratio: a width of 388 asks for a height of 242.5, and
        // 242 gives about 1.603.
        EXPECT_NEAR(double(camera.width()) / camera.height(), 1.6, 0.01) << name;
        EXPECT_EQ(camera.width() == c.window.width() - 32, c.fullWidth) << name << " " << camera.width();
        EXPECT_GT(camera.width(), 300) << name;
        EXPECT_LE(add.bottom(), c.window.height()) << name;
        EXPECT_GT(add.top(), camera.bottom()) << name;
    }
}

} // namespace
} // namespace quorvane::test
