#include "features/products/domain/barcode_index.h"

#include <algorithm>

namespace quorvane {

namespace {

QString codeOf(const ProductEntity& product) {
    return product.isAvailable && product.barcode ? product.barcode->trimmed() : QString();
}

// A held code shares its text with the product's barcode unless trimming
// changed it, so most comparisons end at the pointers.
bool sameCode(const ProductEntity& product, const QString& held) {
    if (!product.isAvailable || !product.barcode) return held.isEmpty();
    const QString& code = *product.barcode;
    if (code.constData() == held.constData() && code.size() == held.size()) return true;
    return QStringView(code).trimmed() == held;
}

} // namespace

void BarcodeIndex::rebuild(const QList<ProductEntity>& products) {
    // A sale changes its products' stock, not their codes: hashing and
    // sorting a year's catalogue again after every sale is what this skips,
    // and the comparison itself copies nothing.
    if (products.size() == m_codes.size()) {
        qsizetype i = 0;
        while (i < products.size() && sameCode(products.at(i), m_codes.at(i)))
            ++i;
        if (i == products.size()) return;
    }
    m_codes.clear();
    m_codes.reserve(products.size());
    for (const ProductEntity& product : products)
        m_codes << codeOf(product);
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
