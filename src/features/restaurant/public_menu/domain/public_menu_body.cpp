#include "features/restaurant/public_menu/domain/public_menu_body.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace quorvane {

namespace {

void appendText(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8.at(i));
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(utf8.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
        }
    }
    out.append(utf8.constData() + plainFrom, utf8.size() - plainFrom);
    out += '"';
}

void appendOptional(QByteArray& out, const std::optional<QString>& text) {
    if (text)
        appendText(out, *text);
    else
        out += "null";
}

} // namespace

QByteArray jsonText(const QString& text) {
    QByteArray out;
    appendText(out, text);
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
    out.reserve(256 + 64 * categories.size() + 256 * products.size());
    out += "{\"business\":{\"name\":";
    appendText(out, business.name);
    out += ",\"phone\":";
    appendOptional(out, business.phone);
    out += ",\"address\":";
    appendOptional(out, business.address);
    out += ",\"currency\":";
    appendText(out, business.currency);
    out += "},\"categories\":[";
    for (qsizetype i = 0; i < categories.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"id\":";
        appendText(out, categories.at(i).id);
        out += ",\"name\":";
        appendText(out, categories.at(i).name);
        out += '}';
    }
    out += "],\"products\":[";
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ProductEntity& product = products.at(i);
        if (i > 0) out += ',';
        out += "{\"id\":";
        appendText(out, product.id);
        out += ",\"name\":";
        appendText(out, product.name);
        out += ",\"description\":";
        appendOptional(out, product.description);
        out += ",\"price\":";
        // A price that is not a number would make the whole body unreadable.
        const double price = std::isfinite(product.price) ? product.price : 0.0;
        out += QByteArray::number(price, 'g', QLocale::FloatingPointShortest);
        out += ",\"category_id\":";
        appendOptional(out, product.categoryId);
        out += product.isAvailable ? ",\"available\":true" : ",\"available\":false";
        const bool hasImage = product.image && !product.image->trimmed().isEmpty();
        out += hasImage ? ",\"has_image\":true}" : ",\"has_image\":false}";
    }
    out += "]}";
    return out;
}

} // namespace quorvane
