#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// A named means of payment of a business. Sales and expenses record the name,
// not a reference, so renaming or deleting a method leaves them as they were.
struct PaymentMethodEntity {
    QString id;
    QString businessId;
    QString name;
    qint64 sortOrder = 0;               // lists show the lowest first
    std::optional<QDateTime> deletedAt; // none while the method is active
};

} // namespace quorvane
