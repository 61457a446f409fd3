#pragma once

#include "features/business/domain/business_entity.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/reports/report_export.h"

#include <QList>

namespace quorvane {

class AppLocalizations;

// Which amount of a sale the tax and service report adds up.
enum class ReportMetric { tax, serviceFee };

QString reportMetricCaption(ReportMetric metric, const AppLocalizations& texts);
double reportMetricAmount(const SaleEntity& sale, ReportMetric metric);

// The report's figures over the loaded sales, refunded ones included, in hundredths.
struct TaxServiceFigures {
    qint64 metricTotal = 0;
    qint64 grossTotal = 0;
    int saleCount = 0;
};
TaxServiceFigures taxServiceFigures(const QList<SaleEntity>& sales, ReportMetric metric);

struct TaxServiceExportInput {
    BusinessEntity business;
    QList<SaleEntity> sales;
    ReportMetric metric = ReportMetric::tax;
};

QByteArray taxServiceExportCsv(const TaxServiceExportInput& input, const AppLocalizations& texts);
QList<pdf::ElementPtr> taxServiceExportPdfFlow(const TaxServiceExportInput& input,
                                               const AppLocalizations& texts, const QDateTime& now);
ExportFile buildTaxServiceExport(ExportFormat format, const TaxServiceExportInput& input,
                                 const AppLocalizations& texts, const QDateTime& now);

} // namespace quorvane
