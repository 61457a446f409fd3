/*
 * Finds a product by a scanned or typed code with a linear pass over the list.
 */
#include "features/products/domain/product_code_lookup.h"

namespace quorvane {

namespace {
// The code has to arrive trimmed; only the field is trimmed here.
bool matches(const std::optional<QString>& field, const QString& code) {
    if (!field) return false;
    const QString value = field->trimmed();
    return !value.isEmpty() && value.compare(code, Qt::CaseInsensitive) == 0;
}
} // namespace

const ProductEntity* findProductByCode(const QList<ProductEntity>& products, const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return nullptr;
    for (const ProductEntity& product : products) {
        // The pointer refers into the caller's list and lasts only while that list stays
        // unchanged.
        if (matches(product.barcode, trimmed) || matches(product.sku, trimmed)) return &product;
    }
    return nullptr;
}

} // namespace quorvane
