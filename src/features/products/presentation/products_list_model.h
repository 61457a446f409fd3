#pragma once

#include "features/categories/domain/category_entity.h"
#include "features/products/domain/product_entity.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppLocalizations;

// A tracked, non-service product with less than one unit on hand.
bool isOutOfStock(const ProductEntity& product);

enum class StockBadgeKind { service, outOfStock, units, notTracked };

// The badge a product card carries; none for an untracked product of the
// restaurant edition, where most menu items never count stock.
std::optional<StockBadgeKind> stockBadgeOf(const ProductEntity& product, bool restaurant);
QString stockBadgeText(StockBadgeKind kind, const ProductEntity& product, const AppLocalizations& texts);

// What a screen reader hears for a card: name, price and stock status.
QString productAccessibleLabel(const ProductEntity& product, const QString& formattedPrice, bool restaurant,
                               const AppLocalizations& texts);

// Grid columns for the width the grid has.
int productGridColumns(int width);

// Each product's searchable texts (name, description, SKU, barcode), lowered
// and each followed by a separator, one product after the other in name
// order; product k's start at starts[k]. In Latin-1 (narrow) when every
// lowered text fits, else in UTF-16 (wide, not null).
struct ProductSearchTexts {
    QByteArray narrow;
    QString wide;
    QList<qsizetype> starts;
};

// What the catalogue page shows of a business's products: sorted once per
// list, filtered on every keystroke against texts lowered once per list.
class ProductsListModel {
public:
    enum class Body { emptyCatalogue, grid, noMatch, emptyCategory };

    void setCatalogue(ProductList products, QList<CategoryEntity> categories);
    void setSearchText(const QString& text);
    // Stored as given; a category missing from the list has no effect.
    void setSelectedCategory(const std::optional<QString>& categoryId);

    const std::optional<QString>& storedSelection() const { return m_selection; }
    std::optional<QString> effectiveSelection() const;

    // Starts lowering the search texts off the UI thread, for this list and,
    // from then on, for each new one: what a search field taking the focus
    // asks for. A search before that lowers them first.
    void prepareSearch();
    // The search texts of the current list are lowered: a search costs only its filtering.
    bool searchReady() const;

    Body body() const;
    qsizetype shownCount() const { return m_shown.size(); }
    // The shown products, in name order.
    const ProductEntity& shown(qsizetype index) const { return m_products[m_shown[index]]; }
    QList<ProductEntity> shownProducts() const;
    // The products an export takes: the selected category's, never narrowed by the search.
    QList<ProductEntity> exportProducts() const;

    // As the live list delivered them, unsorted.
    const ProductList& products() const { return m_products; }
    const QList<CategoryEntity>& categories() const { return m_categories; }
    const CategoryEntity* categoryOf(const ProductEntity& product) const;

private:
    void refilter();
    void takeSearchTexts();
    void findCategoryPositions();
    bool matchesQuery(qsizetype sorted) const;

    // Kept as delivered and shared with the live list: the order lives in
    // m_byName, so a display neither copies nor moves 50,000 products.
    ProductList m_products;
    QList<qsizetype> m_byName; // positions in m_products, sorted by name
    QList<CategoryEntity> m_categories;
    QHash<QString, qsizetype> m_categoryIndex;
    // Lowered off the UI thread once a search is wanted, so that the first
    // keystroke finds them ready; it waits for the rest if it comes sooner.
    QFuture<ProductSearchTexts> m_pendingTexts;
    ProductSearchTexts m_texts;
    bool m_searchWanted = false;
    // Each shown position's category in m_categories (-1 none), found the
    // first time a query matches a category's name.
    QList<qint32> m_categoryBySorted;
    std::optional<QString> m_selection;
    QString m_query;
    QByteArray m_queryLatin1;
    QList<bool> m_matchingCategories; // by position in m_categories: the name holds the query
    QList<qsizetype> m_shown;
};

} // namespace quorvane
