/*
 * Runs the sales list, the payment lines and the tax and service report against a database whose
 * sales were made through the repository. A test makes its sales, signs a role in, builds a screen
 * and waits until it has loaded, since loading goes on from the event loop; it then finds widgets
 * by object name and compares their text or number. Exports pass through a share service that
 * writes into a temporary folder, where the files are read back. Further tests cover long lists, a
 * session without a business, the width of the filters and the way through the shell's pages.
 */
#include "features/sales/presentation/sale_detail_screen.h"
#include "features/sales/presentation/sales_list_screen.h"
#include "features/sales/reports/tax_service_report_screen.h"
#include "features/sales/reports/transactions_list_screen.h"

#include "core/config/app_config.h"
#include "core/utils/csv.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/sales/reports/tax_service_report_controller.h"
#include "features/sales/reports/transactions_list_controller.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_session.h"
#include "platform/linux/file_share_service.h"
#include "platform/platform_registry.h"
#include "support/app_scope_fixture.h"
#include "support/member_session.h"
#include "support/pdf_tools.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// A shop with one product, sales made through the real sale transactions and
// files shared into a folder, as on a desktop with QUORVANE_SHARE_DIR set.
class ReportScreensTest : public AppScopeTest {
protected:
    void SetUp() override {
        clock.set(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
        setup = addBusiness(u"Corner Shop"_s);
        auto product =
            ProductsCompanion::insert(setup.businessId, u"Platter"_s, 50.00, clock.now(), clock.now());
        // One id goes into both the row and productId, because sell names the product by
        // productId.
        product.id = productId = generateUuid();
        // Blocks until the row is stored; a sale made before that would refer to a product that is
        // not there.
        db().products().insert(product).waitForFinished();
        PlatformRegistry::instance().setShareService(std::make_shared<FileShareService>());
    }
    // The registry is one object for the whole process, so the service is taken out again before
    // the next test.
    void TearDown() override { PlatformRegistry::instance().setShareService(nullptr); }

    // Only the role changes; the id stays that of the admin, in whose name sell records its sales,
    // so a cashier signed in here is the one who made them. The member goes both into the session
    // handed to the screens and into the scope's auth provider, so that the two agree.
    void signIn(StaffRole role) {
        StaffEntity member = setup.admin;
        member.role = role;
        session.staff = member;
        scope[authSessionProvider].login(member);
    }
    // Sells one Platter at 50.00, blocks until the sale is stored and returns its id. The callers'
    // payments add up to the price with tax and service: 53.00 for a tax of 1.00 and a service
    // charge of 2.00.
    QString sell(QList<SalePaymentSplitInput> payments, double tax = 0, double service = 0) {
        return scope[salesRepositoryProvider]
            .read()
            ->completeSale({.businessId = setup.businessId,
                            .lines = {{productId, u"Platter"_s, 50.00, 1}},
                            .payments = std::move(payments),
                            .serviceChargeAmount = service,
                            .taxAmount = tax,
                            .saleType = u"cash"_s,
                            .customerId = std::nullopt,
                            .userId = setup.admin.id})
            .result();
    }
    // Widgets of an earlier redraw are hidden until they are deleted: only shown ones count.
    template <typename T = QWidget>
    static QList<T*> shown(QWidget& screen, const QString& name) {
        QCoreApplication::processEvents(); // new widgets show on the next turn
        QList<T*> found;
        for (T* child : screen.findChildren<T*>(name))
            if (child->isVisibleTo(&screen)) found << child;
        return found;
    }
    // Gives a null string when no such label is shown, so a comparison fails instead of the test
    // crashing.
    QString label(QWidget& screen, const QString& name) {
        const QList<QLabel*> found = shown<QLabel>(screen, name);
        return found.isEmpty() ? QString() : found.first()->text();
    }
    // The text stands in a label inside the badge, hence the second search.
    QString saleCount(QWidget& screen) {
        const QList<QWidget*> badge = shown(screen, u"taxServiceSaleCount"_s);
        return badge.isEmpty() ? QString() : badge.first()->findChild<QLabel*>()->text();
    }
    QString toast() const { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }
    QStringList sharedFiles() const { return QDir(shareDir.path()).entryList(QDir::Files); }
    // Takes the first file by name that ends in suffix; a missing or unreadable file gives empty
    // bytes.
    QByteArray sharedFile(const QString& suffix) const {
        for (const QString& name : sharedFiles()) {
            if (!name.endsWith(suffix)) continue;
            QFile file(QDir(shareDir.path()).filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return {};
    }
    // Triggers the entry directly instead of popping the menu up, so no popup has to be closed
    // afterwards. The entry is given by its object name.
    static void choose(ReportExportMenuButton* button, const QString& entry) {
        QMenu* menu = button->buildMenu();
        menu->findChild<QAction*>(entry)->trigger();
    }

    FirstBusinessSetupResult setup;
    QString productId;
    MemberSession session;
    // Has to come before shareEnv, whose initialiser reads the path. Members are destroyed in
    // reverse order, so the variable's override ends before the folder is removed.
    QTemporaryDir shareDir;
    ScopedEnv shareEnv{"QUORVANE_SHARE_DIR", shareDir.path().toUtf8()};
};

TEST_F(ReportScreensTest, AdminSeesSplitLinesWithTotalsAndExportsWhatIsShown) {
    // One sale paid 30.00 by card and 20.00 in cash shows as two lines, while the net total adds
    // them up to 50.00.
    sell({{u"Card"_s, 30.00}, {u"Cash"_s, 20.00}});
    signIn(StaffRole::admin);
    TransactionsListScreen screen(scope, session, {});
    screen.resize(1280, 800);
    screen.show();
    EXPECT_FALSE(screen.exportButton()->isEnabled()) << "nothing loaded yet";
    ASSERT_TRUE(waitUntil([&] { return screen.scaffold()->bodyName() == u"content"_s; }));
    EXPECT_EQ(shown<ReportStripeCard>(screen, u"transactionLineCard"_s).size(), 2);
    EXPECT_EQ(label(screen, u"transactionsNetTotal"_s), u"$50.00"_s);
    EXPECT_EQ(label(screen, u"transactionsNetTotalLines"_s), u"2 lines"_s);
    EXPECT_EQ(screen.findChild<QLabel*>(u"transactionsSubtitle"_s)->text(), u"Payment lines & splits"_s);
    ASSERT_TRUE(screen.exportButton()->isEnabled());

    screen.exportAs(ExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return sharedFiles().size() == 1; }));
    // The name carries the time of the export, so it is matched by its shape: eight digits, an
    // underscore and six digits.
    const QString name = sharedFiles().first();
    EXPECT_TRUE(QRegularExpression(u"^transactions_export_\\d{8}_\\d{6}\\.csv$"_s).match(name).hasMatch())
        << name.toStdString();
    QFile file(QDir(shareDir.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto records = csv::read(file.readAll());
    // Eight records in all for a sale with two payment lines, and the grand total has to be the
    // last of them.
    EXPECT_EQ(records.size(), 1 + 2 + 1 + 1 + 3);
    EXPECT_EQ(records.last(), (QStringList{u"Grand total"_s, u"50.00"_s}));

    // A search that matches nothing: the empty state, and nothing to export.
    screen.findChild<AppTextField*>(u"transactionsSearch"_s)->setText(u"zzz"_s);
    // The search works on the lines already loaded: nothing is awaited between typing and these
    // checks.
    EXPECT_EQ(shown(screen, u"transactionsEmpty"_s).size(), 1);
    EXPECT_EQ(shown(screen, u"transactionsTotalsBar"_s).size(), 0);
    screen.exportAs(ExportFormat::pdf);
    EXPECT_EQ(toast(), u"No transactions to export for selected filters."_s);
    // Still the one CSV from before: the refused PDF wrote no file.
    EXPECT_EQ(sharedFiles().size(), 1);
}

TEST_F(ReportScreensTest, CashierSeesOwnLinesWithoutTotals) {
    // Recorded under the admin's id, which signIn keeps when it changes the role, so this cashier
    // finds the sale among their own lines.
    sell({{u"Cash"_s, 50.00}});
    signIn(StaffRole::cashier);
    TransactionsListScreen screen(scope, session, {});
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.scaffold()->bodyName() == u"content"_s; }));
    EXPECT_EQ(screen.findChild<QLabel*>(u"transactionsSubtitle"_s)->text(), u"Your payment lines"_s);
    EXPECT_EQ(shown(screen, u"transactionsTotalsBar"_s).size(), 0);
    EXPECT_EQ(shown<ReportStripeCard>(screen, u"transactionLineCard"_s).size(), 1);
}

