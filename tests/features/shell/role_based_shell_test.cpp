/*
 * Drives the shell through sign-ins, live counts, resizes, clicks and keys, and checks which page,
 * navigation and badges result. Most tests share a fixture whose make() signs a member in and
 * builds the shell on a fake session and fake feeds. From then on a test changes the session or
 * pushes a count, and the shell has to follow. Expectations come right after each step, so the
 * shell must react within the call. Smaller tests cover label wrapping, the account button without
 * a member and the avatar's initial.
 */
#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_navigation.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_placeholder_screen.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "support/ink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace quorvane::test {
namespace {

const QString kBusiness = QStringLiteral("biz-1");

// A session the test changes by hand. signIn and signOut announce the change themselves; a test
// that writes to staff or businessId directly has to emit changed() if the shell is to notice.
class FakeShellSession : public ShellSession {
public:
    std::optional<StaffEntity> staff;
    std::optional<QString> businessId = kBusiness;
    int signOuts = 0;

    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override { return businessId; }
    void signOut() override {
        ++signOuts;
        staff.reset();
        emit changed();
    }
    // The default id makes repeated calls sign in the same member; pass another id to stand for
    // another person. The staff entry gets kBusiness even when businessId has been reset.
    void signIn(StaffRole role, QString id = QStringLiteral("staff-1"),
                QString name = QStringLiteral("Maya")) {
        staff = StaffEntity{std::move(id), kBusiness, std::move(name), role, true};
        emit changed();
    }
};

// Live counts the test moves by hand; each open feed remembers who it counts for.
struct FakeFeeds {
    struct OpenFeed {
        QString businessId;
        std::optional<QString> userId;
        ShellCountFeeds::OnCount onCount;
    };
    // An entry lives from subscription until its LiveSubscription stops, so the size of a map is
    // the number of feeds running now.
    std::map<int, OpenFeed> open;
    std::map<int, ShellCountFeeds::OnCount> kitchen;
    // Shared by both maps, and never reused, so an old subscription cannot erase a newer feed.
    int next = 0;

    // The returned functions hold this object's address, so it has to outlive the shell that uses
    // them.
    ShellCountFeeds feeds() {
        ShellCountFeeds f;
        f.openOrders = [this](const QString& businessId, const std::optional<QString>& userId,
                              ShellCountFeeds::OnCount onCount) {
            const int id = next++;
            open[id] = OpenFeed{businessId, userId, std::move(onCount)};
            return LiveSubscription::onStop([this, id] { open.erase(id); });
        };
        f.kitchenOrders = [this](const QString&, ShellCountFeeds::OnCount onCount) {
            const int id = next++;
            kitchen[id] = std::move(onCount);
            return LiveSubscription::onStop([this, id] { kitchen.erase(id); });
        };
        return f;
    }
    // Calls each open feed in turn. A callback must not stop its own feed, as that would erase the
    // map entry the loop is standing on.
    void setOpenOrders(int count) {
        for (auto& [id, feed] : open)
            feed.onCount(count);
    }
    void setKitchenOrders(int count) {
        for (auto& [id, onCount] : kitchen)
            onCount(count);
    }
};

class RoleBasedShellTest : public ::testing::Test {
protected:
    // The tests compare English labels, and the default locale is shared by the whole process.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English)); }

    // Signs in before the shell is built, so its first page already belongs to the role. Without a
    // role the session keeps the staff it has, which is nobody at the start.
    RoleBasedShell& make(AppConfig config, std::optional<StaffRole> role, int width = 1000) {
        if (role) session.signIn(*role);
        shell = std::make_unique<RoleBasedShell>(std::move(config), session, feeds.feeds());
        shell->resize(width, 640);
        shell->show();
        return *shell;
    }
    AppShell* appShell() const { return shell->appShell(); }
    // Reads the bottom bar even at widths where it is hidden, since it is kept up to date there
    // too. Entries reached only through More are not found. An unknown label fails the test and
    // gives -1.
    int badgeOf(const QString& label) const {
        const AppBottomBar* bar = appShell()->bottomBar();
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->destination(i).label == label) return bar->destination(i).badge;
        }
        ADD_FAILURE() << "no bar item " << label.toStdString();
        return -1;
    }

    // The order matters: members are destroyed last to first, so the shell goes while the session
    // and the feeds still exist, and its subscriptions can still erase their entries.
    FakeShellSession session;
    FakeFeeds feeds;
    std::unique_ptr<RoleBasedShell> shell;
};

