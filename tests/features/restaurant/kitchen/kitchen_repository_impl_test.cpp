/*
 * Checks the kitchen repository in three ways: reading the queue and the history, moving an item
 * to another status, and watching both lists while the store changes. The fixture seeds a
 * business, a product and a waiter, and each test adds its own sales and items. Direct reads go
 * through the static listItems, moves through updateItemStatus, whose refusals come out of the
 * returned future, and stored columns are read raw to see what was written. The watching tests
 * wait for deliveries, because a finished write does not mean that the lists have arrived.
 */
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"

#include "core/database/daos/sale_dao.h"
#include "features/sales/sale_rows.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

class KitchenRepositoryTest : public SaleRowsTest {
protected:
    void SetUp() override {
        SaleRowsTest::SetUp();
        repository = std::make_unique<KitchenRepositoryImpl>(*db);
        business = insertBusiness();
        soup = insertProduct(business, "Soup");
        waiter = insertStaff(business, "Mia");
    }

    QList<KitchenOrderItem> items(bool completed) {
        return db
            ->run([this, completed](SqlConnection& c) {
                return KitchenRepositoryImpl::listItems(c, business, completed);
            })
            .result();
    }
    static QStringList idsOf(const QList<KitchenOrderItem>& list) {
        QStringList ids;
        for (const KitchenOrderItem& item : list)
            ids << item.itemId;
        return ids;
    }
    QString storedStatus(const QString& itemId) {
        // Reads the column as stored, past the mapping that listItems applies, so an unknown
        // status such as Served shows up unchanged.
        return rawValue("SELECT item_status FROM sale_items WHERE id = ?", {itemId}).toString();
    }
    QString storedSyncStatus(const QString& itemId) {
        // An inserted item starts as synced and a status write makes it pending, so this column
        // tells whether a move touched the row.
        return rawValue("SELECT sync_status FROM sale_items WHERE id = ?", {itemId}).toString();
    }

    std::unique_ptr<KitchenRepositoryImpl> repository;
    QString business;
    QString soup;
    QString waiter;
};

TEST_F(KitchenRepositoryTest, QueueIsOldestSaleFirstAndHistoryNewestFirst) {
    const QString late = insertSale({.businessId = business, .createdAt = at(12), .orderStatus = "open"});
    const QString early = insertSale({.businessId = business, .createdAt = at(11)});
    const QString refunded = insertSale({.businessId = business, .createdAt = at(13), .refundedAt = at(14)});
    insertItem(late, soup, 1, 5.0, "new", "item-3");
    insertItem(early, soup, 1, 5.0, "ready", "item-2");
    // Stored after item-2 but listed before it: items of one sale follow their ids.
    insertItem(early, soup, 1, 5.0, "preparing", "item-1");
    insertItem(refunded, soup, 1, 5.0, "new", "item-4");
    insertItem(early, soup, 1, 5.0, "completed", "done-early");
    insertItem(late, soup, 1, 5.0, "completed", "done-late");
    // Another business's items and an item without its product stay out.
    const QString other = insertBusiness("Other");
    // At 10 o'clock this item would come first in the queue if the business were not checked.
    insertItem(insertSale({.businessId = other, .createdAt = at(10)}), insertProduct(other, "Tea"), 1, 1.0,
               "new");
    insertItem(early, "gone-product", 1, 1.0, "new");

    // The refunded bill's item is not to be made any more.
    EXPECT_EQ(idsOf(items(false)), (QStringList{"item-1", "item-2", "item-3"}));
    EXPECT_EQ(idsOf(items(true)), (QStringList{"done-late", "done-early"}));
}

TEST_F(KitchenRepositoryTest, ItemCarriesItsSaleProductAndSender) {
    const QString sale = insertSale({.businessId = business,
                                     .createdAt = at(12, 30),
                                     .saleNumber = "QV-T1-00042",
                                     .orderStatus = "open",
                                     .userId = waiter,
                                     .tableName = "Patio",
                                     .tableNumber = 4});
    insertItem(sale, soup, 3, 5.0, "preparing", "item-1");
    const auto queue = items(false);
    // Stops here on a wrong count, since queue[0] must not be read from an empty list.
    ASSERT_EQ(queue.size(), 1);
    const KitchenOrderItem& item = queue[0];
    EXPECT_EQ(item.itemId, "item-1");
    EXPECT_EQ(item.saleId, sale);
    EXPECT_EQ(item.saleNumber, "QV-T1-00042");
    EXPECT_EQ(item.tableLabel, "Patio");
    EXPECT_EQ(item.productName, "Soup");
    EXPECT_EQ(item.quantity, 3);
    EXPECT_EQ(item.status, "preparing");
    EXPECT_EQ(item.nextStatus(), "ready");
    // The time is that of the sale; the item was given none of its own.
    EXPECT_EQ(item.createdAt, at(12, 30));
    EXPECT_EQ(item.senderUserId, waiter);
    EXPECT_EQ(item.senderName, "Mia");
}

