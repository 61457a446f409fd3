/*
 * Loads the sales behind the tax and service report and announces each state change through
 * changed(). A load takes its period and refund filter at the moment it starts, and a ticket ties
 * the answer to that load, so a late result cannot replace a newer one. A failed load leaves the
 * earlier sales in place beside the error.
 */
#include "features/sales/reports/tax_service_report_controller.h"

#include "core/diagnostics/guarded_zone.h"

#include <QFutureWatcher>

#include <stdexcept>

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

void TaxServiceReportController::load() {
    const std::optional<QString> businessId = m_deps.businessId();
    // Without a business nothing changes and no signal is sent.
    if (!businessId) return;
    const quint64 ticket = m_loads.begin();
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        // A watcher rather than a coroutine: awaiting a QFuture inside a
        // coroutine has lost results with this compiler.
        auto* watcher = new QFutureWatcher<QList<SaleEntity>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket] {
            watcher->deleteLater();
            // A newer load has begun since; it now owns the loading flag and the error, so this
            // result is dropped untouched.
            if (!m_loads.isCurrent(ticket)) return;
            try {
                QFuture<QList<SaleEntity>> future = watcher->future();
                future.waitForFinished(); // raises what the read raised
                // A cancelled future can finish without raising anything, and result() must not be
                // called when there is no result.
                if (future.resultCount() == 0) throw std::runtime_error("The load was cancelled");
                m_sales = future.result();
                m_loaded = true;
            } catch (...) {
                m_error = errorText(std::current_exception());
            }
            m_loading = false;
            emit changed();
        });
        // Set only after the connection is made, so that the finished signal of a future that is
        // already done is not missed.
        watcher->setFuture(m_deps.sales()->listSalesFiltered(*businessId, buildFilter()));
    } catch (...) {
        // Catches what is thrown while the read is being started, before any future could carry
        // it.
        m_error = errorText(std::current_exception());
        m_loading = false;
        emit changed();
    }
}

void TaxServiceReportController::setRefundedFilter(const std::optional<bool>& refunded) {
    m_refunded = refunded;
    load();
}

// Switching the metric needs no new load, because each sale carries both amounts.
void TaxServiceReportController::setMetric(ReportMetric metric) {
    if (metric == m_metric) return;
    m_metric = metric;
    emit changed();
}

} // namespace quorvane

#include "moc_tax_service_report_controller.cpp"
