#include "features/products/domain/product_search.h"

namespace quorvane {

namespace {

QString lowered(const std::optional<QString>& text) {
    return text ? text->toLower() : QString();
}

bool sameSearchTexts(const ProductEntity& a, const ProductEntity& b) {
    return a.name == b.name && a.sku == b.sku && a.barcode == b.barcode && a.description == b.description &&
           a.categoryId == b.categoryId;
}

} // namespace

ProductSearch::Texts ProductSearch::textsOf(const ProductEntity& product) const {
    return {product.name.toLower(), lowered(product.sku), lowered(product.barcode),
            lowered(product.description), categoryNameOf(product.categoryId)};
}

QString ProductSearch::categoryNameOf(const std::optional<QString>& categoryId) const {
    return categoryId ? m_categoryNames.value(*categoryId) : QString();
}

void ProductSearch::setProducts(const QList<ProductEntity>& products) {
    QHash<QString, qsizetype> previous;
    previous.reserve(m_products.size());
    for (qsizetype i = 0; i < m_products.size(); ++i)
        previous.insert(m_products.at(i).id, i);
    QList<Texts> texts;
    texts.reserve(products.size());
    for (const ProductEntity& product : products) {
        const auto found = previous.constFind(product.id);
        if (found != previous.cend() && sameSearchTexts(m_products.at(*found), product)) {
            texts.append(m_texts.at(*found));
        } else {
            texts.append(textsOf(product));
        }
    }
    m_products = products;
    m_texts = std::move(texts);
}

void ProductSearch::setCategoryNames(const QHash<QString, QString>& namesById) {
    m_categoryNames.clear();
    for (auto it = namesById.cbegin(); it != namesById.cend(); ++it)
        m_categoryNames.insert(it.key(), it.value().toLower());
    for (qsizetype i = 0; i < m_products.size(); ++i)
        m_texts[i].categoryName = categoryNameOf(m_products.at(i).categoryId);
}

bool ProductSearch::matches(const Texts& texts, const QString& query, ProductSearchFields fields) {
    return (fields.testFlag(ProductSearchField::name) && texts.name.contains(query)) ||
           (fields.testFlag(ProductSearchField::sku) && texts.sku.contains(query)) ||
           (fields.testFlag(ProductSearchField::barcode) && texts.barcode.contains(query)) ||
           (fields.testFlag(ProductSearchField::description) && texts.description.contains(query)) ||
           (fields.testFlag(ProductSearchField::categoryName) && texts.categoryName.contains(query));
}

QList<ProductEntity> ProductSearch::filter(const ProductSearchRequest& request) const {
    const QString query = normalisedQuery(request.text);
    if (query.isEmpty() && !request.availableOnly && !request.categoryId) return m_products;
    QList<ProductEntity> shown;
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        const ProductEntity& product = m_products.at(i);
        if (request.availableOnly && !product.isAvailable) continue;
        if (request.categoryId && product.categoryId != request.categoryId) continue;
        if (!query.isEmpty() && !matches(m_texts.at(i), query, request.fields)) continue;
        shown.append(product);
    }
    return shown;
}

} // namespace quorvane
