#include "features/sales/reports/tax_service_report_controller.h"

#include "core/diagnostics/guarded_zone.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace quorvane {

TaxServiceReportController::TaxServiceReportController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {}

SaleListFilter TaxServiceReportController::buildFilter() const {
    SaleListFilter filter;
    const ReportBounds bounds = m_deps.bounds();
    filter.from = bounds.from;
    filter.to = bounds.to;
    filter.refunded = m_refunded;
    return filter;
}

QCoro::Task<void> TaxServiceReportController::load() {
    const std::optional<QString> businessId = m_deps.businessId();
    if (!businessId) co_return;
    const quint64 request = ++m_request;
    m_loading = true;
    m_error.reset();
    emit changed();
    QPointer self(this);
    try {
        auto future = m_deps.sales()->listSalesFiltered(*businessId, buildFilter());
        QList<SaleEntity> sales = co_await std::move(future);
        if (!self || request != m_request) co_return;
        m_sales = std::move(sales);
        m_loaded = true;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self || request != m_request) co_return;
        m_error = text;
    }
    m_loading = false;
    emit changed();
}

void TaxServiceReportController::setRefundedFilter(const std::optional<bool>& refunded) {
    m_refunded = refunded;
    load();
}

void TaxServiceReportController::setMetric(ReportMetric metric) {
    if (metric == m_metric) return;
    m_metric = metric;
    emit changed();
}

} // namespace quorvane
