/*
 * Checks how a flat list of sale items is folded into groups for display: items with the same
 * product and price join one group, which then reports quantity, total and a breakdown by kitchen
 * status. Each test builds its items in memory, passes them to groupSaleItemsForDisplay and
 * compares the joined ids or the figures of a group. Without the second argument, groups stay in
 * the order in which their first item appears; with true, they are ordered by their earliest
 * kitchen status.
 */
#include "features/sales/domain/sale_item_group.h"

#include "core/database/database_errors.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// Takes price before quantity, while the entity is filled with quantity first. The total follows
// from both: price 5.00 and quantity 2 give 10.00.
SaleItemEntity item(const QString& id, const QString& product, double price, qint64 quantity,
                    const QString& status) {
    return {id, product, quantity, price, price * double(quantity), status};
}

using StatusQuantities = std::vector<std::pair<QString, qint64>>;

// Joins the ids inside a group with a plus sign, so one comparison checks the order of groups,
// their members and the order of members.
QStringList idsOf(const QList<SaleItemGroup>& groups) {
    QStringList ids;
    for (const SaleItemGroup& group : groups) {
        QStringList members;
        for (const SaleItemEntity& member : group.items())
            members << member.id;
        ids << members.join('+');
    }
    return ids;
}

TEST(SaleItemGroups, MergeOneProductAtOnePriceAndCountEachKitchenStatus) {
    const SaleItemEntity a = item("A", "p", 5.00, 1, "new");
    const SaleItemEntity b = item("B", "q", 3.00, 2, "completed");
    const SaleItemEntity c = item("C", "p", 5.00, 2, "ready");
    const QList<SaleItemGroup> groups = groupSaleItemsForDisplay({a, b, c});

    ASSERT_EQ(idsOf(groups), (QStringList{"A+C", "B"}));
    const SaleItemGroup& p = groups[0];
    EXPECT_EQ(p.productId(), "p");
    EXPECT_DOUBLE_EQ(p.price(), 5.00);
    EXPECT_EQ(p.quantity(), 3);
    EXPECT_EQ(p.total(), a.total + c.total);
    EXPECT_EQ(p.statusQuantities(), (StatusQuantities{{"new", 1}, {"ready", 2}}));
    // The rank belongs to the least advanced item: "new" is 0 and wins over "ready".
    EXPECT_EQ(p.earliestKitchenStatusRank(), 0);
    EXPECT_TRUE(p.hasActiveKitchenItems());

    const SaleItemGroup& q = groups[1];
    EXPECT_EQ(q.statusQuantities(), (StatusQuantities{{"completed", 2}}));
    EXPECT_EQ(q.earliestKitchenStatusRank(), 3);
    EXPECT_FALSE(q.hasActiveKitchenItems());
}

TEST(SaleItemGroups, PricesCompareInHundredths) {
    const double almost1999 = 19.99 + 1e-9; // the same cent after floating-point noise
    const QList<SaleItemGroup> groups = groupSaleItemsForDisplay({
        item("A", "p", 5.00, 1, "completed"),
        item("B", "p", 5.50, 1, "completed"),
        item("C", "p", 5.00, 1, "completed"),
        item("D", "r", 19.99, 1, "completed"),
        item("E", "r", almost1999, 1, "completed"),
    });
    // A and C merge although B stands between them in the input. D and E both come to 1999
    // hundredths, so the extra 1e-9 does not split them.
    EXPECT_EQ(idsOf(groups), (QStringList{"A+C", "B", "D+E"}));
}

TEST(SaleItemGroups, UnknownStatusCountsAsCompletedAndIsNotActive) {
    // Status names match by exact case, so "Ready" is not "ready" and its quantity of 2 lands
    // under "completed".
    const QList<SaleItemGroup> groups = groupSaleItemsForDisplay({item("A", "p", 1.0, 2, "Ready")});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].statusQuantities(), (StatusQuantities{{"completed", 2}}));
    EXPECT_FALSE(groups[0].hasActiveKitchenItems());
}

TEST(SaleItemGroups, ZeroQuantitiesAreLeftOutAndKeysFollowRankOrder) {
    const QList<SaleItemGroup> groups = groupSaleItemsForDisplay({
        item("A", "p", 1.0, 1, "completed"),
        item("B", "p", 1.0, 0, "preparing"),
        item("C", "p", 1.0, 2, "ready"),
        item("D", "p", 1.0, 1, "new"),
    });
    ASSERT_EQ(groups.size(), 1);
    // B stays in the group, but its quantity of 0 gives "preparing" no entry. The input starts
    // with "completed", yet the result runs from "new" to "completed".
    EXPECT_EQ(groups[0].statusQuantities(), (StatusQuantities{{"new", 1}, {"ready", 2}, {"completed", 1}}));
}

TEST(SaleItemGroups, EmptyInputAndEmptyGroup) {
    EXPECT_TRUE(groupSaleItemsForDisplay({}).isEmpty());
    EXPECT_TRUE(groupSaleItemsForDisplay({}, true).isEmpty());
    const SaleItemGroup empty({});
    EXPECT_THROW(empty.first(), StateException);
    EXPECT_EQ(empty.quantity(), 0);
    EXPECT_EQ(empty.total(), 0.0);
    // One above the 3 of a completed group, so an empty group cannot be taken for one with a known
    // status.
    EXPECT_EQ(empty.earliestKitchenStatusRank(), 4);
    EXPECT_FALSE(empty.hasActiveKitchenItems());
    EXPECT_TRUE(empty.statusQuantities().empty());
}

// Groups of equal rank keep their input order: b and c are both "new" and b appeared first, just
// as a stays ahead of d among the completed ones.
TEST(SaleItemGroups, ActiveKitchenItemsFirstOrdersByEarliestStatus) {
    const QList<SaleItemEntity> items{
        item("done", "a", 1.0, 1, "completed"), item("ready", "b", 1.0, 1, "ready"),
        item("fresh", "c", 1.0, 1, "new"),      item("done2", "d", 1.0, 1, "completed"),
        item("prep", "e", 1.0, 1, "preparing"), item("ready2", "f", 1.0, 1, "ready"),
        item("fresh-too", "b", 1.0, 1, "new"),
    };
    // b holds a ready and a new item: its earliest status is new, like c.
    EXPECT_EQ(idsOf(groupSaleItemsForDisplay(items, true)),
              (QStringList{"ready+fresh-too", "fresh", "prep", "ready2", "done", "done2"}));
    EXPECT_EQ(idsOf(groupSaleItemsForDisplay(items)),
              (QStringList{"done", "ready+fresh-too", "fresh", "done2", "prep", "ready2"}));
}

} // namespace

} // namespace quorvane::test
