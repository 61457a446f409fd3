/*
 * Merges sale items into display groups and works out each group's quantities, total and kitchen
 * progress. Items are first gathered into buckets by product and price, and each bucket then
 * becomes a SaleItemGroup. Optional sorting relies on the group's own status methods.
 */
#include "features/sales/domain/sale_item_group.h"

#include "core/utils/data_exceptions.h"
#include "core/utils/money_units.h"
#include "features/restaurant/kitchen/domain/kitchen_item_status.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace quorvane {

const SaleItemEntity& SaleItemGroup::first() const {
    if (m_items.isEmpty()) throw StateException(QStringLiteral("No element"));
    return m_items.first();
}

qint64 SaleItemGroup::quantity() const {
    qint64 sum = 0;
    for (const SaleItemEntity& item : m_items)
        sum += item.quantity;
    return sum;
}

double SaleItemGroup::total() const {
    double sum = 0.0;
    for (const SaleItemEntity& item : m_items)
        sum += item.total;
    return sum;
}

std::vector<std::pair<QString, qint64>> SaleItemGroup::statusQuantities() const {
    const QStringList& statuses = KitchenItemStatus::all();
    // One slot per kitchen status. The rank is used as an unchecked index, so it must stay within
    // 0 to 3.
    std::array<qint64, 4> sums{};
    for (const SaleItemEntity& item : m_items)
        sums[size_t(KitchenItemStatus::rank(item.itemStatus))] += item.quantity;
    std::vector<std::pair<QString, qint64>> result;
    for (size_t rank = 0; rank < sums.size(); ++rank) {
        if (sums[rank] > 0) result.emplace_back(statuses.at(qsizetype(rank)), sums[rank]);
    }
    return result;
}

int SaleItemGroup::earliestKitchenStatusRank() const {
    // One above the highest rank, so any item lowers it.
    int earliest = 4;
    for (const SaleItemEntity& item : m_items)
        earliest = std::min(earliest, KitchenItemStatus::rank(item.itemStatus));
    return earliest;
}

// An empty group has no active items and gives false.
bool SaleItemGroup::hasActiveKitchenItems() const {
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const SaleItemEntity& item) {
        return KitchenItemStatus::normalize(item.itemStatus) != KitchenItemStatus::completed;
    });
}

QList<SaleItemGroup> groupSaleItemsForDisplay(const QList<SaleItemEntity>& items,
                                              bool activeKitchenItemsFirst) {
    std::vector<QList<SaleItemEntity>> buckets;
    QHash<std::pair<QString, qint64>, size_t> bucketOf;
    for (const SaleItemEntity& item : items) {
        // Whole minor units make a dependable key where doubles would not: a price of 2.5 is
        // compared as 250.
        const auto key = std::make_pair(item.productId, toMinorUnits(item.price));
        const auto found = bucketOf.constFind(key);
        if (found == bucketOf.cend()) {
            // Stores the index the new bucket is about to get, so this must precede push_back. An
            // index also stays valid when the vector grows and moves its buckets.
            bucketOf.insert(key, buckets.size());
            buckets.push_back({item});
        } else {
            buckets[*found].append(item);
        }
    }
    QList<SaleItemGroup> groups;
    groups.reserve(qsizetype(buckets.size()));
    for (QList<SaleItemEntity>& bucket : buckets)
        groups.append(SaleItemGroup(std::move(bucket)));
    if (activeKitchenItemsFirst) {
        // Ranks are computed once per group rather than per comparison.
        std::vector<std::pair<int, qsizetype>> order;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            // The offset of 10 exceeds every rank, so active groups come first. An active group of
            // rank 1 gets key 1, while a group without active items gets at least 10.
            const int key =
                (groups[i].hasActiveKitchenItems() ? 0 : 10) + groups[i].earliestKitchenStatusRank();
            order.emplace_back(key, i);
        }
        // A stable sort keeps groups with equal keys in first-seen order.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<SaleItemGroup> sorted;
        sorted.reserve(groups.size());
        for (const auto& [key, index] : order)
            sorted.append(groups[index]);
        return sorted;
    }
    return groups;
}

} // namespace quorvane
