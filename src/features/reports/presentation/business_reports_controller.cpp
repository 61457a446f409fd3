#include "features/reports/presentation/business_reports_controller.h"

#include "core/diagnostics/guarded_zone.h"

#include <QFutureWatcher>

#include <stdexcept>

namespace quorvane {

BusinessReportsController::BusinessReportsController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {}

SaleListFilter BusinessReportsController::buildFilter() const {
    const ReportSelection selection = m_deps.selection();
    SaleListFilter filter;
    // A custom period without a range has no bounds, like all dates.
    if (selection.period != ReportPeriod::all &&
        (selection.period != ReportPeriod::custom || selection.customRange)) {
        const ReportPeriodBounds bounds =
            reportPeriodBounds(selection.period, selection.customRange, m_deps.now());
        filter.from = bounds.from;
        filter.to = bounds.to;
    }
    filter.refunded = m_refunded;
    return filter;
}

const ReportBundle* BusinessReportsController::exportableBundle() const {
    if (m_loading || !m_bundle || !m_bundleKey) return nullptr;
    const std::optional<QString> businessId = m_deps.businessId();
    if (!businessId) return nullptr;
    const FilterKey shown{*businessId, m_deps.selection(), m_refunded};
    return shown == *m_bundleKey ? &*m_bundle : nullptr;
}

void BusinessReportsController::load() {
    const std::optional<QString> businessId = m_deps.businessId();
    if (!businessId) return;
    const quint64 ticket = m_loads.begin();
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        const SaleListFilter filter = buildFilter();
        FilterKey key{*businessId, m_deps.selection(), m_refunded};
        const qint64 threshold = m_deps.lowStockThreshold();
        const ReportLabels labels = m_deps.labels();
        // A watcher rather than a coroutine: awaiting a QFuture inside a
        // coroutine has lost results with this compiler. The figures of a
        // year of trade are added up on the database reader, so the window
        // keeps answering meanwhile.
        auto* watcher = new QFutureWatcher<ReportBundle>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, ticket, key = std::move(key)] {
            watcher->deleteLater();
            if (!m_loads.isCurrent(ticket)) return;
            try {
                QFuture<ReportBundle> future = watcher->future();
                future.waitForFinished(); // raises what the read or the figures raised
                if (future.resultCount() == 0) throw std::runtime_error("The report load was cancelled");
                m_bundle = future.takeResult();
                m_bundleKey = key;
            } catch (...) {
                m_error = errorText(std::current_exception());
            }
            m_loading = false;
            emit changed();
        });
        watcher->setFuture(m_deps.reports()->loadReport(*businessId, filter, threshold, labels));
    } catch (...) {
        m_error = errorText(std::current_exception());
        m_loading = false;
        emit changed();
    }
}

void BusinessReportsController::setRefundedFilter(const std::optional<bool>& refunded) {
    m_refunded = refunded;
    load();
}

} // namespace quorvane

#include "moc_business_reports_controller.cpp"
