#pragma once

#include "features/products/domain/product_entity.h"

#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

namespace quorvane {

// The available products' trimmed barcodes, for the exact-code scan path of
// the sale and add-items screens.
class BarcodeIndex {
public:
    void rebuild(const ProductList& products);
    // Positions in the indexed list of the products carrying exactly this code.
    QList<qsizetype> positionsOf(const QString& code) const { return m_byCode.values(code); }

private:
    ProductList m_indexed; // the list the codes were read from
    QStringList m_codes;   // by position, empty where a product offers none
    QMultiHash<QString, qsizetype> m_byCode;
};

} // namespace quorvane
