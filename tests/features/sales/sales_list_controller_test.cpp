/*
 * Checks how the sales list controller turns role, period, filters and search text into the sales
 * and expenses it lists, and when it reads them again. Tests write rows, build a controller from
 * dependencies(), set the business, load, and read the lists once isLoading() is false. Later
 * changes travel through the change feeds to a delayed reload, so a test has to let events run and
 * also advance the scheduler. Two tests swap in a collaborator: a fake sync service, and a
 * repository that holds back its first answer.
 */
#include "core/database/app_database.h"
#include "core/utils/uuid.h"
#include "features/customers/customers_providers.h"
#include "features/expenses/expenses_providers.h"
#include "features/sales/domain/sales_repository.h"
#include "features/sales/presentation/sales_list_controller.h"
#include "features/sales/sales_providers.h"
#include "features/staff/staff_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// A shop with an administrator and a cashier, sales and expenses written
// straight into a temporary database, and the list over real repositories.
class SalesListControllerTest : public AppScopeTest {
protected:
    void SetUp() override {
        const auto first = addBusiness(QStringLiteral("Corner Shop"));
        businessId = first.businessId;
        admin = first.admin;
        cashier = addStaff(businessId, QStringLiteral("Cyril"), QStringLiteral("2468"), StaffRole::cashier);
        // Tests start as the administrator; one that needs another role assigns signedIn before it
        // makes the controller.
        signedIn = admin;
    }

    // Tests fill this by position, as in {"R", today(11), admin.id, "paid", "cash", today(12),
    // 4.00}, so a field added in the middle would shift their values. An empty {} in third place
    // means a sale without a user.
    struct Sale {
        QString number;
        QDateTime createdAt;
        std::optional<QString> userId{};
        QString paymentStatus = QStringLiteral("paid");
        QString saleType = QStringLiteral("cash");
        std::optional<QDateTime> refundedAt{};
        double amount = 10.0;
    };

    QString insertSale(const Sale& sale) {
        // The one amount is passed for both leading money values. The sequence rises with each
        // row, so sales of one test never share it even though their numbers are free text.
        auto row = SalesCompanion::insert(businessId, sale.amount, sale.amount, QStringLiteral("Cash"),
                                          sale.createdAt, QStringLiteral("device-1"), QStringLiteral("T1"),
                                          ++sequence, sale.number);
        row.id = generateUuid();
        row.userId = sale.userId;
        row.paymentStatus = sale.paymentStatus;
        row.saleType = sale.saleType;
        row.refundedAt = sale.refundedAt;
        db().sales().insert(row).waitForFinished();
        return row.id.value();
    }

    QString insertExpense(const QString& category, double amount, const QDateTime& date) {
        // The same moment goes into all three time arguments, so no test depends on which of them
        // the list filters or sorts by.
        auto row = ExpensesCompanion::insert(businessId, category, amount, date, date, date);
        row.id = generateUuid();
        db().expenses().insert(row).waitForFinished();
        return row.id.value();
    }

    // The callbacks hold references to the scope and to this fixture, and the pointers lead into
    // both, so a controller must be destroyed before the fixture is. Staff, period and repository
    // are looked up on each call, which lets a test change the members after this returns.
    SalesListController::Dependencies dependencies() {
        SalesListController::Dependencies deps;
        auto& sales = scope[salesRepositoryProvider];
        auto& expenses = scope[expenseRepositoryProvider];
        // The return type and the conversion are spelled out so that both branches give the same
        // pointer type. A set salesOverride wins over the repository from the scope.
        deps.sales = [&sales, this]() -> std::shared_ptr<SalesReadRepository> {
            return salesOverride ? salesOverride : std::shared_ptr<SalesReadRepository>(sales.read());
        };
        deps.expenses = [&expenses] { return expenses.read(); };
        deps.currentStaff = [this] { return signedIn; };
        deps.period = [this] { return reportPeriodBounds(period, std::nullopt, clock.now()); };
        deps.liveSales = &scope[saleChangesForBusinessProvider];
        deps.liveExpenses = &scope[expenseChangesForBusinessProvider];
        deps.staff = &scope[staffForBusinessProvider];
        deps.customers = &scope[customersForBusinessProvider];
        deps.scheduler = &scheduler;
        return deps;
    }

