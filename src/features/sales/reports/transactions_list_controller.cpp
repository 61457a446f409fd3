#include "features/sales/reports/transactions_list_controller.h"

#include "core/diagnostics/guarded_zone.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

TransactionsListController::TransactionsListController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {}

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
    if (const std::optional<StaffEntity> staff = m_deps.staff(); staff && staff->role == StaffRole::cashier)
        filter.userId = staff->id;
    return filter;
}

QCoro::Task<void> TransactionsListController::load() {
    const std::optional<QString> businessId = m_deps.businessId();
    if (!businessId) co_return;
    const quint64 request = ++m_request;
    m_loading = true;
    m_error.reset();
    emit changed();
    QPointer self(this);
    try {
        auto future = m_deps.sales()->listPaymentTransactionLines(*businessId, buildFilter());
        QList<PaymentTransactionLineEntity> lines = co_await std::move(future);
        if (!self || request != m_request) co_return;
        m_lines = std::move(lines);
        m_loaded = true;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self || request != m_request) co_return;
        m_error = text;
    }
    m_loading = false;
    emit changed();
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
    if (m_method && !names.contains(*m_method)) setMethodFilter(std::nullopt);
}

} // namespace quorvane
