/*
 * Runs the sale read queries and the live watches against a database filled with known rows. The
 * filter tests are driven by tables of cases: a fixture writes a fixed set of sales and payment
 * parts, a parameterized test applies one filter, and helpers flatten the result into strings, so
 * content and order are compared together. The read-back tests start from a lone business and
 * write their own rows. The watch tests subscribe, wait for a first delivery, write, and then wait
 * for the effect, because a delivery may come after the write has finished. The repository is
 * built after the base SetUp, since it is constructed from the database.
 */
#include "features/sales/data/sales_read_repository_impl.h"
#include "features/sales/sale_rows.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// One business with closed, partly paid, refunded and open sales at known
// times, and a second business whose sales must never show up.
class SaleQueriesTest : public SaleRowsTest {
protected:
    void SetUp() override {
        SaleRowsTest::SetUp();
        repository = std::make_unique<SalesReadRepositoryImpl>(*db);
        business = insertBusiness();
        const QString other = insertBusiness(QStringLiteral("Other Shop"));
        // S5 is the oldest sale despite its number, so a list sorted by sale number instead of
        // time would put it in the wrong place.
        const QString s5 =
            insertSale({.businessId = business, .createdAt = at(10), .saleNumber = "S5", .userId = "alice"});
        const QString s1 = insertSale({.businessId = business,
                                       .createdAt = at(11),
                                       .saleNumber = "S1",
                                       .userId = "alice",
                                       .customerId = "c1"});
        // S2 has no user id, which makes it the one closed sale of this business that the reserved
        // "__null__" filter can find.
        const QString s2 = insertSale(
            {.businessId = business, .createdAt = at(12), .saleNumber = "S2", .paymentStatus = "partial"});
        // S3 combines a stored status of unpaid with a refund time. The status cases depend on
        // that mix, because a plain comparison with "unpaid" would wrongly bring it back.
        const QString s3 = insertSale({.businessId = business,
                                       .createdAt = at(13),
                                       .saleNumber = "S3",
                                       .paymentStatus = "unpaid",
                                       .userId = "bob",
                                       .refundedAt = at(15)});
        // S4 is the newest row but still open. If the closed-sales condition were lost, it would
        // appear first in the unfiltered list.
        insertSale({.businessId = business,
                    .createdAt = at(14),
                    .saleNumber = "S4",
                    .orderStatus = "open",
                    .paymentStatus = "unpaid",
                    .userId = "alice"});
        // X1 shares its hour with S1, so the period filter cannot hide it; only the business
        // condition keeps it and its 9.00 part out.
        const QString x1 = insertSale({.businessId = other, .createdAt = at(11), .saleNumber = "X1"});
        insertSplit(s5, "Cash", 1.0, "id-51");
        // The Card part goes in before the Cash part but has the larger id. The expected order,
        // Cash then Card, therefore proves sorting by id rather than by insertion.
        insertSplit(s1, "Card", 4.0, "id-12");
        insertSplit(s1, "Cash", 6.0, "id-11");
        // Neither part of S2 equals "Cash": one has a leading space, the other a small c. They
        // show that stored names are compared as they are, while the filter text is trimmed.
        insertSplit(s2, " Cash", 3.0, "id-21");
        insertSplit(s2, "cash", 2.0, "id-22");
        insertSplit(s3, "Cash", 7.5, "id-31");
        insertSplit(x1, "Cash", 9.0, "id-91");
    }

    // Waits for the query and keeps the order in which the repository returned the sales, so
    // comparing the result with a list also checks the sorting. An exception held by the future
    // would surface from result().
    QStringList saleNumbers(const SaleListFilter& filter) {
        QStringList numbers;
        for (const SaleEntity& sale : repository->listSalesFiltered(business, filter).result())
            numbers << sale.saleNumber;
        return numbers;
    }

