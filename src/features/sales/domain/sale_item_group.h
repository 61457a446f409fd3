#pragma once

#include "features/sales/domain/sale_entity.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace quorvane {

// Items of one sale with the same product and unit price, shown as one line.
// Everything is derived from the items on each call.
class SaleItemGroup {
public:
    explicit SaleItemGroup(QList<SaleItemEntity> items)
        : m_items(std::move(items)) {}

    const QList<SaleItemEntity>& items() const { return m_items; }

    // Throws StateException on an empty group.
    const SaleItemEntity& first() const;
    QString productId() const { return first().productId; }
    double price() const { return first().price; }
    qint64 quantity() const;
    // The line totals added as stored, without rounding.
    double total() const;
    // Quantity per kitchen status, in rank order, only statuses above zero.
    std::vector<std::pair<QString, qint64>> statusQuantities() const;
    // 4 for an empty group.
    int earliestKitchenStatusRank() const;
    bool hasActiveKitchenItems() const;

private:
    QList<SaleItemEntity> m_items;
};

// Merges items of the same product and unit price (compared in hundredths),
// in first-seen order; activeKitchenItemsFirst moves groups the kitchen still
// works on to the front, earliest status first.
QList<SaleItemGroup> groupSaleItemsForDisplay(const QList<SaleItemEntity>& items,
                                              bool activeKitchenItemsFirst = false);

} // namespace quorvane
