/*
 * Drives the dashboard screen and checks what it shows and which pages it asks to open. In most
 * tests the values come from sinks kept by the fixture: a list of businesses passes through the
 * real selection rules, and figures are read per business id, so a test can push new values or
 * failures at any time. Navigation is recorded in a list instead of being carried out. A second
 * fixture runs the screen over the app scope and a database, where completed sales and refunds
 * must reach it, and two tests at the end check the layout of the stat cards alone.
 */
#include "features/dashboard/presentation/dashboard_screen.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_snack_bar.h"
#include "features/business/business_selection.h"
#include "features/dashboard/presentation/dashboard_business_bar.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "support/app_scope_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace quorvane::test {

namespace {

// signIn announces the change, which lets an open screen follow it. Assigning staff directly is
// silent, so a test that does so opens a new screen afterwards.
class FakeShellSession : public ShellSession {
public:
    std::optional<StaffEntity> staff;
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    // Stays empty even while a business is shown: the dashboard takes its business from its
    // sources, not from the session.
    std::optional<QString> effectiveBusinessId() const override { return {}; }
    void signOut() override {}
    void signIn(StaffRole role) {
        staff =
            StaffEntity{QStringLiteral("staff-1"), QStringLiteral("b1"), QStringLiteral("Maya"), role, true};
        emit changed();
    }
};

BusinessEntity business(const QString& id, const QString& name,
                        const QString& currency = QStringLiteral("EUR")) {
    BusinessEntity b;
    b.id = id;
    b.name = name;
    b.currency = currency;
    return b;
}

// The product count is fixed at 12, so the third card reads "12" in the tests that use this
// helper.
DashboardStats figures(qint64 sales, double revenue, double owed = 0, qint64 lowStock = 0) {
    DashboardStats stats;
    stats.todaySaleCount = sales;
    stats.todayRevenue = revenue;
    stats.outstandingBalance = owed;
    stats.lowStockCount = lowStock;
    stats.productCount = 12;
    return stats;
}

// The dashboard over live values the test sets by hand: a business list fed
// through the real selection rules, and figures per business.
class DashboardScreenTest : public ::testing::Test {
protected:
    // The snack bar's scheduler is set for the whole process, so it is pointed at this fixture's
    // fake one and detached again in the destructor, before that member is gone.
    DashboardScreenTest() { AppSnackBar::setScheduler(&scheduler); }
    ~DashboardScreenTest() override {
        // The screen goes first, while the session, the selection and the scheduler it was built
        // on still exist.
        screen.reset();
        AppSnackBar::setScheduler(nullptr);
    }

    DashboardSources selectionSources() {
        return {selection.effectiveBusinessIdProvider, selection.effectiveBusinessProvider,
                selection.businessesStreamProvider, stats, selected};
    }

    // Signs in before the screen is built, so it starts out with the tiles of that role. A second
    // call replaces the screen of the first.
    void open(StaffRole role = StaffRole::admin, int width = 1000, AppFlavor flavor = AppFlavor::restaurant) {
        session.signIn(role);
        openWith(selectionSources(), width, flavor);
    }
    void openWith(DashboardSources sources, int width = 1000, AppFlavor flavor = AppFlavor::restaurant) {
        AppConfig config = flavor == AppFlavor::restaurant ? AppConfig::restaurant() : AppConfig::retail();
        // The callback notes target and title without opening anything, so a test can check the
        // request alone.
        screen = std::make_unique<DashboardScreen>(
            sources, session, config, [this](DashboardTarget target, const QString& title, QWidget*) {
                opened.append({target, title});
            });
        screen->resize(width, 800);
        screen->show();
        QCoreApplication::processEvents();
    }
    void resizeTo(int width) {
        screen->resize(width, 800);
        settle();
    }
    // A changed layout asks its parents to lay out again one event at a time.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The cards come in a fixed order: today's sales, today's revenue, products, low stock.
    QStringList cardValues() const {
        QStringList values;
        for (StatCard* card : screen->statCards()->cards())
            values.append(card->data().value);
        return values;
    }
    QWidget* shownStatsPage() const { return screen->findChild<QStackedWidget*>()->currentWidget(); }
    // Returns null when the role's dashboard lacks the section; the role tests rely on that.
    TileGrid* grid(const char* sectionId) const {
        return screen->findChild<TileGrid*>(QStringLiteral("tileGrid_") + QLatin1String(sectionId));
    }