    // Writes a line as S2 ' Cash' 3.00. The quotes make a leading space visible in a failure
    // message, and the fixed two decimals let amounts be compared as text.
    QStringList transactionLines(const SaleListFilter& filter) {
        QStringList lines;
        for (const PaymentTransactionLineEntity& line :
             repository->listPaymentTransactionLines(business, filter).result())
            lines << QStringLiteral("%1 '%2' %3")
                         .arg(line.saleNumber, line.methodName)
                         .arg(line.amount, 0, 'f', 2);
        return lines;
    }

    QString business;
    std::unique_ptr<SalesReadRepositoryImpl> repository;
};

// One filter and the sales it must select. The name becomes part of the test name, so it has to be
// unique within the table and may hold only characters GoogleTest accepts there.
struct SaleListCase {
    const char* name;
    SaleListFilter filter;
    QStringList expected; // sale numbers, newest first
};

// The refunded condition has three states: unset keeps both kinds, true keeps only S3, and false
// drops it. The period case runs from 11 to 13, so S1 at 11 is in and S3 at 13 is out. In the
// combined case, 10:30 cuts off S5 at 10:00, and the user condition then leaves S1 alone.
const SaleListCase kSaleListCases[] = {
    {"NoFilterListsClosedSalesOfTheBusinessNewestFirst", {}, {"S3", "S2", "S1", "S5"}},
    {"FromIsInclusiveAndToExclusive", {.from = at(11), .to = at(13)}, {"S2", "S1"}},
    {"ReservedUserIdSelectsSalesWithoutStaff", {.userId = "__null__"}, {"S2"}},
    {"OtherUserIdIsComparedAsAValue", {.userId = "alice"}, {"S1", "S5"}},
    {"ReservedWordInOtherCapitalsIsJustAValue", {.userId = "__NULL__"}, {}},
    {"RefundedOnly", {.refunded = true}, {"S3"}},
    {"NotRefundedOnly", {.refunded = false}, {"S2", "S1", "S5"}},
    {"EmptyPaymentStatusListAddsNoCondition", {.paymentStatuses = QStringList()}, {"S3", "S2", "S1", "S5"}},
    // S3 is stored unpaid but refunded: nothing is owed on it.
    {"OwingStatusesLeaveRefundedSalesOut", {.paymentStatuses = QStringList{"partial", "unpaid"}}, {"S2"}},
    {"UnpaidAloneLeavesRefundedSalesOut", {.paymentStatuses = QStringList{"unpaid"}}, {}},
    {"PaidStatus", {.paymentStatuses = QStringList{"paid"}}, {"S1", "S5"}},
    {"Customer", {.customerId = "c1"}, {"S1"}},
    {"PaymentMethodIsNotASaleListCondition", {.paymentMethod = "Card"}, {"S3", "S2", "S1", "S5"}},
    {"ConditionsCombine", {.from = at(10, 30), .userId = "alice"}, {"S1"}},
};

// GoogleTest builds a new fixture object for each case, so SetUp writes the rows afresh and no
// case depends on what another one did.
class SaleListFilters : public SaleQueriesTest, public ::testing::WithParamInterface<SaleListCase> {};

TEST_P(SaleListFilters, SelectExactlyTheMatchingClosedSales) {
    EXPECT_EQ(saleNumbers(GetParam().filter), GetParam().expected);
}

