/*
 * Keeps the products picked for an order that is already open, and sends them to it. Catalogue and
 * category deliveries run rebuild, which renews the barcode index, the shown categories and the
 * filtered rows, then emits changed. Typed or scanned text goes through setSearchText; a code that
 * matches one product is taken after a short pause or on submitSearch. Steps and scan tallies both
 * end in m_selection, which submit turns into cart lines. The selection is kept by product id, so
 * it outlives a catalogue reload.
 */
#include "features/restaurant/presentation/add_order_items_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/utils/money_units.h"
#include "features/sales/domain/cart_bounds.h"
#include "features/sales/domain/sales_repository.h"

#include <QPointer>
#include <QSet>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quorvane {

AddOrderItemsController::AddOrderItemsController(Sources sources, BusinessEntity business, SaleEntity order,
                                                 AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_business(std::move(business))
    , m_order(std::move(order))
    , m_texts(texts) {
    m_search = m_sources.search.watch(m_business.id, [this](const auto&) { rebuild(); });
    m_categories = m_sources.categories.watch(m_business.id, [this](const auto&) { rebuild(); });
    // Builds the first state from whatever the sources already hold, without waiting for a
    // delivery.
    rebuild();
}

AddOrderItemsController::~AddOrderItemsController() = default;

// The pointer belongs to the value held by the watch, so fetch it anew for each use and do not
// store it.
const ProductSearch* AddOrderItemsController::held() const {
    const auto* value = m_search.value().usableValue();
    return value ? value->get() : nullptr;
}

AddOrderItemsController::Body AddOrderItemsController::body() const {
    // A usable catalogue wins over a reload or an error, so the list stays on screen; the error
    // body appears only when there is nothing to show and no load is running.
    if (held()) return Body::data;
    if (m_search.value().hasError() && !m_search.value().isLoading()) return Body::error;
    return Body::loading;
}

QString AddOrderItemsController::errorText() const {
    const AsyncError* error = m_search.value().error();
    return error ? error->message : QString();
}

void AddOrderItemsController::retry() {
    m_sources.products.invalidate(m_business.id);
}

void AddOrderItemsController::indexBarcodes() {
    const auto* value = m_search.value().usableValue();
    // Compares the catalogue handle, not its products, so repeated calls for the same catalogue,
    // as on each typed text, skip the costly index rebuild.
    if (!value || *value == m_catalogue) return;
    m_catalogue = *value;
    m_barcodes.rebuild(m_catalogue->products());
}

void AddOrderItemsController::rebuild() {
    const ProductSearch* search = held();
    // Without a catalogue the lists are emptied, but the selection, the search text and the chosen
    // category stay for when it returns.
    if (!search) {
        m_shownCategories.clear();
        m_listedRows.clear();
        emit changed();
        return;
    }
    // Must come before refilter: the listed rows are positions, and listedProducts looks them up
    // in m_catalogue, which is set here.
    indexBarcodes();
    // Categories are taken as none while they load or after an error.
    const auto* categories = m_categories ? m_categories.value().usableValue() : nullptr;
    // Collects the categories that have at least one available product; the others are not offered
    // as a filter, since choosing one would list nothing.
    QSet<QString> used;
    for (const ProductEntity& product : search->products()) {
        if (product.isAvailable && product.categoryId) used.insert(*product.categoryId);
    }
    m_iconNames.clear();
    m_shownCategories.clear();
    if (categories) {
        for (const CategoryEntity& category : *categories) {
            // Icon names are kept for all categories, also those not shown as a filter.
            m_iconNames.insert(category.id, category.iconName);
            if (used.contains(category.id)) m_shownCategories << category;
        }
    }
    // Names are compared by character code, so capitals sort before small letters; categories with
    // equal names keep the order of the source.
    std::stable_sort(m_shownCategories.begin(), m_shownCategories.end(),
                     [](const CategoryEntity& a, const CategoryEntity& b) { return a.name < b.name; });
    refilter();
    emit changed();
}

void AddOrderItemsController::refilter() {
    const ProductSearch* search = held();
    m_listedRows =
        search
            ? search->matchingIndexes({m_searchText, productSearchFields::addItems, true, activeCategoryId()})
            : QList<qsizetype>();
}

std::optional<QString> AddOrderItemsController::activeCategoryId() const {
    if (!m_selectedCategory) return std::nullopt;
    for (const CategoryEntity& category : m_shownCategories) {
        // Checked against the shown categories on each call, so a choice whose category has
        // vanished stops filtering and applies again if the category comes back.
        if (category.id == *m_selectedCategory) return m_selectedCategory;
    }
    // A choice that no longer matches is ignored, not cleared.
    return std::nullopt;
}

void AddOrderItemsController::selectCategory(const std::optional<QString>& categoryId) {
    m_selectedCategory = categoryId;
    refilter();
    emit changed();
}

std::optional<QString> AddOrderItemsController::iconNameOf(const ProductEntity& product) const {
    if (!product.categoryId) return std::nullopt;
    const auto it = m_iconNames.constFind(*product.categoryId);
    if (it == m_iconNames.cend()) return std::nullopt;
    return *it;
}

QList<ProductEntity> AddOrderItemsController::listedProducts() const {
    QList<ProductEntity> listed;
    if (!m_catalogue) return listed;
    // The rows are positions in the catalogue, so the products come out in the order the search
    // gave them.
    listed.reserve(m_listedRows.size());
    for (const qsizetype row : m_listedRows)
        listed << m_catalogue->products().at(row);
    return listed;
}

QList<ProductEntity> AddOrderItemsController::availableProducts() const {
    QList<ProductEntity> available;
    const ProductSearch* search = held();
    if (!search) return available;
    for (const ProductEntity& product : search->products()) {
        if (product.isAvailable) available << product;
    }
    return available;
}

void AddOrderItemsController::setSearchText(const QString& text) {
    m_searchText = text;
    // Each new text drops the code waiting from the previous one. Otherwise a pause in the middle
    // of a longer code could add the product of its beginning.
    m_wedgeTimer.cancel();
    m_wedgeCode.clear();
    const QString code = text.trimmed();
    if (!code.isEmpty() && held()) {
        indexBarcodes();
        // A code shared by two products gives two positions and is not taken, which leaves the
        // choice to the user in the filtered list.
        const QList<qsizetype> matches = m_barcodes.positionsOf(code);
        if (matches.size() == 1) {
            // Matched whole only: an unknown code can begin with a stocked
            // one (2001 in 2001234567890), and only its end tells them apart.
            m_wedgeCode = code;
            // The id is stored, not the product, because the catalogue may be replaced before the
            // timer fires; takeCode looks it up again.
            m_wedgeProduct = m_catalogue->products().at(matches.first()).id;
            m_wedgeTimer = m_sources.scheduler.singleShot(kWedgeIdle, this, [this] {
                // Emptying the code as it is read means a submit that follows cannot take the same
                // scan a second time.
                const QString waiting = std::exchange(m_wedgeCode, QString());
                if (waiting == m_searchText.trimmed()) takeCode(m_wedgeProduct);
            });
        }
    }
    refilter();
    emit changed();
}

void AddOrderItemsController::submitSearch() {
    const QString query = m_searchText.trimmed();
    // The code is already matched, so submitting takes it without waiting for the pause. The timer
    // is cancelled first so that one scan adds one unit, not two.
    if (!m_wedgeCode.isEmpty() && m_wedgeCode == query) {
        m_wedgeTimer.cancel();
        m_wedgeCode.clear();
        takeCode(m_wedgeProduct);
        return;
    }
    // While rows are listed the text is an ordinary search and stays in the field; the warning is
    // only for a text that finds nothing in a loaded catalogue.
    if (query.isEmpty() || !held() || !m_listedRows.isEmpty()) return;
    // Said at once, and the field is left empty: the next scan would
    // otherwise be typed onto the end of this code and be lost with it.
    emit warning(m_texts.noProductForCode(query));
    consumeSearch();
}

// The search is emptied even when the product is gone, unavailable or refused by changeQuantity,
// so the next scan starts in an empty field.
void AddOrderItemsController::takeCode(const QString& productId) {
    if (const ProductEntity* product = findProduct(productId); product && product->isAvailable)
        changeQuantity(*product, +1);
    consumeSearch();
}

void AddOrderItemsController::consumeSearch() {
    m_searchText.clear();
    // The rows are refiltered before the signals go out, so listeners already see the list without
    // the search text.
    refilter();
    emit searchConsumed();
    emit changed();
}

// The result points into the held catalogue and must not be kept across a reload or a co_await.
const ProductEntity* AddOrderItemsController::findProduct(const QString& productId) const {
    const ProductSearch* search = held();
    if (!search) return nullptr;
    for (const ProductEntity& product : search->products()) {
        if (product.id == productId) return &product;
    }
    return nullptr;
}

qint64 AddOrderItemsController::selectedQuantity(const QString& productId) const {
    for (const auto& [id, quantity] : m_selection) {
        if (id == productId) return quantity;
    }
    return 0;
}

qint64 AddOrderItemsController::totalQuantity() const {
    qint64 total = 0;
    for (const auto& entry : m_selection)
        total += entry.second;
    return total;
}

namespace {

// Stock caps what this screen adds when the business blocks sales beyond it;
// what the order already holds has left the stock.
bool stockCaps(const BusinessEntity& business, const ProductEntity& product) {
    return business.blockSaleWhenOutOfStock && product.tracksStock && !product.isService;
}

} // namespace

bool AddOrderItemsController::canAdd(const ProductEntity& product) const {
    // Only the stock cap is judged: with a stock of 3, a third unit can be added and a fourth
    // cannot. The limits checked by fits are left to changeQuantity.
    return !stockCaps(m_business, product) || selectedQuantity(product.id) < product.stockQty;
}

void AddOrderItemsController::changeQuantity(const ProductEntity& product, int step) {
    const qint64 next = selectedQuantity(product.id) + step;
    if (next < 0) return;
    // Only steps up are checked. With 5 selected and the stock fallen to 3, a step down to 4 is
    // accepted while a step up to 6 is refused, so the user can always reduce.
    if (step > 0 && stockCaps(m_business, product) && next > product.stockQty) {
        emit warning(m_texts.maximumQuantityAvailableStock(product.stockQty));
        return;
    }
    if (step > 0 && !fits(product, step)) {
        emit warning(m_texts.cannotAddThisProduct());
        return;
    }
    const auto it = std::find_if(m_selection.begin(), m_selection.end(),
                                 [&](const auto& entry) { return entry.first == product.id; });
    // An entry that reaches zero is removed, so an emptied selection is really empty and submit
    // refuses it.
    if (next == 0) {
        if (it != m_selection.end()) m_selection.erase(it);
    } else if (it != m_selection.end()) {
        it->second = next;
    } else {
        m_selection.append({product.id, next});
    }
    emit changed();
}

bool AddOrderItemsController::fits(const ProductEntity& product, qint64 units) const {
    QList<CartLine> lines;
    // The present selection is passed as cart lines, with the extra units given separately, so
    // callers must ask before they change m_selection.
    for (const auto& [selected, quantity] : selectedLines())
        lines.append({selected.id, selected.name, selected.price, quantity});
    // The order's own items are already in its goods.
    return fitsMoreUnits(lines, product.id, product.price, units, toMinorUnits(m_order.totalAmount));
}

// Lines follow the catalogue order, not the order of picking, and use the catalogue's present
// prices. Selected products that are missing or unavailable are left out but stay in m_selection.
QList<std::pair<ProductEntity, qint64>> AddOrderItemsController::selectedLines() const {
    QList<std::pair<ProductEntity, qint64>> lines;
    const ProductSearch* search = held();
    if (!search || m_selection.isEmpty()) return lines;
    for (const ProductEntity& product : search->products()) {
        if (!product.isAvailable) continue;
        const qint64 quantity = selectedQuantity(product.id);
        if (quantity > 0) lines.append({product, quantity});
    }
    return lines;
}

qint64 AddOrderItemsController::subtotalMinor() const {
    qint64 subtotal = 0;
    for (const auto& [product, quantity] : selectedLines())
        subtotal += toMinorUnits(product.price) * quantity;
    return subtotal;
}

void AddOrderItemsController::mergeScanned(const QList<std::pair<QString, qint64>>& tally) {
    if (tally.isEmpty()) return;
    bool refused = false;
    for (const auto& [productId, count] : tally) {
        const ProductEntity* product = findProduct(productId);
        // Entries accepted earlier in the tally are already in the selection and count towards
        // this check. An id not found in the catalogue is kept unchecked; submit skips it if it is
        // still not found.
        if (product && !fits(*product, count)) {
            refused = true;
            continue;
        }
        const auto it = std::find_if(m_selection.begin(), m_selection.end(),
                                     [&](const auto& entry) { return entry.first == productId; });
        if (it != m_selection.end())
            it->second += count;
        else
            m_selection.append({productId, count});
    }
    // One warning covers the whole tally, however many products were refused; the others have been
    // added.
    if (refused) emit warning(m_texts.cannotAddThisProduct());
    emit changed();
}

QCoro::Task<bool> AddOrderItemsController::submit() {
    // The busy flag is tested here and set before the first wait, so a second call during sending
    // ends at once with false.
    if (m_selection.isEmpty() || m_busy) co_return false;
    QList<CartLine> lines;
    for (const auto& [productId, quantity] : m_selection) {
        const ProductEntity* product = findProduct(productId);
        if (!product || quantity <= 0) continue;
        lines.append({product->id, product->name, product->price, quantity});
    }
    // Leaves before the busy flag is set, since nothing would clear it on this path.
    if (lines.isEmpty()) co_return false;
    m_busy = true;
    emit changed();
    // The controller can be destroyed during the wait. Past it, only locals are touched until self
    // has been checked.
    QPointer<AddOrderItemsController> self(this);
    std::optional<QString> error;
    try {
        QFuture<void> adding = m_sources.sales->addItemsToOpenOrder(
            m_business.blockSaleWhenOutOfStock, m_business.id, lines, m_order.id, m_sources.staffId());
        co_await adding;
    } catch (...) {
        // The error is only stored here, so that no member is used and no signal sent before that
        // check. The namespace is spelled out because the member errorText would hide the free
        // function.
        error = quorvane::errorText(std::current_exception());
    }
    // With the controller gone the caller still learns whether the items were sent, but nothing is
    // emitted.
    if (!self) co_return !error;
    // Once sent, the screen is closing: it stays busy so a second tap cannot
    // send the same items to the kitchen again.
    if (!error) co_return true;
    // After a failure the selection is still whole, so clearing the flag lets the user send the
    // same items again.
    m_busy = false;
    emit failed(m_texts.unexpectedError(*error));
    emit changed();
    co_return false;
}

} // namespace quorvane

#include "moc_add_order_items_controller.cpp"
