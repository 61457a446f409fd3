#include "features/products/presentation/products_list_model.h"

#include "core/utils/name_order.h"
#include "l10n/app_localizations.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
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

// Writes text lowered as Latin-1 at out, as many units as it has; false when
// a lowered unit does not fit or the lowering changes the length. Nearly
// every catalogue text is ASCII, lowered on the spot; any other goes through
// Qt's full case mapping.
bool writeLoweredLatin1(char* const out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        if (code >= 0x80) {
            // The whole text again, from its start.
            const QString lowered = text.toString().toLower();
            if (lowered.size() != text.size()) return false;
            for (qsizetype j = 0; j < lowered.size(); ++j) {
                if (lowered[j].unicode() >= 0x100) return false;
                out[j] = char(lowered[j].unicode());
            }
            return true;
        }
        out[i] = char(code >= u'A' && code <= u'Z' ? code + (u'a' - u'A') : code);
    }
    return true;
}

// The texts a product is searched by, besides its category's name, which a
// keystroke tests once per category.
std::array<QStringView, 4> searchedTexts(const ProductEntity& product) {
    return {product.name, textOf(product.description), textOf(product.sku), textOf(product.barcode)};
}

// One text in name order rather than one per product: one allocation, and
// a keystroke walks it front to back. Latin-1 when every lowered text fits,
// as nearly every catalogue does: half the memory of UTF-16, and memory
// first touched is most of the cost. Runs on a worker thread over shared
// copies of the lists, which the UI thread never changes in place.
ProductSearchTexts buildSearchTexts(const ProductList& products, const QList<qsizetype>& byName) {
    qsizetype units = 0;
    for (const ProductEntity& product : products)
        for (QStringView part : searchedTexts(product))
            units += part.size() + 1;
    ProductSearchTexts texts;
    texts.starts.reserve(byName.size() + 1);
    // Sized once and written in place: no growing, no copying.
    QByteArray& narrow = texts.narrow;
    narrow.resize(units);
    char* const begin = narrow.data();
    char* out = begin;
    bool fits = true;
    for (qsizetype index : byName) {
        texts.starts.append(out - begin);
        for (QStringView part : searchedTexts(products.at(index))) {
            if (!(fits = writeLoweredLatin1(out, part))) break;
            out += part.size();
            *out++ = char(kSeparator.unicode());
        }
        if (!fits) break;
    }
    if (fits) {
        texts.starts.append(out - begin);
        return texts;
    }
    narrow = QByteArray();
    texts.starts.clear();
    QString& wide = texts.wide;
    wide.reserve(units);
    for (qsizetype index : byName) {
        const qsizetype start = wide.size();
        texts.starts.append(start);
        for (QStringView part : searchedTexts(products.at(index))) {
            wide += part;
            wide += kSeparator;
        }
        lowerFrom(wide, start);
    }
    texts.starts.append(wide.size());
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

void ProductsListModel::setCatalogue(ProductList products, QList<CategoryEntity> categories) {
    m_products = std::move(products);
    // Positions sorted, the products left in place; equal names keep the list's order.
    m_byName.resize(m_products.size());
    std::iota(m_byName.begin(), m_byName.end(), qsizetype(0));
    sortByPlainName(m_byName, [this](qsizetype i) -> const QString& { return m_products.at(i).name; });
    m_categories = std::move(categories);
    m_categoryIndex.clear();
    m_categoryIndex.reserve(m_categories.size());
    for (qsizetype i = 0; i < m_categories.size(); ++i)
        m_categoryIndex.insert(m_categories[i].id, i);

    // A display does not need the search texts. Once a search was wanted they
    // are lowered meanwhile for every new list; before, most visits never search.
    m_texts = {};
    m_pendingTexts = {};
    m_categoryBySorted.clear();
    if (m_searchWanted) prepareSearch();
    refilter();
}

void ProductsListModel::setSearchText(const QString& text) {
    const QString query = text.trimmed().toLower();
    if (query == m_query) return;
    m_query = query;
    // A query beyond Latin-1 is in no Latin-1 text: null then.
    m_queryLatin1 = std::all_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x100; })
                        ? query.toLatin1()
                        : QByteArray();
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
    if (!m_categoryBySorted.isEmpty()) {
        const qint32 category = m_categoryBySorted[sorted];
        if (category >= 0 && m_matchingCategories[category]) return true;
    }
    if (!m_query.contains(kSeparator)) {
        // Without its closing separator, as the texts were joined before.
        const qsizetype start = m_texts.starts[sorted];
        const qsizetype length = m_texts.starts[sorted + 1] - start - 1;
        if (!m_texts.wide.isNull()) return QStringView(m_texts.wide).sliced(start, length).contains(m_query);
        return !m_queryLatin1.isNull() &&
               QByteArrayView(m_texts.narrow).sliced(start, length).contains(m_queryLatin1);
    }
    // Rare: the query itself holds the separator, so test each text alone.
    const auto texts = searchedTexts(m_products[m_byName[sorted]]);
    return std::any_of(texts.begin(), texts.end(),
                       [this](QStringView text) { return text.toString().toLower().contains(m_query); });
}

void ProductsListModel::prepareSearch() {
    m_searchWanted = true;
    if (!m_texts.starts.isEmpty() || m_pendingTexts.isValid()) return;
    m_pendingTexts = QtConcurrent::run(buildSearchTexts, m_products, m_byName);
}

bool ProductsListModel::searchReady() const {
    return !m_texts.starts.isEmpty() || (m_pendingTexts.isValid() && m_pendingTexts.isFinished());
}

void ProductsListModel::takeSearchTexts() {
    if (!m_texts.starts.isEmpty()) return;
    prepareSearch();
    m_texts = m_pendingTexts.takeResult();
    m_pendingTexts = {};
}

void ProductsListModel::findCategoryPositions() {
    if (!m_categoryBySorted.isEmpty() || m_byName.isEmpty()) return;
    m_categoryBySorted.reserve(m_byName.size());
    for (const qsizetype index : m_byName) {
        const CategoryEntity* category = categoryOf(m_products.at(index));
        m_categoryBySorted.append(category ? qint32(category - m_categories.constData()) : -1);
    }
}

void ProductsListModel::refilter() {
    const std::optional<QString> selection = effectiveSelection();
    if (!selection && m_query.isEmpty()) {
        m_shown = m_byName;
        return;
    }
    if (!m_query.isEmpty()) takeSearchTexts();
    // A category's name is tested once here, not once for each of its products.
    m_matchingCategories.fill(false, m_categories.size());
    bool anyCategory = false;
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        if (!m_query.isEmpty() && m_categories[i].name.toLower().contains(m_query))
            anyCategory = m_matchingCategories[i] = true;
    }
    if (anyCategory) findCategoryPositions();
    m_shown.clear();
    m_shown.reserve(m_products.size());
    for (qsizetype sorted = 0; sorted < m_byName.size(); ++sorted) {
        const qsizetype index = m_byName[sorted];
        if (selection && m_products.at(index).categoryId != selection) continue;
        if (matchesQuery(sorted)) m_shown.append(index);
    }
}

} // namespace quorvane
