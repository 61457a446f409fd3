#include "features/products/domain/barcode_index.h"

#include <algorithm>

namespace quorvane {

void BarcodeIndex::rebuild(const QList<ProductEntity>& products) {
    m_byCode.clear();
    m_sorted.clear();
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ProductEntity& product = products.at(i);
        if (!product.isAvailable || !product.barcode) continue;
        const QString code = product.barcode->trimmed();
        if (code.isEmpty()) continue;
        m_byCode.insert(code, i);
        m_sorted << code;
    }
    std::sort(m_sorted.begin(), m_sorted.end());
}

bool BarcodeIndex::beginsLongerCode(const QString& code) const {
    const auto next = std::upper_bound(m_sorted.cbegin(), m_sorted.cend(), code);
    return next != m_sorted.cend() && next->startsWith(code);
}

} // namespace quorvane
