#include "features/expenses/presentation/expenses_list_screen.h"

#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/expenses/expenses_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QLabel>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ExpensesListScreenTest : public AppScopeTest {
protected:
    void SetUp() override {
        clock.set(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
        setup = addBusiness(QStringLiteral("Corner Shop"));
    }
    void signIn(StaffRole role) {
        StaffEntity member = setup.admin;
        member.role = role;
        scope[authSessionProvider].login(member);
    }
    void addExpense(const char* category, double amount, const QDateTime& date) {
        scope[expenseRepositoryProvider]
            .read()
            ->create(setup.businessId, QString::fromUtf8(category), amount, date, std::nullopt, std::nullopt,
                     std::nullopt)
            .waitForFinished();
    }
    QString labelText(QWidget& screen, const char* name) {
        return screen.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    FirstBusinessSetupResult setup;
};

TEST_F(ExpensesListScreenTest, ACashierSeesOnlyTheRestriction) {
    signIn(StaffRole::cashier);
    ExpensesListScreen screen(scope, {});
    screen.resize(900, 700);
    screen.show();
    QLabel* notice = screen.findChild<QLabel*>(QStringLiteral("expensesNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Only managers and administrators can manage expenses.");
    EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("addExpenseButton"))->isVisible());
    screen.openDialog(std::nullopt);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("expenseDialog")), nullptr);
}

TEST_F(ExpensesListScreenTest, AManagerFiltersByPeriodAndCategoryWithTheTotal) {
    addExpense("Rent", 100, clock.now().addSecs(-3600));
    addExpense("Utilities", 12.5, clock.now().addDays(-3));
    addExpense("Rent", 40, clock.now().addDays(-40));
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.view().visible.size() == 2; }));
    EXPECT_EQ(screen.view().categories, (QStringList{"Rent", "Utilities"}));
    EXPECT_EQ(labelText(screen, "expensesCount"), "2 entries");

    screen.setPeriod(ExpensePeriod::today);
    EXPECT_EQ(screen.view().visible.size(), 1);
    EXPECT_EQ(screen.view().categories.size(), 2); // chips of every expense
    EXPECT_EQ(labelText(screen, "expensesCount"), "1 entry");

    screen.setPeriod(ExpensePeriod::allTime);
    screen.setCategoryFilter(QStringLiteral("Rent"));
    EXPECT_EQ(screen.view().totalCents, 14000);
    EXPECT_TRUE(labelText(screen, "expensesTotal").contains("140"))
        << labelText(screen, "expensesTotal").toStdString();
}

} // namespace