// The text is a pointer to a member function, so the same case can produce its wording in a second
// language.
struct MessageCase {
    const char* name;
    std::optional<StaffRole> role;
    const char* message;
    QString (AppLocalizations::*text)() const;
};

const MessageCase kMessages[] = {
    {"NobodySignedIn", std::nullopt, "Session error. Sign in again from the lock screen.",
     &AppLocalizations::sessionErrorSignInAgain},
    {"Waiter", StaffRole::waiter, "Waiter access is available in the restaurant app only.",
     &AppLocalizations::waiterRestaurantOnly},
    {"Kitchen", StaffRole::kitchen, "Kitchen access is available in the restaurant app only.",
     &AppLocalizations::kitchenRestaurantOnly},
};

// Uses WithParamInterface because TestWithParam would bring in ::testing::Test a second time
// beside the fixture's own.
class RetailMessagePage : public RoleBasedShellTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(RetailMessagePage, ShowsOnlyTheMessageWithoutRetry) {
    make(AppConfig::retail(), GetParam().role);
    // The cast gives null if the current page is anything but the error panel.
    auto* panel = qobject_cast<AppErrorPanel*>(shell->currentPage());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(panel->retryButton(), nullptr);
    EXPECT_EQ(shell->appShell(), nullptr);

    // A new language words the message anew.
    shell->setLocale(QLocale(QLocale::German));
    // Fetched again, so the test does not rely on the first panel surviving the change of
    // language.
    panel = qobject_cast<AppErrorPanel*>(shell->currentPage());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message(), (AppLocalizations(AppLanguage::de).*GetParam().text)());
    EXPECT_EQ(panel->retryButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, RetailMessagePage, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoleBasedShellTest, RestaurantKitchenGetsTheKitchenDisplayAloneWithoutBadgeFeeds) {
    make(AppConfig::restaurant(), StaffRole::kitchen);
    auto* page = qobject_cast<ShellPlaceholderScreen*>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Kitchen"));
    // With no navigation there is nothing to carry a badge, so neither feed may be opened.
    EXPECT_EQ(shell->appShell(), nullptr);
    EXPECT_TRUE(feeds.open.empty());
    EXPECT_TRUE(feeds.kitchen.empty());
}

TEST_F(RoleBasedShellTest, BadgesFollowTheLiveCountsAndShow99PlusFrom100) {
    make(AppConfig::restaurant(), StaffRole::admin, 600);
    ASSERT_NE(appShell(), nullptr);
    ASSERT_EQ(feeds.open.size(), 1u);
    ASSERT_EQ(feeds.kitchen.size(), 1u);
    // Zero is the badge before the first count arrives.
    EXPECT_EQ(badgeOf(QStringLiteral("Open orders")), 0);

    // 99 is the last number shown in full and 100 the first to be shortened, so the two values
    // test both sides of the limit.
    feeds.setOpenOrders(99);
    feeds.setKitchenOrders(2);
    EXPECT_EQ(badgeText(badgeOf(QStringLiteral("Open orders"))), QStringLiteral("99"));
    EXPECT_EQ(badgeOf(QStringLiteral("Kitchen")), 2);
    feeds.setOpenOrders(100);
    EXPECT_EQ(badgeText(badgeOf(QStringLiteral("Open orders"))), QStringLiteral("99+"));
    // The rail carries the same counts.
    EXPECT_EQ(appShell()->rail()->destination(1).badge, 100);
    // The badge must also go back down, not just grow.
    feeds.setOpenOrders(0);
    EXPECT_EQ(badgeOf(QStringLiteral("Open orders")), 0);
}

