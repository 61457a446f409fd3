/*
 * Runs the transactions and tax report controllers, first on a database filled through sale
 * operations, then on a hand-operated read source. The fixture writes sales, a controller built
 * from small lambdas loads them, and a test reads lines, totals or figures once isLoading() is
 * false. The ReportLoads tests use no database: a fake keeps a promise per list request, so the
 * test picks which load ends, when and how. Amounts go in as decimal units, while totals and
 * figures come out in hundredths, so 50.00 is expected as 5000.
 */
#include "features/sales/reports/tax_service_report_controller.h"
#include "features/sales/reports/transactions_list_controller.h"

#include "core/database/database_fixture.h"
#include "core/utils/data_exceptions.h"
#include "features/sales/data/sales_repository_impl.h"
#include "support/fake_platform.h"

#include <QPromise>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// Sales stored through the real sale transactions, read back by both report controllers.
class ReportControllersTest : public DatabaseTest {
protected:
    // The base set-up goes first because the later steps work on db. The business comes before the
    // product, whose row carries the business id, and the repository comes last.
    void SetUp() override {
        DatabaseTest::SetUp();
        db->setPreferenceStore(&preferences);
        businessId = insertBusiness();
        auto product = ProductsCompanion::insert(businessId, u"Platter"_s, 50.00, clock.now(), clock.now());
        // The same id goes into the row and the fixture, so that the lines built in sell() point
        // at a stored product.
        product.id = productId = generateUuid();
        db->products().insert(product).waitForFinished();
        repository = std::make_shared<SalesRepositoryImpl>(*db, true);
    }

    // Stores a sale of platters at 50.00 and blocks until its id is known. The sale type follows
    // from the payments, so a test chooses between a cash and a credit sale just by what it
    // passes.
    QString sell(qint64 quantity, QList<SalePaymentSplitInput> payments, const QString& userId = u"u1"_s,
                 double tax = 0, double service = 0) {
        SaleDraft draft{.businessId = businessId,
                        .lines = {{productId, u"Platter"_s, 50.00, quantity}},
                        .payments = std::move(payments),
                        .serviceChargeAmount = service,
                        .taxAmount = tax,
                        .saleType = u"cash"_s,
                        .customerId = std::nullopt,
                        .userId = userId};
        double paid = 0;
        // Credit splits are money still owed and are left out. Two platters with 40.00 cash and
        // 60.00 credit give paid = 40.00, below the 100.00 due, so the draft becomes a credit sale
        // with a paid amount and a customer.
        for (const auto& p : draft.payments)
            if (!p.isCredit) paid += p.amount;
        if (paid < 50.0 * double(quantity) + tax + service) {
            draft.saleType = u"credit"_s;
            draft.paidAmount = paid;
            draft.customerId = u"c1"_s;
        }
        return repository->completeSale(draft).result();
    }

    // A member of the business who acts on a stored sale, as the operations ask.
    QString memberRow(const QString& role = u"cashier"_s) {
        // A new staff row is written on each call, and its id is handed to the refund,
        // clear-balance and close-order operations as the person acting.
        auto row = StaffUsersCompanion::insert(businessId, u"Cy"_s, role, u"salt"_s, u"hash"_s, clock.now());
        row.id = generateUuid();
        db->staffUsers().insert(row).waitForFinished();
        return row.id.value();
    }

    // The lambdas capture the fixture and read its fields when called, so a test can change staff
    // after the controller has been built.
    TransactionsListController::Dependencies transactionDeps() {
        return {[this] { return std::static_pointer_cast<SalesReadRepository>(repository); },
                [this] { return std::optional(businessId); }, [this] { return staff; },
                [] { return ReportBounds{}; }};
    }
    TaxServiceReportController::Dependencies taxDeps() {
        return {[this] { return std::static_pointer_cast<SalesReadRepository>(repository); },
                [this] { return std::optional(businessId); }, [] { return ReportBounds{}; }};
    }
    template <typename Controller>
    void loadAndWait(Controller& controller) {
        // The assertion leaves only this helper when the wait times out: the failure is recorded,
        // but the calling test goes on.
        controller.load();
        ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    }

    FakePreferenceStore preferences;
    QString businessId;
    QString productId;
    std::shared_ptr<SalesRepositoryImpl> repository;
    // The id matches the default user of sell(), so those sales still count as this person's own
    // when a test turns the role into cashier.
    std::optional<StaffEntity> staff = StaffEntity{u"u1"_s, {}, u"Ana"_s, StaffRole::admin, true};
};

