/*
 * Keeps the rows of a stock history page in step with live sources, the chosen filters and the
 * clock. Watches on movements, products and staff call the take methods, which copy what is usable
 * into members and end in recompute(). That narrows m_windowRows into m_rows and emits changed().
 * The date range is part of the query sent to the store, while product, reason and direction are
 * applied in memory. Nothing is watched until setBusinessId() has been given a business.
 */
#include "features/inventory/presentation/stock_history_controller.h"

#include "core/state/clock.h"
#include "core/utils/name_order.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/staff/domain/staff_permissions.h"

#include <QPointer>
#include <QSet>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <vector>

namespace quorvane {

StockHistoryController::StockHistoryController(Dependencies dependencies, std::optional<QString> productId,
                                               QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_productId(std::move(productId)) {}

StockHistoryController::~StockHistoryController() = default;

int StockHistoryController::cap() const {
    return m_productId ? StockHistoryQuery::productCap : StockHistoryQuery::businessCap;
}

// The staff member is asked for at each call and not kept, so a change of who is signed in counts
// from the next call on.
bool StockHistoryController::mayView() const {
    if (m_productId) return true; // reached from the catalogue only
    return staffMay(m_deps.currentStaff(), m_businessId, StaffCapability::viewStockHistory);
}

void StockHistoryController::setBusinessId(const std::optional<QString>& businessId) {
    // The second condition lets the first call through even when it passes no business, since
    // m_businessId is empty from the start.
    if (businessId == m_businessId && m_history) return;
    m_businessId = businessId;
    m_products.reset();
    m_staff.reset();
    m_productNames.clear();
    m_staffNames.clear();
    m_productOptions.clear();
    ++m_productOptionsRevision;
    m_filterOffered.reset();
    m_productsLoaded = false;
    if (m_businessId) {
        if (m_deps.products)
            m_products = m_deps.products->watch(*m_businessId, [this](const auto&) { takeProducts(); });
        m_staff = m_deps.staff->watch(*m_businessId, [this](const auto&) { takeStaff(); });
        // Called directly after the watches are set up, to pick up whatever the sources already
        // hold instead of waiting for their next change.
        takeProducts();
        takeStaff();
    }
    watchAnyMovement();
    watchHistory();
}

void StockHistoryController::watchAnyMovement() {
    m_anyMovement.reset();
    m_anyQuery.reset();
    m_productHasMovements.reset();
    if (!m_businessId) {
        // Without a business the answer is a definite no; none would mean it is still being found
        // out.
        if (m_productId) m_productHasMovements = false;
        return;
    }
    // The newest movement of all time. It tells one product's page whether
    // there is any (its window may hold none), and every page hears through
    // it of a movement outside the window it reads: the first one after
    // midnight while "Today" still reads the day before.
    m_anyQuery = StockHistoryQuery{*m_businessId, m_productId, {}, 1};
    m_anyMovement = m_deps.history->watch(*m_anyQuery, [this](const auto&) { takeAnyMovement(); });
    takeAnyMovement();
}

void StockHistoryController::takeAnyMovement() {
    // A usable value wins over an error. With neither, the answer stays as it was, which is none
    // after watchAnyMovement() has cleared it.
    const AsyncValue<StockHistoryPage>& value = m_anyMovement.value();
    if (!m_productId) {
        // The business page only needs the rebuild.
    } else if (const StockHistoryPage* page = value.usableValue()) {
        m_productHasMovements = !page->rows.isEmpty();
    } else if (value.error()) {
        m_productHasMovements = true; // the history itself shows whether it loads
    }
    recompute();
}

// The empty business id is only a fallback: the callers check that there is a business first.
StockHistoryQuery StockHistoryController::query(const QDateTime& now) const {
    return {m_businessId.value_or(QString()), m_productId, historyWindow(m_range, m_customDays, now)};
}

void StockHistoryController::watchHistory() {
    if (!m_businessId) {
        m_history.reset();
        m_query.reset();
        m_windowRows.clear();
        m_capped = false;
        m_state = State::ready;
        recompute();
        return;
    }
    const StockHistoryQuery next = query(m_deps.clock->now());
    // An equal query keeps the running watch, so choosing the same range again starts no new read.
    if (m_history && m_query == next) return;
    // Set before the watch and takeHistory(), because takeHistory() records it as the query of the
    // rows and recompute() compares its window with the present one.
    m_query = next;
    // The rows of the previous window stay shown until the new ones arrive.
    m_history = m_deps.history->watch(next, [this](const auto&) { takeHistory(); });
    takeHistory();
}

void StockHistoryController::refreshWindow() {
    watchHistory();
}

// Invalidates by the queries held now, before watchHistory() can replace m_query with one for a
// later window. If the window has not moved, watchHistory() returns early and the invalidation
// alone asks for the new read.
void StockHistoryController::retry() {
    if (m_query) m_deps.history->invalidate(*m_query);
    if (m_anyQuery) {
        m_deps.history->invalidate(*m_anyQuery);
        watchAnyMovement();
    }
    watchHistory();
}

void StockHistoryController::takeHistory() {
    const AsyncValue<StockHistoryPage>& value = m_history.value();
    if (const StockHistoryPage* page = value.usableValue()) {
        m_windowRows = page->rows;
        // Ties the rows to their query. While another window is loading the two differ, and
        // capped() answers false instead of repeating the old window's answer.
        m_rowsQuery = m_query;
        m_productNames = namesOf(m_windowRows);
        m_capped = page->capped;
        m_state = State::ready;
        m_error.clear();
    } else if (const AsyncError* error = value.error()) {
        // m_windowRows is left alone on failure; only the state and the message tell the page that
        // the read failed.
        m_state = State::failed;
        m_error = error->message;
    } else if (m_state != State::ready) {
        m_state = State::loading;
    }
    recompute();
}

void StockHistoryController::takeProducts() {
    m_productOptions.clear();
    // The new revision makes productOptions() build its list again when next asked. The remembered
    // filter answer goes too, as it belonged to the previous catalogue.
    ++m_productOptionsRevision;
    m_filterOffered.reset();
    m_productsLoaded = productList() != nullptr;
    m_productNames = namesOf(m_windowRows);
    recompute();
}

const ProductList* StockHistoryController::productList() const {
    return m_products ? m_products.value().usableValue() : nullptr;
}

// Stops as soon as each wanted name is found. Rows of products A, A and B with a filter on C want
// three names, so the pass ends at the third match. An id the catalogue lacks gets no entry and
// makes the pass run to the end.
QHash<QString, QString> StockHistoryController::namesOf(const QList<StockAdjustmentEntity>& rows) const {
    QHash<QString, QString> names;
    const ProductList* products = productList();
    if (!products) return names;
    QSet<QString> wanted;
    for (const StockAdjustmentEntity& row : rows)
        wanted.insert(row.productId);
    if (m_productFilter) wanted.insert(*m_productFilter);
    if (wanted.isEmpty()) return names;
    names.reserve(wanted.size());
    for (const ProductEntity& p : *products) {
        if (!wanted.contains(p.id)) continue;
        names.insert(p.id, p.name);
        if (names.size() == wanted.size()) break;
    }
    return names;
}

// False also for an id the list does not hold and while no list is usable.
bool StockHistoryController::offers(const QString& productId) const {
    if (const ProductList* products = productList()) {
        for (const ProductEntity& p : *products) {
            if (p.id == productId) return p.tracksStock && !p.isService;
        }
    }
    return false;
}

const QList<StockHistoryController::ProductOption>& StockHistoryController::productOptions() const {
    // The sorted revision starts at -1 and the products' revision at 0, so the first call always
    // builds the list. Later calls return it unchanged until the products change.
    if (m_sortedOptionsRevision == m_productOptionsRevision) return m_productOptions;
    m_sortedOptionsRevision = m_productOptionsRevision;
    m_productOptions.clear();
    const ProductList* products = productList();
    if (!products) return m_productOptions;
    // Sorts positions in the catalogue, not products, and copies id and name only once the order
    // is known.
    std::vector<qsizetype> offered;
    offered.reserve(size_t(products->size()));
    qsizetype i = 0;
    for (const ProductEntity& p : *products) {
        if (p.tracksStock && !p.isService) offered.push_back(i);
        ++i;
    }
    sortByPlainName(offered, [&](qsizetype at) -> const QString& { return products->at(at).name; });
    m_productOptions.reserve(qsizetype(offered.size()));
    for (const qsizetype at : offered)
        m_productOptions.append({products->at(at).id, products->at(at).name});
    return m_productOptions;
}

void StockHistoryController::takeStaff() {
    m_staffNames.clear();
    if (const QList<StaffEntity>* staff = m_staff ? m_staff.value().usableValue() : nullptr)
        for (const StaffEntity& s : *staff)
            m_staffNames.insert(s.id, s.displayName);
    recompute();
}

// A row must pass every filter that is set. The window is checked again because the rows may have
// been read for an earlier, wider one. Exports use this too, so they follow the same rules as the
// page.
QList<StockAdjustmentEntity> StockHistoryController::narrowed(const QList<StockAdjustmentEntity>& rows,
                                                              const StockHistoryWindow& window) const {
    QList<StockAdjustmentEntity> kept;
    for (const StockAdjustmentEntity& row : rows) {
        if (!insideWindow(window, row.createdAt)) continue;
        if (m_productFilter && row.productId != *m_productFilter) continue;
        if (m_reasonFilter && row.reasonCode != *m_reasonFilter) continue;
        if (!keepsDirection(m_direction, row.quantityDelta)) continue;
        kept.append(row);
    }
    sortNewestFirst(kept);
    return kept;
}

void StockHistoryController::recompute() {
    // The window is the one of this moment, at every rebuild: "today" moves
    // on at midnight and the last-N-days ranges with the clock while the page
    // stays open. Rows read for an older window are narrowed to it here; a
    // window they do not cover is read afresh.
    const QDateTime now = m_deps.clock->now();
    const StockHistoryWindow window = historyWindow(m_range, m_customDays, now);
    if (m_businessId && m_query && !covers(m_query->window, window)) {
        m_query = query(now);
        m_history = m_deps.history->watch(*m_query, [this](const auto&) { takeHistory(); });
        // takeHistory() ends in another recompute(), which narrows the rows and emits changed(),
        // so this pass stops here.
        takeHistory();
        return;
    }
    // A choice that no longer fits the lists is dropped.
    if (m_reasonFilter && !StockAdjustmentReasons::allCodes.contains(*m_reasonFilter)) m_reasonFilter.reset();
    if (m_productFilter) {
        // offers() walks the catalogue and recompute() runs on every change, so the answer is kept
        // with the id it was given for.
        if (!m_filterOffered || m_filterOffered->first != *m_productFilter)
            m_filterOffered = std::pair(*m_productFilter, offers(*m_productFilter));
        if (!m_filterOffered->second) m_productFilter.reset();
    }
    m_rows = narrowed(m_windowRows, window);
    emit changed();
}

void StockHistoryController::setProductFilter(const std::optional<QString>& productId) {
    m_productFilter = productId;
    // The chosen product may have no row in the window and so no name yet; namesOf() adds the
    // filter's product to those of the rows.
    if (productId && !m_productNames.contains(*productId)) m_productNames = namesOf(m_windowRows);
    recompute();
}

void StockHistoryController::setReasonFilter(const std::optional<QString>& code) {
    m_reasonFilter = code;
    recompute();
}

void StockHistoryController::setDirection(HistoryDirection direction) {
    m_direction = direction;
    recompute();
}

void StockHistoryController::setRange(HistoryRange range) {
    if (range == HistoryRange::custom && !m_customDays) return; // custom comes with its days
    m_range = range;
    watchHistory();
    // Needed because watchHistory() returns without a rebuild when the query is unchanged. When it
    // did change, changed() is emitted more than once.
    recompute();
}

void StockHistoryController::setCustomDays(const HistoryDays& days) {
    // Days picked in reverse are swapped: from the 9th to the 3rd is stored as from the 3rd to the
    // 9th.
    m_customDays = days.first <= days.last ? days : HistoryDays{days.last, days.first};
    m_range = HistoryRange::custom;
    watchHistory();
    recompute();
}

// Drops the picked days as well, so setRange(custom) does nothing until days are picked again.
// Everything is reset before watchHistory(), which then needs only one new query.
void StockHistoryController::resetFilters() {
    m_productFilter.reset();
    m_reasonFilter.reset();
    m_direction = HistoryDirection::all;
    m_range = HistoryRange::today;
    m_customDays.reset();
    watchHistory();
    recompute();
}

QCoro::Task<std::optional<StockHistoryController::ExportRows>> StockHistoryController::exportRows() {
    if (!m_businessId || m_state != State::ready || !mayView()) co_return std::nullopt;
    const StockHistoryQuery now = query(m_deps.clock->now());
    // The controller can be destroyed while the read is under way, so self is tested before any
    // member is used again. The local repository pointer keeps the repository alive until then.
    QPointer self(this);
    const auto repository = m_deps.repository();
    const StockHistoryPage page = co_await repository->listHistory(now);
    if (!self) co_return std::nullopt;
    // The window is that of the moment the export began, but the filters are read after the wait,
    // so one changed meanwhile counts.
    QList<StockAdjustmentEntity> rows = narrowed(page.rows, now.window);
    QHash<QString, QString> names = namesOf(rows);
    co_return ExportRows{std::move(rows), page.capped, std::move(names)};
}

} // namespace quorvane

#include "moc_stock_history_controller.cpp"