    // The order of these members matters. The scheduler is built on the clock, the selection on
    // the selected id and the scheduler, and its loader reads the list and stores the sink, so
    // those come before it.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SelectedBusinessId selected;
    BusinessList businesses{business("b1", "Harbour Café"), business("b2", "Pier Kiosk", "GBP")};
    // Kept from the loader's last run, so a test can publish a changed list while the screen is
    // open.
    std::optional<LiveSink<BusinessList>> listSink;
    BusinessSelection selection{selected,
                                [this](LiveSink<BusinessList> sink) {
                                    listSink = sink;
                                    sink.data(businesses);
                                    return LiveSubscription();
                                },
                                scheduler};
    std::map<QString, DashboardStats> figuresFor{{"b1", figures(3, 42.5)}, {"b2", figures(7, 900)}};
    // The latest sink per business id, through which tests push new figures into an open screen.
    std::map<QString, LiveSink<DashboardStats>> statSinks;
    // When set, the next read fails with this text. It is looked at on each read, so clearing it
    // lets a retry succeed.
    std::optional<QString> statsFailure;
    // Counts runs of the figures loader, which shows whether a retry read again and that nothing
    // is read without a business.
    int statReads = 0;
    // One live source per business id. It answers at once, with the prepared figures or a failure,
    // and does not retry by itself, so a failed state lasts until the user asks again.
    Family<QString, DashboardStats> stats{
        "stats",
        [this](const QString& id, LiveSink<DashboardStats> sink) {
            ++statReads;
            // A second read of the same business replaces the earlier sink, so that later pushes
            // go to the subscription now in use.
            statSinks.insert_or_assign(id, sink);
            if (statsFailure)
                sink.error(std::make_exception_ptr(std::runtime_error(statsFailure->toStdString())));
            else
                sink.data(figuresFor[id]);
            return LiveSubscription();
        },
        scheduler, RetryPolicy::never()};
    FakeShellSession session;
    QList<std::pair<DashboardTarget, QString>> opened;
    std::unique_ptr<DashboardScreen> screen;
};

TEST_F(DashboardScreenTest, ShowsTheFiguresOfTheEffectiveBusinessAndFollowsThem) {
    open();
    EXPECT_EQ(cardValues(), (QStringList{"3", "€42.50", "12", "0"}));
    EXPECT_FALSE(screen->debtBanner()->isVisible());

    // A new sale reaches the open dashboard without a refresh.
    statSinks.at("b1").data(figures(4, 60, 0, 1));
    // No events are processed after the push, so the cards have to change within that call.
    EXPECT_EQ(cardValues(), (QStringList{"4", "€60.00", "12", "1"}));
    EXPECT_EQ(screen->statCards()->cards()[3]->data().accent, StatAccent::warning);
}

TEST_F(DashboardScreenTest, TheDebtBannerShowsWhatIsOwedAndOpensTheOutstandingSales) {
    // Half a cent still counts as nothing owed, while 0.006 is past the limit and is shown rounded
    // up to €0.01.
    figuresFor["b1"] = figures(1, 10, 0.005);
    open();
    EXPECT_FALSE(screen->debtBanner()->isVisible());

    statSinks.at("b1").data(figures(1, 10, 0.006));
    ASSERT_TRUE(screen->debtBanner()->isVisible());
    EXPECT_EQ(screen->debtBanner()->amountText(), "€0.01");

    statSinks.at("b1").data(figures(1, 10, 1234.5));
    EXPECT_EQ(screen->debtBanner()->amountText(), "€1,234.50");
    QTest::mouseClick(screen->debtBanner(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // The banner asks for the filtered list, but under the plain title "Sales".
    EXPECT_EQ(opened[0].first, DashboardTarget::outstandingSales);
    EXPECT_EQ(opened[0].second, "Sales");

    // Every ordered comparison with NaN is false, so an unusable amount must come out as nothing
    // to show.
    statSinks.at("b1").data(figures(1, 10, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(screen->debtBanner()->isVisible());
}

TEST_F(DashboardScreenTest, FailedFiguresShowAPanelWhoseRetryReadsAgain) {
    statsFailure = QStringLiteral("disk is gone");
    open();
    ASSERT_NE(screen->statsError(), nullptr);
    // The panel has to be on the page the stack currently shows, not merely exist somewhere in the
    // screen.
    EXPECT_EQ(shownStatsPage()->findChild<AppErrorPanel*>(), screen->statsError());
    EXPECT_EQ(screen->statsError()->message(), "Could not load dashboard: disk is gone");
    // The bar stays usable meanwhile.
    EXPECT_TRUE(screen->businessBar()->dropDown()->isEnabled());

    const int readsBefore = statReads;
    // Cleared before the click, because the retry runs the loader again and would otherwise fail
    // the same way.
    statsFailure.reset();
    QTest::mouseClick(screen->statsError()->retryButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // One click leads to exactly one further read.
    EXPECT_EQ(statReads, readsBefore + 1);
    EXPECT_TRUE(screen->statCards()->isVisible());
    EXPECT_EQ(cardValues()[0], "3");
}

// Sources whose values the test fixes outright, for states the selection
// rules pass through only briefly.
struct FixedSources {
    // An empty record stands for a business whose id is known but whose data is not there; a
    // listError makes the list fail while the id and the record still arrive. The loaders copy
    // both arguments, so these may be temporaries.
    explicit FixedSources(Scheduler& scheduler, std::optional<BusinessEntity> record,
                          std::optional<QString> listError = std::nullopt)
        : id(
              "id",
              [](LiveSink<std::optional<QString>> s) {
                  s.data(QStringLiteral("b1"));
                  return LiveSubscription();
              },
              scheduler)
        , business(
              "business",
              [record](LiveSink<std::optional<BusinessEntity>> s) {
                  s.data(record);
                  return LiveSubscription();
              },
              scheduler)
        , list(
              "list",
              [listError](LiveSink<BusinessList> s) {
                  if (listError)
                      s.error(std::make_exception_ptr(std::runtime_error(listError->toStdString())));
                  else
                      s.data({::quorvane::test::business("b1", "Harbour Café")});
                  return LiveSubscription();
              },
              scheduler, RetryPolicy::never()) {}

    AutoDisposeProvider<std::optional<QString>> id;
    // Hides the free function of the same name inside this struct, which is why the list loader
    // calls that one by its full path.
    AutoDisposeProvider<std::optional<BusinessEntity>> business;
    AutoDisposeProvider<BusinessList> list;
};

TEST_F(DashboardScreenTest, MoneyIsInDollarsWhileTheBusinessRecordIsMissing) {
    // The id still arrives, so the figures are read as usual, but there is no record to take a
    // currency from.
    FixedSources fixed(scheduler, std::nullopt);
    session.signIn(StaffRole::admin);
    openWith({fixed.id, fixed.business, fixed.list, stats, selected});
    EXPECT_EQ(cardValues()[1], "$42.50");
}

TEST_F(DashboardScreenTest, AFailedBusinessListShowsInTheBarAndLeavesTheFiguresAlone) {
    FixedSources fixed(scheduler, business("b1", "Harbour Café"), QStringLiteral("locked"));
    session.signIn(StaffRole::admin);
    openWith({fixed.id, fixed.business, fixed.list, stats, selected});
    // The list failed, so the message belongs in the bar. The figures hang on the id and the
    // record, both of which are present, and must not be replaced by an error panel.
    auto* error = screen->businessBar()->findChild<AppInlineErrorText*>();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->message(), "Could not load businesses: locked");
    EXPECT_EQ(cardValues(), (QStringList{"3", "€42.50", "12", "0"}));
    EXPECT_EQ(screen->statsError(), nullptr);
}

TEST_F(DashboardScreenTest, ANewLanguageRelabelsCardsSectionsBannerAndBar) {
    // The debt of 4 makes the banner appear and the failed list puts a message in the bar, so both
    // have a text to translate.
    figuresFor["b1"] = figures(1, 10, 4);
    FixedSources fixed(scheduler, business("b1", "Harbour Café"), QStringLiteral("locked"));
    session.signIn(StaffRole::admin);
    openWith({fixed.id, fixed.business, fixed.list, stats, selected});

    screen->setLocale(QLocale(QLocale::German));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->statCards()->cards()[0]->data().label, "Verkäufe heute");
    EXPECT_EQ(screen->findChild<QWidget*>("sectionHeading_sales")->findChild<QLabel*>("sectionTitle")->text(),
              "Verkäufe & Zahlungen");
    // Relabelling must replace the sections, not add a second set beside them.
    EXPECT_EQ(screen->sections().size(), 5);
    EXPECT_TRUE(screen->debtBanner()->accessibleName().startsWith("Offene Forderungen"));
    EXPECT_EQ(screen->businessBar()->findChild<AppInlineErrorText*>()->message(),
              "Die Unternehmen konnten nicht geladen werden: locked");
}

TEST_F(DashboardScreenTest, WithoutABusinessOnlyThePlaceholderShows) {
    // Emptied before the screen opens, because the list is sent as soon as the selection first
    // reads it.
    businesses.clear();
    open();
    auto* noBusiness = screen->findChild<QWidget*>("dashboardNoBusiness");
    ASSERT_TRUE(noBusiness->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("noBusinessTitle")->text(), "No business selected.");
    EXPECT_FALSE(screen->findChild<QWidget*>("dashboardAppBar")->isVisible());
    EXPECT_FALSE(screen->businessBar()->isVisible());
    // With no effective business there is no id to read figures for, so the loader must not run at
    // all.
    EXPECT_EQ(statReads, 0);
}

TEST_F(DashboardScreenTest, TheAdministratorSwitchesBusinessAndTheFiguresFollow) {
    open(StaffRole::admin);
    AppComboBox* dropDown = screen->businessBar()->dropDown();
    ASSERT_TRUE(dropDown->isEnabled());
    ASSERT_EQ(dropDown->count(), 2);
    EXPECT_EQ(dropDown->currentText(), "Harbour Café");

    // Changing the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the next line emits it to play that part.
    dropDown->setCurrentIndex(1);
    emit dropDown->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected.state(), QStringLiteral("b2"));
    EXPECT_EQ(dropDown->currentText(), "Pier Kiosk");
    // Figures and currency both change with the business: b2 has 7 sales and 900 in pounds.
    EXPECT_EQ(cardValues(), (QStringList{"7", "£900.00", "12", "0"}));
}

TEST_F(DashboardScreenTest, OtherRolesSeeTheBusinessButCannotSwitchOrAdd) {
    // Each pass replaces the screen with one opened for the next role, so nothing carries over
    // from the role before.
    for (const StaffRole role :
         {StaffRole::manager, StaffRole::cashier, StaffRole::waiter, StaffRole::kitchen}) {
        SCOPED_TRACE(staffRoleName(role).toStdString());
        open(role);
        EXPECT_EQ(screen->businessBar()->dropDown()->currentText(), "Harbour Café");
        EXPECT_FALSE(screen->businessBar()->dropDown()->isEnabled());
        EXPECT_FALSE(screen->businessBar()->addButton()->isVisible());
    }
    // With nobody signed in the bar stays locked as well, and two sections remain.
    session.staff.reset();
    openWith(selectionSources());
    EXPECT_FALSE(screen->businessBar()->dropDown()->isEnabled());
    EXPECT_EQ(screen->sections().size(), 2);
}

TEST_F(DashboardScreenTest, AddBusinessOpensThePageUntilThreeBusinessesExist) {
    open(StaffRole::admin);
    QTest::mouseClick(screen->businessBar()->addButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, DashboardTarget::addBusiness);
    // With two businesses there is room for a third, so the page opens and no warning appears.
    EXPECT_EQ(AppSnackBar::current(), nullptr);

    businesses.append(business("b3", "Dock Bar"));
    // Publishes the third business to the open screen. The button still takes the click, but now
    // leads to a warning, so the list of opened pages stays at one.
    listSink->data(businesses);
    QCoreApplication::processEvents();
    QTest::mouseClick(screen->businessBar()->addButton(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
    EXPECT_EQ(AppSnackBar::current()->message(), "This device can hold at most 3 businesses.");
}

TEST_F(DashboardScreenTest, AddBusinessStandsBesideTheDropDownFrom520Wide) {
    // Exactly at the limit: the button stands to the right of the drop-down's frame with their
    // bottom edges level.
    open(StaffRole::admin, 520);
    auto* button = screen->businessBar()->addButton();
    auto* frame = screen->businessBar()->dropDown()->parentWidget();
    EXPECT_EQ(button->geometry().bottom(), frame->geometry().bottom());
    EXPECT_GT(button->x(), frame->x());

    // One pixel narrower and the button moves below the frame and takes its full width.
    resizeTo(519);
    EXPECT_GT(button->y(), frame->geometry().bottom());
    EXPECT_EQ(button->width(), frame->width());
}

TEST_F(DashboardScreenTest, TilesPairUpFrom640WideAndAnOddLastOneTakesTheRow) {
    open(StaffRole::admin, 639);
    TileGrid* sales = grid("sales");
    ASSERT_NE(sales, nullptr);
    // Collects the distinct left edges of the tiles; a single one means a single column.
    std::set<int> lefts;
    for (ManagementTile* tile : sales->tiles())
        lefts.insert(tile->x());
    EXPECT_EQ(lefts.size(), 1u);

    resizeTo(640);
    const QList<ManagementTile*>& tiles = sales->tiles(); // five: two pairs and one alone
    // The checks below index up to the fifth tile, so the count is asserted first.
    ASSERT_EQ(tiles.size(), 5);
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
    EXPECT_EQ(tiles[0]->height(), tiles[1]->height());
    EXPECT_NE(tiles[0]->x(), tiles[1]->x());
    // The odd tile has no partner and spans the whole grid instead of half.
    EXPECT_EQ(tiles[4]->width(), sales->width());
    // The single Team tile always fills its row.
    EXPECT_EQ(grid("team")->tiles()[0]->width(), grid("team")->width());
}

// The chevron sits at the reading end; the texts must keep clear of it in
// both directions, at phone and tablet widths.
TEST_F(DashboardScreenTest, ChevronsKeepClearOfTheTextsInBothDirections) {
    // Something must be owed, or the banner would be hidden and its chevron could not be checked.
    figuresFor["b1"] = figures(1, 10, 25);
    // The direction applies to the whole application. The guard puts it back even when an ASSERT
    // leaves the test early, so later tests do not run mirrored.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set before the screen is built, so that it is laid out in this direction from the start.
        QApplication::setLayoutDirection(direction);
        open(StaffRole::admin, 420);
        for (const int width : {420, 760}) {
            resizeTo(width);
            QList<TappablePanel*> panels;
            for (ManagementTile* tile : screen->findChildren<ManagementTile*>())
                panels.append(tile);
            panels.append(screen->debtBanner());
            ASSERT_TRUE(screen->debtBanner()->isVisible());
            for (TappablePanel* panel : panels) {
                for (QLabel* label : panel->findChildren<QLabel*>()) {
                    // A hidden label takes up no place in the layout, so its old rectangle says
                    // nothing.
                    if (!label->isVisible()) continue;
                    EXPECT_FALSE(label->geometry().intersects(panel->chevronRect()))
                        << panel->objectName().toStdString() << " " << label->text().toStdString() << " at "
                        << width << (direction == Qt::RightToLeft ? " rtl" : " ltr");
                }
            }
        }
    }
}

TEST_F(DashboardScreenTest, ATileOpensItsPage) {
    open(StaffRole::admin);
    // The third catalogue tile. It leads to the tables because open() uses the restaurant flavour
    // unless told otherwise.
    QTest::mouseClick(grid("catalog")->tiles()[2], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, DashboardTarget::restaurantTables);
    EXPECT_EQ(opened[0].second, "Tables");

    // Keyboard alone: Enter on a focused tile.
    ManagementTile* staff = grid("team")->tiles()[0];
    // Key events are sent to the tile itself, which takes the focus first as it would when reached
    // with Tab.
    staff->setFocus(Qt::TabFocusReason);
    QTest::keyClick(staff, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].first, DashboardTarget::staff);
}

TEST_F(DashboardScreenTest, SigningInAsAnotherRoleRebuildsTheTiles) {
    open(StaffRole::cashier);
    // A cashier has no catalogue section, so there is no grid to find.
    EXPECT_EQ(grid("catalog"), nullptr);
    // The same screen stays open; the session's signal alone must bring in the administrator's
    // tiles and unlock the drop-down.
    session.signIn(StaffRole::admin);
    QCoreApplication::processEvents();
    ASSERT_NE(grid("team"), nullptr);
    EXPECT_TRUE(screen->businessBar()->dropDown()->isEnabled());
}

TEST_F(DashboardScreenTest, BusinessNamesAndThePairingCodeStayPlainText) {
    // Both texts look like markup. QLabel guesses the format by default and would turn such a code
    // into italics, so the subtitle's format is checked along with its text.
    businesses[0].name = QStringLiteral("<b>Bold</b> & Co");
    businesses[0].syncEnabled = true;
    businesses[0].syncCode = QStringLiteral("<i>AB2CD3EF45</i>");
    open(StaffRole::admin);
    EXPECT_EQ(screen->businessBar()->dropDown()->currentText(), "<b>Bold</b> & Co");
    const ManagementTile* pairing = grid("storeSetup")->tiles()[1];
    auto* subtitle = pairing->findChild<QLabel*>("tileSubtitle");
    EXPECT_EQ(subtitle->text(), "<i>AB2CD3EF45</i>");
    EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);
}

// The whole scope over a real database: what the counter does reaches the
// open dashboard.
class DashboardLiveTest : public AppScopeTest {
protected:
    DashboardLiveTest()
        : AppScopeTest(AppConfig::restaurant()) {}

    QStringList cardValues() const {
        QStringList values;
        for (StatCard* card : screen->statCards()->cards())
            values.append(card->data().value);
        return values;
    }
    // Completes a sale of one product and returns its id, waiting for the result. Paying less than
    // the total makes it a credit sale: sell(20, 5) records a "Credit" payment line of 20 with 5
    // paid, which leaves 15 owed, while sell(12, 12) is a cash sale.
    QString sell(double total, double paid) {
        const bool credit = paid < total;
        SaleDraft sale{.businessId = businessId,
                       .lines = {{productId, QStringLiteral("Soup"), total, 1}},
                       .payments = {{credit ? QStringLiteral("Credit") : QStringLiteral("Cash"), total}},
                       .paidAmount = paid,
                       .saleType = credit ? QStringLiteral("credit") : QStringLiteral("cash"),
                       .customerId = std::nullopt,
                       .userId = std::nullopt};
        return scope[salesRepositoryProvider].read()->completeSale(sale).result();
    }

    // Declared before the screen, which holds on to it and so has to be destroyed first.
    FakeShellSession session;
    QString businessId;
    QString productId;
    std::unique_ptr<DashboardScreen> screen;
};

TEST_F(DashboardLiveTest, SalesReachTheFiguresAndTheBannerWithoutARefresh) {
    const auto first = addBusiness(QStringLiteral("Harbour Bistro"));
    // Stored in the fixture because sell() and the product both refer to it.
    businessId = first.businessId;
    session.signIn(StaffRole::admin);
    screen = std::make_unique<DashboardScreen>(scope, session);
    screen->resize(1000, 800);
    screen->show();
    // The database answers later than the hand-fed sinks above, so the figures are waited for; if
    // they never match, the last values are printed.
    ASSERT_TRUE(waitUntil([&] {
        return cardValues() == QStringList{"0", "$0.00", "0", "0"};
    })) << cardValues().join(' ').toStdString();

    auto product =
        ProductsCompanion::insert(businessId, QStringLiteral("Soup"), 12, clock.now(), clock.now());
    // The id is chosen here rather than left to the insert, so that sell() can name the product.
    productId = generateUuid();
    product.id = productId;
    // Plenty of stock, so that selling one leaves the low stock figure at zero.
    product.stockQty = 40;
    db().products().insert(product).waitForFinished();
    // The product and the sale both reach the cards without the test touching the screen: one
    // sale, 12 taken, one product.
    sell(12, 12);
    EXPECT_TRUE(waitUntil([&] {
        return cardValues() == QStringList{"1", "$12.00", "1", "0"};
    })) << cardValues().join(' ').toStdString();
    EXPECT_FALSE(screen->debtBanner()->isVisible());

    const QString credit = sell(20, 5);
    // 20 sold with 5 paid, so 15 is owed.
    ASSERT_TRUE(waitUntil([&] { return screen->debtBanner()->isVisible(); }));
    EXPECT_EQ(screen->debtBanner()->amountText(), "$15.00");

    // A refunded part-paid sale is owed by nobody.
    scope[salesRepositoryProvider].read()->refundSale(businessId, credit, first.admin.id).waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !screen->debtBanner()->isVisible(); }));
    // Destroyed here, before the fixture takes down the scope and the database the screen listens
    // to.
    screen.reset();
}