    // Rows written before this call come in with the first load; rows written afterwards show up
    // only through the change feeds or another load. The status is the filter the list opens with.
    std::unique_ptr<SalesListController> makeController(std::optional<QString> status = {}) {
        auto controller = std::make_unique<SalesListController>(dependencies(), status);
        controller->setBusiness(businessId);
        loadAndWait(*controller);
        return controller;
    }

    // Keeps the controller's own order, so comparing the result also checks the sorting.
    static QStringList expenseCategories(const SalesListController& controller) {
        QStringList list;
        for (const ExpenseEntity& e : controller.listedExpenses())
            list << e.category;
        return list;
    }

    // The change reaches the list, then the reload runs 150 ms later.
    bool reloadsTo(SalesListController& controller, const QStringList& expected) {
        // Taken after the test's write but before the scheduler moves, so the delayed reload for
        // that write still lies ahead. Each pass first delivers events and then advances the full
        // delay, so a change that arrives in a pass can be reloaded in the same pass.
        const int before = controller.requestCount();
        if (!waitUntil([&] {
                QCoreApplication::processEvents();
                scheduler.advance(std::chrono::milliseconds(150));
                return controller.requestCount() > before;
            }))
            return false;
        // A higher request count only says that a read was asked for. The old list stays visible
        // until the answer is in, hence the second wait.
        return waitUntil([&] { return expenseCategories(controller) == expected; });
    }

    // The change feeds of the business, held as another list would hold them
    // and with their first values in.
    std::pair<Watch<quint64>, Watch<quint64>> feedsAlreadyFollowed() {
        std::pair feeds{scope[saleChangesForBusinessProvider].watch(businessId),
                        scope[expenseChangesForBusinessProvider].watch(businessId)};
        // An EXPECT is used because GoogleTest's ASSERT macros return without a value and so do
        // not compile in a function that returns one. On a timeout the test is marked as failed
        // but goes on.
        EXPECT_TRUE(
            waitUntil([&] { return feeds.first.value().hasValue() && feeds.second.value().hasValue(); }));
        // Handed to the caller so that both watches live as long as the test keeps the pair.
        return feeds;
    }

    static void loadAndWait(SalesListController& controller) {
        // The wait relies on load() switching isLoading() on before it returns; otherwise it would
        // end at once, before anything was read.
        controller.load();
        EXPECT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    }

    static QStringList numbers(const QList<SaleEntity>& sales) {
        QStringList list;
        for (const SaleEntity& sale : sales)
            list << sale.saleNumber;
        return list;
    }

    QString businessId;
    StaffEntity admin;
    StaffEntity cashier;
    // Read through the currentStaff callback on each call, so assigning it changes the role the
    // controller sees from then on.
    std::optional<StaffEntity> signedIn;
    ReportPeriod period = ReportPeriod::today;
    // Null means the repository from the scope. A test that sets it does so before the first list
    // request.
    std::shared_ptr<SalesReadRepository> salesOverride;
    qint64 sequence = 0;
};

QDateTime today(int h, int m = 0, int s = 0) {
    // The date has to be the day of the fixture's clock, since the period is worked out from
    // clock.now(). On another day these rows would fall outside ReportPeriod::today.
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s));
}

TEST_F(SalesListControllerTest, ARefreshSyncsEvenWhileARetryWaitIsPending) {
    FakeSyncService sync;
    sync.retryWaitPending = true; // the last run failed and its wait has not ended
    // Wired by hand because makeController() uses dependencies() as it is, without the fake sync
    // service.
    SalesListController::Dependencies deps = dependencies();
    deps.sync = &sync;
    SalesListController controller(deps, std::nullopt);
    controller.setBusiness(businessId);
    loadAndWait(controller);
    auto refreshing = controller.refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller.isRefreshing(); }));
    // One run for the load and the refresh together, so the pending wait neither blocks the sync
    // nor leads to a second one.
    EXPECT_EQ(sync.runs, 1);
    EXPECT_FALSE(sync.retryWaitPending);
}

TEST_F(SalesListControllerTest, TodayHoldsItsLastSecondButNotTheNextMidnight) {
    insertSale({"LAST", today(23, 59, 59)});
    // The day includes its start and excludes its end: 00:00:00 on the 14th belongs to it,
    // 00:00:00 on the 15th already to the next.
    insertSale({"NEXT", QDateTime(QDate(2026, 3, 15), QTime(0, 0))});
    insertSale({"FIRST", today(0)});
    const auto controller = makeController();
    EXPECT_EQ(numbers(controller->listedSales()), (QStringList{"LAST", "FIRST"}));
}

