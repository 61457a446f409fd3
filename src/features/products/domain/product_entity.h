#pragma once

#include "core/utils/chunked_list.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// One catalogue product. Immutable by convention.
struct ProductEntity {
    QString id;
    QString businessId;
    QString name;
    std::optional<QString> description;
    double price = 0;
    double costPrice = 0;
    qint64 stockQty = 0;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> image; // stored relative path of the picture
    std::optional<QString> categoryId;
    bool isAvailable = true; // a product switched off is never offered for sale
    bool isService = false;  // a service never runs out
    bool tracksStock = true; // stock limits apply only when set
    QDateTime createdAt;
    QDateTime updatedAt;
};

// A business's catalogue as the live list hands it out: its versions share
// the chunks a change left alone.
using ProductList = ChunkedList<ProductEntity>;

} // namespace quorvane
