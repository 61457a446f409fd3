/*
 * Holds what the user has picked for a manual stock adjustment and turns it into one batch of
 * signed stock movements. setProducts() reduces the loaded catalogue to an offered list sorted by
 * name, which the search and the selection are matched against; the selection itself is kept as
 * ids, with the typed quantities beside it under the same ids. Most setters emit changed() so that
 * a view can redraw from the getters. submit() checks the whole input, copies it, waits for the
 * repository and then takes the stored products out of the selection.
 */
#include "features/inventory/presentation/stock_adjustment_controller.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/utils/name_order.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/staff/domain/staff_permissions.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <vector>

namespace quorvane {

namespace {

// Compares with '0' to '9' instead of asking QChar::isDigit(), which also accepts the decimal
// digits of other scripts.
QString digitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    return digits;
}

} // namespace

std::optional<qint64> parseStockQuantity(const QString& text) {
    const QString trimmed = text.trimmed();
    // A size difference means that something other than a digit was inside: "-5" has two
    // characters but one digit, so it is refused, while " 12 " is trimmed first and gives 12.
    if (trimmed.isEmpty() || digitsOnly(trimmed).size() != trimmed.size()) return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok); // fails past the signed 64-bit range
    if (!ok || value < 1) return std::nullopt;
    return value;
}

StockAdjustmentController::StockAdjustmentController(Dependencies dependencies, AppLocalizations texts,
                                                     QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_texts(texts) {}

void StockAdjustmentController::setBusinessId(const QString& businessId) {
    m_businessId = businessId;
    emit changed();
}

bool StockAdjustmentController::mayAdjust() const {
    return staffMay(m_deps.currentStaff(), m_businessId, StaffCapability::adjustStock);
}

void StockAdjustmentController::setProducts(const ProductList& products) {
    // The same list handed over again (a page that follows its source and
    // asks it at once) changes nothing.
    if (products.isSharedWith(m_source) && m_offeredRevision > 0) return;
    m_source = products;
    ++m_offeredRevision;
    // Positions are sorted instead of products, so no whole ProductEntity is copied or moved; the
    // key is returned by reference for the same reason.
    std::vector<qsizetype> order;
    order.reserve(size_t(products.size()));
    for (qsizetype i = 0; i < products.size(); ++i)
        if (products.at(i).tracksStock && !products.at(i).isService) order.push_back(i);
    sortByPlainName(order, [&](qsizetype i) -> const QString& { return products.at(i).name; });
    QList<StockChoice> offered;
    offered.reserve(qsizetype(order.size()));
    for (const qsizetype i : order) {
        const ProductEntity& p = products.at(i);
        offered.append({p.id, p.name, p.stockQty});
    }
    m_offered = std::move(offered);
    emit changed();
}

QList<StockChoice> StockAdjustmentController::matching(const QList<StockChoice>& products,
                                                       const QString& query) {
    // The query is trimmed and lowered once, each name as it is compared: " MIL " finds both
    // "Milk" and "Almond milk". A blank query returns the full list, and the order of the input is
    // kept.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return products;
    QList<StockChoice> shown;
    for (const StockChoice& p : products)
        if (p.name.toLower().contains(needle)) shown.append(p);
    return shown;
}

QList<StockChoice> StockAdjustmentController::shownProducts() const {
    return matching(m_offered, m_search);
}

QList<StockChoice> StockAdjustmentController::selectedOfferedProducts() const {
    QList<StockChoice> selected;
    if (m_selected.isEmpty()) return selected;
    // Walking the offer and not the selection is what gives name order, and it leaves out ids that
    // are not offered.
    for (const StockChoice& p : m_offered)
        if (m_selected.contains(p.id)) selected.append(p);
    return selected;
}

void StockAdjustmentController::setChecked(const QString& productId, bool checked) {
    if (!checked) {
        removeSelected(productId);
        return;
    }
    // An id may stand in the selection only once, because submit() makes one movement for each
    // entry.
    if (m_selected.contains(productId)) return;
    m_selected.append(productId);
    emit changed();
}

void StockAdjustmentController::removeSelected(const QString& productId) {
    m_selected.removeAll(productId);
    m_quantities.remove(productId);
    emit changed();
}

void StockAdjustmentController::clearSelection() {
    m_selected.clear();
    m_quantities.clear();
    emit changed();
}

void StockAdjustmentController::replaceSelection(const QStringList& productIds) {
    // Runs before m_selected is overwritten, as the old ids are needed to find what was dropped.
    // With A=3 and B=5 selected, a new selection of B and C forgets the 3, keeps the 5 and leaves
    // C without a quantity.
    for (const QString& id : std::as_const(m_selected))
        if (!productIds.contains(id)) m_quantities.remove(id);
    m_selected = productIds;
    m_selected.removeDuplicates();
    emit changed();
}

void StockAdjustmentController::setQuantityText(const QString& productId, const QString& text) {
    // Emits no changed(), so typing in a quantity field causes no redraw.
    m_quantities.insert(productId, digitsOnly(text));
}

void StockAdjustmentController::setStockIn(bool stockIn) {
    m_stockIn = stockIn;
    // The new direction must already be set here, since reasonOptions() reads m_stockIn.
    if (m_reason && !reasonOptions().contains(*m_reason)) m_reason.reset();
    emit changed();
}

QStringList StockAdjustmentController::reasonOptions() const {
    // Opening stock and sales are written by the product form, the import and
    // the sale itself, never by hand.
    QStringList options =
        m_stockIn ? StockAdjustmentReasons::stockInCodes : StockAdjustmentReasons::stockOutCodes;
    options.removeAll(StockAdjustmentReasons::initialStock);
    options.removeAll(StockAdjustmentReasons::posSale);
    return options;
}

void StockAdjustmentController::setReason(const std::optional<QString>& code) {
    m_reason = code;
    emit changed();
}

void StockAdjustmentController::setSearch(const QString& search) {
    m_search = search;
    emit changed();
}

void StockAdjustmentController::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit changed();
}