// Three lists over the same sales: more of them than a screen holds, and more
// than the pages of cards these lists once made at a time.
struct LongListCase {
    const char* name;
    // Object name of the AppListView inside the screen.
    const char* list;
    // Opens the screen; a tap on a card reports its sale through openSale.
    std::function<std::unique_ptr<QWidget>(AppScope&, ShellSession&, std::function<void(const QString&)>)>
        open;
    // False for the tax report, whose factory takes the callback without using it; the test then
    // scrolls to the end instead of going there by keyboard.
    bool cardsOpenTheSale;
    // GoogleTest finds this function by its name and prints the case's name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const LongListCase& c, std::ostream* os) { *os << c.name; }
};

// ReportScreensTest is already a fixture, so only the parameter half of TestWithParam is added to
// it.
class LongReportListTest : public ReportScreensTest, public ::testing::WithParamInterface<LongListCase> {};

TEST_P(LongReportListTest, MakesCardsOnlyOnScreenAndReachesTheOldestSale) {
    constexpr int kSales = 150;
    QStringList ids;
    for (int i = 0; i < kSales; ++i) {
        // Half a minute between sales gives each its own time, so that newest to oldest is a
        // definite order. 150 steps of 30 seconds are 75 minutes, from 10:30 to 11:45, so the
        // sales stay on one day.
        clock.set(clock.now().addSecs(30));
        ids << sell({{u"Cash"_s, 50.00}});
    }
    signIn(StaffRole::admin);
    // Declared before screen, whose callback writes to it, so it is still there when the screen is
    // destroyed.
    QString opened;
    std::unique_ptr<QWidget> screen =
        GetParam().open(scope, session, [&opened](const QString& id) { opened = id; });
    screen->resize(1280, 800);
    screen->show();
    auto* list = screen->findChild<AppListView*>(QString::fromLatin1(GetParam().list));
    ASSERT_NE(list, nullptr);
    // Each sale has a single payment, so the list of payment lines has one row for each sale too.
    ASSERT_TRUE(waitUntil([&] { return list->model() && list->model()->rowCount() == kSales; }));
    QCoreApplication::processEvents();
    // Some cards must exist first, otherwise a list that made none would pass the upper limit
    // below.
    ASSERT_FALSE(list->rowWidgets().isEmpty());
    EXPECT_LT(list->rowWidgets().size(), 40) << "cards for every sale";

    if (GetParam().cardsOpenTheSale) {
        // The keyboard goes from the newest card to the oldest and opens it.
        list->focusRow(0);
        // The focus moves to another card with the End key, so focusWidget is asked again before
        // each key.
        ASSERT_EQ(list->rowOf(screen->focusWidget()), 0);
        QTest::keyClick(screen->focusWidget(), Qt::Key_End);
        ASSERT_EQ(list->rowOf(screen->focusWidget()), kSales - 1);
        QTest::keyClick(screen->focusWidget(), Qt::Key_Return);
        // ids runs from oldest to newest and the list the other way round, so its last row, 149,
        // is ids[0].
        EXPECT_EQ(opened, ids.first());
    } else {
        // The cards of this report open nothing, so the bar is set to its end, and one turn of the
        // event loop lets the list make the cards there.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    QWidget* oldest = list->rowWidget(kSales - 1);
    ASSERT_NE(oldest, nullptr);
    EXPECT_TRUE(oldest->isVisible());
    // The limit holds at the far end as well: cards of rows scrolled past must not pile up.
    EXPECT_LT(list->rowWidgets().size(), 40);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LongReportListTest,
    ::testing::Values(
        LongListCase{"SalesList", "salesListScroll",
                     [](AppScope& scope, ShellSession& session, std::function<void(const QString&)> open) {
                         SalesListScreen::Actions actions;
                         actions.openSale = std::move(open);
                         return std::unique_ptr<QWidget>(
                             new SalesListScreen(scope, session, std::nullopt, std::move(actions)));
                     },
                     true},
        LongListCase{"Transactions", "transactionsScroll",
                     [](AppScope& scope, ShellSession& session, std::function<void(const QString&)> open) {
                         TransactionsListScreen::Actions actions;
                         actions.openSale = std::move(open);
                         return std::unique_ptr<QWidget>(
                             new TransactionsListScreen(scope, session, std::move(actions)));
                     },
                     true},
        LongListCase{"TaxReport", "taxServiceScroll",
                     [](AppScope& scope, ShellSession& session, std::function<void(const QString&)>) {
                         return std::unique_ptr<QWidget>(new TaxServiceReportScreen(scope, session, {}));
                     },
                     false}),
    [](const ::testing::TestParamInfo<LongListCase>& info) { return std::string(info.param.name); });

// No business is added and the session keeps its defaults, so the screens find nothing to report
// on.
class ReportScreensWithoutBusinessTest : public AppScopeTest {
protected:
    MemberSession session;
};

TEST_F(ReportScreensWithoutBusinessTest, BothReportsExplainAndOfferNoExport) {
    TransactionsListScreen transactions(scope, session, {});
    transactions.show();
    ASSERT_TRUE(waitUntil([&] { return transactions.scaffold()->bodyName() == u"noBusiness"_s; }))
        << transactions.scaffold()->bodyName().toStdString();
    EXPECT_FALSE(transactions.exportButton()->isVisible());
    TaxServiceReportScreen tax(scope, session, {});
    tax.show();
    ASSERT_TRUE(waitUntil([&] { return tax.scaffold()->bodyName() == u"noBusiness"_s; }));
    EXPECT_FALSE(tax.exportButton()->isVisible());
}

TEST_F(ReportScreensTest, TaxReportSwitchesMetricWithoutReloadingAndExportsItsCaption) {
    // 50.00 for the Platter, 1.00 tax and 2.00 service make the 53.00 paid. Tax and service differ
    // so that the total tells which metric is on screen.
    sell({{u"Cash"_s, 53.00}}, 1.00, 2.00);
    signIn(StaffRole::waiter);
    TaxServiceReportScreen screen(scope, session, {});
    screen.resize(800, 900);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.scaffold()->bodyName() == u"content"_s; }))
        << screen.scaffold()->bodyName().toStdString();
    EXPECT_EQ(screen.findChild<AppSegmentedControl*>(u"taxServiceRefundFilter"_s)->currentIndex(), 0);
    EXPECT_EQ(label(screen, u"taxServiceTotalTitle"_s), u"TAX TOTAL"_s);
    EXPECT_EQ(label(screen, u"taxServiceMetricTotal"_s), u"$1.00"_s);
    EXPECT_EQ(saleCount(screen), u"1 sale"_s);

    screen.metricSwitch()->setCurrentIndex(1);
    // Checked straight after the switch with no wait, so the new figures have to come from what is
    // already loaded.
    EXPECT_EQ(screen.scaffold()->bodyName(), u"content"_s) << "no reload";
    EXPECT_EQ(label(screen, u"taxServiceTotalTitle"_s), u"SERVICE FEE TOTAL"_s);
    EXPECT_EQ(label(screen, u"taxServiceMetricTotal"_s), u"$2.00"_s);

    screen.exportAs(ExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return sharedFiles().size() == 1; }));
    QFile file(QDir(shareDir.path()).filePath(sharedFiles().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The third column is named after the metric chosen on the screen, not after the tax it opened
    // with.
    EXPECT_TRUE(file.readAll().startsWith("Sale Number,Date,Service fee,Final Amount,Refunded\n"));

    // Refunded only: nothing today, and nothing to export.
    screen.findChild<AppSegmentedControl*>(u"taxServiceRefundFilter"_s)->setCurrentIndex(2);
    // Unlike the metric switch, this filter is given time to settle before the figures are
    // checked.
    ASSERT_TRUE(waitUntil([&] { return screen.scaffold()->bodyName() == u"content"_s; }));
    EXPECT_EQ(saleCount(screen), u"0 sales"_s);
    EXPECT_EQ(shown(screen, u"taxServiceEmpty"_s).size(), 1);
    screen.exportAs(ExportFormat::pdf);
    EXPECT_EQ(toast(), u"No rows to export for selected filters."_s);
}

TEST_F(ReportScreensTest, SalesListExportsWhatItListsFromItsMenu) {
    sell({{u"Cash"_s, 52.50}}, 2.50);
    // The comma in the name and the note that starts with an equals sign are there for the CSV:
    // one needs quotes, the other an apostrophe in front so that a spreadsheet does not calculate
    // it.
    auto expense = ExpensesCompanion::insert(setup.businessId, u"Rent, March"_s, 12.00, clock.now(),
                                             clock.now(), clock.now());
    expense.id = generateUuid();
    expense.note = u"=1+1"_s;
    db().expenses().insert(expense).waitForFinished();
    signIn(StaffRole::admin);
    SalesListScreen screen(scope, session);
    screen.resize(1280, 800);
    screen.show();
    EXPECT_FALSE(screen.exportButton()->isEnabled()) << "nothing loaded yet";
    ASSERT_TRUE(waitUntil([&] { return screen.exportButton()->isEnabled(); }));
    EXPECT_EQ(shown(screen, u"saleCard"_s).size(), 1);

    choose(screen.exportButton(), u"reportExportCsv"_s);
    ASSERT_TRUE(waitUntil([&] { return sharedFiles().size() == 1; }));
    EXPECT_TRUE(
        QRegularExpression(u"^sales_export_\\d{8}_\\d{6}\\.csv$"_s).match(sharedFiles().first()).hasMatch())
        << sharedFiles().first().toStdString();
    const QByteArray bytes = sharedFile(u".csv"_s);
    EXPECT_TRUE(bytes.contains("\"Rent, March\""));
    EXPECT_TRUE(bytes.contains(",'=1+1,")) << "a formula is written as text";
    const auto records = csv::read(bytes);
    // Asserted, as the lines below index into the records.
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first().size(), 11);
    EXPECT_EQ(records[1].size(), 11) << "the listed sale";
    EXPECT_EQ(records[1][9], u"No"_s);
    EXPECT_TRUE(records.contains(QStringList{u"Tax total"_s, u"2.50"_s}));
    // 52.50 received less the expense of 12.00.
    EXPECT_TRUE(records.contains(QStringList{u"Net after expenses"_s, u"40.50"_s}));

    choose(screen.exportButton(), u"reportExportPdf"_s);
    ASSERT_TRUE(waitUntil([&] { return sharedFiles().size() == 2; }));
    // The text is read back out of the finished PDF, so the title and the expense are looked for
    // in what was shared, not in the data behind it.
    const PdfTools pdf(sharedFile(u".pdf"_s));
    EXPECT_TRUE(pdf.text().contains(u"Corner Shop - Sales Export"_s)) << pdf.text().toStdString();
    EXPECT_TRUE(pdf.text().contains(u"Rent, March"_s));

    // A search that matches nothing leaves nothing to write.
    screen.findChild<AppTextField*>(u"salesSearch"_s)->setText(u"zzz"_s);
    choose(screen.exportButton(), u"reportExportCsv"_s);
    EXPECT_EQ(toast(), u"No sales to export for the selected filters."_s);
    // Two as before: the refused export shared nothing.
    EXPECT_EQ(sharedFiles().size(), 2);
}

