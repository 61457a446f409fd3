#pragma once

#include "features/business/domain/business_entity.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/reports/report_export.h"

#include <QHash>
#include <QList>

#include <optional>

namespace quorvane {

class AppLocalizations;

// What the sales list shows when an export is chosen, in its order.
struct SalesExportInput {
    BusinessEntity business;
    QList<SaleEntity> sales;
    QList<ExpenseEntity> expenses;
    QHash<QString, QString> cashierNames; // staff id to display name
    std::optional<QString> generatedBy;   // the signed-in member's name
};

// The share warnings of the sales list, which are not translated.
inline const QString kSalesCsvShareNotReady =
    QStringLiteral("File sharing is not ready. Fully stop the app and run again.");
inline const QString kSalesPdfShareNotReady =
    QStringLiteral("PDF sharing is not ready. Fully stop the app and run again.");

QByteArray salesExportCsv(const SalesExportInput& input);
QList<pdf::ElementPtr> salesExportPdfFlow(const SalesExportInput& input, const AppLocalizations& texts,
                                          const QDateTime& now);
ExportFile buildSalesExport(ExportFormat format, const SalesExportInput& input, const AppLocalizations& texts,
                            const QDateTime& now);

} // namespace quorvane