TEST_F(SalesListControllerTest, CashierSeesOwnSalesOnlyWithoutExpensesOrTotals) {
    insertSale({"MINE", today(9), cashier.id});
    insertSale({"ADA", today(10), admin.id});
    insertExpense(QStringLiteral("Rent"), 50, today(8));
    signedIn = cashier;
    const auto controller = makeController();
    // For a cashier the own id takes the place of any chosen staff member. If the choice counted,
    // the list would show ADA instead of MINE.
    controller->setStaffFilter(admin.id); // chosen earlier, ignored for a cashier
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"MINE"});
    // The rent is dated today, so it is the role and not the period that keeps it out.
    EXPECT_TRUE(controller->listedExpenses().isEmpty());
    EXPECT_FALSE(controller->showsTotals());
}

TEST_F(SalesListControllerTest, WaiterAlsoSeesOnlyOwnSales) {
    const StaffEntity waiter =
        addStaff(businessId, QStringLiteral("Wanda"), QStringLiteral("1357"), StaffRole::waiter);
    insertSale({"WAITER", today(9), waiter.id});
    insertSale({"OTHER", today(10), cashier.id});
    signedIn = waiter;
    const auto controller = makeController();
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"WAITER"});
    // The limit sits in the filter itself, so it does not depend on sorting out other people's
    // sales after they were read.
    EXPECT_EQ(controller->buildFilter().userId, waiter.id);
}

TEST_F(SalesListControllerTest, AdminGetsExpensesInThePeriodAndTotalsInHundredths) {
    insertSale({"A", today(9), admin.id, "paid", "cash", {}, 10.10});
    insertSale({"B", today(10), admin.id, "paid", "cash", {}, 0.20});
    insertSale({"R", today(11), admin.id, "paid", "cash", today(12), 4.00});
    insertExpense(QStringLiteral("Rent"), 3.30, today(8));
    insertExpense(QStringLiteral("Old"), 99, today(8).addDays(-1));
    const auto controller = makeController();
    ASSERT_EQ(controller->listedExpenses().size(), 1);
    ASSERT_TRUE(controller->showsTotals());
    const SalesListTotals totals = controller->totals();
    // 10.10 and 0.20 give 1010 + 20 = 1030. The refunded 4.00 stays out of the net figure and
    // appears as 400, yet its receipt still counts among the three. "Old" is from the day before,
    // so the expenses are the rent's 330 alone.
    EXPECT_EQ(totals.netSalesMinor, 1030);
    EXPECT_EQ(totals.refundedMinor, 400);
    EXPECT_EQ(totals.refundedCount, 1);
    EXPECT_EQ(totals.receiptCount, 3);
    EXPECT_EQ(totals.expensesMinor, 330);
    // Newest first, sales and expenses together.
    const auto timeline = controller->timeline();
    // Three sales and one expense. The rent at 08:00 is the oldest entry and so stands last, where
    // a non-null expense() tells it from a sale.
    ASSERT_EQ(timeline.size(), 4);
    EXPECT_NE(timeline.last().expense(), nullptr);
}

// Expenses fall between the sales by time; at the same second the sale
// comes first.
TEST_F(SalesListControllerTest, TimelineInterleavesExpensesNewestFirst) {
    insertSale({"S9", today(9)});
    insertSale({"S13", today(13)});
    insertSale({"S11", today(11)});
    insertExpense(QStringLiteral("E11"), 1, today(11));
    insertExpense(QStringLiteral("E14"), 1, today(14));
    insertExpense(QStringLiteral("E8"), 1, today(8));
    insertExpense(QStringLiteral("E12"), 1, today(12));
    const auto controller = makeController();
    QStringList order;
    // An entry carries either a sale or an expense, so a null sale() means that expense() can be
    // followed. The rows are inserted out of time order, so the expected order can only come from
    // sorting.
    for (const SalesTimelineEntry& entry : controller->timeline())
        order << (entry.sale() ? entry.sale()->saleNumber : entry.expense()->category);
    EXPECT_EQ(order, (QStringList{"E14", "S13", "E12", "S11", "E11", "S9", "E8"}));
}