// The empty first argument leaves the test names without an instantiation prefix; the lambda
// replaces the default numeric suffix with the case name.
INSTANTIATE_TEST_SUITE_P(, SaleListFilters, ::testing::ValuesIn(kSaleListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Has the same shape as the sale list cases, but the expected strings are payment parts, so a sale
// paid in two ways gives two entries.
struct TransactionLineCase {
    const char* name;
    SaleListFilter filter;
    QStringList expected; // newest sale first, parts of a sale by id
};

// The period from 10 to 11 keeps S5 and leaves out both parts of S1, which was made exactly at the
// upper bound. In the last case the status fits S2 and the customer fits S1, so applying both
// would select nothing; getting all six parts back shows that neither is used here.
const TransactionLineCase kTransactionLineCases[] = {
    {"EveryPartOfEverySaleOfTheBusiness",
     {},
     {"S3 'Cash' 7.50", "S2 ' Cash' 3.00", "S2 'cash' 2.00", "S1 'Cash' 6.00", "S1 'Card' 4.00",
      "S5 'Cash' 1.00"}},
    {"MethodIsTrimmedThenComparedExactly",
     {.paymentMethod = "  Cash "},
     {"S3 'Cash' 7.50", "S1 'Cash' 6.00", "S5 'Cash' 1.00"}},
    {"BlankMethodSelectsEveryPart",
     {.paymentMethod = "   "},
     {"S3 'Cash' 7.50", "S2 ' Cash' 3.00", "S2 'cash' 2.00", "S1 'Cash' 6.00", "S1 'Card' 4.00",
      "S5 'Cash' 1.00"}},
    {"RefundedSaleKeepsPositiveAmounts", {.refunded = true}, {"S3 'Cash' 7.50"}},
    {"PeriodBounds", {.from = at(10), .to = at(11)}, {"S5 'Cash' 1.00"}},
    {"ReservedUserId", {.userId = "__null__"}, {"S2 ' Cash' 3.00", "S2 'cash' 2.00"}},
    {"PaymentStatusAndCustomerAreNotConditions",
     {.paymentStatuses = QStringList{"partial"}, .customerId = "c1"},
     {"S3 'Cash' 7.50", "S2 ' Cash' 3.00", "S2 'cash' 2.00", "S1 'Cash' 6.00", "S1 'Card' 4.00",
      "S5 'Cash' 1.00"}},
};

class TransactionLineFilters : public SaleQueriesTest,
                               public ::testing::WithParamInterface<TransactionLineCase> {};

TEST_P(TransactionLineFilters, SelectTheMatchingPaymentParts) {
    EXPECT_EQ(transactionLines(GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, TransactionLineFilters, ::testing::ValuesIn(kTransactionLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Filtering on refunds leaves one line, the part of S3. Its times must be those of the sale, 13
// for creation and 15 for the refund, and its sale id must lead back to the same sale.
TEST_F(SaleQueriesTest, TransactionLineCarriesItsSale) {
    const auto lines = repository->listPaymentTransactionLines(business, {.refunded = true}).result();
    // Stops the test here on a wrong count, since the index below would be out of range on an
    // empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].id, "id-31");
    EXPECT_EQ(lines[0].createdAt, at(13));
    EXPECT_EQ(lines[0].refundedAt, at(15));
    const auto sale = repository->getSaleById(lines[0].saleId).result();
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->saleNumber, "S3");
}

// Provides only a business and a repository. The tests add the rows they need, so their
// expectations can be read without looking at a shared data set.
class SaleReadBackTest : public SaleRowsTest {
protected:
    void SetUp() override {
        SaleRowsTest::SetUp();
        repository = std::make_unique<SalesReadRepositoryImpl>(*db);
        business = insertBusiness();
    }
    QString business;
    std::unique_ptr<SalesReadRepositoryImpl> repository;
};

TEST_F(SaleReadBackTest, CompletedSaleReadsBackWithItsItemsAndPaymentParts) {
    // The amounts fit together: items of 2 × 2.50 and 14.99 make 19.99, and 19.99 − 1.00 + 0.50 +
    // 2.00 gives the final 21.49. The paid 20.00 and the balance 1.49 add up to the same figure.
    // Total and final differ on purpose of the comparison below, where swapped columns would show.
    auto row = SalesCompanion::insert(business, 19.99, 21.49, "Cash 20.00 · Card 1.49", at(9, 15, 30),
                                      "device-1", "T1", 7, "QV-T1-00007");
    row.id = QStringLiteral("sale-1");
    row.discountAmount = 1.0;
    row.serviceChargeAmount = 0.5;
    row.taxAmount = 2.0;
    row.userId = std::optional<QString>("staff-1");
    row.saleType = QStringLiteral("credit");
    row.paidAmount = 20.0;
    row.balanceAmount = 1.49;
    row.paymentStatus = QStringLiteral("partial");
    row.diningTableName = std::optional<QString>("Patio");
    row.diningTableNumber = std::optional<qint64>(4);
    // The sale row is stored before its items and parts are written, because those refer to it by
    // id.
    db->sales().insert(row).waitForFinished();
    // The item with the larger id is written first, so the order of writing and the order of ids
    // disagree and the check below can tell them apart.
    insertItem("sale-1", "p-2", 2, 2.5, "new", "item-b");
    // The capital letter matters: "Ready" is not folded to lower case, so it counts as an unknown
    // status when it is read.
    insertItem("sale-1", "p-1", 1, 14.99, "Ready", "item-a");
    insertSplit("sale-1", "Card", 1.49, "split-z");
    insertSplit("sale-1", "Cash", 20.0, "split-a");

    const std::optional<SaleEntity> sale = repository->getSaleById("sale-1").result();
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->saleNumber, "QV-T1-00007");
    EXPECT_EQ(sale->businessId, business);
    EXPECT_DOUBLE_EQ(sale->totalAmount, 19.99);
    EXPECT_DOUBLE_EQ(sale->discountAmount, 1.0);
    EXPECT_DOUBLE_EQ(sale->serviceChargeAmount, 0.5);
    EXPECT_DOUBLE_EQ(sale->taxAmount, 2.0);
    EXPECT_DOUBLE_EQ(sale->finalAmount, 21.49);
    // The text naming both payments comes back exactly as stored, separator included; it is not
    // rebuilt from the payment parts.
    EXPECT_EQ(sale->paymentMethod, "Cash 20.00 · Card 1.49");
    EXPECT_EQ(sale->createdAt, at(9, 15, 30));
    EXPECT_EQ(sale->userId, "staff-1");
    EXPECT_EQ(sale->refundedAt, std::nullopt);
    EXPECT_EQ(sale->saleType, "credit");
    EXPECT_DOUBLE_EQ(sale->paidAmount, 20.0);
    EXPECT_DOUBLE_EQ(sale->balanceAmount, 1.49);
    EXPECT_EQ(sale->paymentStatus, "partial");
    // The row above never sets an order status, so this is the value a sale has when none is
    // given.
    EXPECT_EQ(sale->orderStatus, "closed");
    EXPECT_EQ(sale->diningTableName, "Patio");

    // Items in the order they were written; an unknown status reads as completed.
    const auto items = repository->getItemsForSale("sale-1").result();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, "item-b");
    EXPECT_EQ(items[0].productId, "p-2");
    EXPECT_EQ(items[0].quantity, 2);
    EXPECT_DOUBLE_EQ(items[0].price, 2.5);
    // The total is not handed to insertItem; it follows from 2 × 2.50.
    EXPECT_DOUBLE_EQ(items[0].total, 5.0);
    EXPECT_EQ(items[0].itemStatus, "new");
    EXPECT_EQ(items[1].id, "item-a");
    EXPECT_EQ(items[1].itemStatus, "completed");

    // Parts by id, not by the order they were taken in.
    const auto splits = repository->getPaymentSplitsForSale("sale-1").result();
    ASSERT_EQ(splits.size(), 2);
    EXPECT_EQ(splits[0].id, "split-a");
    EXPECT_EQ(splits[0].methodName, "Cash");
    EXPECT_DOUBLE_EQ(splits[0].amount, 20.0);
    EXPECT_EQ(splits[1].id, "split-z");
}

// An id without a row is an ordinary answer: an empty optional for the sale and empty lists for
// its items and parts. Callers must test the optional before using it, since no exception will
// warn them.
TEST_F(SaleReadBackTest, UnknownSaleGivesNothingRatherThanFailing) {
    EXPECT_EQ(repository->getSaleById("missing").result(), std::nullopt);
    EXPECT_TRUE(repository->getItemsForSale("missing").result().isEmpty());
    EXPECT_TRUE(repository->getPaymentSplitsForSale("missing").result().isEmpty());
}

// Meant for the closed list only. The order of open orders is part of what is promised, and
// sorting here would hide a mistake in it.
QStringList numbersOf(const QList<SaleEntity>& sales) {
    QStringList numbers;
    for (const SaleEntity& sale : sales)
        numbers << sale.saleNumber;
    numbers.sort(); // the closed list has no defined order
    return numbers;
}

// Three watches run side by side on one business: closed sales, open orders and a change counter.
// Closing one order through a direct table write must reach all three.
TEST_F(SaleReadBackTest, ClosingAnOrderMovesItFromTheOpenListToTheSalesList) {
    insertSale({.businessId = business, .createdAt = at(9), .saleNumber = "C1"});
    insertSale({.businessId = business,
                .createdAt = at(12),
                .saleNumber = "O-late",
                .orderStatus = "open",
                .paymentStatus = "unpaid"});
    // Two orders of the same second: the larger id first.
    insertSale({.businessId = business,
                .createdAt = at(10),
                .saleNumber = "O-a",
                .orderStatus = "open",
                .paymentStatus = "unpaid",
                .id = "order-a"});
    insertSale({.businessId = business,
                .createdAt = at(10),
                .saleNumber = "O-b",
                .orderStatus = "open",
                .paymentStatus = "unpaid",
                .id = "order-b"});
    insertSale({.businessId = insertBusiness("Other"),
                .createdAt = at(11),
                .saleNumber = "O-other",
                .orderStatus = "open",
                .paymentStatus = "unpaid"});

    QObject context;
    Emissions<QList<SaleEntity>> closed;
    Emissions<QList<SaleEntity>> open;
    // The subscriptions are declared after the receivers they feed, so on leaving the test they
    // are destroyed first and do not outlive them.
    const LiveSubscription closedWatch =
        repository->watchSalesForBusiness(business, &context, closed.receiver());
    const LiveSubscription openWatch =
        repository->watchOpenOrdersForBusiness(business, &context, open.receiver());
    Emissions<quint64> changes;
    const LiveSubscription changesWatch =
        repository->watchSalesChanges(business, &context, changes.receiver());
    // Later lines call last() on these lists, which needs at least one delivery in each, so the
    // test must not go on before all three have reported.
    ASSERT_TRUE(waitUntil(
        [&] { return !closed.values.isEmpty() && !open.values.isEmpty() && !changes.values.isEmpty(); }));
    // The rows written before the subscription are not counted; the counter starts from zero.
    EXPECT_EQ(changes.values.last(), 0u);
    EXPECT_EQ(numbersOf(closed.values.last()), QStringList{"C1"});
    QStringList openNumbers;
    for (const SaleEntity& sale : open.values.last())
        openNumbers << sale.saleNumber;
    // O-late at 12 leads. O-b and O-a share 10 o'clock, and order-b is larger than order-a.
    // O-other would stand between the hours if the business were ignored.
    EXPECT_EQ(openNumbers, (QStringList{"O-late", "O-b", "O-a"}));

    // Only the two columns set here are written. The sale number stays, which is why the order
    // turns up in the closed list as O-b.
    SalesCompanion close;
    close.orderStatus = QStringLiteral("closed");
    close.paymentStatus = QStringLiteral("paid");
    db->sales().write(close, "id = ?", {"order-b"}).waitForFinished();
    // The lists are delivered separately, so seeing one of them updated says nothing about the
    // other, and both need their own wait.
    ASSERT_TRUE(waitUntil([&] { return open.values.last().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return closed.values.last().size() == 2; }));
    EXPECT_EQ(numbersOf(closed.values.last()), (QStringList{"C1", "O-b"}));
    EXPECT_EQ(open.values.last().first().saleNumber, "O-late");
    ASSERT_TRUE(waitUntil([&] { return changes.values.last() > 0; })); // the close counts as a change
}

// The watch on items must pick up a line added later and ignore one that belongs to another sale.
TEST_F(SaleReadBackTest, ItemsOfASaleFollowWrites) {
    const QString sale = insertSale({.businessId = business, .createdAt = at(9), .orderStatus = "open"});
    insertItem(sale, "p-1", 1, 5.0, "new");
    QObject context;
    Emissions<QList<SaleItemEntity>> items;
    const LiveSubscription watch = repository->watchItemsForSale(sale, &context, items.receiver());
    ASSERT_TRUE(waitUntil([&] { return items.values.size() == 1; }));
    EXPECT_EQ(items.values.last().size(), 1);

    // The unknown status is turned into completed in watched items too, just as in a direct read.
    insertItem(sale, "p-2", 2, 3.0, "bogus");
    // Were this item not filtered out by its sale, the list would reach three entries instead of
    // two.
    insertItem(insertSale({.businessId = business, .createdAt = at(9)}), "p-3", 1, 1.0);
    ASSERT_TRUE(waitUntil([&] { return items.values.last().size() == 2; }));
    EXPECT_EQ(items.values.last().at(1).productId, "p-2");
    EXPECT_EQ(items.values.last().at(1).itemStatus, "completed");
}

// The sale page's watch: every change to the sale's own rows reaches it,
// whichever table it touched, and nothing else does.
TEST_F(SaleReadBackTest, ASaleIsDeliveredAgainOnlyWhenItsOwnRowsChange) {
    const QString sale = insertSale({.businessId = business, .createdAt = at(9), .orderStatus = "open"});
    const QString item = insertItem(sale, "p-1", 3, 5.0, "new");
    const QString other = insertSale({.businessId = business, .createdAt = at(9), .orderStatus = "open"});
    const QString otherItem = insertItem(other, "p-1", 1, 5.0, "new");
    QObject context;
    Emissions<SaleSnapshot> shown;
    const LiveSubscription watch = repository->watchSale(sale, &context, shown.receiver());
    ASSERT_TRUE(waitUntil([&] { return shown.values.size() == 1; }));
    // The change checks below dereference the sale, so the test must end here if it is absent.
    ASSERT_TRUE(shown.values.last().sale.has_value());
    EXPECT_EQ(shown.values.last().items.size(), 1);

    // Waits for the write, so any later check starts from a stored change. Only the status column
    // is touched, not the sale row.
    auto stepItem = [&](const QString& id, const QString& status) {
        SaleItemsCompanion change;
        change.itemStatus = status;
        db->saleItems().write(change, "id = ?", {id}).waitForFinished();
    };
    auto saleTotal = [&](const QString& id, double total) {
        SalesCompanion change;
        change.finalAmount = total;
        db->sales().write(change, "id = ?", {id}).waitForFinished();
    };
    // The rows run in this order against the same database. The last one depends on the first,
    // which already set the item to "preparing", so writing it again changes nothing. Rows that
    // expect no delivery leave the check empty, and it is not called for them.
    const struct {
        const char* name;
        std::function<void()> change;
        bool delivered;
        std::function<bool(const SaleSnapshot&)> shows;
    } cases[] = {
        {"a kitchen step alone", [&] { stepItem(item, "preparing"); }, true,
         [](const SaleSnapshot& s) { return s.items.first().itemStatus == "preparing"; }},
        {"the sale's total", [&] { saleTotal(sale, 10.0); }, true,
         [](const SaleSnapshot& s) { return s.sale->finalAmount == 10.0; }},
        {"a payment part", [&] { insertSplit(sale, "Cash", 10.0); }, true,
         [](const SaleSnapshot& s) { return s.splits.size() == 1; }},
        {"another sale's item", [&] { stepItem(otherItem, "ready"); }, false, {}},
        {"another sale's total", [&] { saleTotal(other, 1.0); }, false, {}},
        {"a new sale", [&] { insertSale({.businessId = business, .createdAt = at(10)}); }, false, {}},
        {"the same values written again", [&] { stepItem(item, "preparing"); }, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the change is made; otherwise a delivery arriving during the write would
        // be part of the starting count and the wait would time out.
        const qsizetype before = shown.values.size();
        c.change();
        if (c.delivered) {
            ASSERT_TRUE(waitUntil([&] { return shown.values.size() > before; }));
            EXPECT_TRUE(c.shows(shown.values.last()));
        } else {
            // Proving that nothing arrives needs a pause first: compared straight after the write,
            // the count could miss a delivery still on its way.
            settle(*db);
            EXPECT_EQ(shown.values.size(), before);
        }
    }
}

} // namespace

} // namespace quorvane::test
