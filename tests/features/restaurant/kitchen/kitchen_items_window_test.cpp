/*
 * Checks that a live list of kitchen items, patched as the store changes, stays equal to the first
 * rows of the same list read whole. The fixture seeds sales and collects deliveries, and
 * expectPrefixOfWholeList compares the latest one with a fresh listItems read. Tests note how many
 * deliveries they have seen, write to the store, wait for a later one and then compare. The
 * history is cut to a window that loadMore widens, while the queue is expected whole. The last
 * test merges two deliveries by hand, without a store.
 */
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"
#include "features/sales/sale_rows.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {

namespace {

constexpr int kPage = 3;

// The kitchen's live lists over a small store, with a history window of three
// items so that rows past the window exist.
class KitchenWindowTest : public SaleRowsTest {
public:
    using DatabaseTest::clock;
    using DatabaseTest::db;
    using DatabaseTest::insertBusiness;
    using SaleRowsTest::insertItem;
    using SaleRowsTest::insertProduct;
    using SaleRowsTest::insertSale;

    void SetUp() override {
        SaleRowsTest::SetUp();
        repository = std::make_unique<KitchenRepositoryImpl>(*db, kPage);
        business = insertBusiness();
        soup = insertProduct(business, "Soup");
        tea = insertProduct(business, "Tea");
        mia = insertStaff(business, "Mia");
    }

    // A closed sale at the hour with one completed item per product given.
    QString sale(int hour, const QStringList& products, const QString& status = QStringLiteral("completed")) {
        // Item ids join the hour and a counter that runs on through the whole test, so tests can
        // name rows in advance: the first sale of fillHistory gives h8-1 and h8-2, the last gives
        // h15-9, and the next item after that gets number 10.
        const QString id = insertSale({.businessId = business, .createdAt = at(hour), .userId = mia});
        for (const QString& product : products)
            insertItem(id, product, 1, 5.0, status, QStringLiteral("h%1-%2").arg(hour).arg(++m_items));
        return id;
    }
    // Sales at 8 to 15 o'clock, two completed items the first, one each after.
    void fillHistory() {
        sale(8, {soup, tea});
        for (int hour = 9; hour <= 15; ++hour)
            sale(hour, {soup});
    }

    void watch(bool completed) {
        subscription = repository->watchItems(business, completed, &context, emissions.receiver());
        ASSERT_TRUE(waitUntil([&] { return !emissions.values.isEmpty(); }));
    }
    // Needs a delivery to have arrived, which watch waits for, since last() must not be called on
    // an empty list. Call it again after each wait to see the newest entry.
    const WindowedList<KitchenOrderItem>& latest() const { return emissions.values.last(); }
    // Waits for a delivery after the ones seen so far.
    bool nextDelivery(qsizetype seen) {
        // Take the count before making the change. A count taken afterwards could already include
        // the delivery waited for, and the wait would then run out.
        return waitUntil([&] { return emissions.values.size() > seen; });
    }

    QList<KitchenOrderItem> wholeList(bool completed) {
        return db
            ->run([this, completed](SqlConnection& c) {
                return KitchenRepositoryImpl::listItems(c, business, completed);
            })
            .result();
    }
    static QStringList idsOf(const QList<KitchenOrderItem>& items) {
        QStringList ids;
        for (const KitchenOrderItem& item : items)
            ids << item.itemId;
        return ids;
    }
    // The window is the list's first rows, as many as were asked for.
    void expectPrefixOfWholeList(bool completed, qsizetype wanted) {
        const QList<KitchenOrderItem> whole = wholeList(completed);
        const WindowedList<KitchenOrderItem>& held = latest();
        // With nine items stored, asking for six must hold six, and asking for twelve must hold
        // nine and be complete. Asking for exactly nine holds nine, and complete may then be
        // either way.
        EXPECT_EQ(held.rows.size(), std::min(wanted, whole.size()));
        EXPECT_EQ(held.rows, whole.mid(0, held.rows.size()))
            << idsOf(held.rows).join(',').toStdString() << " vs " << idsOf(whole).join(',').toStdString();
        // Complete only when it holds all; short of what was asked only when complete.
        if (held.complete) EXPECT_EQ(held.rows.size(), whole.size());
        if (held.rows.size() < wanted) EXPECT_TRUE(held.complete);
    }
    void setStatus(const QString& itemId, const QString& status) {
        SaleItemsCompanion change;
        change.itemStatus = status;
        db->saleItems().write(change, "id = ?", {itemId}).waitForFinished();
    }
    void renameProduct(const QString& id, const QString& name) {
        ProductsCompanion change;
        change.name = name;
        db->products().write(change, "id = ?", {id}).waitForFinished();
    }
    void removeRows(const QString& table, const QString& id) {
        db->transaction([table, id](SqlConnection& c) {
              // The table name is put into the text because a bound parameter cannot stand for an
              // identifier. The delete is raw SQL, so the table is marked as changed by hand,
              // inside the same transaction.
              c.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
              c.markTableChanged(table);
          }).waitForFinished();
    }

