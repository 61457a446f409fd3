#pragma once

#include "core/state/load_sequence.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sale_list_filter.h"
#include "features/sales/domain/sales_read_repository.h"
#include "features/sales/reports/tax_service_export.h"
#include "features/sales/reports/transactions_list_controller.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// The closed sales of a period with the tax or service fee they carried.
// Every role sees every sale. Loads are numbered: only the newest one's
// answer is kept. Switching the metric never loads.
class TaxServiceReportController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::shared_ptr<SalesReadRepository>()> sales;
        std::function<std::optional<QString>()> businessId;
        std::function<ReportBounds()> bounds;
    };

    explicit TaxServiceReportController(Dependencies dependencies, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const QList<SaleEntity>& sales() const { return m_sales; }
    TaxServiceFigures figures() const { return taxServiceFigures(m_sales, m_metric); }
    bool canExport() const { return m_loaded && !m_loading && !m_error; }

    ReportMetric metric() const { return m_metric; }
    const std::optional<bool>& refundedFilter() const { return m_refunded; }
    SaleListFilter buildFilter() const;

    void load();
    void setRefundedFilter(const std::optional<bool>& refunded);
    void setMetric(ReportMetric metric);

signals:
    void changed();

private:
    Dependencies m_deps;
    std::optional<bool> m_refunded;
    ReportMetric m_metric = ReportMetric::tax;
    bool m_loading = true;
    bool m_loaded = false;
    std::optional<QString> m_error;
    QList<SaleEntity> m_sales;
    LoadSequence m_loads;
};

} // namespace quorvane
