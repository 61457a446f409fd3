#pragma once

#include "core/pdf/pdf_report.h"
#include "features/inventory/domain/stock_adjustment_entity.h"
#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace quorvane {

// What a stock history export writes: the rows the page shows at the moment
// of the export, the names it shows them with, and whether the page's row
// cap left older movements of the window out.
struct StockHistoryExport {
    QList<StockAdjustmentEntity> rows;
    bool capped = false;
    int cap = 0;
    QHash<QString, QString> productNames;
    QHash<QString, QString> staffNames;
    QDateTime now;
};

// The business history: "stock_adjustment_history_<yyyyMMdd_HHmmss>.<extension>".
QString businessStockHistoryFileName(const QDateTime& now, const QString& extension);
QByteArray businessStockHistoryCsv(const AppLocalizations& texts, const QString& businessName,
                                   const StockHistoryExport& data);
QByteArray businessStockHistoryPdf(const AppLocalizations& texts, const QString& businessName,
                                   const StockHistoryExport& data);

// One product's history: "stock_history_<id>_<yyyyMMdd_HHmmss>.csv", the id
// reduced to letters, digits, ".", "_" and "-" so it never leaves its folder.
QString productStockHistoryCsvFileName(const QString& productId, const QDateTime& now);
QString productStockHistoryPdfFileName(const QString& productId, const QDateTime& now);
QByteArray productStockHistoryCsv(const AppLocalizations& texts, const QString& productName,
                                  const StockHistoryExport& data);
QByteArray productStockHistoryPdf(const AppLocalizations& texts, const QString& productName,
                                  const StockHistoryExport& data);
// The same pages, for the print dialog.
pdf::PagedDocument productStockHistoryDocument(const AppLocalizations& texts, const QString& productName,
                                               const StockHistoryExport& data);

} // namespace quorvane
