/*
 * Drives the business reports screen with real sales in a test database and checks its layout,
 * reloads, exports and the state without a business. The main fixture seeds a shop and logs in its
 * admin; a test then adds what it needs, builds the screen, waits for the body named content and
 * looks at child widgets found by type or object name. Data must be written before the screen is
 * shown, since showing it starts the load. Exports end up as files in a temporary folder, where
 * the tests count and read them. One test swaps in a repository that holds back its answers, which
 * makes the loading state last long enough to inspect.
 */
#include "features/reports/presentation/business_reports_screen.h"

#include "core/utils/csv.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_snack_bar.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/reports/data/business_report_repository_impl.h"
#include "features/reports/presentation/business_reports_controller.h"
#include "features/reports/presentation/report_cards.h"
#include "features/reports/presentation/report_row_list.h"
#include "features/reports/reports_providers.h"
#include "features/sales/presentation/report_period_chips.h"
#include "features/sales/reports/report_exporter.h"
#include "features/sales/reports/report_screen_parts.h"
#include "features/sales/sales_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "platform/linux/file_share_service.h"
#include "platform/platform_registry.h"
#include "support/app_scope_fixture.h"
#include "support/member_session.h"
#include "support/scoped_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// A shop with one product, sold through the real sale transaction, sharing
// files into a folder as a desktop with QUORVANE_SHARE_DIR set does.
class BusinessReportsScreenTest : public AppScopeTest {
protected:
    void SetUp() override {
        // The fixed time makes the export name predictable: 2026-12-15 10:00 becomes
        // 20261215_100000 in the CSV test.
        clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        setup = addBusiness(u"Corner Shop"_s);
        auto product =
            ProductsCompanion::insert(setup.businessId, u"Platter, large"_s, 50.00, clock.now(), clock.now());
        // The id is set here, not left to the insert, so that sell() can name the same product.
        product.id = productId = generateUuid();
        product.costPrice = 20.0;
        product.stockQty = qint64(3);
        db().products().insert(product).waitForFinished();
        PlatformRegistry::instance().setShareService(std::make_shared<FileShareService>());
        // The admin goes both into the session handed to the screen and into the scope's login, so
        // the two agree on who is using it.
        session.staff = setup.admin;
        scope[authSessionProvider].login(setup.admin);
    }
    // The registry is one instance shared by the whole process, so the share service is taken out
    // again before the next test.
    void TearDown() override { PlatformRegistry::instance().setShareService(nullptr); }

