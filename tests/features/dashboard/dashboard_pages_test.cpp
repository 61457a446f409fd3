/*
 * Checks which page widget each tested dashboard target yields and that the page's back button
 * runs the close callback once per click. The fixture builds a page through dashboardPageFor from
 * a target, a title, the app scope, a session and a callback that raises a counter. Tests identify
 * the page by type or class name, click its back button by object name and compare the counter.
 * The camera test takes another road: it shows a whole shell and walks from the catalogue to the
 * product form and on to the barcode scanner, with a fake platform in place of the device.
 */
#include "features/dashboard/presentation/dashboard_pages.h"

#include "core/widgets/app_text_field.h"
#include "features/business/presentation/add_business_screen.h"
#include "features/categories/presentation/categories_list_screen.h"
#include "features/inventory/presentation/stock_adjustment_history_screen.h"
#include "features/inventory/presentation/stock_adjustment_screen.h"
#include "features/products/presentation/barcode_scanner_screen.h"
#include "features/products/presentation/product_form_screen.h"
#include "features/products/presentation/products_list_screen.h"
#include "features/sales/presentation/sales_list_screen.h"
#include "features/shell/presentation/role_based_shell.h"
#include "features/shell/presentation/shell_placeholder_screen.h"
#include "features/shell/presentation/shell_session.h"
#include "features/staff/presentation/staff_management_screen.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QTest>

namespace quorvane::test {

namespace {

// Nobody is signed in and no business is chosen, which is enough for pages whose back button does
// not depend on membership.
class NobodySession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return std::nullopt; }
    std::optional<QString> effectiveBusinessId() const override { return std::nullopt; }
    void signOut() override {}
};

// An administrator of one shop: pages that show their title bar only to a member.
class AdministratorSession : public ShellSession {
public:
    // Builds the same member anew on each call. Its businessId equals what effectiveBusinessId
    // returns, so member and chosen business agree.
    std::optional<StaffEntity> currentStaff() const override {
        StaffEntity ada;
        ada.id = QStringLiteral("ada");
        ada.businessId = QStringLiteral("shop");
        ada.displayName = QStringLiteral("Ada");
        ada.role = StaffRole::admin;
        ada.isActive = true;
        return ada;
    }
    std::optional<QString> effectiveBusinessId() const override { return QStringLiteral("shop"); }
    void signOut() override {}
};

class DashboardPagesTest : public AppScopeTest {
protected:
    NobodySession session;
    // Starts at zero for each test, because GoogleTest makes a new fixture object every time.
    // Tests that loop over pages compare with the value just before the click.
    int closes = 0;

    std::unique_ptr<QWidget> pageFor(DashboardTarget target, const QString& title) {
        return pageFor(target, title, session);
    }
    // The session is passed by reference, so a caller declares it before the page, which then goes
    // first. The callback captures the fixture, so the page must not outlive that either.
    std::unique_ptr<QWidget> pageFor(DashboardTarget target, const QString& title, ShellSession& as) {
        return std::unique_ptr<QWidget>(dashboardPageFor(target, title, scope, as, [this] { ++closes; }));
    }
};