TEST_F(RoleBasedShellTest, ANewCountKeepsTheNavigationAndTheKeyboardOnIt) {
    make(AppConfig::restaurant(), StaffRole::admin);
    // A widget has the keyboard focus only while its window is active.
    QApplication::setActiveWindow(shell.get());
    // A QPointer turns null when its widget is deleted, which lets the test tell a navigation that
    // was updated from one that was replaced.
    const QPointer<AppNavigationRail> rail = appShell()->rail();
    const QPointer<AppBottomBar> bar = appShell()->bottomBar();
    rail->setFocus();
    ASSERT_TRUE(rail->hasFocus());

    feeds.setOpenOrders(4);
    feeds.setKitchenOrders(1);
    EXPECT_EQ(appShell()->rail(), rail.data());
    EXPECT_EQ(appShell()->bottomBar(), bar.data());
    EXPECT_TRUE(rail && rail->hasFocus());
    EXPECT_EQ(rail->destination(1).badge, 4);
    EXPECT_EQ(badgeOf(QStringLiteral("Kitchen")), 1);

    // New words are a new navigation.
    shell->setLocale(QLocale(QLocale::German));
    EXPECT_TRUE(rail.isNull());
    // No count was pushed after the language change, so the new rail must have been given the 4
    // already known.
    EXPECT_EQ(appShell()->rail()->destination(1).badge, 4);
}

TEST_F(RoleBasedShellTest, AWaiterCountsOwnOpenOrdersACashierAllAndNeitherTheKitchen) {
    make(AppConfig::restaurant(), StaffRole::waiter);
    ASSERT_EQ(feeds.open.size(), 1u);
    EXPECT_EQ(feeds.open.begin()->second.businessId, kBusiness);
    // The waiter's own id is passed to the feed, which limits the count to that waiter's orders.
    EXPECT_EQ(feeds.open.begin()->second.userId, std::optional<QString>(QStringLiteral("staff-1")));
    EXPECT_TRUE(feeds.kitchen.empty());

    session.signIn(StaffRole::cashier, QStringLiteral("staff-2"));
    // Still one feed: the waiter's was stopped when the cashier's was opened. Without that, two
    // feeds would set the same badge.
    ASSERT_EQ(feeds.open.size(), 1u);
    EXPECT_EQ(feeds.open.begin()->second.userId, std::nullopt);
}

TEST_F(RoleBasedShellTest, RetailAndNoBusinessCountNothing) {
    make(AppConfig::retail(), StaffRole::admin);
    EXPECT_TRUE(feeds.open.empty());
    // Changed without a signal. The old shell is then destroyed first, so it does not hear the
    // sign-in inside make() and its feeds are gone before the maps are checked.
    session.businessId.reset();
    shell.reset();
    make(AppConfig::restaurant(), StaffRole::admin);
    EXPECT_TRUE(feeds.open.empty());
    EXPECT_TRUE(feeds.kitchen.empty());
}

TEST_F(RoleBasedShellTest, WideningFrom699To700SwitchesToTheRailAndKeepsTheSelection) {
    // 699 is the widest window that still gets the bottom bar.
    make(AppConfig::restaurant(), StaffRole::admin, 699);
    AppShell* s = appShell();
    EXPECT_FALSE(s->isWide());
    EXPECT_TRUE(s->bottomBar()->isVisible());
    EXPECT_FALSE(s->rail()->isVisible());
    // Slots in the bar are not indexes in the full list: the third slot, number 2, is Kitchen,
    // which is entry 4 of the seven.
    QTest::mouseClick(s->bottomBar(), Qt::LeftButton, {}, s->bottomBar()->destinationRect(2).center());
    EXPECT_EQ(s->selectedIndex(), 4); // Kitchen

    shell->resize(700, 640);
    // The same AppShell is used after the resize, so changing the width must not build a new one
    // or the selection would be lost.
    EXPECT_TRUE(s->isWide());
    EXPECT_TRUE(s->rail()->isVisible());
    EXPECT_FALSE(s->bottomBar()->isVisible());
    EXPECT_EQ(s->selectedIndex(), 4);
    EXPECT_EQ(s->rail()->currentIndex(), 4);
    EXPECT_EQ(qobject_cast<ShellPlaceholderScreen*>(s->currentScreen())->title(), QStringLiteral("Kitchen"));

    // The rail lists every entry and selects directly.
    EXPECT_EQ(s->rail()->count(), 7);
    // On the rail, position and index agree, so clicking position 6 selects entry 6, the last.
    QTest::mouseClick(s->rail(), Qt::LeftButton, {}, s->rail()->destinationRect(6).center());
    EXPECT_EQ(s->selectedIndex(), 6);
    shell->resize(699, 640);
    // Entry 6 has no slot of its own in the bar, so More in slot 4 is highlighted in its place.
    EXPECT_EQ(s->bottomBar()->currentIndex(), 4); // More
}