// The period's expenses come from the database, not from the whole list:
// the day's first second counts, the next midnight does not, and an expense
// added or deleted while the list is shown shows or goes at the reload.
TEST_F(SalesListControllerTest, ExpensesOfTheDayFollowChangesWhileShown) {
    const QString midnight = insertExpense(QStringLiteral("Midnight"), 1, today(0));
    insertExpense(QStringLiteral("Tomorrow"), 2, today(0).addDays(1));
    const QString lastSecond = insertExpense(QStringLiteral("LastSecond"), 3, today(23, 59, 59));
    const auto controller = makeController();
    const auto categories = [&] { return expenseCategories(*controller); };
    EXPECT_EQ(categories(), (QStringList{"LastSecond", "Midnight"}));
    // Midnight's 1 and LastSecond's 3 make 400 hundredths; the 2 of Tomorrow would show up here if
    // the period reached too far.
    EXPECT_EQ(controller->totals().expensesMinor, 400);

    const QString noon = insertExpense(QStringLiteral("Noon"), 4, today(12));
    EXPECT_TRUE(reloadsTo(*controller, {"LastSecond", "Noon", "Midnight"}))
        << categories().join(u',').toStdString();
    const auto expenses = scope[expenseRepositoryProvider].read();
    expenses->softDelete(businessId, midnight).waitForFinished();
    EXPECT_TRUE(reloadsTo(*controller, {"LastSecond", "Noon"})) << categories().join(u',').toStdString();
    // Two deletions in a row may share a reload or take one each; reloadsTo() waits for the final
    // list and does not count reloads.
    expenses->softDelete(businessId, noon).waitForFinished();
    expenses->softDelete(businessId, lastSecond).waitForFinished();
    EXPECT_TRUE(reloadsTo(*controller, {})) << "a change that empties the list";
    // This test has no sales, so with the last expense gone there is nothing to add up, and even
    // an administrator sees no totals.
    EXPECT_FALSE(controller->showsTotals());
}

// A list opened while another already follows the same changes (the "Sales"
// tile over the sales page) is told of no first value; the first change after
// it opened still reloads it, and a load asked for before the feeds answer
// waits for them instead of reading a state a change may already have passed.
TEST_F(SalesListControllerTest, FollowsChangesFromItsFirstLoadOn) {
    insertExpense(QStringLiteral("Rent"), 5, today(8));
    {
        // The inner block ends the watches and the first controller before the second part, which
        // needs a list that opens with nobody following the feeds.
        const auto feeds = feedsAlreadyFollowed();
        const auto controller = makeController();
        insertExpense(QStringLiteral("Noon"), 4, today(12));
        EXPECT_TRUE(reloadsTo(*controller, {"Noon", "Rent"}))
            << expenseCategories(*controller).join(u',').toStdString();
    }

    SalesListController controller(dependencies(), std::nullopt);
    controller.setBusiness(businessId);
    controller.load();
    // Read right after load(), before any events are processed here, so it marks the state before
    // the next expense is written.
    const int asked = controller.requestCount();
    insertExpense(QStringLiteral("Evening"), 3, today(18));
    // The scheduler is advanced as well, because the evening expense may arrive with the waiting
    // load or with a delayed reload after it. Either way the list must end up complete.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        scheduler.advance(std::chrono::milliseconds(150));
        return !controller.isLoading() &&
               expenseCategories(controller) == QStringList{"Evening", "Noon", "Rent"};
    })) << expenseCategories(controller).join(u',').toStdString();
    // At least one read was asked for after the mark, so the list does not rest on a request made
    // before the expense existed.
    EXPECT_GT(controller.requestCount(), asked);
}

TEST_F(SalesListControllerTest, SearchKeepsMatchingSalesInAnyCaseAndHidesExpenses) {
    insertSale({"QV-T1-00025", today(9)});
    insertSale({"QV-T1-00031", today(10)});
    insertExpense(QStringLiteral("Rent"), 5, today(8));
    const auto controller = makeController();
    const int requests = controller->requestCount();
    // The spaces around the text are dropped and case is ignored. What remains, "t1-0002", occurs
    // inside QV-T1-00025 but not in QV-T1-00031, where the digits run 0003.
    controller->setSearchText(QStringLiteral("  t1-0002 "));
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"QV-T1-00025"});
    EXPECT_TRUE(controller->listedExpenses().isEmpty());
    // Expenses hidden by a search leave the totals too, so the figures match what is listed.
    EXPECT_EQ(controller->totals().expensesMinor, 0);
    EXPECT_EQ(controller->requestCount(), requests); // typing never reloads
}

TEST_F(SalesListControllerTest, NoUserFilterListsSalesWithoutAUser) {
    insertSale({"NOBODY", today(9)});
    insertSale({"ADA", today(10), admin.id});
    const auto controller = makeController();
    // A special value that asks for sales with no user. It differs from an unset filter, which
    // would list ADA's sale as well.
    controller->setStaffFilter(SaleListFilter::nullUserId);
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"NOBODY"});
}

