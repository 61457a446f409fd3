#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorvane {

// The server's view of a business's public menu page. Immutable by convention.
struct RestaurantPublicMenuStatus {
    QString url;
    QString slug;
    QString theme = QStringLiteral("harvest");
    bool published = false;

    // The longest address, in UTF-8 bytes, that the menu's QR code can carry
    // at the high error correction it is drawn with.
    static constexpr qsizetype kMaxUrlBytes = 1272;

    // None unless the value is an object whose "url" and "slug" are texts,
    // the url no longer than kMaxUrlBytes. A theme that is not a text reads
    // as "harvest"; only the boolean true publishes.
    static std::optional<RestaurantPublicMenuStatus> fromJson(const QJsonValue& value);

    RestaurantPublicMenuStatus offline() const {
        RestaurantPublicMenuStatus copy = *this;
        copy.published = false;
        return copy;
    }
    bool operator==(const RestaurantPublicMenuStatus&) const = default;
};

} // namespace quorvane
