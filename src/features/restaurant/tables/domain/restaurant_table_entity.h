#pragma once

#include <QString>

namespace quorvane {

// A dining table as the order screens use it. Number 0 is the takeaway table.
struct RestaurantTableEntity {
    QString id;
    QString name;
    qint64 tableNumber = 0;
};

} // namespace quorvane