    std::unique_ptr<KitchenRepositoryImpl> repository;
    QString business, soup, tea, mia;
    QObject context;
    Emissions<WindowedList<KitchenOrderItem>> emissions;
    LiveSubscription subscription;

private:
    int m_items = 0;
};

TEST_F(KitchenWindowTest, HistoryHoldsTheNewestItemsAndReadsMoreOnRequest) {
    fillHistory();
    watch(true);
    // Items are numbered 1 to 9 from 8 to 15 o'clock, so newest first gives 9, 8 and 7, and six
    // more lie past the window. The first delivery is a whole read, which reread tells.
    EXPECT_EQ(idsOf(latest().rows), (QStringList{"h15-9", "h14-8", "h13-7"}));
    EXPECT_FALSE(latest().complete);
    EXPECT_TRUE(latest().reread);

    // Two asks from the same delivery grow the window once.
    latest().loadMore();
    latest().loadMore();
    ASSERT_TRUE(nextDelivery(1));
    expectPrefixOfWholeList(true, 2 * kPage);
    EXPECT_TRUE(latest().changed.isEmpty());
    EXPECT_FALSE(latest().reread);

    latest().loadMore();
    ASSERT_TRUE(nextDelivery(2));
    // The window holds nine rows now, all there are, but one more ask still brings a delivery:
    // twelve are wanted, nine come, and that shortfall marks the list complete.
    latest().loadMore();
    ASSERT_TRUE(nextDelivery(3));
    expectPrefixOfWholeList(true, 4 * kPage);
    EXPECT_TRUE(latest().complete);
    EXPECT_EQ(latest().rows.size(), 9);
    latest().loadMore(); // nothing is left to read
    // Nothing should arrive here, so there is no delivery to wait for; settle comes before the
    // count so that an unwanted one would be seen.
    settle(*db);
    EXPECT_EQ(emissions.values.size(), 4);
}

struct WindowCase {
    const char* name;
    // Runs outside the fixture's own methods and gets it as an argument, which is why the
    // fixture's members are public and the inherited ones are brought in with using.
    std::function<void(KitchenWindowTest&)> change;
    // Item ids the delivery names as changed; null when nothing is delivered.
    std::optional<QStringList> changed;
};

class HistoryWindowPatching : public KitchenWindowTest, public ::testing::WithParamInterface<WindowCase> {};

const WindowCase kWindowCases[] = {
    {"NewestItemEntersAtTheTopAndPushesTheLastOut",
     [](auto& t) {
         // At 16 o'clock this sale is newer than all the others, so the rows become new-top, h15-9
         // and h14-8, and h13-7 drops out. Only the item that came in is named.
         t.insertItem(t.insertSale({.businessId = t.business, .createdAt = at(16)}), t.soup, 2, 5.0,
                      QStringLiteral("completed"), QStringLiteral("new-top"));
     },
     QStringList{"new-top"}},
    {"CompletingAQueuedItemOfANewSaleMovesItIn",
     [](auto& t) {
         const QString id = t.sale(17, {t.tea}, QStringLiteral("ready"));
         Q_UNUSED(id);
         t.setStatus(QStringLiteral("h17-10"), QStringLiteral("completed"));
     },
     QStringList{"h17-10"}},
    {"AnOldItemCompletedIsNamedButStaysPastTheWindow",
     [](auto& t) {
         // Seven o'clock is older than the whole history, so the held rows stay the same. The
         // delivery is still expected, because changed also names completed items past the window.
         t.insertItem(t.insertSale({.businessId = t.business, .createdAt = at(7)}), t.tea, 1, 5.0,
                      QStringLiteral("ready"), QStringLiteral("old"));
         t.setStatus(QStringLiteral("old"), QStringLiteral("completed"));
     },
     QStringList{"old"}},
    {"DeletedHeldItemMakesRoomForTheNextOne",
     [](auto& t) { t.removeRows(QStringLiteral("sale_items"), QStringLiteral("h14-8")); }, QStringList{}},
    {"HeldItemReopenedLeaves", [](auto& t) { t.setStatus(QStringLiteral("h15-9"), QStringLiteral("new")); },
     QStringList{}},
    {"RenamedProductIsPatchedInPlace", [](auto& t) { t.renameProduct(t.soup, QStringLiteral("Broth")); },
     QStringList{"h15-9", "h14-8", "h13-7"}},
    {"RenamedSenderIsPatchedInPlace",
     [](auto& t) {
         // Mia is the sender on each sale of fillHistory, yet just the three held items are to be
         // named; h12-6 and older carry her name too but lie past the window.
         StaffUsersCompanion change;
         change.displayName = QStringLiteral("Mia B.");
         t.db->staffUsers().write(change, "id = ?", {t.mia}).waitForFinished();
     },
     QStringList{"h15-9", "h14-8", "h13-7"}},
    {"DeletedSenderLeavesTheItemsWithoutName",
     [](auto& t) { t.removeRows(QStringLiteral("staff_users"), t.mia); },
     QStringList{"h15-9", "h14-8", "h13-7"}},
    {"DeletedProductTakesItsItemsOut", [](auto& t) { t.removeRows(QStringLiteral("products"), t.soup); },
     QStringList{}},
    {"SaleArrivingAfterItsItemsBringsThemIn",
     [](auto& t) {
         // As a pull applies rows: the items first, their sale after.
         t.insertItem(QStringLiteral("late-sale"), t.tea, 1, 5.0, QStringLiteral("completed"),
                      QStringLiteral("late-item"));
         // The id is given so that it matches the sale the stored item points to. At 18 o'clock
         // the item then goes to the top.
         t.insertSale({.businessId = t.business, .createdAt = at(18), .id = QStringLiteral("late-sale")});
     },
     QStringList{"late-item"}},
    {"ProductArrivingAfterItsItemBringsItIn",
     [](auto& t) {
         t.insertItem(t.insertSale({.businessId = t.business, .createdAt = at(19)}), QStringLiteral("late"),
                      1, 5.0, QStringLiteral("completed"), QStringLiteral("orphan"));
         auto product =
             ProductsCompanion::insert(t.business, QStringLiteral("Pie"), 5.0, t.clock.now(), t.clock.now());
         product.id = QStringLiteral("late");
         t.db->products().insert(product).waitForFinished();
     },
     QStringList{"orphan"}},
    {"AnotherBusinessesItemsChangeNothing",
     [](auto& t) {
         const QString other = t.insertBusiness(QStringLiteral("Other"));
         t.insertItem(t.insertSale({.businessId = other, .createdAt = at(20)}), t.insertProduct(other, "Pie"),
                      1, 5.0, QStringLiteral("completed"));
     },
     std::nullopt},
    {"AQueuedItemChangesNothing", [](auto& t) { t.sale(21, {t.soup}, QStringLiteral("new")); }, std::nullopt},
};

TEST_P(HistoryWindowPatching, MatchesAWholeReadAndNamesWhatChanged) {
    fillHistory();
    watch(true);
    const qsizetype seen = emissions.values.size();
    GetParam().change(*this);
    if (!GetParam().changed) {
        settle(*db);
        EXPECT_EQ(emissions.values.size(), seen);
        return;
    }
    ASSERT_TRUE(nextDelivery(seen));
    // A case may write more than once, so the test lets the store settle and compares the last
    // delivery. A whole reread would also give the right rows, so reread must be false to show
    // that they were patched.
    settle(*db);
    // After the soup is deleted only the tea h8-2 is left, one row where three were asked for, so
    // this also demands complete.
    expectPrefixOfWholeList(true, kPage);
    EXPECT_FALSE(latest().reread);
    QStringList changed = idsOf(latest().changed);
    changed.sort();
    QStringList expected = *GetParam().changed;
    expected.sort();
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(latest().changedRowIds.size(), latest().changed.size());
}

INSTANTIATE_TEST_SUITE_P(, HistoryWindowPatching, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitchenWindowTest, QueueIsHeldWholeAndPatchedItemByItem) {
    sale(8, {soup}, QStringLiteral("new"));
    const QString second = sale(9, {soup, tea}, QStringLiteral("preparing"));
    sale(10, {soup}); // completed: not queued
    watch(false);
    EXPECT_EQ(idsOf(latest().rows), (QStringList{"h8-1", "h9-2", "h9-3"}));
    EXPECT_TRUE(latest().complete);

    qsizetype seen = emissions.values.size();
    setStatus(QStringLiteral("h9-2"), QStringLiteral("ready"));
    ASSERT_TRUE(nextDelivery(seen));
    settle(*db);
    EXPECT_EQ(idsOf(latest().changed), QStringList{"h9-2"});
    EXPECT_EQ(latest().changed.first().status, "ready");
    // A hundred is far more than the queue holds, so this asks for all rows and for complete to be
    // set.
    expectPrefixOfWholeList(false, 100);

    // A counter sale elsewhere touches sales and products but no queued row.
    seen = emissions.values.size();
    sale(11, {tea});
    // The new sale's item is completed and stays out of the queue. The rename does reach the queue
    // through h9-3, its one tea, so that item alone is named.
    renameProduct(tea, QStringLiteral("Green tea"));
    ASSERT_TRUE(nextDelivery(seen));
    settle(*db);
    expectPrefixOfWholeList(false, 100);
    EXPECT_EQ(idsOf(latest().changed), QStringList{"h9-3"});
    Q_UNUSED(second);
}

// Random edits of every kind; after each the window must still be the
// first rows of the list read whole.
TEST_F(KitchenWindowTest, StaysThePrefixOfTheWholeListThroughRandomEdits) {
    fillHistory();
    watch(true);
    latest().loadMore();
    ASSERT_TRUE(nextDelivery(1));
    // The fixed seed repeats the same edits on each run, so the step named in a failure can be
    // played again.
    QRandomGenerator random(55);
    // Ids are added but not removed, so a later step may pick an item that is already deleted and
    // then change no row.
    QStringList items = idsOf(wholeList(true));
    const QStringList statuses{"new", "ready", "completed", "completed"};
    for (int step = 0; step < 60; ++step) {
        const qsizetype seen = emissions.values.size();
        const QString some = items.value(random.bounded(int(items.size())));
        switch (random.bounded(5)) {
        case 0: {
            const QString id = QStringLiteral("r%1").arg(step);
            insertItem(insertSale({.businessId = business, .createdAt = at(random.bounded(6, 22))}),
                       random.bounded(2) ? soup : tea, 1, 5.0, statuses.value(random.bounded(4)), id);
            items << id;
            break;
        }
        case 1:
            setStatus(some, statuses.value(random.bounded(4)));
            break;
        case 2:
            removeRows(QStringLiteral("sale_items"), some);
            break;
        case 3: {
            SalesCompanion move;
            // Moves the sale and with it all of its items, so h8-1 and h8-2 travel together. The
            // upper bound is left out, giving hours 6 to 21.
            move.createdAt = at(random.bounded(6, 22));
            db->transaction([&](SqlConnection& c) {
                  const auto sale =
                      c.selectOne(QStringLiteral("SELECT sale_id FROM sale_items WHERE id = ?"), {some});
                  if (sale) db->sales().write(c, move, QStringLiteral("id = ?"), {sale->value(0)});
              }).waitForFinished();
            break;
        }
        default:
            renameProduct(random.bounded(2) ? soup : tea, QStringLiteral("Name %1").arg(step));
            break;
        }
        const QList<KitchenOrderItem> whole = wholeList(true);
        const QList<KitchenOrderItem> prefix = whole.mid(0, 2 * kPage);
        // Some edits leave the list as it was and deliver nothing.
        ASSERT_TRUE(waitUntil([&] { return latest().rows == prefix; }))
            << "step " << step << ": " << idsOf(latest().rows).join(',').toStdString() << " vs "
            << idsOf(prefix).join(',').toStdString();
        if (latest().complete) EXPECT_EQ(latest().rows.size(), whole.size()) << step;
        if (whole.size() < 2 * kPage) EXPECT_TRUE(latest().complete) << step;
        Q_UNUSED(seen);
    }
}

TEST(WindowedList, ADeliveryThatReplacesAnotherKeepsEveryChangedRowOnce) {
    using List = WindowedList<QString>;
    const auto list = [](QStringList rows, bool reread, QStringList changed, QList<qint64> rowIds) {
        List l;
        l.rows = std::move(rows);
        l.reread = reread;
        l.changed = std::move(changed);
        l.changedRowIds = std::move(rowIds);
        return l;
    };
    const List older = list({"a", "b"}, false, {"a1", "b1"}, {1, 2});
    const List newer = list({"a", "b", "c"}, false, {"a2", "c1"}, {1, 3});
    // Row id 1 is in both, so the newer a2 replaces a1. What is left of the older changes comes
    // first, giving b1, a2, c1 with ids 2, 1, 3, each id still beside its item.
    const List merged = List::coalesce(older, newer);
    EXPECT_EQ(merged.rows, (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(merged.reread);
    EXPECT_EQ(merged.changed, (QStringList{"b1", "a2", "c1"}));
    EXPECT_EQ(merged.changedRowIds, (QList<qint64>{2, 1, 3}));

    // A whole read on either side leaves the rows as the only truth.
    const List whole = list({"x"}, true, {}, {});
    // The mark must outlive the merge: a receiver going by changed alone would miss what the
    // replaced whole read brought.
    EXPECT_TRUE(List::coalesce(whole, newer).reread);
    EXPECT_TRUE(List::coalesce(older, whole).reread);
    EXPECT_EQ(List::coalesce(older, whole).rows, QStringList{"x"});
}

} // namespace

} // namespace quorvane::test