// The refunded sale is still marked "unpaid", so payment status alone would list it; its refund
// time is what keeps it out. PAID is dropped by its status.
TEST_F(SalesListControllerTest, OutstandingListsPartialAndUnpaidButNotARefundedCreditSale) {
    insertSale({"PARTIAL", today(9), {}, "partial", "credit"});
    insertSale({"UNPAID", today(10), {}, "unpaid", "credit"});
    insertSale({"REFUNDED", today(11), {}, "unpaid", "credit", today(12)});
    insertSale({"PAID", today(12)});
    const auto controller = makeController(QStringLiteral("outstanding"));
    EXPECT_EQ(numbers(controller->listedSales()), (QStringList{"UNPAID", "PARTIAL"}));
}

TEST_F(SalesListControllerTest, StaffFilterFallsBackToAllWhenTheMemberLeavesTheList) {
    insertSale({"C", today(9), cashier.id});
    insertSale({"A", today(10), admin.id});
    const auto controller = makeController();
    // The fallback compares the chosen member with the staff list, so the list must have arrived
    // before the filter is set. Otherwise the member could not be seen to leave it.
    ASSERT_TRUE(waitUntil([&] { return controller->staffList() && controller->staffList()->usableValue(); }));
    controller->setStaffFilter(cashier.id);
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    ASSERT_EQ(numbers(controller->listedSales()), QStringList{"C"});
    // The row is changed by plain SQL, so the provider is then invalidated by hand to make it read
    // the staff again.
    execute(QStringLiteral("UPDATE staff_users SET is_active = 0 WHERE id = '%1'").arg(cashier.id));
    scope[staffForBusinessProvider].invalidate(businessId);
    ASSERT_TRUE(waitUntil([&] { return !controller->staffFilter(); }));
    // Waiting for both sales, and not just for the end of loading, makes sure that the reload
    // without the filter has arrived.
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading() && controller->listedSales().size() == 2; }));
}

TEST_F(SalesListControllerTest, BurstOfChangesReloadsOnce150MsAfterTheLast) {
    const auto controller = makeController();
    const int before = controller->requestCount();
    for (int i = 0; i < 5; ++i) {
        insertSale({QStringLiteral("S%1").arg(i), today(9, i)});
        // Each change reaches the list before the next.
        ASSERT_TRUE(waitUntil([&] {
            // The feed's value counts the changes since it was opened, so after the insert with i
            // = 2 it must read 3.
            const auto* value = scope[saleChangesForBusinessProvider](businessId)->value().usableValue();
            return value && *value == quint64(i + 1);
        }));
        QCoreApplication::processEvents();
        // 100 ms is less than the delay of 150 ms, so each new change restarts the wait before it
        // runs out. The loop covers 500 ms in all without a reload.
        scheduler.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(controller->requestCount(), before);
    // After the loop 100 ms have passed since the last change; 49 more make 149, still too early,
    // and the next single millisecond reaches 150.
    scheduler.advance(std::chrono::milliseconds(49));
    EXPECT_EQ(controller->requestCount(), before);
    scheduler.advance(std::chrono::milliseconds(1));
    // Five changes lead to one request.
    EXPECT_EQ(controller->requestCount(), before + 1);
    EXPECT_FALSE(controller->isLoading()); // a live reload shows no loading state
    ASSERT_TRUE(waitUntil([&] { return controller->listedSales().size() == 5; }));
}

// A database that closes while the expenses are read must end the load, not
// leave it waiting.
TEST_F(SalesListControllerTest, DatabaseClosingDuringALoadEndsItWithAnError) {
    insertSale({"S1", today(9)});
    insertExpense(QStringLiteral("Rent"), 50, today(8));
    const auto controller = makeController();
    // Makes sure the first load brought everything in, so that the sale seen at the end can be
    // recognised as kept from before.
    ASSERT_EQ(controller->listedExpenses().size(), 1);
    controller->load();
    // Closed right after load() returns, with no event processing in between, so the load is still
    // under way. The wait below then checks that it ends at all.
    db().close();
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    ASSERT_TRUE(controller->errorText().has_value());
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"S1"}); // what was shown stays
}