// Every language's labels, with the restaurant's longest ones ("Menu QR &
// Link", "Offene Bestellungen") and retail's.
class ShellLabels : public RoleBasedShellTest,
                    public ::testing::WithParamInterface<std::tuple<AppLanguage, AppFlavor>> {
protected:
    // Puts back the process-wide locale and direction, which the Arabic cases turn round.
    void TearDown() override {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    // Joining the lines with spaces must give back the whole label. A shortened line ends in an
    // ellipsis, so it would break the equality.
    static void expectUncut(const AppNavigationBase* navigation) {
        for (int i = 0; i < navigation->count(); ++i) {
            const QStringList lines = navigation->labelLines(i);
            EXPECT_LE(lines.size(), 2);
            EXPECT_EQ(lines.join(QLatin1Char(' ')), navigation->destination(i).label);
        }
    }
};

TEST_P(ShellLabels, FitTheRailAndTheBarWithoutEliding) {
    const auto [language, flavor] = GetParam();
    // Set before make(), because the shell takes its first wording from the default locale.
    QLocale::setDefault(QLocale(languageCode(language)));
    if (language == AppLanguage::ar) QApplication::setLayoutDirection(Qt::RightToLeft);
    make(flavor == AppFlavor::restaurant ? AppConfig::restaurant() : AppConfig::retail(), StaffRole::admin,
         1100);
    AppNavigationRail* rail = appShell()->rail();
    EXPECT_EQ(rail->destination(0).label, flavor == AppFlavor::restaurant
                                              ? AppLocalizations(language).restaurantOrders()
                                              : QStringLiteral("POS"));
    EXPECT_GE(rail->width(), AppNavigationRail::kMinWidth);
    EXPECT_LE(rail->width(), AppNavigationRail::kMaxWidth);
    expectUncut(rail);
    // Every label's ink keeps the rail's padding free on both sides
    // ("لوحة المعلومات" once ran into the edge).
    const QImage painted = rail->grab().toImage();
    for (int i = 0; i < rail->count(); ++i) {
        const QRect area = rail->labelArea(i);
        // The strip covers the full width of the rail and only the height of the label, so ink
        // that runs outside the label's own area is found as well.
        const auto [first, last] = inkColumns(painted, QRect(0, area.top(), rail->width(), area.height()));
        // A first column after the last one means the strip has no ink at all.
        ASSERT_LE(first, last) << i << " shows no label";
        EXPECT_GE(first, AppNavigationRail::kLabelPadding) << rail->destination(i).label.toStdString();
        // The last column is itself painted, so it must be strictly less than the start of the
        // right padding.
        EXPECT_LT(last, rail->width() - AppNavigationRail::kLabelPadding)
            << rail->destination(i).label.toStdString();
    }
    // The brand's column is the rail's width: nothing hangs over the divider.
    EXPECT_EQ(rail->parentWidget()->width(), rail->width());
    // The rail keeps the full height it asks for, rather than being squeezed when the window is
    // shorter.
    EXPECT_GE(rail->height(), rail->sizeHint().height());

    // The same shell is made narrow, so the bar is checked with the labels the rail just showed.
    shell->resize(600, 640);
    ASSERT_FALSE(appShell()->isWide());
    const AppBottomBar* bar = appShell()->bottomBar();
    expectUncut(bar);
    for (int i = 0; i < bar->count(); ++i) {
        // A label of two lines ends 12 + 32 + 4 + 2 * 16 = 80 pixels below the top of its slot,
        // one of a single line at 64.
        const int lines = int(bar->labelLines(i).size());
        // The last line ends inside the bar.
        EXPECT_LE(bar->destinationRect(i).top() + 12 + 32 + 4 + lines * 16, bar->height());
    }
}

INSTANTIATE_TEST_SUITE_P(, ShellLabels,
                         ::testing::Combine(::testing::ValuesIn(supportedLanguages()),
                                            ::testing::Values(AppFlavor::restaurant, AppFlavor::retail)),
                         [](const auto& info) {
                             return languageCode(std::get<0>(info.param)).toStdString() +
                                    (std::get<1>(info.param) == AppFlavor::restaurant ? "Restaurant"
                                                                                      : "Retail");
                         });

TEST_F(RoleBasedShellTest, AShortWindowScrollsTheRailToTheSelectedEntry) {
    make(AppConfig::restaurant(), StaffRole::admin, 1000);
    // Too low for all seven entries at once, so reaching the last one needs scrolling.
    shell->resize(1000, 480);
    AppNavigationRail* rail = appShell()->rail();
    const int last = rail->count() - 1;
    // The click gives the rail the focus and a known start, entry 0. Each Down then moves the
    // selection by one, so six presses end on entry 6.
    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(0).center());
    for (int i = 0; i < last; ++i)
        QTest::keyClick(rail, Qt::Key_Down);
    EXPECT_EQ(appShell()->selectedIndex(), last);
    const QRect item = rail->destinationRect(last);
    // Mapped to the window, because the rail scrolls and its own coordinates do not tell what can
    // be seen. The whole entry has to lie inside, not just its top.
    const QRect shown(rail->mapTo(shell.get(), item.topLeft()), item.size());
    EXPECT_TRUE(shell->rect().contains(shown)) << shown.y() << " " << shown.height();
}