TEST_F(KitchenRepositoryTest, UnknownStatusWaitsInTheQueueAsCompletedAndMissingStaffKeepsTheId) {
    const QString sale = insertSale({.businessId = business, .createdAt = at(12), .userId = "left-the-team"});
    // Which list an item belongs to depends on the stored text, while the status it carries is
    // normalized. Served is not the text completed, so the item waits in the queue, yet it reads
    // as completed and has no next step.
    insertItem(sale, soup, 1, 5.0, "Served");
    const auto queue = items(false);
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue[0].status, "completed");
    EXPECT_EQ(queue[0].nextStatus(), std::nullopt);
    EXPECT_EQ(queue[0].senderUserId, "left-the-team");
    EXPECT_EQ(queue[0].senderName, std::nullopt);
    EXPECT_TRUE(items(true).isEmpty());
}

// The optionals keep a missing value apart from an empty name or the number zero, and the label
// rule depends on that difference.
struct LabelCase {
    const char* name;
    std::optional<QString> tableName;
    std::optional<qint64> tableNumber;
    std::optional<QString> label;
};

// A stored name wins even when it is empty, then a number gives Table and the number, zero
// included, and with neither there is no label.
const LabelCase kLabelCases[] = {
    {"NameWinsOverNumber", "Window", 4, "Window"},         {"EmptyNameStaysEmpty", "", 4, ""},
    {"TakeawayNumberZero", std::nullopt, 0, "Table 0"},    {"NumberOnly", std::nullopt, 12, "Table 12"},
    {"Neither", std::nullopt, std::nullopt, std::nullopt},
};

class KitchenTableLabels : public KitchenRepositoryTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(KitchenTableLabels, FollowTheSaleTable) {
    const QString sale = insertSale({.businessId = business,
                                     .createdAt = at(12),
                                     .tableName = GetParam().tableName,
                                     .tableNumber = GetParam().tableNumber});
    insertItem(sale, soup, 1, 5.0, "new");
    const auto queue = items(false);
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue[0].tableLabel, GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(, KitchenTableLabels, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    const char* stored;
    const char* wanted;
    const char* error; // nullptr: the move succeeds
    const char* storedAfter;
    // True when the row is to be written, seen as sync status pending. A move can succeed without
    // a write.
    bool written;
};

// A move may skip steps but not go back. Unknown stored text ranks as completed: Served to ready
// is refused, and Served to completed succeeds without a write, leaving Served in place. The
// wanted status is not mapped that way, so Ready with a capital is refused and not taken as
// completed.
const MoveCase kMoveCases[] = {
    {"OneStepForward", "new", "preparing", nullptr, "preparing", true},
    {"SkipToCompleted", "new", "completed", nullptr, "completed", true},
    {"ReadyToCompleted", "ready", "completed", nullptr, "completed", true},
    {"SameStatusWritesNothing", "new", "new", nullptr, "new", false},
    {"Backwards", "ready", "new", "Kitchen status cannot move backwards", "ready", false},
    {"CompletedIsFinal", "completed", "ready", "Kitchen status cannot move backwards", "completed", false},
    {"UnknownStoredCountsAsCompleted", "Served", "ready", "Kitchen status cannot move backwards", "Served",
     false},
    {"UnknownStoredToCompletedWritesNothing", "Served", "completed", nullptr, "Served", false},
    {"CapitalisedStatusIsRefused", "new", "Ready", "Unsupported kitchen status", "new", false},
    {"EmptyStatusIsRefused", "new", "", "Unsupported kitchen status", "new", false},
};

class KitchenStatusMoves : public KitchenRepositoryTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(KitchenStatusMoves, OnlyGoForward) {
    const MoveCase& c = GetParam();
    const QString item = insertItem(insertSale({.businessId = business, .createdAt = at(12)}), soup, 2, 5.0,
                                    QString(c.stored));
    // A refusal is thrown when the future is waited for, not by this call, so the call can stand
    // outside the try block.
    QFuture<void> move = repository->updateItemStatus(business, item, c.wanted);
    if (c.error) {
        try {
            move.waitForFinished();
            // Without this, a move that should be refused but goes through would leave the try
            // block unnoticed.
            ADD_FAILURE() << "the move was accepted";
        } catch (const DataException& e) {
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
        }
    } else {
        EXPECT_NO_THROW(move.waitForFinished());
    }
    EXPECT_EQ(storedStatus(item), c.storedAfter);
    EXPECT_EQ(storedSyncStatus(item), c.written ? "pending" : "synced");
    // The quantity of 2 must survive, which shows that the move leaves it alone.
    EXPECT_EQ(rawValue("SELECT quantity FROM sale_items WHERE id = ?", {item}).toLongLong(), 2);
}

INSTANTIATE_TEST_SUITE_P(, KitchenStatusMoves, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table test above catches DataException for all refusals; this one pins the exact kind. Text
// outside the four statuses is a bad argument, while a known status behind the stored one clashes
// with the item's state.
TEST_F(KitchenRepositoryTest, ErrorKindsOfRefusedMoves) {
    const QString item =
        insertItem(insertSale({.businessId = business, .createdAt = at(12)}), soup, 1, 5.0, "ready");
    EXPECT_THROW(repository->updateItemStatus(business, item, "READY").waitForFinished(),
                 InvalidArgumentException);
    EXPECT_THROW(repository->updateItemStatus(business, item, "new").waitForFinished(), StateException);
}

TEST_F(KitchenRepositoryTest, ItemOfAnotherBusinessIsNotFound) {
    const QString item =
        insertItem(insertSale({.businessId = business, .createdAt = at(12)}), soup, 1, 5.0, "new");
    const QString other = insertBusiness("Other");
    // Ready is a legal step from new, so only the lookup can refuse here. A wrong business and an
    // unknown id give the same message, so the caller does not learn that the item exists
    // elsewhere.
    for (const auto& [businessId, itemId] :
         {std::pair{other, item}, std::pair{business, QStringLiteral("no-such-item")}}) {
        try {
            repository->updateItemStatus(businessId, itemId, "ready").waitForFinished();
            ADD_FAILURE() << "the move was accepted";
        } catch (const StateException& e) {
            EXPECT_EQ(e.message(), "Kitchen item not found");
        }
    }
    EXPECT_EQ(storedStatus(item), "new");
}

TEST_F(KitchenRepositoryTest, CompletingAnItemMovesItFromTheQueueToTheHistory) {
    const QString sale = insertSale({.businessId = business, .createdAt = at(12), .orderStatus = "open"});
    const QString first = insertItem(sale, soup, 1, 5.0, "ready", "item-1");
    insertItem(sale, soup, 1, 5.0, "new", "item-2");
    QObject context;
    Emissions<WindowedList<KitchenOrderItem>> queue;
    Emissions<WindowedList<KitchenOrderItem>> history;
    const LiveSubscription queueWatch = repository->watchItems(business, false, &context, queue.receiver());
    const LiveSubscription historyWatch =
        repository->watchItems(business, true, &context, history.receiver());
    // Both watchers send a first delivery even when there is nothing to list, as the empty history
    // shows.
    ASSERT_TRUE(waitUntil([&] { return !queue.values.isEmpty() && !history.values.isEmpty(); }));
    EXPECT_EQ(idsOf(queue.values.last().rows), (QStringList{"item-1", "item-2"}));
    EXPECT_TRUE(history.values.last().rows.isEmpty());

    repository->updateItemStatus(business, first, "completed").waitForFinished();
    // The two lists are delivered separately, so one may change before the other; the wait ends
    // when both hold one item.
    ASSERT_TRUE(waitUntil(
        [&] { return queue.values.last().rows.size() == 1 && history.values.last().rows.size() == 1; }));
    EXPECT_EQ(idsOf(queue.values.last().rows), QStringList{"item-2"});
    EXPECT_EQ(idsOf(history.values.last().rows), QStringList{"item-1"});

    // A renamed product shows in the queue without any item changing.
    ProductsCompanion rename;
    rename.name = QStringLiteral("Tomato soup");
    db->products().write(rename, "id = ?", {soup}).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return queue.values.last().rows.first().productName == "Tomato soup"; }));
}

