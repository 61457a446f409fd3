#include "features/products/presentation/products_list_model.h"

#include "l10n/app_localizations.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>
#include <vector>

namespace quorvane {

namespace {

// Between the texts of one haystack, so a query cannot match across two of them.
constexpr QChar kSeparator(0x1F);

// Lowers the texts appended to haystack from start on. Catalogue texts are
// nearly always ASCII, lowered in place in one pass; any other text is put
// back through Qt's full case mapping, which may change its length.
void lowerFrom(QString& haystack, qsizetype start) {
    char16_t* const begin = reinterpret_cast<char16_t*>(haystack.data());
    for (char16_t* unit = begin + start; unit != begin + haystack.size(); ++unit) {
        if (*unit >= 0x80) {
            const QString lowered = QStringView(haystack).sliced(start).toString().toLower();
            haystack.truncate(start);
            haystack += lowered;
            return;
        }
        if (*unit >= u'A' && *unit <= u'Z') *unit = char16_t(*unit + (u'a' - u'A'));
    }
}

QStringView textOf(const std::optional<QString>& text) {
    return text ? QStringView(*text) : QStringView();
}

// A name's first eight UTF-16 units packed so that comparing the numbers
// agrees with comparing the names unit by unit: most comparisons of a sort
// end there, without reading the names.
struct NameKey {
    quint64 head;
    quint64 next;
    QStringView name;
    qsizetype index;
};

quint64 packedUnits(QStringView name, qsizetype from) {
    quint64 packed = 0;
    for (qsizetype i = from; i < from + 4; ++i)
        packed = (packed << 16) | (i < name.size() ? name[i].unicode() : 0u);
    return packed;
}

bool nameKeyLess(const NameKey& a, const NameKey& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    const int order = a.name.compare(b.name);
    return order != 0 ? order < 0 : a.index < b.index;
}

// One text in name order rather than one per product: one allocation, and
// a keystroke walks it front to back. Runs on a worker thread over shared
// copies of the lists, which the UI thread never changes in place.
ProductSearchTexts buildSearchTexts(const QList<ProductEntity>& products, const QList<qsizetype>& byName,
                                    const QList<CategoryEntity>& categories,
                                    const QHash<QString, qsizetype>& categoryIndex) {
    ProductSearchTexts texts;
    QString& haystack = texts.haystack;
    haystack.reserve(products.size() * 64);
    texts.starts.reserve(byName.size() + 1);
    for (qsizetype index : byName) {
        const ProductEntity& product = products.at(index);
        const CategoryEntity* category = nullptr;
        if (product.categoryId) {
            const auto found = categoryIndex.constFind(*product.categoryId);
            if (found != categoryIndex.cend()) category = &categories.at(*found);
        }
        const qsizetype start = haystack.size();
        texts.starts.append(start);
        const QStringView parts[] = {product.name, textOf(product.description), textOf(product.sku),
                                     textOf(product.barcode),
                                     category ? QStringView(category->name) : QStringView()};
        for (QStringView part : parts) {
            haystack += part;
            haystack += kSeparator;
        }
        lowerFrom(haystack, start);
    }
    texts.starts.append(haystack.size());
    return texts;
}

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
    // Positions sorted, the products left in place; equal names keep the list's order.
    std::vector<NameKey> names;
    names.reserve(size_t(m_products.size()));
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        const QStringView name = m_products.at(i).name;
        names.push_back({packedUnits(name, 0), packedUnits(name, 4), name, i});
    }
    std::sort(names.begin(), names.end(), nameKeyLess);
    m_byName.resize(m_products.size());
    for (size_t i = 0; i < names.size(); ++i)
        m_byName[qsizetype(i)] = names[i].index;
    m_categories = std::move(categories);
    m_categoryIndex.clear();
    m_categoryIndex.reserve(m_categories.size());
    for (qsizetype i = 0; i < m_categories.size(); ++i)
        m_categoryIndex.insert(m_categories[i].id, i);

    // A display does not need the search texts: they are lowered meanwhile.
    m_texts = {};
    m_pendingTexts = QtConcurrent::run(buildSearchTexts, m_products, m_byName, m_categories, m_categoryIndex);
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
    // Without its closing separator, as the texts were joined before.
    const qsizetype start = m_texts.starts[sorted];
    const QStringView haystack =
        QStringView(m_texts.haystack).sliced(start, m_texts.starts[sorted + 1] - start - 1);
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

void ProductsListModel::takeSearchTexts() {
    if (!m_texts.starts.isEmpty() || !m_pendingTexts.isValid()) return;
    m_texts = m_pendingTexts.takeResult();
    m_pendingTexts = {};
}

void ProductsListModel::refilter() {
    const std::optional<QString> selection = effectiveSelection();
    if (!selection && m_query.isEmpty()) {
        m_shown = m_byName;
        return;
    }
    if (!m_query.isEmpty()) takeSearchTexts();
    m_shown.clear();
    m_shown.reserve(m_products.size());
    for (qsizetype sorted = 0; sorted < m_byName.size(); ++sorted) {
        const qsizetype index = m_byName[sorted];
        if (selection && m_products.at(index).categoryId != selection) continue;
        if (matchesQuery(sorted)) m_shown.append(index);
    }
}

} // namespace quorvane