// Widths are measured with the same metrics the function gets, so the results do not depend on the
// installed font. In the last case "QR et lien du" with "menu" would fit too, but "QR et lien"
// with "du menu" wins because its longer line is shorter.
TEST(NavLabelLines, WrapsAtTheBalancedSpaceAndElidesOnlyWhatCannotFit) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString label = QStringLiteral("Offene Bestellungen");
    const int longWord = metrics.horizontalAdvance(QStringLiteral("Bestellungen"));

    // A width of exactly the label's advance still counts as fitting, so nothing is wrapped.
    EXPECT_EQ(navLabelLines(label, metrics, metrics.horizontalAdvance(label)), QStringList{label});
    EXPECT_EQ(navLabelLines(label, metrics, longWord),
              (QStringList{QStringLiteral("Offene"), QStringLiteral("Bestellungen")}));
    // Narrower than the long word: two lines still, only the long one elided.
    const QStringList squeezed = navLabelLines(label, metrics, longWord - 10);
    ASSERT_EQ(squeezed.size(), 2);
    EXPECT_EQ(squeezed[0], QStringLiteral("Offene"));
    // 0x2026 is the ellipsis character that marks a shortened line.
    EXPECT_TRUE(squeezed[1].endsWith(QChar(0x2026)));
    // One word has nowhere to break.
    EXPECT_EQ(navLabelLines(QStringLiteral("Bestellungen"), metrics, longWord - 10).size(), 1);
    // Of the breaks that fit, the one that leaves the shorter long line.
    EXPECT_EQ(navLabelLines(QStringLiteral("QR et lien du menu"), metrics,
                            metrics.horizontalAdvance(QStringLiteral("QR et lien du"))),
              (QStringList{QStringLiteral("QR et lien"), QStringLiteral("du menu")}));
}

