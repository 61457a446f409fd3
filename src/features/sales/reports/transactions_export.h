/*
 * Declares the input, the totals and the builders for exporting payment lines. The same
 * transactionTotals serves the exports and the list controller, so screen and file count alike.
 * The CSV and PDF steps can be called on their own, while buildTransactionsExport chooses between
 * them.
 */
#pragma once

#include "features/business/domain/business_entity.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/reports/report_export.h"

#include <QList>

namespace quorvane {

class AppLocalizations;

// The payment lines the transactions list shows, in its order.
struct TransactionsExportInput {
    BusinessEntity business;
    QList<PaymentTransactionLineEntity> lines;
};

inline const QString kTransactionsCsvShareNotReady =
    QStringLiteral("File sharing is not ready. Fully stop the app and run again.");
inline const QString kTransactionsPdfShareNotReady =
    QStringLiteral("PDF sharing is not ready. Fully stop the app and run again.");

// Net (not refunded), refunded and all lines, in hundredths.
struct TransactionTotals {
    qint64 net = 0;
    qint64 refunded = 0;
    int refundedLines = 0;
    int lines = 0;
    // Derived rather than stored, so it cannot drift from its parts: net 1550 and refunded 400
    // give 1950.
    qint64 grand() const { return net + refunded; }
};
TransactionTotals transactionTotals(const QList<PaymentTransactionLineEntity>& lines);

QByteArray transactionsExportCsv(const TransactionsExportInput& input, const AppLocalizations& texts);
QList<pdf::ElementPtr> transactionsExportPdfFlow(const TransactionsExportInput& input,
                                                 const AppLocalizations& texts, const QDateTime& now);
ExportFile buildTransactionsExport(ExportFormat format, const TransactionsExportInput& input,
                                   const AppLocalizations& texts, const QDateTime& now);

} // namespace quorvane