TEST_F(ReportControllersTest, SplitPaymentGivesALinePerPartAndRefundsMoveToTheRefundedTotal) {
    // One sale paid in two parts: the lines share the sale number but have ids of their own, and
    // 30.00 + 20.00 gives a net of 5000.
    const QString saleId = sell(1, {{u"Card"_s, 30.00}, {u"Cash"_s, 20.00}});
    TransactionsListController controller(transactionDeps());
    loadAndWait(controller);
    auto lines = controller.visibleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].saleNumber, lines[1].saleNumber);
    EXPECT_NE(lines[0].id, lines[1].id);
    EXPECT_EQ(controller.totals().net, 5000);
    EXPECT_EQ(controller.totals().lines, 2);
    EXPECT_TRUE(controller.canExport());

    // Letter case is ignored; only the sale number is searched.
    controller.setSearchText(u" qv-t1 "_s);
    // The spaces around the text are ignored as well. Nothing is awaited here, so the search has
    // to work on the lines already loaded.
    EXPECT_EQ(controller.visibleLines().size(), 2);
    controller.setSearchText(u"card"_s);
    // One part was paid by Card, so an empty result shows that the method name is not matched.
    EXPECT_TRUE(controller.visibleLines().isEmpty());
    // Cleared before the refund steps, or the empty list expected at the end could come from the
    // search instead of the filter.
    controller.setSearchText({});

    // The refund goes straight to the repository, so the controller is loaded again before its
    // totals are read.
    repository->refundSale(businessId, saleId, memberRow(u"admin"_s)).waitForFinished();
    loadAndWait(controller);
    const TransactionTotals totals = controller.totals();
    EXPECT_EQ(totals.net, 0);
    EXPECT_EQ(totals.refunded, 5000);
    EXPECT_EQ(totals.refundedLines, 2);
    // The line count still includes refunded lines: the 5000 moves from net to refunded, but both
    // lines stay in the list.
    EXPECT_EQ(totals.lines, 2);

    // Setting the filter starts a load by itself. False asks for lines that are not refunded, and
    // the only sale has been refunded.
    controller.setRefundedFilter(false);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_TRUE(controller.visibleLines().isEmpty());
}

TEST_F(ReportControllersTest, CreditSaleShowsWhatWasPaidAndEachLaterBalancePayment) {
    const QString saleId = sell(2, {{u"Cash"_s, 40.00}, {u"Credit"_s, 60.00, true}});
    TransactionsListController controller(transactionDeps());
    loadAndWait(controller);
    ASSERT_EQ(controller.visibleLines().size(), 1);
    // The 60.00 credit part gives no line, because nothing was received for it yet.
    EXPECT_DOUBLE_EQ(controller.visibleLines()[0].amount, 40.00);

    // Paying off the balance adds a second line to the same sale: 40.00 + 60.00 makes the net
    // 10000.
    repository->clearBalance(businessId, {{u"Card"_s, 60.00}}, saleId, memberRow()).waitForFinished();
    loadAndWait(controller);
    ASSERT_EQ(controller.visibleLines().size(), 2);
    EXPECT_EQ(controller.totals().net, 10000);
}

TEST_F(ReportControllersTest, CashiersAreLimitedToTheirOwnLines) {
    sell(1, {{u"Cash"_s, 50.00}}, u"u1"_s);
    sell(1, {{u"Cash"_s, 50.00}}, u"u2"_s);
    TransactionsListController controller(transactionDeps());
    for (const auto& [role, count] : {std::pair{StaffRole::admin, 2},
                                      {StaffRole::manager, 2},
                                      {StaffRole::waiter, 2},
                                      {StaffRole::cashier, 1}}) {
        // The same controller is used for all the roles, so a load has to ask for the staff member
        // again. The signed-in id stays u1, which leaves a cashier one of the two sales.
        staff->role = role;
        loadAndWait(controller);
        EXPECT_EQ(controller.visibleLines().size(), count) << int(role);
    }
}

