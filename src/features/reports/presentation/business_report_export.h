#pragma once

#include "core/pdf/pdf_report.h"
#include "features/business/domain/business_entity.h"
#include "features/reports/domain/report_bundle.h"
#include "features/sales/reports/report_export.h"
#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace quorvane {

// The business report as a spreadsheet: one block per figure list, section
// names and titles in English, hour and stock reason labels in the texts'
// language. `currency` is the business's code as stored.
QByteArray businessReportCsv(const ReportBundle& bundle, const QString& currency,
                             const AppLocalizations& texts);

// The same report for A4 portrait pages: title, profit bullets and tables.
QList<pdf::ElementPtr> businessReportPdfFlow(const ReportBundle& bundle, const BusinessEntity& business,
                                             const AppLocalizations& texts, const QDateTime& now);
QByteArray businessReportPdf(const ReportBundle& bundle, const BusinessEntity& business,
                             const AppLocalizations& texts, const QDateTime& now);

// "business_reports_20261215_100000.csv", in local time.
QString businessReportFileName(ExportFormat format, const QDateTime& now);

ExportFile buildBusinessReportExport(ExportFormat format, const ReportBundle& bundle,
                                     const BusinessEntity& business, const AppLocalizations& texts,
                                     const QDateTime& now);

} // namespace quorvane