// The customer filter offers every customer of the business, with the phone
// where there is one; a choice narrows the list, and a customer added while
// it is shown joins the choices without losing the one chosen.
TEST_F(ReportScreensTest, SalesListCustomerFilterFollowsTheCustomerList) {
    const auto addCustomer = [&](const QString& name, std::optional<QString> phone) {
        auto row = CustomersCompanion::insert(setup.businessId, name, clock.now());
        row.id = generateUuid();
        row.phone = std::move(phone);
        db().customers().insert(row).waitForFinished();
        return row.id.value();
    };
    const QString ada = addCustomer(u"Ada"_s, u"555 0101"_s);
    addCustomer(u"Bo"_s, std::nullopt);
    sell({{u"Cash"_s, 50.00}});
    // Called directly because sell gives no customer; this is the one sale the filter has to find.
    scope[salesRepositoryProvider]
        .read()
        ->completeSale({.businessId = setup.businessId,
                        .lines = {{productId, u"Platter"_s, 50.00, 1}},
                        .payments = {{u"Cash"_s, 50.00}},
                        .saleType = u"cash"_s,
                        .customerId = ada,
                        .userId = setup.admin.id})
        .waitForFinished();
    signIn(StaffRole::admin);
    SalesListScreen screen(scope, session);
    screen.resize(1280, 800);
    screen.show();
    auto* filter = screen.findChild<QComboBox*>(u"salesCustomerFilter"_s);
    ASSERT_NE(filter, nullptr);
    const auto choices = [&] {
        QStringList texts;
        for (int i = 0; i < filter->count(); ++i)
            texts << filter->itemText(i);
        return texts;
    };
    // The customers arrive some time after the screen is shown, and Bo's entry is the sign that
    // the box has been filled.
    ASSERT_TRUE(waitUntil([&] { return filter->isVisibleTo(&screen) && choices().contains(u"Bo"_s); }));
    EXPECT_EQ(filter->currentIndex(), 0);
    const QStringList offered = choices();
    EXPECT_EQ(offered.first(), u"All customers"_s);
    EXPECT_TRUE(offered.contains(u"Ada \u00B7 555 0101"_s)) << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered.contains(u"Bo"_s));
    ASSERT_TRUE(waitUntil([&] { return shown(screen, u"saleCard"_s).size() == 2; }));

    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit filter->activated(int(offered.indexOf(u"Ada \u00B7 555 0101"_s)));
    // First the filter, then the end of loading: asked the other way round, isLoading could be
    // false because the load had not begun.
    ASSERT_TRUE(waitUntil([&] { return screen.controller().customerFilter() == ada; }));
    ASSERT_TRUE(waitUntil([&] { return !screen.controller().isLoading(); }));
    EXPECT_EQ(shown(screen, u"saleCard"_s).size(), 1);

    addCustomer(u"Cy"_s, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return filter->count() == offered.size() + 1; }));
    // The choice is compared by text and id rather than by index, since a new name may shift the
    // entries.
    EXPECT_EQ(filter->currentText(), u"Ada \u00B7 555 0101"_s);
    EXPECT_EQ(screen.controller().customerFilter(), ada);
}