TEST_F(KitchenRepositoryTest, ARefundLeavesTheQueueOfItemsNotYetMadeAndTheHistoryAsItWas) {
    const QString paid = insertSale({.businessId = business, .createdAt = at(12), .userId = waiter});
    insertItem(paid, soup, 1, 5.0, "new", "item-new");
    insertItem(paid, soup, 1, 5.0, "preparing", "item-cooking");
    insertItem(paid, soup, 1, 5.0, "completed", "item-served");
    const QString other = insertSale({.businessId = business, .createdAt = at(13), .orderStatus = "open"});
    insertItem(other, soup, 1, 5.0, "new", "item-other");
    QObject context;
    Emissions<WindowedList<KitchenOrderItem>> queue;
    Emissions<WindowedList<KitchenOrderItem>> history;
    const LiveSubscription queueWatch = repository->watchItems(business, false, &context, queue.receiver());
    const LiveSubscription historyWatch =
        repository->watchItems(business, true, &context, history.receiver());
    ASSERT_TRUE(waitUntil([&] { return !queue.values.isEmpty() && !history.values.isEmpty(); }));
    // All three are unfinished. Within the first sale item-cooking comes before item-new by id,
    // and the 13 o'clock sale follows.
    EXPECT_EQ(idsOf(queue.values.last().rows), (QStringList{"item-cooking", "item-new", "item-other"}));

    db->async(&SaleDao::refundSale, business, paid, std::optional<QString>(waiter)).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return queue.values.last().rows.size() == 1; }));
    EXPECT_EQ(idsOf(queue.values.last().rows), QStringList{"item-other"});
    // The history should not change, so there is no delivery to wait for. Settling first lets a
    // wrong one arrive before the check.
    settle(*db);
    EXPECT_EQ(idsOf(history.values.last().rows), QStringList{"item-served"});
    EXPECT_EQ(idsOf(items(false)), QStringList{"item-other"});
}

} // namespace

} // namespace quorvane::test
