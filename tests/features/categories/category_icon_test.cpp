/*
 * Checks how icon keys map to icons: the order of the keys, a separate icon for each, and the
 * fallback for keys that match none.
 */
#include "features/categories/presentation/category_icon.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorvane;

TEST(CategoryIcon, EveryKeyHasItsOwnIconInPickerOrder) {
    const QStringList& keys = categoryIconKeys();
    EXPECT_EQ(keys, QStringList({"restaurant", "dinner", "lunch", "fast_food", "drinks", "coffee", "bakery",
                                 "dessert", "cake", "noodles", "breakfast", "seafood"}));
    // A set drops duplicates, so a size of 12 means that no two keys share an icon.
    std::set<AppIconKind> icons;
    for (const QString& key : keys)
        icons.insert(categoryIcon(key));
    EXPECT_EQ(icons.size(), 12u);
    EXPECT_EQ(categoryIcon(QStringLiteral("drinks")), AppIconKind::drinks);
}

TEST(CategoryIcon, UnknownEmptyOrAbsentKeysFallBackToForkAndKnife) {
    // Matching is exact: a capital letter or a leading space makes a key unknown. An empty string
    // and an absent value are separate cases.
    for (const std::optional<QString>& key :
         {std::optional<QString>(QStringLiteral("Drinks")), std::optional<QString>(QString()),
          std::optional<QString>(QStringLiteral(" drinks")), std::optional<QString>()})
        EXPECT_EQ(categoryIcon(key), AppIconKind::restaurant) << key.value_or("(none)").toStdString();
}