TEST(StatCardGridLayout, ColumnsFollowTheAvailableWidth) {
    // Each pair of widths lies on either side of a limit: two columns from 600, four from 900, and
    // never three.
    const struct {
        int width;
        size_t columns;
    } cases[] = {{599, 1}, {600, 2}, {899, 2}, {900, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        StatCardGrid grid;
        // The height is asked for the same width, so the grid is tall enough for all the rows that
        // width leads to.
        grid.resize(c.width, grid.heightForWidth(c.width));
        grid.show();
        QCoreApplication::processEvents();
        // Cards in the same column share their left edge, so the number of distinct edges is the
        // number of columns.
        std::set<int> lefts;
        for (StatCard* card : grid.cards())
            lefts.insert(card->x());
        EXPECT_EQ(lefts.size(), c.columns);
        // Every card lies inside the grid, none overlap.
        for (StatCard* card : grid.cards())
            EXPECT_TRUE(grid.rect().contains(card->geometry()));
        EXPECT_FALSE(grid.cards()[0]->geometry().intersects(grid.cards()[1]->geometry()));
    }
}

// The cards are placed by hand: switching to or from Arabic must move them
// without waiting for a resize.
TEST(StatCardGridLayout, CardsFollowTheReadingDirectionWhenItChanges) {
    // 700 gives two columns and 1000 gives four, so the first two cards share a row in both cases
    // and their left edges can be compared.
    for (const int width : {700, 1000}) {
        SCOPED_TRACE(width);
        StatCardGrid grid;
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QCoreApplication::processEvents();
        const QList<StatCard*>& cards = grid.cards();
        EXPECT_LT(cards[0]->x(), cards[1]->x());
        // The size stays as it is, so no resize event can move the cards; the change of direction
        // has to do it.
        grid.setLayoutDirection(Qt::RightToLeft);
        QCoreApplication::processEvents();
        EXPECT_GT(cards[0]->x(), cards[1]->x());
        // The first card must land in the right half, not merely change places with its neighbour.
        EXPECT_GT(cards[0]->geometry().center().x(), grid.width() / 2);
        // Switching back is checked as well, so the cards must follow the direction both ways.
        grid.setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::processEvents();
        EXPECT_LT(cards[0]->x(), cards[1]->x());
    }
}

} // namespace

} // namespace quorvane::test