void StockAdjustmentController::warn(const QString& message) {
    emit notice(AppSnackKind::warning, message);
}

QCoro::Task<bool> StockAdjustmentController::submit() {
    if (m_busy) co_return false;
    if (!mayAdjust()) {
        emit notice(AppSnackKind::error, m_texts.noPermissionAdjustStock());
        co_return false;
    }
    // This and the locals below are copies because the page stays usable during the wait: the
    // selection, reason or business may change before the repository answers.
    const QStringList ids = m_selected;
    if (ids.isEmpty()) {
        warn(m_texts.selectProduct());
        co_return false;
    }
    if (!m_reason || !reasonOptions().contains(*m_reason)) {
        warn(m_texts.selectReason());
        co_return false;
    }
    // Every quantity is checked before anything is written, so a corrected
    // submission never stores a product twice.
    QList<StockMovementDraft> movements;
    for (const QString& id : ids) {
        const std::optional<qint64> quantity = parseStockQuantity(m_quantities.value(id));
        if (!quantity) {
            warn(m_texts.enterValidQuantity());
            co_return false;
        }
        // The sign carries the direction: 5 units become 5 for stock in and -5 for stock out.
        // Negating cannot overflow, as the quantity is at least 1.
        movements.append({id, m_stockIn ? *quantity : -*quantity});
    }
    const QString reason = *m_reason;
    const QString noteText = m_note.trimmed();
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional(noteText);
    std::optional<QString> userId;
    if (const std::optional<StaffEntity> staff = m_deps.currentStaff()) userId = staff->id;
    const QString businessId = m_businessId;

    setBusy(true);
    // The controller can be destroyed while the coroutine is suspended, so no member may be
    // touched after the wait until self has been checked.
    QPointer self(this);
    try {
        const auto repository = m_deps.repository();
        co_await repository->applyAll(businessId, movements, reason, note, userId);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self) co_return false;
        // The selection, quantities, reason and note are left as they were, so the user can submit
        // them again.
        setBusy(false);
        emit notice(AppSnackKind::error, m_texts.unexpectedError(text));
        co_return false;
    }
    // The movements are stored even though the controller is gone, hence true.
    if (!self) co_return true;
    // Products chosen while it ran stay chosen with their quantities.
    m_note.clear();
    for (const QString& id : ids) {
        m_selected.removeAll(id);
        m_quantities.remove(id);
    }
    // Set directly instead of through setBusy(), so that one changed() covers the emptied
    // selection, the note and the busy state together.
    m_busy = false;
    emit changed();
    emit notice(AppSnackKind::success, m_texts.stockUpdated());
    co_return true;
}

} // namespace quorvane

#include "moc_stock_adjustment_controller.cpp"