// Answers the first list request only when released, so it finishes last.
class HeldFirstList : public SalesReadRepository {
public:
    explicit HeldFirstList(std::shared_ptr<SalesReadRepository> real)
        : m_real(std::move(real)) {}
    QPromise<QList<SaleEntity>> held;
    std::optional<SaleListFilter> heldFilter;

    QFuture<QList<SaleEntity>> listSalesFiltered(const QString& id, const SaleListFilter& filter) override {
        // An empty heldFilter marks that no list was asked for yet. The first request stores its
        // filter here, and every later one goes straight to the real repository.
        if (!heldFilter) {
            heldFilter = filter;
            // Started before its future is handed out, so that the future counts as running until
            // release() finishes it.
            held.start();
            return held.future();
        }
        return m_real->listSalesFiltered(id, filter);
    }
    // May be called only once, and only after a first list request, because it reads the stored
    // filter and finishes the promise. The rows are read now, with the filter of that first
    // request, and result() blocks until they are there.
    void release(const QString& id) {
        held.addResult(m_real->listSalesFiltered(id, *heldFilter).result());
        held.finish();
    }
    // The remaining overrides pass straight through, so the delayed first list is the only
    // difference from the real repository.
    LiveSubscription watchSalesForBusiness(const QString& a, QObject* b, DataCallback<QList<SaleEntity>> c,
                                           ErrorCallback d) override {
        return m_real->watchSalesForBusiness(a, b, c, d);
    }
    LiveSubscription watchSalesChanges(const QString& a, QObject* b, DataCallback<quint64> c,
                                       ErrorCallback d) override {
        return m_real->watchSalesChanges(a, b, c, d);
    }
    LiveSubscription watchOpenOrdersForBusiness(const QString& a, QObject* b,
                                                DataCallback<QList<SaleEntity>> c, ErrorCallback d) override {
        return m_real->watchOpenOrdersForBusiness(a, b, c, d);
    }
    LiveSubscription watchItemsForSale(const QString& a, QObject* b, DataCallback<QList<SaleItemEntity>> c,
                                       ErrorCallback d) override {
        return m_real->watchItemsForSale(a, b, c, d);
    }
    LiveSubscription watchSale(const QString& a, QObject* b, DataCallback<SaleSnapshot> c,
                               ErrorCallback d) override {
        return m_real->watchSale(a, b, c, d);
    }
    QFuture<std::optional<SaleEntity>> getSaleById(const QString& id) override {
        return m_real->getSaleById(id);
    }
    QFuture<QList<SaleItemEntity>> getItemsForSale(const QString& id) override {
        return m_real->getItemsForSale(id);
    }
    QFuture<QList<SalePaymentSplitEntity>> getPaymentSplitsForSale(const QString& id) override {
        return m_real->getPaymentSplitsForSale(id);
    }
    QFuture<QList<PaymentTransactionLineEntity>>
    listPaymentTransactionLines(const QString& id, const SaleListFilter& f) override {
        return m_real->listPaymentTransactionLines(id, f);
    }

private:
    std::shared_ptr<SalesReadRepository> m_real;
};

TEST_F(SalesListControllerTest, TwoQuickFilterChangesShowTheSecondResultEvenWhenTheFirstEndsLast) {
    insertSale({"REFUNDED", today(9), {}, "paid", "cash", today(10)});
    insertSale({"ACTIVE", today(11)});
    auto held = std::make_shared<HeldFirstList>(scope[salesRepositoryProvider].read());
    // Set before the controller exists, so its very first list request already reaches the holding
    // repository.
    salesOverride = held;
    // Loads start at once: what the list reads waits for no feed.
    const auto feeds = feedsAlreadyFollowed();
    auto controller = std::make_unique<SalesListController>(dependencies(), std::nullopt);
    // Neither load() nor makeController() is used: a load of its own would take up the one held
    // answer, which is meant for the first filter change.
    controller->setBusiness(businessId);
    controller->setRefundFilter(true);  // held
    controller->setRefundFilter(false); // answered at once
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    // The second request is answered while the first is still open, so the end of loading depends
    // on the latest request alone.
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"ACTIVE"});
    // Now the first answer arrives late, carrying REFUNDED. A controller that took every answer as
    // it came would replace ACTIVE with it.
    held->release(businessId);
    // Two rounds of events give the late answer, and anything it posts in turn, the chance to
    // reach the controller. Without them the last check could pass before the answer was
    // delivered.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers(controller->listedSales()), QStringList{"ACTIVE"});
}

} // namespace

} // namespace quorvane::test
