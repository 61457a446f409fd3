/*
 * Turns the "menu" value of a server answer into a status, or into none when its address or slug
 * is unusable.
 */
#include "features/restaurant/public_menu/domain/restaurant_public_menu_status.h"

#include <QJsonObject>

namespace quorvane {

std::optional<RestaurantPublicMenuStatus> RestaurantPublicMenuStatus::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject menu = value.toObject();
    // A missing key reads as an undefined value, which is no string, so it is refused like a wrong
    // type. Empty strings do pass.
    const QJsonValue url = menu.value(QLatin1String("url"));
    const QJsonValue slug = menu.value(QLatin1String("slug"));
    if (!url.isString() || !slug.isString()) return std::nullopt;
    // An address the code cannot carry is no usable answer.
    if (url.toString().toUtf8().size() > kMaxUrlBytes) return std::nullopt;
    const QJsonValue theme = menu.value(QLatin1String("theme"));
    return RestaurantPublicMenuStatus{
        .url = url.toString(),
        .slug = slug.toString(),
        .theme = theme.isString() ? theme.toString() : QStringLiteral("harvest"),
        .published = menu.value(QLatin1String("published")) == QJsonValue(true),
    };
}

} // namespace quorvane
