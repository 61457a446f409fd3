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

    QFuture<ReportBundle> loadReport(const QString& businessId, const SaleListFilter& filter,
                                     qint64 lowStockThreshold, const ReportLabels& labels) override;

    // How loadReport reads the items, payment parts and movements of its
    // sales: the whole tables in file order when the period holds a good part
    // of all sales (byShare), or always one way. The figures are the same.
    enum class ReadPlan { byShare, wholeTables, periodRows };
    void setReadPlan(ReadPlan plan) { m_plan = plan; }

    // The rows themselves, the period's sales newest first with their items
    // and payment parts: buildReportBundle over them gives the same figures
    // as loadReport, which never holds them.
    QFuture<ReportRows> loadReportRows(const QString& businessId, const SaleListFilter& filter);

private:
    AppDatabase& m_database;
    ReadPlan m_plan = ReadPlan::byShare;
};

} // namespace quorvane
