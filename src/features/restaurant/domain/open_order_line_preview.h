#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace quorvane {

// One line of an open order's card: items of one product at one price.
struct OpenOrderLinePreview {
    QString displayName; // the product's name, or its id once it is deleted
    qint64 quantity = 0;
    // Quantity per kitchen status, in rank order, only those above zero.
    std::vector<std::pair<QString, qint64>> statusQuantities;
};

} // namespace quorvane
