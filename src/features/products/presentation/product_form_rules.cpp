/*
 * Converts between the form's texts and stored values and keeps the switches consistent. The input
 * filters cut down what is typed, the parse functions turn it into numbers, and the error
 * functions give the message for a text that must not be saved. ProductFormFlags applies the rule
 * that a service holds no stock when a switch changes and again when the values are read for
 * storing.
 */
#include "features/products/presentation/product_form_rules.h"

#include "core/utils/money_bounds.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <cmath>

namespace quorvane {

QString productFormAmount(double amount) {
    // A stored amount beyond 2^53 (or not finite) cannot be a whole qint64.
    if (std::isfinite(amount) && std::floor(amount) == amount && std::abs(amount) < 9.0e15)
        return QString::number(qint64(amount));
    return QString::number(amount, 'f', 2);
}

QString decimalPrefix(const QString& text) {
    // Each part may be empty, so the pattern matches at the start in any case: "12.5.3" keeps
    // "12.5" and "-5" gives an empty text.
    static const QRegularExpression leading(QStringLiteral("^\\d*\\.?\\d*"));
    return leading.match(text).captured(0);
}

QString digitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

QString capScannedBarcode(const QString& scanned) {
    return scanned.left(kMaxScannedBarcodeLength);
}

std::optional<double> parsePrice(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double parseCost(const QString& text) {
    return parsePrice(text).value_or(0);
}

qint64 parseStock(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // A fraction such as "2.5" or a number past qint64 gives 0.
    return ok ? value : 0;
}

QString priceError(const QString& text, const AppLocalizations& texts) {
    if (text.trimmed().isEmpty()) return texts.required();
    const std::optional<double> price = parsePrice(text);
    if (!price || !amountWithinBound(*price)) return texts.invalidValue();
    return {};
}

QString costError(const QString& text, const AppLocalizations& texts) {
    const std::optional<double> cost = parsePrice(text);
    // No message for a text that is no number, since parseCost stores it as 0.
    if (cost && !amountWithinBound(*cost)) return texts.invalidValue();
    return {};
}

QString stockError(const QString& text, bool isService, const AppLocalizations& texts) {
    if (isService) return {};
    if (text.trimmed().isEmpty()) return texts.required();
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok ? QString() : texts.wholeNumberRequired();
}

ProductFormFlags ProductFormFlags::forNew(bool restaurant) {
    ProductFormFlags flags;
    flags.tracksStock = !restaurant;
    return flags;
}

ProductFormFlags ProductFormFlags::forEdit(const ProductEntity& product, bool restaurant) {
    ProductFormFlags flags;
    flags.isService = restaurant ? false : product.isService;
    flags.tracksStock = product.tracksStock;
    flags.isAvailable = product.isAvailable;
    flags.stockText = QString::number(product.stockQty);
    return flags;
}

void ProductFormFlags::setService(bool on) {
    isService = on;
    if (on) {
        // Turning the service off later does not bring tracking back.
        tracksStock = false;
        stockText = QStringLiteral("0");
    }
}

void ProductFormFlags::setTracksStock(bool on) {
    tracksStock = on;
    if (!on) stockText = QStringLiteral("0");
}

qint64 ProductFormFlags::openingStock() const {
    if (!storedTracksStock()) return 0;
    // With tracking on, "-3" gives 0 and "7" gives 7.
    return std::max<qint64>(0, parseStock(stockText));
}

} // namespace quorvane