TEST_F(RoleBasedShellTest, ChoosingFromMoreHighlightsMoreAndShowsTheScreenAboveTheBar) {
    make(AppConfig::restaurant(), StaffRole::admin, 600);
    AppShell* s = appShell();
    AppBottomBar* bar = s->bottomBar();
    // Seven entries do not fit, so the bar has four of them and More in slot 4.
    ASSERT_EQ(bar->count(), 5);
    EXPECT_EQ(bar->destination(4).label, QStringLiteral("More"));

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->destinationRect(4).center());
    ASSERT_NE(s->moreSheet(), nullptr);
    EXPECT_EQ(s->selectedIndex(), 0);
    EXPECT_EQ(bar->currentIndex(), 0); // opening the sheet selects nothing yet
    // The number in the object name is the index in the full list, the same one selectedIndex()
    // reports.
    auto* dashboard = s->moreSheet()->findChild<QAbstractButton*>(QStringLiteral("moreDestination_6"));
    ASSERT_NE(dashboard, nullptr);
    dashboard->click();

    EXPECT_EQ(s->selectedIndex(), 6);
    EXPECT_EQ(bar->currentIndex(), 4);
    EXPECT_EQ(qobject_cast<ShellPlaceholderScreen*>(s->currentScreen())->title(),
              QStringLiteral("Dashboard"));
    // Choosing an entry also closes the sheet, and moreSheet() has to be null at once, before any
    // event is processed.
    EXPECT_EQ(s->moreSheet(), nullptr);

    // More opens again while one of its entries is selected; dismissing changes nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->destinationRect(4).center());
    ASSERT_NE(s->moreSheet(), nullptr);
    // Closing without a choice must leave both indexes as they were, unlike the click on an entry
    // above.
    s->moreSheet()->dismiss();
    EXPECT_EQ(s->selectedIndex(), 6);
    EXPECT_EQ(bar->currentIndex(), 4);
}

// Retail has only four entries, so each gets a slot and no More is needed.
TEST_F(RoleBasedShellTest, RetailAdminHasNoMoreItem) {
    make(AppConfig::retail(), StaffRole::admin, 600);
    const AppBottomBar* bar = appShell()->bottomBar();
    QStringList labels;
    for (int i = 0; i < bar->count(); ++i)
        labels << bar->destination(i).label;
    EXPECT_EQ(labels, (QStringList{"POS", "Products", "Sales", "Dashboard"}));
}

TEST_F(RoleBasedShellTest, NewBadgesKeepTheSelectionAShorterListResetsIt) {
    make(AppConfig::restaurant(), StaffRole::admin);
    appShell()->select(5);
    // Index 5 lies under More, so this also shows that a count leaves a selection without a slot
    // of its own alone.
    feeds.setOpenOrders(3);
    EXPECT_EQ(appShell()->selectedIndex(), 5);

    // A member of the same id demoted to cashier: three entries, index 5 is gone.
    session.staff->role = StaffRole::cashier;
    emit session.changed();
    EXPECT_EQ(appShell()->destinations().size(), 3);
    // With three entries the valid indexes are 0 to 2, so 5 falls back to the first.
    EXPECT_EQ(appShell()->selectedIndex(), 0);
}

TEST_F(RoleBasedShellTest, AnotherMemberStartsAFreshShellOnTheFirstDestination) {
    make(AppConfig::restaurant(), StaffRole::admin);
    appShell()->select(5);
    // A new id, unlike the demotion above, means another person, who must not start on the screen
    // the last one left open.
    session.signIn(StaffRole::manager, QStringLiteral("staff-9"));
    ASSERT_NE(appShell(), nullptr);
    EXPECT_EQ(appShell()->selectedIndex(), 0);
}

TEST_F(RoleBasedShellTest, SignOutFromTheAccountMenuEndsTheSession) {
    make(AppConfig::retail(), StaffRole::cashier);
    auto* button = appShell()->currentScreen()->findChild<StaffAccountMenuButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // The menu is built and its action triggered directly, so the test need not click through an
    // open popup.
    QMenu* menu = button->buildMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QLabel*>(QStringLiteral("staffAccountName"))->text(), QStringLiteral("Maya"));
    EXPECT_EQ(menu->findChild<QLabel*>(QStringLiteral("staffAccountRole"))->text(),
              QStringLiteral("cashier"));
    QAction* signOut = menu->findChild<QAction*>(QStringLiteral("staffAccountSignOut"));
    ASSERT_NE(signOut, nullptr);
    EXPECT_EQ(signOut->text(), QStringLiteral("Sign out"));
    signOut->trigger();

    // Exactly one sign-out: a second call for the same action would show here.
    EXPECT_EQ(session.signOuts, 1);
    EXPECT_FALSE(session.currentStaff().has_value());
}

