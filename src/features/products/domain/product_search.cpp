#include "features/products/domain/product_search.h"

#include <atomic>
#include <optional>

namespace quorvane {

namespace {

// Never typed into a search field; a query holding it is tested text by text.
constexpr QChar kSeparator = QChar(0x1F);

constexpr ProductSearchField kFieldOrder[] = {ProductSearchField::name, ProductSearchField::sku,
                                              ProductSearchField::barcode, ProductSearchField::description,
                                              ProductSearchField::categoryName};

// Texts of a list patched after a sale share their data with the previous
// list: comparing where they point spares reading every text of the catalogue.
bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

bool sameSearchTexts(const ProductEntity& a, const ProductEntity& b) {
    return sameText(a.name, b.name) && sameText(a.sku, b.sku) && sameText(a.barcode, b.barcode) &&
           sameText(a.description, b.description) && sameText(a.categoryId, b.categoryId);
}

// How many leading fields the set is, or -1 when it is not a leading run.
int leadingRun(ProductSearchFields fields) {
    int count = 0;
    while (count < 5 && fields.testFlag(kFieldOrder[count]))
        ++count;
    for (int i = count; i < 5; ++i) {
        if (fields.testFlag(kFieldOrder[i])) return -1;
    }
    return count;
}

quint64 nextOfferId() {
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

ProductSearch::Texts ProductSearch::textsOf(const ProductEntity& product) const {
    const QString parts[5] = {product.name, product.sku.value_or(QString()),
                              product.barcode.value_or(QString()), product.description.value_or(QString()),
                              categoryNameOf(product.categoryId)};
    Texts texts;
    for (int i = 0; i < 5; ++i) {
        texts.joined += parts[i].toLower();
        texts.ends[i] = texts.joined.size();
        texts.joined += kSeparator;
    }
    texts.joined.squeeze();
    return texts;
}

QString ProductSearch::categoryNameOf(const std::optional<QString>& categoryId) const {
    return categoryId ? m_categoryNames.value(*categoryId) : QString();
}

namespace {

// The chunks of the new list that are not the held list's own, when both
// are cut the same way (the usual patch: rows changed in place); nothing when
// rows came or went.
std::optional<QList<qsizetype>> changedChunks(const ProductList& held, const ProductList& next) {
    if (held.chunkCount() != next.chunkCount()) return std::nullopt;
    QList<qsizetype> changed;
    for (qsizetype c = 0; c < next.chunkCount(); ++c) {
        if (ProductList::sameChunk(held.chunk(c), next.chunk(c))) continue;
        if (held.chunk(c).size() != next.chunk(c).size()) return std::nullopt;
        changed.append(c);
    }
    return changed;
}

} // namespace

void ProductSearch::setProducts(const ProductList& products) {
    // Most new lists are the old one with stock changed: the held texts stay
    // as they are, and only the chunks the change copied are read.
    if (const auto changed = changedChunks(m_products, products)) {
        bool sameTexts = true;
        for (const qsizetype c : *changed) {
            const auto& held = m_products.chunk(c);
            const auto& next = products.chunk(c);
            for (qsizetype j = 0; sameTexts && j < next.size(); ++j)
                sameTexts = sameText(next.at(j).id, held.at(j).id) && sameSearchTexts(next.at(j), held.at(j));
        }
        if (sameTexts) {
            bool offerChanged = false;
            qsizetype start = 0;
            qsizetype c = 0;
            for (const qsizetype changedChunk : *changed) {
                for (; c < changedChunk; ++c)
                    start += products.chunk(c).size();
                const auto& next = products.chunk(c);
                for (qsizetype j = 0; j < next.size(); ++j) {
                    if (m_available.at(start + j) == next.at(j).isAvailable) continue;
                    m_available[start + j] = next.at(j).isAvailable;
                    offerChanged = true;
                }
            }
            m_products = products;
            if (offerChanged) m_offerId = nextOfferId();
            return;
        }
    }
    QList<Texts> texts;
    texts.reserve(products.size());
    // A new list is mostly the old one with a few rows changed in place.
    QHash<QString, qsizetype> previous;
    qsizetype i = -1;
    for (const ProductEntity& product : products) {
        ++i;
        qsizetype old = -1;
        if (i < m_products.size() && m_products.at(i).id == product.id) {
            old = i;
        } else {
            if (previous.isEmpty()) {
                previous.reserve(m_products.size());
                for (qsizetype j = 0; j < m_products.size(); ++j)
                    previous.insert(m_products.at(j).id, j);
            }
            old = previous.value(product.id, -1);
        }
        if (old >= 0 && sameSearchTexts(m_products.at(old), product)) {
            texts.append(m_texts.at(old));
        } else {
            texts.append(textsOf(product));
        }
    }
    m_products = products;
    m_texts = std::move(texts);
    // Kept apart so a pass over the catalogue does not walk every whole record.
    m_available.clear();
    m_available.reserve(products.size());
    for (const ProductEntity& product : products)
        m_available.append(product.isAvailable);
    m_offerId = nextOfferId();
}

void ProductSearch::setCategoryNames(const QHash<QString, QString>& namesById) {
    m_categoryNames.clear();
    for (auto it = namesById.cbegin(); it != namesById.cend(); ++it)
        m_categoryNames.insert(it.key(), it.value().toLower());
    qsizetype i = 0;
    for (const ProductEntity& product : m_products)
        m_texts[i++] = textsOf(product);
    m_offerId = nextOfferId();
}

bool ProductSearch::matches(const Texts& texts, QStringView query, ProductSearchFields fields,
                            int run) const {
    const QStringView joined(texts.joined);
    if (run >= 0) return run > 0 && joined.left(texts.ends[run - 1]).contains(query);
    qsizetype start = 0;
    for (int i = 0; i < 5; ++i) {
        if (fields.testFlag(kFieldOrder[i]) && joined.mid(start, texts.ends[i] - start).contains(query))
            return true;
        start = texts.ends[i] + 1;
    }
    return false;
}

QList<qsizetype> ProductSearch::matchingIndexes(const ProductSearchRequest& request) const {
    const QString query = normalisedQuery(request.text);
    // Worked out once per request, not per product.
    const int run = query.contains(kSeparator) ? -1 : leadingRun(request.fields);
    QList<qsizetype> shown;
    qsizetype i = -1;
    for (const ProductEntity& product : m_products) {
        ++i;
        if (request.availableOnly && !m_available.at(i)) continue;
        if (request.categoryId && product.categoryId != request.categoryId) continue;
        if (!query.isEmpty() && !matches(m_texts.at(i), query, request.fields, run)) continue;
        shown.append(i);
    }
    return shown;
}

QList<ProductEntity> ProductSearch::filter(const ProductSearchRequest& request) const {
    if (normalisedQuery(request.text).isEmpty() && !request.availableOnly && !request.categoryId)
        return m_products.toList();
    QList<ProductEntity> shown;
    for (const qsizetype i : matchingIndexes(request))
        shown.append(m_products.at(i));
    return shown;
}

} // namespace quorvane
