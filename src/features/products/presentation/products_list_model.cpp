#include "features/products/presentation/products_list_model.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <vector>

namespace quorvane {

namespace {

// Between the texts of one haystack, so a query cannot match across two of them.
constexpr QChar kSeparator(0x1F);

} // namespace

bool isOutOfStock(const ProductEntity& product) {
    return product.tracksStock && !product.isService && product.stockQty < 1;
}

std::optional<StockBadgeKind> stockBadgeOf(const ProductEntity& product, bool restaurant) {
    if (restaurant && !product.tracksStock) return std::nullopt;
    if (product.isService) return StockBadgeKind::service;
    if (product.tracksStock)
        return isOutOfStock(product) ? StockBadgeKind::outOfStock : StockBadgeKind::units;
    return StockBadgeKind::notTracked;
}

QString stockBadgeText(StockBadgeKind kind, const ProductEntity& product, const AppLocalizations& texts) {
    switch (kind) {
    case StockBadgeKind::service:
        return texts.service();
    case StockBadgeKind::outOfStock:
        return texts.outOfStock();
    case StockBadgeKind::units:
        return texts.quantityUnits(product.stockQty);
    case StockBadgeKind::notTracked:
        break;
    }
    return texts.stockNotTracked();
}

QString productAccessibleLabel(const ProductEntity& product, const QString& formattedPrice, bool restaurant,
                               const AppLocalizations& texts) {
    QStringList parts{product.name, formattedPrice};
    if (product.isService)
        parts << texts.service();
    else if (product.tracksStock)
        parts << (isOutOfStock(product) ? texts.outOfStock() : texts.stockCount(product.stockQty));
    else if (!restaurant)
        parts << texts.stockNotTracked();
    return parts.join(QStringLiteral(", "));
}

int productGridColumns(int width) {
    if (width >= 1500) return 4;
    if (width >= 1100) return 3;
    if (width >= 720) return 2;
    return 1;
}

void ProductsListModel::setCatalogue(QList<ProductEntity> products, QList<CategoryEntity> categories) {
    m_products = std::move(products);
    // Sorted by position, the names read in place; equal names keep the list's order.
    std::vector<std::pair<QStringView, qsizetype>> names;
    names.reserve(size_t(m_products.size()));
    for (qsizetype i = 0; i < m_products.size(); ++i)
        names.emplace_back(m_products.at(i).name, i);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    m_byName.resize(m_products.size());
    for (size_t i = 0; i < names.size(); ++i)
        m_byName[qsizetype(i)] = names[i].second;
    m_categories = std::move(categories);
    m_categoryIndex.clear();
    m_categoryIndex.reserve(m_categories.size());
    for (qsizetype i = 0; i < m_categories.size(); ++i)
        m_categoryIndex.insert(m_categories[i].id, i);

    // In name order, so a keystroke walks them front to back.
    m_haystacks.clear();
    m_haystacks.reserve(m_products.size());
    for (qsizetype index : std::as_const(m_byName)) {
        const ProductEntity& product = m_products.at(index);
        const CategoryEntity* category = categoryOf(product);
        QString text;
        text.reserve(product.name.size() + 48);
        text += product.name;
        text += kSeparator;
        text += product.description.value_or(QString());
        text += kSeparator;
        text += product.sku.value_or(QString());
        text += kSeparator;
        text += product.barcode.value_or(QString());
        text += kSeparator;
        if (category) text += category->name;
        m_haystacks.append(std::move(text).toLower());
    }
    refilter();
}

void ProductsListModel::setSearchText(const QString& text) {
    const QString query = text.trimmed().toLower();
    if (query == m_query) return;
    m_query = query;
    refilter();
}

void ProductsListModel::setSelectedCategory(const std::optional<QString>& categoryId) {
    m_selection = categoryId;
    refilter();
}

std::optional<QString> ProductsListModel::effectiveSelection() const {
    if (m_selection && m_categoryIndex.contains(*m_selection)) return m_selection;
    return std::nullopt;
}

ProductsListModel::Body ProductsListModel::body() const {
    if (m_products.isEmpty()) return Body::emptyCatalogue;
    if (!m_shown.isEmpty()) return Body::grid;
    return m_query.isEmpty() ? Body::emptyCategory : Body::noMatch;
}

QList<ProductEntity> ProductsListModel::shownProducts() const {
    QList<ProductEntity> list;
    list.reserve(m_shown.size());
    for (qsizetype index : m_shown)
        list.append(m_products[index]);
    return list;
}

QList<ProductEntity> ProductsListModel::exportProducts() const {
    const std::optional<QString> selection = effectiveSelection();
    QList<ProductEntity> list;
    for (qsizetype index : m_byName) {
        const ProductEntity& product = m_products.at(index);
        if (!selection || product.categoryId == selection) list.append(product);
    }
    return list;
}

const CategoryEntity* ProductsListModel::categoryOf(const ProductEntity& product) const {
    if (!product.categoryId) return nullptr;
    const auto found = m_categoryIndex.constFind(*product.categoryId);
    return found == m_categoryIndex.cend() ? nullptr : &m_categories[*found];
}

bool ProductsListModel::matchesQuery(qsizetype sorted) const {
    if (m_query.isEmpty()) return true;
    const QString& haystack = m_haystacks[sorted];
    if (!m_query.contains(kSeparator)) return haystack.contains(m_query);
    // Rare: the query itself holds the separator, so test each text alone.
    const ProductEntity& product = m_products[m_byName[sorted]];
    const CategoryEntity* category = categoryOf(product);
    const QString texts[] = {product.name, product.description.value_or(QString()),
                             product.sku.value_or(QString()), product.barcode.value_or(QString()),
                             category ? category->name : QString()};
    return std::any_of(std::begin(texts), std::end(texts),
                       [this](const QString& text) { return text.toLower().contains(m_query); });
}

void ProductsListModel::refilter() {
    const std::optional<QString> selection = effectiveSelection();
    if (!selection && m_query.isEmpty()) {
        m_shown = m_byName;
        return;
    }
    m_shown.clear();
    m_shown.reserve(m_products.size());
    for (qsizetype sorted = 0; sorted < m_byName.size(); ++sorted) {
        const qsizetype index = m_byName[sorted];
        if (selection && m_products.at(index).categoryId != selection) continue;
        if (matchesQuery(sorted)) m_shown.append(index);
    }
}

} // namespace quorvane