class AccountMenuLook : public RoleBasedShellTest,
                        public ::testing::WithParamInterface<AppThemeController::Mode> {
protected:
    void TearDown() override {
        // The theme is shared by the process, so building a light controller puts it back for the
        // tests that follow.
        AppThemeController restore(AppFlavor::retail, AppThemeController::Mode::light);
    }
};

TEST_P(AccountMenuLook, SignOutAloneIsInTheErrorColour) {
    // Built before the shell, so that the button and its menu are painted in the mode under test.
    AppThemeController theme(AppFlavor::retail, GetParam());
    make(AppConfig::retail(), StaffRole::cashier);
    auto* button = appShell()->currentScreen()->findChild<StaffAccountMenuButton*>();
    QMenu* menu = button->buildMenu();
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    // Pixels of exactly the text colour (antialiased edges blend into the background).
    auto inkOf = [&](const char* entry, const QColor& colour) {
        const QRect row = menu->actionGeometry(menu->findChild<QAction*>(QString::fromLatin1(entry)));
        int count = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence <= in both
        // loops.
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds up the differences of the three channels. A pixel 7 off in each gives 21
                // and counts, one 8 off in each gives 24 and does not.
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                        std::abs(pixel.blue() - colour.blue()) <
                    24)
                    ++count;
            }
        }
        return count;
    };
    const AppColorScheme& c = AppThemeController::current().colors;
    // Each entry is checked for both colours: enough pixels in its own to prove the text was
    // drawn, and none in the other's.
    EXPECT_GT(inkOf("staffAccountSignOut", c.error), 30);
    EXPECT_EQ(inkOf("staffAccountSignOut", c.onSurface), 0);
    EXPECT_GT(inkOf("staffAccountProfile", c.onSurface), 30);
    EXPECT_EQ(inkOf("staffAccountProfile", c.error), 0);
}

INSTANTIATE_TEST_SUITE_P(, AccountMenuLook,
                         ::testing::Values(AppThemeController::Mode::light, AppThemeController::Mode::dark),
                         [](const auto& info) {
                             return std::string(info.param == AppThemeController::Mode::dark ? "Dark"
                                                                                             : "Light");
                         });

TEST_F(RoleBasedShellTest, ProfileOpensAPageWithABackAction) {
    make(AppConfig::retail(), StaffRole::admin);
    auto* button = appShell()->currentScreen()->findChild<StaffAccountMenuButton*>();
    QMenu* menu = button->buildMenu();
    menu->findChild<QAction*>(QStringLiteral("staffAccountProfile"))->trigger();
    auto* page = qobject_cast<ShellPlaceholderScreen*>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Profile"));
    page->findChild<QAbstractButton*>(QStringLiteral("placeholderBack"))->click();
    // Back returns to the shell itself, so the navigation is the current page again.
    EXPECT_EQ(shell->currentPage(), appShell());
}

TEST_F(RoleBasedShellTest, TabShowsWhereTheKeyboardIsOnTheRailAndTheAccountButton) {
    make(AppConfig::retail(), StaffRole::admin);
    QApplication::setActiveWindow(shell.get());
    // Tab moves the focus only in an active window, and activation can take a moment.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    AppNavigationRail* rail = appShell()->rail();
    auto* account = appShell()->currentScreen()->findChild<StaffAccountMenuButton*>();
    ASSERT_NE(account, nullptr);
    bool railSeen = false;
    bool accountSeen = false;
    // Round the page twice: every stop is one that shows it has the focus.
    for (int tab = 0; tab < 4; ++tab) {
        // The key goes to the widget that has the focus. Before the first stop there may be none,
        // and then the shell gets it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shell.get(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == rail) {
            railSeen = true;
            EXPECT_TRUE(rail->showsFocusRing());
        } else if (focused == account) {
            accountSeen = true;
            EXPECT_TRUE(account->showsFocusRing());
        } else {
            // Any other stop fails, and so does losing the focus: there the user could not see
            // where the keyboard is.
            ADD_FAILURE() << "Tab " << tab << " moved the focus to an unmarked "
                          << (focused ? focused->metaObject()->className() : "nothing");
        }
    }
    EXPECT_TRUE(railSeen);
    EXPECT_TRUE(accountSeen);
    // Enter on the account button opens its menu.
    account->setFocus(Qt::TabFocusReason);
    // The Tab reason above stands for arriving by keyboard. The menu must be open as soon as the
    // key has been handled.
    QTest::keyClick(account, Qt::Key_Return);
    ASSERT_NE(account->openMenu(), nullptr);
    EXPECT_TRUE(account->openMenu()->isVisible());
    account->openMenu()->close();
    // A click focuses without the ring.
    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(1).center());
    // The ring depends on how the focus came, not on having it, so a click must clear the one that
    // Tab left.
    EXPECT_FALSE(rail->showsFocusRing());
}

