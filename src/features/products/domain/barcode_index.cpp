#include "features/products/domain/barcode_index.h"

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

// Whether every product carries the code held at its position; chunks shared
// with the indexed list are not read again.
bool sameCodes(const ProductList& indexed, const QStringList& codes, const ProductList& products) {
    if (products.size() != codes.size()) return false;
    qsizetype start = 0;
    qsizetype indexedStart = 0; // where chunk c began in the indexed list
    for (qsizetype c = 0; c < products.chunkCount(); ++c) {
        const auto& chunk = products.chunk(c);
        const bool kept = c < indexed.chunkCount() && start == indexedStart &&
                          ProductList::sameChunk(chunk, indexed.chunk(c));
        if (!kept) {
            for (qsizetype j = 0; j < chunk.size(); ++j) {
                if (!sameCode(chunk.at(j), codes.at(start + j))) return false;
            }
        }
        start += chunk.size();
        if (c < indexed.chunkCount()) indexedStart += indexed.chunk(c).size();
    }
    return true;
}

} // namespace

void BarcodeIndex::rebuild(const ProductList& products) {
    // A sale changes its products' stock, not their codes: hashing a year's
    // catalogue again after every sale is what this skips, and the
    // comparison itself copies nothing.
    const bool same = sameCodes(m_indexed, m_codes, products);
    m_indexed = products;
    if (same) return;
    m_codes.clear();
    m_codes.reserve(products.size());
    for (const ProductEntity& product : products)
        m_codes << codeOf(product);
    m_byCode.clear();
    for (qsizetype i = 0; i < m_codes.size(); ++i) {
        const QString& code = m_codes.at(i);
        if (code.isEmpty()) continue;
        m_byCode.insert(code, i);
    }
}

} // namespace quorvane