TEST_F(ReportControllersTest, MethodFilterOnAMethodNoLongerActiveIsClearedAndReloads) {
    sell(1, {{u"Card"_s, 30.00}, {u"Cash"_s, 20.00}});
    TransactionsListController controller(transactionDeps());
    controller.setMethodFilter(u"Card"_s);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    ASSERT_EQ(controller.visibleLines().size(), 1);

    // Card is still in the list, so the filter stays and no load may start.
    controller.activeMethodsChanged({u"Card"_s, u"Cash"_s});
    EXPECT_FALSE(controller.isLoading()) << "still active: nothing to do";
    // The reload may finish before the call returns: watch it start instead.
    bool reloadStarted = false;
    // Connected after the first load, so only the next reload can set the flag. Once true it stays
    // true, even when a later signal arrives with loading over.
    QObject::connect(&controller, &TransactionsListController::changed, &controller,
                     [&] { reloadStarted = reloadStarted || controller.isLoading(); });
    controller.activeMethodsChanged({u"Cash"_s});
    EXPECT_FALSE(controller.methodFilter().has_value());
    EXPECT_TRUE(reloadStarted);
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_EQ(controller.visibleLines().size(), 2);
}

TEST_F(ReportControllersTest, TaxReportCountsClosedOrdersOnlyAndSwitchesMetricWithoutLoading) {
    // 53.00 covers 50.00 plus 1.00 tax and 2.00 service, so sell() keeps this a cash sale.
    sell(1, {{u"Cash"_s, 53.00}}, u"u1"_s, 1.00, 2.00);
    const QString order = repository
                              ->createOpenOrder({.businessId = businessId,
                                                 .lines = {{productId, u"Platter"_s, 50.00, 1}},
                                                 .tableName = u"Patio"_s,
                                                 .tableNumber = 3,
                                                 .taxAmount = 5.00,
                                                 .userId = std::nullopt})
                              .result();
    TaxServiceReportController controller(taxDeps());
    loadAndWait(controller);
    EXPECT_EQ(controller.figures().saleCount, 1);
    // Only the 1.00 tax of the finished sale counts; the 5.00 on the open order stays out until it
    // is closed.
    EXPECT_EQ(controller.figures().metricTotal, 100);

    controller.setMetric(ReportMetric::serviceFee);
    // Both metrics come from the sales already held, so switching to the 2.00 service fee needs no
    // new request.
    EXPECT_FALSE(controller.isLoading());
    EXPECT_EQ(controller.figures().metricTotal, 200);
    EXPECT_EQ(controller.figures().grossTotal, 5300);

    // 55.00 pays the order's 50.00 plus its 5.00 tax. Once closed it joins the report, and the tax
    // becomes 100 + 500 = 600.
    repository->closeOpenOrder(businessId, {{u"Cash"_s, 55.00}}, order, memberRow()).waitForFinished();
    loadAndWait(controller);
    EXPECT_EQ(controller.figures().saleCount, 2);
    controller.setMetric(ReportMetric::tax);
    EXPECT_EQ(controller.figures().metricTotal, 600);
}

// Answers each list request only when the test says so.
class ManualSalesReads : public SalesReadRepository {
public:
    // The watch methods return an empty subscription and never call back, so no live change can
    // start a load behind the test's back.
    LiveSubscription watchSalesForBusiness(const QString&, QObject*, DataCallback<QList<SaleEntity>>,
                                           ErrorCallback) override {
        return {};
    }
    LiveSubscription watchSalesChanges(const QString&, QObject*, DataCallback<quint64>,
                                       ErrorCallback) override {
        return {};
    }
    LiveSubscription watchOpenOrdersForBusiness(const QString&, QObject*, DataCallback<QList<SaleEntity>>,
                                                ErrorCallback) override {
        return {};
    }
    LiveSubscription watchItemsForSale(const QString&, QObject*, DataCallback<QList<SaleItemEntity>>,
                                       ErrorCallback) override {
        return {};
    }
    LiveSubscription watchSale(const QString&, QObject*, DataCallback<SaleSnapshot>, ErrorCallback) override {
        return {};
    }
    QFuture<std::optional<SaleEntity>> getSaleById(const QString&) override { return {}; }
    QFuture<QList<SaleItemEntity>> getItemsForSale(const QString&) override { return {}; }
    QFuture<QList<SalePaymentSplitEntity>> getPaymentSplitsForSale(const QString&) override { return {}; }
    // Records the filter and returns a future that stays unfinished until the test calls answer()
    // or fail() on the promise. The promise's index is the order of the request.
    QFuture<QList<SaleEntity>> listSalesFiltered(const QString&, const SaleListFilter& filter) override {
        filters << filter;
        sales.push_back(std::make_shared<QPromise<QList<SaleEntity>>>());
        sales.back()->start();
        return sales.back()->future();
    }
    QFuture<QList<PaymentTransactionLineEntity>>
    listPaymentTransactionLines(const QString&, const SaleListFilter& filter) override {
        filters << filter;
        lines.push_back(std::make_shared<QPromise<QList<PaymentTransactionLineEntity>>>());
        lines.back()->start();
        return lines.back()->future();
    }