TEST_F(DashboardPagesTest, AddBusinessOpensTheFormAndItsBackClosesIt) {
    const auto page = pageFor(DashboardTarget::addBusiness, QStringLiteral("Add business"));
    auto* form = qobject_cast<AddBusinessScreen*>(page.get());
    ASSERT_NE(form, nullptr);
    // The page is never shown; the click is sent straight to the button found by its object name.
    QTest::mouseClick(form->findChild<QAbstractButton*>("addBusinessBack"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(DashboardPagesTest, StaffOpensStaffManagementAndItsBackClosesIt) {
    AdministratorSession administrator;
    const auto page = pageFor(DashboardTarget::staff, QStringLiteral("Staff"), administrator);
    auto* screen = qobject_cast<StaffManagementScreen*>(page.get());
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->findChild<QAbstractButton*>("staffManagementBack"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(DashboardPagesTest, ProductsOpensTheCatalogueAndItsBackClosesIt) {
    const auto page = pageFor(DashboardTarget::products, QStringLiteral("Products"));
    auto* catalogue = qobject_cast<ProductsListScreen*>(page.get());
    ASSERT_NE(catalogue, nullptr);
    QTest::mouseClick(catalogue->findChild<QAbstractButton*>("productsBack"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(DashboardPagesTest, ListsReportsAndStockPagesOpenFromTheirTilesAndTheirBackClosesThem) {
    // Page types are compared by the name in their meta-object, so no cast and no header per page
    // is needed. The names carry the namespace because className() reports them that way.
    const struct {
        DashboardTarget target;
        const char* className;
        const char* back;
    } cases[] = {
        {DashboardTarget::categories, "quorvane::CategoriesListScreen", "categoriesBack"},
        {DashboardTarget::customers, "quorvane::CustomersListScreen", "customersBack"},
        {DashboardTarget::paymentMethods, "quorvane::PaymentMethodsScreen", "paymentMethodsBack"},
        {DashboardTarget::stockAdjustment, "quorvane::StockAdjustmentScreen", "stockAdjustmentBack"},
        {DashboardTarget::stockHistory, "quorvane::StockAdjustmentHistoryScreen", "stockHistoryBack"},
        {DashboardTarget::transactions, "quorvane::TransactionsListScreen", "transactionsBack"},
        {DashboardTarget::taxServiceReport, "quorvane::TaxServiceReportScreen", "taxServiceBack"},
        {DashboardTarget::businessSettings, "quorvane::BusinessSettingsScreen", "businessSettingsBack"},
        {DashboardTarget::deleteAccount, "quorvane::DeleteAccountScreen", "deleteAccountBack"},
    };
    for (const auto& c : cases) {
        const auto page = pageFor(c.target, QStringLiteral("Title"));
        EXPECT_STREQ(page->metaObject()->className(), c.className);
        // The counter runs on across the rows, so each row checks the difference: a back button
        // that closed twice would fail too.
        const int before = closes;
        QTest::mouseClick(page->findChild<QAbstractButton*>(c.back), Qt::LeftButton);
        EXPECT_EQ(closes, before + 1) << c.className;
    }
}

TEST_F(DashboardPagesTest, SalesOpensTheListAndTheDebtBannerItsOutstandingSales) {
    // Both targets give the same screen and differ in its payment filter: none for the sales tile,
    // "outstanding" for the debt banner.
    for (const auto& [target, status] : {std::pair{DashboardTarget::sales, std::optional<QString>()},
                                         std::pair{DashboardTarget::outstandingSales,
                                                   std::optional<QString>(QStringLiteral("outstanding"))}}) {
        const auto page = pageFor(target, QStringLiteral("Sales"));
        auto* list = qobject_cast<SalesListScreen*>(page.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->controller().paymentStatus(), status);
        const int before = closes;
        QTest::mouseClick(list->findChild<QAbstractButton*>("salesListBack"), Qt::LeftButton);
        EXPECT_EQ(closes, before + 1);
    }
}

// Holds a member the test assigns, here the administrator addBusiness returned, so the ids belong
// to that business. The staff must be set before effectiveBusinessId is called, as that
// dereferences it.
class AdminSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override { return staff->businessId; }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

// The catalogue pushes the form over the shell and the form opens the camera
// over its window: the whole path, from the list's add button to the field.
TEST_F(DashboardPagesTest, TheProductFormsScanButtonFillsTheBarcodeFromTheCamera) {
    // Declared before the shell and so destroyed after it, with whatever pages the shell still
    // holds.
    FakePlatform platform;
    AdminSession admin;
    admin.staff = addBusiness(QStringLiteral("Corner Shop")).admin;
    RoleBasedShell shell(AppConfig::retail(), admin, ShellCountFeeds{});
    shell.resize(1000, 700);
    // Must be on screen, since isVisible() on the add button is true only when its ancestors are
    // shown as well.
    shell.show();
    shell.pushPage(cataloguePage(scope, admin, [&shell] { shell.popPage(); }));
    QAbstractButton* add = nullptr;
    // The button is looked up again on each try, because it may not exist or may still be hidden
    // at first.
    ASSERT_TRUE(waitUntil([&] {
        add = shell.findChild<QAbstractButton*>("productsAdd");
        return add && add->isVisible();
    }));
    QTest::mouseClick(add, Qt::LeftButton);
    ProductFormScreen* form = nullptr;
    // The assignment inside the condition leaves the form in the variable once the current page
    // has become one.
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<ProductFormScreen*>(shell.currentPage())); }));
    auto* barcode = form->findChild<AppTextField*>("productBarcode");
    auto* scan = form->findChild<QAbstractButton*>("productScanBarcode");
    ASSERT_TRUE(barcode && scan);
    ASSERT_TRUE(scan->isEnabled());

    // 300 digits, longer than the field takes: the last row expects the first 256.
    const QString longCode(300, QLatin1Char('7'));
    // The order of rows matters, as the field keeps its text between them. The first fills it, the
    // second closes the scanner and expects that code untouched, and the third replaces it with
    // the shortened one.
    const struct {
        std::optional<QString> detected; // none: the scanner is closed
        QString field;
    } cases[] = {{QStringLiteral("4006381333931"), QStringLiteral("4006381333931")},
                 {std::nullopt, QStringLiteral("4006381333931")},
                 {longCode, longCode.left(256)}};
    for (const auto& c : cases) {
        QTest::mouseClick(scan, Qt::LeftButton);
        // Searched for from the window, not from the form, because the scanner lies over the whole
        // window.
        auto* scanner = shell.window()->findChild<BarcodeScannerScreen*>();
        ASSERT_NE(scanner, nullptr);
        ASSERT_TRUE(platform.camera->last && platform.camera->last->isRunning());
        if (c.detected)
            platform.camera->last->detectCode(*c.detected);
        else
            scanner->findChild<QAbstractButton*>("barcodeScannerClose")->click();
        // No events run between the detection and this check, so the field has to be filled within
        // the detectCode call.
        EXPECT_EQ(barcode->text(), c.field);
        EXPECT_FALSE(platform.camera->last->isRunning());
        // Deferred deletions wait for an event loop the test never returns to, so they are
        // delivered here by hand. Otherwise the closed scanner would still be found below, and
        // again in the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shell.window()->findChild<BarcodeScannerScreen*>(), nullptr);
    }
}

// A target without a page of its own (feedback opens a dialog instead) still
// gets an empty page with the tile's title and a way back.
TEST_F(DashboardPagesTest, OtherTargetsOpenATitledPageWithAWayBack) {
    // The title passed does not belong to this target on purpose: the page must show what it was
    // given, not a name worked out from the target.
    for (const DashboardTarget target : {DashboardTarget::supportFeedback}) {
        const auto page = pageFor(target, QStringLiteral("Staff"));
        auto* placeholder = qobject_cast<ShellPlaceholderScreen*>(page.get());
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->title(), "Staff");
        const int before = closes;
        QTest::mouseClick(placeholder->findChild<QAbstractButton*>("placeholderBack"), Qt::LeftButton);
        EXPECT_EQ(closes, before + 1);
    }
}

} // namespace

} // namespace quorvane::test