// The side pane is 320 or 360 wide: its filters wrap to fit rather than run
// under its edge.
TEST_F(ReportScreensTest, FiltersFitTheSidePane) {
    signIn(StaffRole::admin);
    SalesListScreen sales(scope, session);
    TransactionsListScreen transactions(scope, session, {});
    const std::pair<QWidget*, QString> screens[] = {{&sales, u"salesFilterPanel"_s},
                                                    {&transactions, u"transactionsFilterPanel"_s}};
    for (const auto& [screen, panelName] : screens) {
        for (const int width : {960, 1280}) {
            screen->resize(width, 800);
            screen->show();
            auto* panel = screen->findChild<QWidget*>(panelName);
            ASSERT_NE(panel, nullptr);
            // Layouts can take several turns of the event loop to settle, so the width is given up
            // to a second. An EXPECT lets the remaining pairs of screen and width be tried after a
            // failure.
            EXPECT_TRUE(waitUntil([&] { return panel->width() <= panel->parentWidget()->width(); },
                                  std::chrono::seconds(1)))
                << panelName.toStdString() << " at " << width << ": " << panel->width() << " in "
                << panel->parentWidget()->width();
        }
    }
}

// Arabic chip labels are longer than the side pane leaves room for: the row
// scrolls instead of squeezing the chips and cutting their labels.
TEST_F(ReportScreensTest, PaymentStatusChipsKeepWholeLabelsInArabic) {
    QLocale::setDefault(QLocale(QLocale::Arabic));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Locale and layout direction belong to the whole process. The guard sets them back even when
    // an ASSERT leaves the test early, and as it is declared before the screen it runs after the
    // screen is gone.
    const auto restore = qScopeGuard([] {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    sell({{u"Cash"_s, 50.00}});
    signIn(StaffRole::admin);
    SalesListScreen sales(scope, session);
    sales.resize(1280, 800);
    sales.show();
    ASSERT_TRUE(waitUntil([&] { return sales.exportButton()->isEnabled(); }));
    const QList<QWidget*> row = shown(sales, u"salesStatusChips"_s);
    ASSERT_EQ(row.size(), 1);
    const QList<QAbstractButton*> chips = row.first()->findChildren<QAbstractButton*>();
    ASSERT_EQ(chips.size(), 5);
    // A chip narrower than its size hint has no room for its whole label; the names are collected
    // for the failure message.
    const auto squeezed = [&] {
        QStringList names;
        for (QAbstractButton* chip : chips)
            if (chip->width() < chip->sizeHint().width()) names << chip->objectName();
        return names;
    };
    EXPECT_TRUE(waitUntil([&] { return squeezed().isEmpty(); }, std::chrono::seconds(1)))
        << squeezed().join(u' ').toStdString();
    // A picture is saved only when the variable is set; it has no part in the result.
    if (const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        sales.grab().save(dir + u"/sales_list_ar.png"_s);
}

// The pages as the shell stacks them: sales list, payment lines, one sale, and back.
TEST_F(ReportScreensTest, CashierReachesTheSaleBehindAPaymentLineAndComesBack) {
    sell({{u"Card"_s, 30.00}, {u"Cash"_s, 20.00}});
    signIn(StaffRole::cashier);
    RoleBasedShell shell(AppConfig::retail(), session, ShellCountFeeds{});
    shell.resize(1280, 800);
    shell.show();
    SalesListScreen::Actions actions;
    // Only back is given, so the button for the payment lines falls to the screen's own default,
    // which opens the next page in the shell.
    actions.back = [&shell] { shell.popPage(); };
    auto* list = new SalesListScreen(scope, session, std::nullopt, std::move(actions));
    shell.pushPage(list);
    ASSERT_TRUE(waitUntil([&] { return list->exportButton()->isEnabled(); }));
    // A cashier gets the way to the payment lines but not the one to the expenses.
    EXPECT_TRUE(shown(*list, u"salesTransactionsButton"_s).size() == 1);
    EXPECT_TRUE(shown(*list, u"salesExpensesButton"_s).isEmpty());

    QTest::mouseClick(list->findChild<QAbstractButton*>(u"salesTransactionsButton"_s), Qt::LeftButton);
    // The new page is on top as soon as the click returns; the cast gives null if it is another
    // kind of page.
    auto* lines = qobject_cast<TransactionsListScreen*>(shell.currentPage());
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(waitUntil([&] { return lines->scaffold()->bodyName() == u"content"_s; }));
    const QList<ReportStripeCard*> cards = shown<ReportStripeCard>(*lines, u"transactionLineCard"_s);
    ASSERT_EQ(cards.size(), 2);
    // Both cards belong to the same sale, so either would do.
    QTest::mouseClick(cards.first(), Qt::LeftButton);
    auto* detail = qobject_cast<SaleDetailScreen*>(shell.currentPage());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detail->controller().sale().has_value(); }));

    QTest::mouseClick(detail->findChild<QAbstractButton*>(u"saleDetailBack"_s), Qt::LeftButton);
    // The same object as before: the page below was kept, not built again.
    EXPECT_EQ(shell.currentPage(), lines);
    QTest::mouseClick(lines->findChild<QAbstractButton*>(u"transactionsBack"_s), Qt::LeftButton);
    EXPECT_EQ(shell.currentPage(), list);
}

} // namespace
} // namespace quorvane::test