    template <typename T>
    static void answer(QPromise<T>& promise, T value) {
        // The result has to be added before finish(), since a finished promise takes no more
        // results.
        promise.addResult(std::move(value));
        promise.finish();
    }
    template <typename T>
    static void fail(QPromise<T>& promise, const char* message) {
        // The stored exception is rethrown to whoever takes the future's result, which is how a
        // failed read reaches the controller.
        promise.setException(std::make_exception_ptr(StateException(QString::fromUtf8(message))));
        promise.finish();
    }

    // Shared by both list methods, so an index here matches one in sales or lines only while a
    // test uses a single kind of request.
    QList<SaleListFilter> filters;
    // The fake keeps the promises alive, because destroying an unfinished QPromise cancels its
    // future and would end the load early.
    std::vector<std::shared_ptr<QPromise<QList<SaleEntity>>>> sales;
    std::vector<std::shared_ptr<QPromise<QList<PaymentTransactionLineEntity>>>> lines;
};

PaymentTransactionLineEntity lineOf(const QString& number) {
    PaymentTransactionLineEntity line;
    line.saleNumber = number;
    line.amount = 1;
    return line;
}

TEST(ReportLoads, AnOvertakenLoadIsDroppedWhicheverAnswersFirst) {
    auto reads = std::make_shared<ManualSalesReads>();
    TransactionsListController controller(
        {[reads] { return std::static_pointer_cast<SalesReadRepository>(reads); },
         [] { return std::optional(u"b1"_s); }, [] { return std::nullopt; }, [] { return ReportBounds{}; }});
    // Each setter starts its own load, and the second does not wait for the first, so two requests
    // are open at once.
    controller.setRefundedFilter(true);
    controller.setRefundedFilter(false);
    ASSERT_EQ(reads->lines.size(), 2u);
    EXPECT_EQ(reads->filters[1].refunded, std::optional(false));
    ManualSalesReads::answer(*reads->lines[1], QList{lineOf(u"SECOND"_s)});
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    // The older request answers last. The event loop then runs so that a late delivery could land;
    // otherwise the check would pass merely because nothing had arrived yet.
    ManualSalesReads::answer(*reads->lines[0], QList{lineOf(u"FIRST"_s)});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.visibleLines().size(), 1);
    EXPECT_EQ(controller.visibleLines()[0].saleNumber, u"SECOND"_s);
    EXPECT_FALSE(controller.isLoading());
}

TEST(ReportLoads, FailedReloadTurnsExportsOffUntilALoadSucceeds) {
    auto reads = std::make_shared<ManualSalesReads>();
    TaxServiceReportController controller(
        {[reads] { return std::static_pointer_cast<SalesReadRepository>(reads); },
         [] { return std::optional(u"b1"_s); }, [] { return ReportBounds{}; }});
    EXPECT_FALSE(controller.canExport()) << "nothing loaded yet";
    controller.load();
    EXPECT_FALSE(controller.canExport()) << "loading";
    ManualSalesReads::answer(*reads->sales[0], QList<SaleEntity>{SaleEntity{}});
    ASSERT_TRUE(waitUntil([&] { return controller.canExport(); }));

    // The filter change sends the second request, sales[1], which fails. The list from the first
    // load must not keep exports on.
    controller.setRefundedFilter(true);
    ManualSalesReads::fail(*reads->sales[1], "database is locked");
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_TRUE(controller.error().has_value());
    EXPECT_TRUE(controller.error()->contains(u"database is locked"_s)) << controller.error()->toStdString();
    EXPECT_FALSE(controller.canExport());

    controller.load();
    // An empty list is still a successful load: it clears the error and turns exports back on.
    ManualSalesReads::answer(*reads->sales[2], QList<SaleEntity>{});
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_FALSE(controller.error().has_value());
    EXPECT_TRUE(controller.canExport());
}

} // namespace
} // namespace quorvane::test
