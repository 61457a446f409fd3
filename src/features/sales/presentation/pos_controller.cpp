/*
 * Joins the business, its product catalogue and its categories with the search text, and answers
 * which rows to show and what a scanned code adds to the cart. A change of input runs rebuild,
 * which indexes barcodes, recounts the chips when needed, refilters and signals changed.
 * setSearchText also looks the text up as a barcode and starts the idle timer; the timer or Enter
 * then goes through addScanned to add, which asks the cart and reports by signal, sound and pulse.
 * setBusiness comes first: without a business there is no catalogue and add does nothing.
 */
#include "features/sales/presentation/pos_controller.h"

#include "features/sales/domain/cart_bounds.h"
#include "platform/haptics.h"

#include <algorithm>

namespace quorvane {

PosController::PosController(Sources sources, AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
    , m_texts(texts)
    , m_cart(sources.cart.watch())
    , m_sounds(sources.audio)
    , m_keys(sources.scheduler) {
    connect(m_cart.get(), &NotifierBase::changed, this, &PosController::changed);
}

PosController::~PosController() = default;

// The watches are renewed only when the id changes. A business with the same id but other
// settings, such as blockSaleWhenOutOfStock, just replaces m_business, so the catalogue and the
// barcode index stay.
void PosController::setBusiness(const std::optional<BusinessEntity>& business) {
    const bool sameId = business && m_business && business->id == m_business->id;
    m_business = business;
    if (!sameId) follow();
    rebuild();
}

void PosController::setRestaurant(bool restaurant) {
    m_restaurant = restaurant;
    emit changed();
}

bool PosController::isRestaurant() const {
    return m_restaurant;
}

// Everything bound to the previous business is let go before the new watches start. Cancelling the
// wedge timer keeps a code scanned in the previous business from being added later, and an empty
// id ends here with no watches at all.
void PosController::follow() {
    m_wedgeTimer.cancel();
    m_search.reset();
    m_categories.reset();
    m_indexed.reset();
    m_filtered.reset();
    if (!m_business || m_business->id.isEmpty()) return;
    m_summaryStale = true;
    // A new catalogue renews the summary only when its offer changed: after
    // a sale only stock did, and counting a year's catalogue again is waste.
    m_search = m_sources.search.watch(m_business->id, [this](const auto&) { rebuild(); });
    m_categories = m_sources.categories.watch(m_business->id, [this](const auto&) {
        m_summaryStale = true;
        rebuild();
    });
}

const ProductSearch* PosController::search() const {
    if (!m_search) return nullptr;
    const auto* held = m_search.value().usableValue();
    return held ? held->get() : nullptr;
}

PosController::Body PosController::body() const {
    if (!m_business || m_business->id.isEmpty()) return Body::noBusiness;
    // A usable catalogue wins over an error, so a failed reload leaves the products on screen. An
    // error that is being loaded again counts as loading.
    if (search()) return Body::data;
    if (m_search && m_search.value().hasError() && !m_search.value().isLoading()) return Body::error;
    return Body::loading;
}

QString PosController::errorText() const {
    if (!m_search || !m_search.value().error()) return {};
    return m_search.value().error()->message;
}

void PosController::retry() {
    if (m_business) m_sources.products.invalidate(m_business->id);
}

// The choice stays in m_selectedCategory even while its category is not listed: when its last
// available product goes, all products show, and when one returns the choice applies again.
std::optional<QString> PosController::effectiveCategoryId() const {
    if (!m_selectedCategory) return std::nullopt;
    for (const CategoryEntity& category : m_listed) {
        if (category.id == *m_selectedCategory) return m_selectedCategory;
    }
    return std::nullopt;
}

void PosController::selectCategory(const std::optional<QString>& categoryId) {
    m_selectedCategory = categoryId;
    rebuild();
}

std::optional<QString> PosController::categoryIconNameOf(const ProductEntity& product) const {
    if (!product.categoryId) return std::nullopt;
    const auto it = m_iconNames.constFind(*product.categoryId);
    if (it == m_iconNames.cend()) return std::nullopt;
    return *it;
}

void PosController::indexBarcodes() {
    const auto* held = m_search ? m_search.value().usableValue() : nullptr;
    // Compared by pointer: the same catalogue object is indexed once, however often rebuild and
    // setSearchText ask.
    if (!held || *held == m_indexed) return;
    m_indexed = *held;
    m_barcodes.rebuild(m_indexed->products());
}

// The order matters: refilter reads m_listed through effectiveCategoryId, so the summary must be
// renewed first, and changed() goes out last so that listeners read rows and chips of the same
// catalogue.
void PosController::rebuild() {
    m_refilterDue = false;
    const ProductSearch* held = search();
    const auto* categories = m_categories ? m_categories.value().usableValue() : nullptr;
    if (!held) {
        m_listed.clear();
        m_iconNames.clear();
        m_visibleRows.clear();
        m_filtered.reset();
        m_availableCount = 0;
        m_summaryStale = true;
        emit changed();
        return;
    }
    indexBarcodes();
    if (m_summaryStale || held->offerId() != m_summaryOffer) {
        m_summaryStale = false;
        m_summaryOffer = held->offerId();
        m_listed.clear();
        m_iconNames.clear();
        m_availableCount = 0;
        QSet<QString> usedCategories;
        for (const ProductEntity& product : held->products()) {
            if (!product.isAvailable) continue;
            ++m_availableCount;
            if (product.categoryId) usedCategories.insert(*product.categoryId);
        }
        if (categories) {
            for (const CategoryEntity& category : *categories) {
                m_iconNames.insert(category.id, category.iconName);
                if (usedCategories.contains(category.id)) m_listed << category;
            }
        }
        // Plain code-unit order, capitals first.
        std::stable_sort(m_listed.begin(), m_listed.end(),
                         [](const CategoryEntity& a, const CategoryEntity& b) { return a.name < b.name; });
    }
    refilter();
    emit changed();
}

void PosController::refilter() const {
    const ProductSearch* held = search();
    if (!held) {
        m_visibleRows.clear();
        m_filtered.reset();
        return;
    }
    // A catalogue whose offer is unchanged (a sale changed stock) has the
    // same products at the same places: the same request matches the same rows.
    Filtered filtered{held->offerId(), m_searchText, effectiveCategoryId()};
    if (m_filtered == filtered) return;
    // The field is empty again after every scan: its rows are kept apart, so
    // coming back to them is no pass over the catalogue.
    const bool unfiltered = ProductSearch::normalisedQuery(m_searchText).isEmpty();
    const Filtered all{filtered.offer, QString(), filtered.categoryId};
    if (unfiltered && m_unfiltered == all) {
        m_visibleRows = m_unfilteredRows;
    } else {
        m_visibleRows =
            held->matchingIndexes({m_searchText, productSearchFields::sale, true, filtered.categoryId});
        if (unfiltered) {
            m_unfiltered = all;
            m_unfilteredRows = m_visibleRows;
        }
    }
    m_filtered = std::move(filtered);
}

const QList<qsizetype>& PosController::visibleRows() const {
    if (m_refilterDue) refilter();
    return m_visibleRows;
}

QList<ProductEntity> PosController::visibleProducts() const {
    QList<ProductEntity> shown;
    if (!m_indexed) return shown;
    shown.reserve(visibleRows().size());
    for (const qsizetype row : m_visibleRows)
        shown << m_indexed->products().at(row);
    return shown;
}

void PosController::setSearchText(const QString& text, quint64 pressedAt) {
    m_searchText = text;
    // The consumed mark lasts only while the field still holds that text. Emptying the field after
    // a scan lifts it, so the same code can be scanned again right away.
    if (text != m_consumedText) m_consumedText.clear();
    m_wedgeTimer.cancel();
    m_wedgeCode.clear();
    // The callback catches up on the rebuild that a burst skipped once the keys pause; if
    // something else has rebuilt meanwhile, m_refilterDue is false and it does nothing.
    const bool burst = m_keys.key(pressedAt, this, [this] {
        if (m_refilterDue) rebuild();
    });
    const QString code = text.trimmed();
    if (!code.isEmpty() && search()) {
        indexBarcodes();
        const QList<qsizetype> matches = m_barcodes.positionsOf(code);
        // A code shared by two products starts no timer, as the scan alone cannot tell which one
        // is meant.
        if (matches.size() == 1) {
            // Matched whole only: an unknown code can begin with a stocked
            // one (2001 in 2001234567890), and only its end tells them apart.
            m_wedgeCode = code;
            m_wedgeRow = matches.first();
            m_wedgeProduct = m_indexed->products().at(m_wedgeRow).id;
            // The text is compared again when the timer fires, so a waiting code is added only
            // while the field still holds it.
            m_wedgeTimer = m_sources.scheduler.singleShot(kWedgeIdle, this, [this] {
                if (m_wedgeCode == m_searchText.trimmed()) addWaitingCode();
            });
        }
    }
    if (burst) {
        m_refilterDue = true;
        return;
    }
    rebuild();
}

// The timer and the waiting code are cleared before anything is added, so an Enter that comes
// before the idle time uses the code up and the scan counts once.
bool PosController::addWaitingCode() {
    m_wedgeTimer.cancel();
    m_wedgeCode.clear();
    if (!m_indexed) return false;
    const ProductList& products = m_indexed->products();
    // The row is the product's unless a newer catalogue came in meanwhile.
    if (m_wedgeRow < products.size() && products.at(m_wedgeRow).id == m_wedgeProduct) {
        if (!products.at(m_wedgeRow).isAvailable) return false;
        addScanned(products.at(m_wedgeRow));
        return true;
    }
    for (const ProductEntity& product : products) {
        if (product.id == m_wedgeProduct && product.isAvailable) {
            addScanned(product);
            return true;
        }
    }
    return false;
}

// Tried in order: the waiting barcode, then a single visible row, then the not-found report. Two
// or more rows do nothing, as Enter cannot choose between them. visibleRows() refilters first if a
// burst left the rows behind the text.
void PosController::submitSearch() {
    const QString query = m_searchText.trimmed();
    if (query.isEmpty() || m_searchText == m_consumedText) return;
    if (!m_wedgeCode.isEmpty() && m_wedgeCode == query && addWaitingCode()) return;
    if (!m_indexed) return;
    const QList<qsizetype>& rows = visibleRows();
    if (rows.size() == 1) {
        addScanned(m_indexed->products().at(rows.first()));
        return;
    }
    if (!rows.isEmpty()) return;
    // Said at once, and the field is left empty: the next scan would
    // otherwise be typed onto the end of this code and be lost with it.
    m_consumedText = m_searchText;
    feedbackError();
    emit notFound(m_texts.noProductForCode(query));
    emit searchConsumed();
}

// m_consumedText is set before the signal, because clearing the field runs setSearchText at once
// and replaces m_searchText. A refused product empties the field too.
void PosController::addScanned(const ProductEntity& product) {
    m_consumedText = m_searchText;
    add(product);
    // Emptying the field comes back through setSearchText("").
    emit searchConsumed();
}

void PosController::add(const ProductEntity& product) {
    if (!m_business) return;
    const bool block = m_business->blockSaleWhenOutOfStock;
    if (m_cart->addProduct(product, block)) {
        feedbackSuccess();
        emit productAdded();
        return;
    }
    feedbackError();
    QString message;
    // The cart answers just false, so the reason is worked out again here. With blocking on and a
    // stock of 3, a cart already holding 3 gets the maximum text with 3; a stock of 0 gets the
    // out-of-stock text.
    if (!block || !fitsMoreUnits(m_cart->state().lines, product.id, product.price, 1)) {
        message = m_texts.cannotAddThisProduct();
    } else if (product.tracksStock && !product.isService && product.stockQty <= 0) {
        message = m_texts.cannotAddOutOfStock();
    } else {
        message = m_texts.maximumInCartAvailableStock(product.stockQty);
    }
    emit refused(message);
}

void PosController::feedbackSuccess() {
    const PosFeedbackPreferences preferences = m_sources.feedback.current();
    // The pulse goes first; neither is waited for.
    if (preferences.hapticsEnabled && m_sources.haptics) m_sources.haptics->mediumImpact();
    if (preferences.soundsEnabled) m_sounds.playSuccess();
}

void PosController::feedbackError() {
    const PosFeedbackPreferences preferences = m_sources.feedback.current();
    if (preferences.hapticsEnabled)
        m_errorPulse = barcodeScanErrorHaptic(m_sources.haptics, m_sources.scheduler);
    if (preferences.soundsEnabled) m_sounds.playError();
}

} // namespace quorvane

#include "moc_pos_controller.cpp"
