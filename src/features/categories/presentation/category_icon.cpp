/*
 * Maps stored icon keys to icon kinds through one fixed table, which feeds both the key list and
 * the lookup. The table and the list are built on first use and then live until the program ends,
 * so the references handed out stay valid.
 */
#include "features/categories/presentation/category_icon.h"

#include <array>
#include <utility>

namespace quorvane {

namespace {
const std::array<std::pair<QString, AppIconKind>, 12>& iconTable() {
    static const std::array<std::pair<QString, AppIconKind>, 12> table{{
        {QStringLiteral("restaurant"), AppIconKind::restaurant},
        {QStringLiteral("dinner"), AppIconKind::dinner},
        {QStringLiteral("lunch"), AppIconKind::lunch},
        {QStringLiteral("fast_food"), AppIconKind::fastFood},
        {QStringLiteral("drinks"), AppIconKind::drinks},
        {QStringLiteral("coffee"), AppIconKind::coffee},
        {QStringLiteral("bakery"), AppIconKind::bakery},
        {QStringLiteral("dessert"), AppIconKind::dessert},
        {QStringLiteral("cake"), AppIconKind::cake},
        {QStringLiteral("noodles"), AppIconKind::noodles},
        {QStringLiteral("breakfast"), AppIconKind::breakfast},
        {QStringLiteral("seafood"), AppIconKind::seafood},
    }};
    return table;
}
} // namespace

const QStringList& categoryIconKeys() {
    static const QStringList keys = [] {
        QStringList list;
        // Keeps the table's order, so moving a table row also moves its icon in the picker.
        for (const auto& [key, icon] : iconTable())
            list << key;
        return list;
    }();
    return keys;
}

AppIconKind categoryIcon(const std::optional<QString>& iconName) {
    if (iconName) {
        // Exact comparison in a short linear scan: "fast_food" gives fastFood, while "Fast_Food"
        // matches nothing and falls through to the default.
        for (const auto& [key, icon] : iconTable()) {
            if (key == *iconName) return icon;
        }
    }
    return AppIconKind::restaurant;
}

} // namespace quorvane