    // Sells one platter for 50.00 in cash. The closing result() blocks until the sale is done, so
    // a screen opened afterwards finds it.
    void sell() {
        scope[salesRepositoryProvider]
            .read()
            ->completeSale({.businessId = setup.businessId,
                            .lines = {{productId, u"Platter, large"_s, 50.00, 1}},
                            .payments = {{u"Cash"_s, 50.00}},
                            .saleType = u"cash"_s,
                            .customerId = std::nullopt,
                            .userId = setup.admin.id})
            .result();
    }
    // Gives false when the wait runs out, so callers assert on it before they touch any card.
    bool showsReport(BusinessReportsScreen& screen) {
        return waitUntil([&] { return screen.bodyName() == u"content"_s; });
    }
    // Titles of the cards not hidden within the screen. Pending events run first, so that a resize
    // just made has reached the layout before positions are read.
    QStringList cardTitles(BusinessReportsScreen& screen) {
        QCoreApplication::processEvents();
        QList<ReportCard*> cards;
        for (ReportCard* card : screen.findChildren<ReportCard*>())
            if (card->isVisibleTo(&screen)) cards << card;
        // In reading order: by column, then top to bottom.
        std::stable_sort(cards.begin(), cards.end(), [&](ReportCard* a, ReportCard* b) {
            // Cards may sit in different parents, so both corners are mapped to the screen before
            // they are compared. The upper card comes first, and at equal height the one further
            // left.
            const QPoint pa = a->mapTo(&screen, QPoint());
            const QPoint pb = b->mapTo(&screen, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList titles;
        for (ReportCard* card : cards)
            titles << card->title();
        return titles;
    }
    QStringList sharedFiles() const { return QDir(shareDir.path()).entryList(QDir::Files); }
    // An empty string stands for no snack bar on show, which spares the tests a null check.
    QString toast() const { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    FirstBusinessSetupResult setup;
    QString productId;
    MemberSession session;
    // Must stay declared before shareEnv, which reads its path while being constructed. Members
    // are destroyed in reverse, so the override also ends before the folder is deleted.
    QTemporaryDir shareDir;
    ScopedEnv shareEnv{"QUORVANE_SHARE_DIR", shareDir.path().toUtf8()};
};

TEST_F(BusinessReportsScreenTest, ElevenCardsInOneColumnBelow1100AndTwoFromIt) {
    sell();
    BusinessReportsScreen screen(scope, session, {});
    // One pixel short of the width at which the second column appears.
    screen.resize(1099, 800);
    screen.show();
    // Checked before any waiting, while the load has not yet been delivered.
    EXPECT_EQ(screen.bodyName(), u"loading"_s);
    ASSERT_TRUE(showsReport(screen));
    EXPECT_FALSE(screen.isWide());
    const QStringList narrow = cardTitles(screen);
    ASSERT_EQ(narrow.size(), 11);
    const AppLocalizations texts(AppLanguage::en);
    EXPECT_EQ(narrow.last(), texts.paymentMethodReport()); // after the low-stock card here
    EXPECT_EQ(narrow[narrow.size() - 2], texts.lowStockAlert());

    screen.resize(1100, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.isWide());
    const QStringList wide = cardTitles(screen);
    ASSERT_EQ(wide.size(), 11);
    // In two columns the payment card moves up from the end to the place right after
    // profitability, so the card count stays the same while the order changes.
    EXPECT_EQ(wide.indexOf(texts.paymentMethodReport()),
              wide.indexOf(texts.productProfitabilityReport()) + 1);
}

// The period chips wrap in the narrow side column; the refund filter follows
// them directly, with every chip whole inside the panel.
TEST_F(BusinessReportsScreenTest, TheFilterPanelHoldsEveryChipWholeWithTheRefundFilterRightUnder) {
    BusinessReportsScreen screen(scope, session, {});
    // The first two widths give the two-column layout and 700 the single column. The same screen
    // is resized throughout, so the chips have to wrap afresh.
    for (const int width : {1366, 1100, 700}) {
        SCOPED_TRACE(width);
        screen.resize(width, 800);
        screen.show();
        ASSERT_TRUE(showsReport(screen));
        QCoreApplication::processEvents();
        auto* panel = screen.findChild<QWidget*>(u"businessReportsFilters"_s);
        auto* refund = screen.findChild<QWidget*>(u"businessReportsRefundFilter"_s);
        ASSERT_TRUE(panel && refund);
        int chipsBottom = 0;
        const QList<QAbstractButton*> chips =
            screen.findChild<ReportPeriodChips*>()->findChildren<QAbstractButton*>();
        ASSERT_EQ(chips.size(), 5);
        for (QAbstractButton* chip : chips) {
            // The chip's rectangle in panel coordinates; contains() then fails if even one edge is
            // cut off.
            const QRect inPanel(chip->mapTo(panel, QPoint()), chip->size());
            EXPECT_TRUE(panel->rect().contains(inPanel)) << chip->text().toStdString();
            chipsBottom = std::max(chipsBottom, inPanel.bottom());
        }
        // QRect::bottom() is the last row inside the chip, so a filter touching the chips has a
        // gap of 1: chips ending at row 99 and a filter starting at row 100. Zero or less would
        // mean overlap.
        const int gap = refund->mapTo(panel, QPoint()).y() - chipsBottom;
        EXPECT_GT(gap, 0);
        EXPECT_LE(gap, 24);
    }
}

TEST_F(BusinessReportsScreenTest, ALongCardScrollsInsideThePageAndKeepsItsPlaceThroughAnExport) {
    sell();
    // The alert level a new shop gets at onboarding; the test business has none.
    const auto businesses = scope[businessRepositoryProvider].read();
    BusinessEntity business = businesses->getById(setup.businessId).result().value();
    business.minStockQuantityAlert = 10;
    businesses->update(business).waitForFinished();
    for (int i = 0; i < 300; ++i) {
        auto product =
            ProductsCompanion::insert(setup.businessId, u"Spice %1"_s.arg(i), 2.0, clock.now(), clock.now());
        // Stock runs from 0 to 4, below the alert level of 10. With the platter, which starts at
        // 3, that makes the 301 rows expected below.
        product.stockQty = qint64(i % 5);
        db().products().insert(product).waitForFinished();
    }
    BusinessReportsScreen screen(scope, session, {});
    screen.resize(1366, 768);
    screen.show();
    ASSERT_TRUE(showsReport(screen));
    QCoreApplication::processEvents();
    auto* lowStock = screen.findChild<ReportRowList*>(u"lowStockRows"_s);
    ASSERT_TRUE(lowStock);
    EXPECT_EQ(lowStock->rows()->rowCount(), 301);
    auto* page = screen.findChild<QScrollArea*>(u"businessReportsContent"_s);
    // The list may take up to 60 percent of the visible page height; the extra 1 allows for
    // rounding to whole pixels.
    EXPECT_LE(lowStock->height(), page->viewport()->height() * 0.6 + 1);
    EXPECT_TRUE(lowStock->verticalScrollBar()->isVisible());

    // A position away from the top, so that a list rebuilt or reset by the export would show.
    lowStock->verticalScrollBar()->setValue(1000);
    screen.exportAs(ExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return !screen.exporter().isRunning(); }));
    EXPECT_EQ(sharedFiles().size(), 1);
    // The same pointer means the widget itself survived the export, not just that an equal one
    // took its place.
    EXPECT_EQ(screen.findChild<ReportRowList*>(u"lowStockRows"_s), lowStock);
    EXPECT_EQ(lowStock->verticalScrollBar()->value(), 1000);
}

TEST_F(BusinessReportsScreenTest, TheTopTenCardsShowTheirRowsWhole) {
    // One sale of twelve products: ten best, ten worst, ten most profitable.
    QList<CartLine> lines;
    for (int i = 0; i < 12; ++i) {
        auto product =
            ProductsCompanion::insert(setup.businessId, u"Spice %1"_s.arg(i), 2.0, clock.now(), clock.now());
        const QString id = generateUuid();
        product.id = id;
        product.stockQty = qint64(100);
        db().products().insert(product).waitForFinished();
        // Quantities run from 1 to 12, 78 units in all, so at 2.00 apiece the sale comes to the
        // 156.00 paid below. The stock of 100 covers the largest line.
        lines.append({id, u"Spice %1"_s.arg(i), 2.0, i + 1});
    }
    scope[salesRepositoryProvider]
        .read()
        ->completeSale({.businessId = setup.businessId,
                        .lines = lines,
                        .payments = {{u"Cash"_s, 156.0}},
                        .saleType = u"cash"_s,
                        .customerId = std::nullopt,
                        .userId = setup.admin.id})
        .result();
    BusinessReportsScreen screen(scope, session, {});
    screen.resize(1366, 768);
    screen.show();
    ASSERT_TRUE(showsReport(screen));
    QCoreApplication::processEvents();
    for (const QString& name : {u"topProductsRows"_s, u"worstProductsRows"_s, u"profitabilityRows"_s}) {
        auto* list = screen.findChild<ReportRowList*>(name);
        ASSERT_TRUE(list) << name.toStdString();
        EXPECT_EQ(list->rows()->rowCount(), 10) << name.toStdString();
        // A scroll bar maximum of 0 means there is nothing to scroll, so all ten rows fit in view.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << name.toStdString();
    }
}

// Lets the real reads through only when the test opens the gate.
class GatedReports : public BusinessReportRepository {
public:
    explicit GatedReports(std::shared_ptr<BusinessReportRepository> real)
        : m_real(std::move(real)) {}
    QFuture<ReportBundle> loadReport(const QString& businessId, const SaleListFilter& filter,
                                     qint64 lowStockThreshold, const ReportLabels& labels) override {
        // The read itself runs at once and blocks; just the delivery is held back. A released
        // report therefore shows the data as it was when asked for, not when released.
        ReportBundle bundle = m_real->loadReport(businessId, filter, lowStockThreshold, labels).result();
        // QPromise can be moved but not copied, so a shared pointer lets it live in a QList.
        auto promise = std::make_shared<QPromise<ReportBundle>>();
        promise->start();
        held.append({promise, bundle});
        return promise->future();
    }
    // Answers the requests held so far, in the order they came. Later ones wait for another call.
    void release() {
        for (auto& [promise, bundle] : held) {
            promise->addResult(bundle);
            promise->finish();
        }
        held.clear();
    }
    // Public so that a test can wait until a request has arrived.
    QList<std::pair<std::shared_ptr<QPromise<ReportBundle>>, ReportBundle>> held;

private:
    std::shared_ptr<BusinessReportRepository> m_real;
};

TEST_F(BusinessReportsScreenTest, ShowsOnlyTheSpinnerWhileAReloadRunsAndThenTheNewReport) {
    sell();
    auto gate = std::make_shared<GatedReports>(std::make_shared<BusinessReportRepositoryImpl>(db()));
    // Has to come before the screen is built, so that its first load already goes through the
    // gate.
    scope.overrideWith(businessReportRepositoryProvider, std::shared_ptr<BusinessReportRepository>(gate));
    BusinessReportsScreen screen(scope, session, {});
    screen.resize(1280, 800);
    screen.show();
    // Releasing before the request has arrived would release nothing and leave the screen loading.
    ASSERT_TRUE(waitUntil([&] { return !gate->held.isEmpty(); }));
    gate->release();
    ASSERT_TRUE(showsReport(screen));
    screen.periodChips()->setPeriod(ReportPeriod::all);
    EXPECT_EQ(screen.bodyName(), u"loading"_s);
    EXPECT_FALSE(screen.exportButton()->isEnabled());
    // An export asked for during a reload must not start, even when called directly and not
    // through the disabled button.
    screen.exportAs(ExportFormat::csv);
    EXPECT_FALSE(screen.exporter().isRunning());
    // There is no wait here, so the test relies on setPeriod() having made its request before
    // returning.
    gate->release();
    ASSERT_TRUE(showsReport(screen));
    EXPECT_EQ(screen.controller().bundle()->saleCount, 1);
    EXPECT_TRUE(screen.exportButton()->isEnabled());
}

TEST_F(BusinessReportsScreenTest, ExportsTheReportShownAsCsvAndPdf) {
    sell();
    BusinessReportsScreen screen(scope, session, {});
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(showsReport(screen));
    screen.exportAs(ExportFormat::csv);
    screen.exportAs(ExportFormat::pdf); // ignored: one export at a time
    ASSERT_TRUE(waitUntil([&] { return !screen.exporter().isRunning(); }));
    // A single CSV file also shows that the PDF request was dropped and not queued.
    ASSERT_EQ(sharedFiles(), QStringList{u"business_reports_20261215_100000.csv"_s});
    QFile file(QDir(shareDir.path()).filePath(sharedFiles().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = csv::read(file.readAll());
    EXPECT_EQ(rows[1], (QStringList{u"Profit"_s, u"Revenue"_s, u"50.00"_s}));
    // Section, product, quantity and amount. The comma in the product name has to survive as part
    // of one field, which tests the quoting as well.
    EXPECT_TRUE(rows.contains(QStringList{u"Best sellers"_s, u"Platter, large"_s, u"1"_s, u"50.00"_s}));
    EXPECT_TRUE(rows.contains(QStringList{u"Payment methods"_s, u"Cash"_s, u"1"_s, u"50.00"_s}));
}

TEST_F(BusinessReportsScreenTest, APeriodWithoutSalesExportsNothing) {
    BusinessReportsScreen screen(scope, session, {});
    screen.resize(1280, 800);
    screen.show();
    ASSERT_TRUE(showsReport(screen));
    screen.exportAs(ExportFormat::pdf);
    EXPECT_EQ(toast(), u"No report data to export."_s);
    // The condition is never met, so this just lets events run for 50 ms, time for a wrongly
    // started export to leave a file. The result is ignored on purpose.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(sharedFiles().isEmpty());
}

class BusinessReportsWithoutBusinessTest : public AppScopeTest {
protected:
    // Left as constructed, with no staff member set, which leads the screen to its noBusiness
    // body.
    MemberSession session;
};

TEST_F(BusinessReportsWithoutBusinessTest, ShowsThePanelWithoutRetryOrExport) {
    BusinessReportsScreen screen(scope, session, {});
    screen.resize(800, 600);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.bodyName() == u"noBusiness"_s; }))
        << screen.bodyName().toStdString();
    EXPECT_FALSE(screen.exportButton()->isVisible());
    const auto* panel = screen.findChild<AppErrorPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->message(), u"No business selected."_s);
    EXPECT_EQ(panel->retryButton(), nullptr);
}

} // namespace
} // namespace quorvane::test
