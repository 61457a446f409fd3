#pragma once

#include "features/products/domain/product_entity.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quorvane {

enum class ProductSearchField : unsigned {
    name = 1u << 0,
    sku = 1u << 1,
    barcode = 1u << 2,
    description = 1u << 3,
    categoryName = 1u << 4,
};
Q_DECLARE_FLAGS(ProductSearchFields, ProductSearchField)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProductSearchFields)

// The texts each screen searches.
namespace productSearchFields {
inline constexpr ProductSearchFields sale{ProductSearchField::name, ProductSearchField::sku,
                                          ProductSearchField::barcode, ProductSearchField::description};
inline constexpr ProductSearchFields catalogue = sale | ProductSearchField::categoryName;
// The barcode is matched exactly there by the scan path, never as a substring.
inline constexpr ProductSearchFields addItems{ProductSearchField::name, ProductSearchField::sku};
} // namespace productSearchFields

struct ProductSearchRequest {
    QString text; // as typed; trimmed and lower-cased here
    ProductSearchFields fields = productSearchFields::sale;
    bool availableOnly = false;
    std::optional<QString> categoryId; // none: every category
};

// A business's products held with their searchable texts already in lower
// case, so a keystroke is a pass of substring tests over memory. Feed it every
// new products list; only products whose texts changed are normalised again.
class ProductSearch {
public:
    void setProducts(const ProductList& products);
    // Category names by id, for the catalogue's search by category name.
    void setCategoryNames(const QHash<QString, QString>& namesById);

    const ProductList& products() const { return m_products; }
    // Another value whenever the products offered, their availability or
    // their categories may have changed (not on stock or price changes): a
    // summary of the offer is kept while it stays the same.
    quint64 offerId() const { return m_offerId; }
    // The positions in products() of the matching products, in list order.
    QList<qsizetype> matchingIndexes(const ProductSearchRequest& request) const;
    // The matching products, in the order of the held list.
    QList<ProductEntity> filter(const ProductSearchRequest& request) const;
    // A non-empty normalised query is contained in at least one of the fields'
    // lower-cased texts; an empty one matches every product.
    static QString normalisedQuery(const QString& text) { return text.trimmed().toLower(); }

private:
    // The lower-cased texts in field order (name, SKU, barcode, description,
    // category name), each followed by a separator, and where each one ends.
    // Every screen searches a leading run of them, so one substring test over
    // that run answers a product; the separator keeps a match inside a text.
    struct Texts {
        QString joined;
        std::array<qsizetype, 5> ends{};
    };

    Texts textsOf(const ProductEntity& product) const;
    QString categoryNameOf(const std::optional<QString>& categoryId) const;
    // run: the fields' leading run (see leadingRun), -1 to test text by text.
    bool matches(const Texts& texts, QStringView query, ProductSearchFields fields, int run) const;

    ProductList m_products;
    QList<Texts> m_texts;                    // parallel to m_products
    QList<bool> m_available;                 // parallel to m_products
    QHash<QString, QString> m_categoryNames; // lower-cased
    quint64 m_offerId = 0;
};

} // namespace quorvane
