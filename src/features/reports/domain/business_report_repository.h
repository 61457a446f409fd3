#pragma once

#include "features/reports/domain/report_aggregation.h"
#include "features/sales/domain/sale_list_filter.h"

#include <QFuture>
#include <QString>

namespace quorvane {

// Reads what one business report is built from.
class BusinessReportRepository {
public:
    virtual ~BusinessReportRepository() = default;

    // The report of the business's closed sales created in [from, to) under
    // the refund filter, its expenses not deleted whose expense date is in
    // the period and its stock movements created in the period, with all its
    // products, categories and staff (inactive staff included). Absent bounds
    // leave that side open; the refund filter touches only the sales. The
    // figures are added up on the database reader as the rows are read.
    virtual QFuture<ReportBundle> loadReport(const QString& businessId, const SaleListFilter& filter,
                                             qint64 lowStockThreshold, const ReportLabels& labels) = 0;
};

} // namespace quorvane