TEST(StaffAccountMenu, TakesNoSpaceWhileNobodyIsSignedIn) {
    FakeShellSession session;
    StaffAccountMenuButton button(session);
    // A maximum size of zero keeps a layout from giving the button any room, beyond merely hiding
    // it.
    EXPECT_EQ(button.maximumSize(), QSize(0, 0));
    EXPECT_TRUE(button.isHidden());
    // Callers have to expect null from buildMenu() when nobody is signed in.
    EXPECT_EQ(button.buildMenu(), nullptr);
}

struct InitialCase {
    const char* name;
    const char* displayName;
    const char* initial;
};

// Blank and empty names both give "?". A character outside the basic plane takes two QChars, so
// taking only the first would cut it in half. The x after its escapes is no hex digit and
// therefore ends the last one; a letter from a to f would be read as part of it.
const InitialCase kInitials[] = {
    {"FirstLetterUpperCase", "maya", "M"},
    {"LeadingBlanksTrimmed", "   omar", "O"},
    {"BlankName", "   ", "?"},
    {"EmptyName", "", "?"},
    {"Arabic", "سارة", "س"},
    {"OutsideTheBasicPlane", "\xF0\x9D\x90\x80x", "\xF0\x9D\x90\x80"},
};

class AvatarInitial : public ::testing::TestWithParam<InitialCase> {};

TEST_P(AvatarInitial, IsTheFirstCharacterOfTheTrimmedName) {
    EXPECT_EQ(avatarInitial(QString::fromUtf8(GetParam().displayName)),
              QString::fromUtf8(GetParam().initial));
}

INSTANTIATE_TEST_SUITE_P(, AvatarInitial, ::testing::ValuesIn(kInitials),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test

namespace quorvane::test {
namespace {

// Checks when the wrapper is called: at once for the page already shown, again for another member,
// and not at all without a business.
TEST_F(RoleBasedShellTest, TheWrapperHoldsTheMembersPageAndIsMadeAgainForAnotherMember) {
    make(AppConfig::restaurant(), StaffRole::waiter);
    QStringList wrapped;
    shell->setBaseWrapper([&](QWidget* base, const StaffEntity& staff, const QString& businessId) {
        wrapped << staff.id + ":" + businessId;
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("wrapper"));
        // The wrapper has to put the page into the widget it returns, since only the returned
        // widget becomes the current page.
        base->setParent(holder);
        return holder;
    });
    EXPECT_EQ(wrapped, QStringList({"staff-1:biz-1"}));
    EXPECT_EQ(shell->currentPage()->objectName(), "wrapper");
    EXPECT_EQ(appShell()->parentWidget(), shell->currentPage());

    // The kitchen page has no navigation, yet it is wrapped in the same way.
    session.signIn(StaffRole::kitchen, QStringLiteral("staff-2"));
    EXPECT_EQ(wrapped, QStringList({"staff-1:biz-1", "staff-2:biz-1"}));
    EXPECT_EQ(shell->currentPage()->objectName(), "wrapper");

    // Without a business there is nothing to follow.
    session.businessId.reset();
    // The sign-in announces both changes. The list stays at two entries, so the wrapper was not
    // called for this member.
    session.signIn(StaffRole::admin, QStringLiteral("staff-3"));
    EXPECT_EQ(wrapped.size(), 2);
}

} // namespace
} // namespace quorvane::test
