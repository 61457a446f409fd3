#pragma once

#include "features/products/domain/product_entity.h"

#include <QString>

#include <optional>

namespace quorvane {

class AppLocalizations;

// An amount as the form shows it: 12 for a whole number, else 12.50.
QString productFormAmount(double amount);
// The longest leading run of digits with at most one point: "1,50" keeps "1".
QString decimalPrefix(const QString& text);
// Only the digits of a stock text.
QString digitsOnly(const QString& text);
// Scanned text is cut to this length before it reaches the barcode field.
inline constexpr int kMaxScannedBarcodeLength = 256;
QString capScannedBarcode(const QString& scanned);

// The messages under the price, cost and stock fields on save; empty when
// fine. A price or cost past the amount bound is invalid.
QString priceError(const QString& text, const AppLocalizations& texts);
QString costError(const QString& text, const AppLocalizations& texts);
QString stockError(const QString& text, bool isService, const AppLocalizations& texts);

std::optional<double> parsePrice(const QString& text);
double parseCost(const QString& text); // 0 when empty or not a number
qint64 parseStock(const QString& text);

// The switches of the form: a service never tracks stock.
struct ProductFormFlags {
    bool isService = false;
    bool tracksStock = true;
    bool isAvailable = true;
    QString stockText = QStringLiteral("0");

    static ProductFormFlags forNew(bool restaurant);
    static ProductFormFlags forEdit(const ProductEntity& product, bool restaurant);
    void setService(bool on);
    void setTracksStock(bool on);
    bool storedTracksStock() const { return tracksStock && !isService; }
    // The opening stock a new product is saved with.
    qint64 openingStock() const;
};

} // namespace quorvane
