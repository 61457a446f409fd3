/*
 * Loads payment lines for the current business and filters, and narrows them by sale number in
 * memory. Changing the method or refund filter loads again, while a search only emits changed.
 * Each load takes a ticket, and an answer whose ticket is no longer current is dropped.
 */
#include "features/sales/reports/transactions_list_controller.h"

#include "core/diagnostics/guarded_zone.h"

#include <QFutureWatcher>

#include <stdexcept>

namespace quorvane {

TransactionsListController::TransactionsListController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {}

// The search ignores case and outer spaces: " 10A " finds "S-10a7". totals() adds up this result,
// so it follows the search too.
QList<PaymentTransactionLineEntity> TransactionsListController::visibleLines() const {
    const QString needle = m_search.trimmed().toLower();
    if (needle.isEmpty()) return m_lines;
    QList<PaymentTransactionLineEntity> visible;
    for (const PaymentTransactionLineEntity& line : m_lines)
        if (line.saleNumber.toLower().contains(needle)) visible << line;
    return visible;
}

bool TransactionsListController::isCashier() const {
    const std::optional<StaffEntity> staff = m_deps.staff();
    return staff && staff->role == StaffRole::cashier;
}

SaleListFilter TransactionsListController::buildFilter() const {
    SaleListFilter filter;
    const ReportBounds bounds = m_deps.bounds();
    filter.from = bounds.from;
    filter.to = bounds.to;
    filter.paymentMethod = m_method;
    filter.refunded = m_refunded;
    // Staff is asked once here, so the role and the id come from the same answer.
    if (const std::optional<StaffEntity> staff = m_deps.staff(); staff && staff->role == StaffRole::cashier)
        filter.userId = staff->id;
    return filter;
}

// Without a business nothing changes and no signal is sent. After a failure the earlier lines
// stay, but the error blocks an export.
void TransactionsListController::load() {
    const std::optional<QString> businessId = m_deps.businessId();
    if (!businessId) return;
    const quint64 ticket = m_loads.begin();
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        // A watcher rather than a coroutine: awaiting a QFuture inside a
        // coroutine has lost results with this compiler.
        auto* watcher = new QFutureWatcher<QList<PaymentTransactionLineEntity>>(this);
        // Connected before setFuture so that a future already finished is not missed. The watcher
        // is released first, even for an outdated answer. If load 2 starts during load 1, answer 1
        // changes nothing and loading stays on until 2 ends.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
            watcher->deleteLater();
            if (!m_loads.isCurrent(ticket)) return;
            try {
                QFuture<QList<PaymentTransactionLineEntity>> future = watcher->future();
                future.waitForFinished(); // raises what the read raised
                // A cancelled future can finish without a result, and asking it for one would be
                // invalid, so this becomes an ordinary error.
                if (future.resultCount() == 0) throw std::runtime_error("The load was cancelled");
                m_lines = future.result();
                m_loaded = true;
            } catch (...) {
                m_error = errorText(std::current_exception());
            }
            m_loading = false;
            emit changed();
        });
        watcher->setFuture(m_deps.sales()->listPaymentTransactionLines(*businessId, buildFilter()));
    } catch (...) {
        // Reached when the request itself throws before a future is being watched, so the finished
        // handler will not end the loading state.
        m_error = errorText(std::current_exception());
        m_loading = false;
        emit changed();
    }
}

void TransactionsListController::setMethodFilter(const std::optional<QString>& method) {
    m_method = method;
    load();
}

void TransactionsListController::setRefundedFilter(const std::optional<bool>& refunded) {
    m_refunded = refunded;
    load();
}

void TransactionsListController::setSearchText(const QString& text) {
    if (text == m_search) return;
    m_search = text;
    emit changed();
}

void TransactionsListController::activeMethodsChanged(const QStringList& names) {
    // An empty list of names clears any method filter.
    if (m_method && !names.contains(*m_method)) setMethodFilter(std::nullopt);
}

} // namespace quorvane

#include "moc_transactions_list_controller.cpp"
