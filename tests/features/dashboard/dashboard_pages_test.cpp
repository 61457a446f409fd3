#include "features/dashboard/presentation/dashboard_pages.h"

#include "features/business/presentation/add_business_screen.h"
#include "features/categories/presentation/categories_list_screen.h"
#include "features/inventory/presentation/stock_adjustment_history_screen.h"
#include "features/inventory/presentation/stock_adjustment_screen.h"
#include "features/products/presentation/products_list_screen.h"
#include "features/sales/presentation/sales_list_screen.h"
#include "features/shell/presentation/shell_placeholder_screen.h"
#include "features/shell/presentation/shell_session.h"
#include "features/staff/presentation/staff_management_screen.h"
#include "support/app_scope_fixture.h"

#include <QAbstractButton>
#include <QTest>

namespace quorvane::test {

namespace {

class NobodySession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return std::nullopt; }
    std::optional<QString> effectiveBusinessId() const override { return std::nullopt; }
    void signOut() override {}
};

class DashboardPagesTest : public AppScopeTest {
protected:
    NobodySession session;
    int closes = 0;

    std::unique_ptr<QWidget> pageFor(DashboardTarget target, const QString& title) {
        return std::unique_ptr<QWidget>(
            dashboardPageFor(target, title, scope, session, [this] { ++closes; }));
    }
};

TEST_F(DashboardPagesTest, AddBusinessOpensTheFormAndItsBackClosesIt) {
    const auto page = pageFor(DashboardTarget::addBusiness, QStringLiteral("Add business"));
    auto* form = qobject_cast<AddBusinessScreen*>(page.get());
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->findChild<QAbstractButton*>("addBusinessBack"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST_F(DashboardPagesTest, StaffOpensStaffManagementAndItsBackClosesIt) {
    const auto page = pageFor(DashboardTarget::staff, QStringLiteral("Staff"));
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
    };
    for (const auto& c : cases) {
        const auto page = pageFor(c.target, QStringLiteral("Title"));
        EXPECT_STREQ(page->metaObject()->className(), c.className);
        const int before = closes;
        QTest::mouseClick(page->findChild<QAbstractButton*>(c.back), Qt::LeftButton);
        EXPECT_EQ(closes, before + 1) << c.className;
    }
}

TEST_F(DashboardPagesTest, SalesOpensTheListAndTheDebtBannerItsOutstandingSales) {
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

// Until their screens exist, the other targets open an empty page with the
// tile's title and a way back.
TEST_F(DashboardPagesTest, OtherTargetsOpenATitledPageWithAWayBack) {
    for (const DashboardTarget target : {DashboardTarget::deleteAccount}) {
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
