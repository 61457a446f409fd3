#pragma once

#include "features/restaurant/kitchen/domain/kitchen_item_status.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// One sale item as the kitchen display shows it.
struct KitchenOrderItem {
    QString itemId{};
    QString saleId{};
    QString saleNumber{};
    std::optional<QString> tableLabel{};
    QString productName{};
    qint64 quantity = 0;
    QString status{}; // always one of the four kitchen statuses
    QDateTime createdAt{};
    std::optional<QString> senderUserId{};
    std::optional<QString> senderName{}; // none when the staff row is gone

    std::optional<QString> nextStatus() const { return KitchenItemStatus::next(status); }
    bool operator==(const KitchenOrderItem&) const = default;
};

} // namespace quorvane
