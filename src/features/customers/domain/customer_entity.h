#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// A customer of one business; the walk-in customer stands for anonymous buyers.
struct CustomerEntity {
    QString id;
    QString businessId;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> note;
    bool isWalkIn = false;
    QDateTime createdAt;
};

} // namespace quorvane
