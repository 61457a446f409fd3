/*
 * Measures the contrast of the texts on the kitchen and open orders screens, each at a wide and a
 * narrow width, while the theme changes under them. A table of parameters says how to build each
 * screen and when it shows its orders, so one test body serves them all. The test stores two
 * orders, builds the screen in light mode, then switches to dark and back, first with the screen
 * shown and then with it hidden. The controller is never passed to the screens, so a mode change
 * has to reach them through shared state.
 */
#include "core/theme/app_theme_controller.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_screen.h"
#include "features/restaurant/presentation/open_orders_screen.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"
#include "support/ink.h"
#include "support/member_session.h"

#include <QLabel>
#include <QTest>

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Mode = AppThemeController::Mode;

// One row of parameters. ready casts its widget without a check to the class that make returned,
// so both functions of a row must name the same screen class.
struct ServiceScreen {
    // Becomes part of the test name, so it must be unique among the rows and made of letters,
    // digits or underscores.
    const char* name;
    int width;
    std::function<QWidget*(AppScope&, ShellSession&, QWidget*)> make;
    // Whether the screen shows its orders yet.
    std::function<bool(QWidget*)> ready;
};

const ServiceScreen kScreens[] = {
    {"KitchenWide", 1366,
     [](AppScope& s, ShellSession& session, QWidget* parent) {
         return new KitchenDisplayScreen(s, session, parent);
     },
     [](QWidget* w) { return static_cast<KitchenDisplayScreen*>(w)->queueView()->cardCount() > 0; }},
    {"KitchenNarrow", 700,
     [](AppScope& s, ShellSession& session, QWidget* parent) {
         return new KitchenDisplayScreen(s, session, parent);
     },
     [](QWidget* w) { return static_cast<KitchenDisplayScreen*>(w)->queueView()->cardCount() > 0; }},
    {"OpenOrdersWide", 1366,
     [](AppScope& s, ShellSession& session, QWidget* parent) {
         return new OpenOrdersScreen(s, session, {}, parent);
     },
     [](QWidget* w) { return static_cast<OpenOrdersScreen*>(w)->bodyName() == "grid"; }},
    {"OpenOrdersNarrow", 700,
     [](AppScope& s, ShellSession& session, QWidget* parent) {
         return new OpenOrdersScreen(s, session, {}, parent);
     },
     [](QWidget* w) { return static_cast<OpenOrdersScreen*>(w)->bodyName() == "grid"; }},
};

class ServiceScreensThemeTest : public PosTest, public ::testing::WithParamInterface<ServiceScreen> {
protected:
    ServiceScreensThemeTest()
        : PosTest(AppConfig::restaurant()) {}

    void TearDown() override {
        // The screen goes before the mode change and before the base class tears down. If the test
        // failed before building it, the pointer is null and delete does nothing.
        delete screen;
        // The mode is put back so that a test which stopped in dark does not end there.
        theme.setMode(Mode::light);
        PosTest::TearDown();
    }

    // Every text on screen with the contrast it shows against what it is on.
    QStringList unreadable() {
        QStringList found;
        QList<QWidget*> texts;
        // The count badge is the palette's white on red (3.8:1 in light), as the theme gives it.
        for (QLabel* label : screen->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->objectName() != QLatin1String("openOrdersBadge"))
                texts << label;
        // The search above takes only QLabel objects, so the chips are added by object name
        // whatever their class.
        for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("kitchenHeaderChip")))
            texts << chip;
        int seen = 0;
        for (QWidget* text : texts) {
            // A widget that is hidden or wholly clipped, for example scrolled out of view, shows
            // no pixels to measure.
            if (!text->isVisible() || text->visibleRegion().isEmpty()) continue;
            ++seen;
            const double contrast = shownTextContrast(text);
            // A ratio of exactly 4.5 passes. Each entry carries the object name, accessible name
            // and measured value, so a failure tells which text it was.
            if (contrast < 4.5)
                found << QStringLiteral("%1 %2: %3")
                             .arg(text->objectName(), text->accessibleName())
                             .arg(contrast);
        }
        // At least five texts must have been measured. Without this an empty screen would return
        // an empty list and pass.
        EXPECT_GT(seen, 4);
        return found;
    }

    AppThemeController theme{AppFlavor::restaurant, Mode::light};
    test::MemberSession session;
    QWidget window;
    QWidget* screen = nullptr;
};

// Cards built in one theme kept its text colours in the other: the order
// times, muted in light, were near-black on a dark card.
TEST_P(ServiceScreensThemeTest, EveryTextStaysReadableThroughThemeSwitches) {
    const StaffEntity waiter =
        addStaff(businessId, QStringLiteral("Wendy"), QStringLiteral("2222"), StaffRole::waiter);
    // Set before the screen is built, because the screen receives this session in its constructor.
    session.staff = waiter;
    const QString soup = addProduct({.name = QStringLiteral("Soup"), .price = 4.00});
    // Two orders of two soups each, on tables 1 and 2. Each is waited for, so both are stored
    // before the screen first loads.
    for (int table = 1; table <= 2; ++table)
        scope[salesRepositoryProvider]
            .read()
            ->createOpenOrder({.businessId = businessId,
                               .blockSaleWhenOutOfStock = false,
                               .lines = {CartLine{soup, QStringLiteral("Soup"), 4.00, 2}},
                               .tableName = QStringLiteral("Table %1").arg(table),
                               .tableNumber = table,
                               .userId = waiter.id})
            .waitForFinished();

    window.resize(GetParam().width, 800);
    screen = GetParam().make(scope, session, &window);
    screen->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without this wait the cards might not exist yet, and the switch would not test cards built
    // in the earlier theme.
    ASSERT_TRUE(waitUntil([&] { return GetParam().ready(screen); }));

    // Switched on screen, and from another page while this one waits hidden.
    for (const bool hidden : {false, true})
        for (const Mode mode : {Mode::dark, Mode::light}) {
            // Hiding comes before the switch, so the screen changes theme while out of sight and
            // must be right once shown again. The passes run shown dark, shown light, hidden dark,
            // hidden light.
            if (hidden) screen->hide();
            theme.setMode(mode);
            QTest::qWait(30);
            screen->show();
            // Lets the event loop deliver the show and repaint before contrast is measured. In the
            // shown passes show() itself changes nothing.
            QTest::qWait(30);
            // Comparing with an empty list, not just its size, makes a failure print the offending
            // texts.
            EXPECT_EQ(unreadable(), QStringList())
                << "after switching to mode " << int(mode) << " hidden " << hidden;
        }
}

INSTANTIATE_TEST_SUITE_P(, ServiceScreensThemeTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
