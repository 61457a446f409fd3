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

    // The business's closed sales created in [from, to) under the refund
    // filter, newest first, with their items and payment parts; its expenses
    // not deleted whose expense date is in the period; its stock movements
    // created in the period; and all its products, categories and staff,
    // inactive staff included. Absent bounds leave that side open; the
    // refund filter touches only the sales.
    virtual QFuture<ReportRows> loadReportRows(const QString& businessId, const SaleListFilter& filter) = 0;
};

} // namespace quorvane
