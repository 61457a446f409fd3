#pragma once

#include "features/reports/domain/business_report_repository.h"

namespace quorvane {

class AppDatabase;

// All of a report's reads in one pass on the database worker, so the sales,
// their items and the stock figures come from the same moment.
class BusinessReportRepositoryImpl : public BusinessReportRepository {
public:
    explicit BusinessReportRepositoryImpl(AppDatabase& database)
        : m_database(database) {}

    QFuture<ReportRows> loadReportRows(const QString& businessId, const SaleListFilter& filter) override;

private:
    AppDatabase& m_database;
};

} // namespace quorvane
