#pragma once

#include "features/products/domain/product_entity.h"
#include "l10n/app_localizations.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace quorvane {

// "product_stock_<yyyyMMdd_HHmmss>.pdf" in local time.
QString catalogueStockPdfFileName(const QDateTime& now);

// The stock list of the products in the order given: one row each with SKU,
// category, price, stock and availability, then the totals. The title and
// yes / no follow the language; the rest of the sheet stays English.
QByteArray catalogueStockPdf(const AppLocalizations& texts, const QList<ProductEntity>& products,
                             const QHash<QString, QString>& categoryNames, const QString& currencyCode,
                             const QDateTime& now);

} // namespace quorvane
