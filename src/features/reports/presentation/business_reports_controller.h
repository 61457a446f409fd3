#pragma once

#include "core/state/load_sequence.h"
#include "features/reports/domain/business_report_repository.h"
#include "features/sales/presentation/report_period.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// The period the filter bar shows.
struct ReportSelection {
    ReportPeriod period = ReportPeriod::month;
    std::optional<ReportDateRange> customRange;
    bool operator==(const ReportSelection&) const = default;
};

// Loads the business report for the period and refund filter shown and
// keeps the last one that loaded. Only the newest load is kept, and an
// export takes the report only while it matches the filters shown.
class BusinessReportsController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<BusinessReportRepository>()> reports;
        std::function<std::optional<QString>()> businessId;
        // The business's low-stock alert level, read at the start of a load.
        std::function<qint64()> lowStockThreshold;
        std::function<ReportSelection()> selection;
        std::function<QDateTime()> now;
        std::function<ReportLabels()> labels;
    };

    explicit BusinessReportsController(Dependencies dependencies, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    // The last report that loaded, kept through later failures.
    const std::optional<ReportBundle>& bundle() const { return m_bundle; }
    // The report to export: none while loading, or when the filters shown
    // (business, period, refund filter) are not the ones it was loaded for.
    const ReportBundle* exportableBundle() const;

    const std::optional<bool>& refundedFilter() const { return m_refunded; }
    // Only from, to and refunded are set: from the selection at the time of the call.
    SaleListFilter buildFilter() const;

    // Never throws; does nothing without a business. Ends with a new report
    // or an error unless a later load overtook it.
    void load();
    void setRefundedFilter(const std::optional<bool>& refunded);

signals:
    void changed();

private:
    struct FilterKey {
        QString businessId;
        ReportSelection selection;
        std::optional<bool> refunded;
        bool operator==(const FilterKey&) const = default;
    };

    Dependencies m_deps;
    std::optional<bool> m_refunded;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<ReportBundle> m_bundle;
    std::optional<FilterKey> m_bundleKey;
    LoadSequence m_loads;
};

} // namespace quorvane
