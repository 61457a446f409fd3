#include "features/products/domain/barcode_index.h"

#include <algorithm>

namespace quorvane {

void BarcodeIndex::rebuild(const QList<ProductEntity>& products) {
    QStringList codes;
    codes.reserve(products.size());
    for (const ProductEntity& product : products)
        codes << (product.isAvailable && product.barcode ? product.barcode->trimmed() : QString());
    // A sale changes its products' stock, not their codes: hashing and
    // sorting a year's catalogue again after every sale is what this skips.
    if (codes == m_codes) return;
    m_codes = std::move(codes);
    m_byCode.clear();
    m_sorted.clear();
    for (qsizetype i = 0; i < m_codes.size(); ++i) {
        const QString& code = m_codes.at(i);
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
