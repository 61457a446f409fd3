/*
 * Writes the public menu as JSON by appending to a byte array, which keeps the keys in the written
 * order where QJsonObject would sort them. publicMenuProducts() filters, while publicMenuBody()
 * writes whatever products it is given and marks each one's availability, so the caller filters
 * first.
 */
#include "features/restaurant/public_menu/domain/public_menu_body.h"

#include "core/utils/json_text.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace quorvane {

namespace {

// A missing text becomes null, while an empty one stays "", so the reader can tell them apart.
void appendOptional(QByteArray& out, const std::optional<QString>& text) {
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

} // namespace

QByteArray jsonText(const QString& text) {
    QByteArray out;
    appendJsonString(out, text);
    return out;
}

QList<ProductEntity> publicMenuProducts(const QList<ProductEntity>& products) {
    QList<ProductEntity> available;
    for (const ProductEntity& product : products)
        if (product.isAvailable) available.append(product);
    return available;
}

QByteArray publicMenuBody(const BusinessEntity& business, const QList<CategoryEntity>& categories,
                          const QList<ProductEntity>& products) {
    QByteArray out;
    // Only an estimate to spare regrowth: 10 categories and 40 products reserve 256 + 640 + 10240
    // = 11136 bytes, and longer texts still fit.
    out.reserve(256 + 64 * categories.size() + 256 * products.size());
    out += "{\"business\":{\"name\":";
    appendJsonString(out, business.name);
    out += ",\"phone\":";
    appendOptional(out, business.phone);
    out += ",\"address\":";
    appendOptional(out, business.address);
    out += ",\"currency\":";
    appendJsonString(out, business.currency);
    out += "},\"categories\":[";
    for (qsizetype i = 0; i < categories.size(); ++i) {
        // The comma goes before each entry but the first, so an empty list gives [].
        if (i > 0) out += ',';
        out += "{\"id\":";
        appendJsonString(out, categories.at(i).id);
        out += ",\"name\":";
        appendJsonString(out, categories.at(i).name);
        out += '}';
    }
    out += "],\"products\":[";
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ProductEntity& product = products.at(i);
        if (i > 0) out += ',';
        out += "{\"id\":";
        appendJsonString(out, product.id);
        out += ",\"name\":";
        appendJsonString(out, product.name);
        out += ",\"description\":";
        appendOptional(out, product.description);
        out += ",\"price\":";
        // A price that is not a number would make the whole body unreadable.
        const double price = std::isfinite(product.price) ? product.price : 0.0;
        // The shortest digits that read back as the same double, with a point in any locale: 12.5
        // stays 12.5.
        out += QByteArray::number(price, 'g', QLocale::FloatingPointShortest);
        out += ",\"category_id\":";
        appendOptional(out, product.categoryId);
        out += product.isAvailable ? ",\"available\":true" : ",\"available\":false";
        // Only this flag is sent, not the image value; a blank value counts as no image.
        const bool hasImage = product.image && !product.image->trimmed().isEmpty();
        out += hasImage ? ",\"has_image\":true}" : ",\"has_image\":false}";
    }
    out += "]}";
    return out;
}

} // namespace quorvane
