/*
 * Checks the model behind the product list: a catalogue goes in, a search text and a selected
 * category narrow it, and the shown rows, the notice for an empty list and the products to export
 * come out. Rows are ordered by the character codes of their names, and equal names keep the
 * catalogue's order. Search texts are prepared only when a search is wanted, so one test has to
 * poll for them. The badge texts and the number of grid columns are plain functions, checked by
 * tables.
 */
#include "features/products/presentation/products_list_model.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace quorvane;

namespace {

// The name doubles as the id, which is enough while names differ. The order test has a name twice
// and sets ids of its own.
ProductEntity listedProduct(const QString& name, const std::optional<QString>& category = std::nullopt) {
    ProductEntity entity;
    entity.id = name;
    entity.businessId = QStringLiteral("shop");
    entity.name = name;
    entity.categoryId = category;
    return entity;
}

CategoryEntity category(const QString& id, const QString& name) {
    CategoryEntity entity;
    entity.id = id;
    entity.businessId = QStringLiteral("shop");
    entity.name = name;
    return entity;
}

QStringList shownNames(const ProductsListModel& model) {
    QStringList names;
    for (qsizetype i = 0; i < model.shownCount(); ++i)
        names << model.shown(i).name;
    return names;
}

class ProductsListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue is handed over unsorted, and each text that can be searched has a word or
        // number of its own. No product belongs to the category "empty", which the notice for an
        // empty category needs.
        ProductEntity milk = listedProduct(QStringLiteral("Milk 1L"), QStringLiteral("dairy"));
        milk.sku = QStringLiteral("xABCx");
        milk.barcode = QStringLiteral("5012345678900");
        ProductEntity bread = listedProduct(QStringLiteral("Bread"), QStringLiteral("bakery"));
        bread.description = QStringLiteral("Sourdough loaf");
        model.setCatalogue({listedProduct(QStringLiteral("apple")), milk, bread,
                            listedProduct(QStringLiteral("Zebra cake")),
                            listedProduct(QStringLiteral("Banana"))},
                           {category(QStringLiteral("dairy"), QStringLiteral("Dairy")),
                            category(QStringLiteral("bakery"), QStringLiteral("Bakery")),
                            category(QStringLiteral("empty"), QStringLiteral("Seasonal"))});
    }

    ProductsListModel model;
};

TEST_F(ProductsListModelTest, SortsByCharacterCodesSoCapitalsComeFirst) {
    // Z is 90 and a is 97, so apple comes after Zebra cake.
    EXPECT_EQ(shownNames(model), QStringList({"Banana", "Bread", "Milk 1L", "Zebra cake", "apple"}));
}

TEST_F(ProductsListModelTest, SearchIsTrimmedCaseInsensitiveAndCoversEveryText) {
    // "a" finds the milk through its SKU and category name, as Milk 1L has no such letter.
    // "breadsour" would match Bread run together with Sourdough loaf, and "x5012" the end of the
    // SKU with the start of the barcode.
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"ABC", {"Milk 1L"}},      // inside the SKU
        {"  milk  ", {"Milk 1L"}}, // trimmed
        {"345678", {"Milk 1L"}},   // barcode
        {"SOURDOUGH", {"Bread"}},  // description
        {"dairy", {"Milk 1L"}},    // category name
        {"a", {"Banana", "Bread", "Milk 1L", "Zebra cake", "apple"}},
        {"breadsour", {}}, // never across two texts
        {"x5012", {}},
        {"bread\x1fsour", {}}, // nor with the texts' own separator
        {"\x1f", {}},
        {"", {"Banana", "Bread", "Milk 1L", "Zebra cake", "apple"}},
    };
    // One model takes all the queries in turn, so each must replace the one before, and the empty
    // text at the end must bring every product back.
    for (const auto& c : cases) {
        model.setSearchText(QString::fromUtf8(c.query));
        EXPECT_EQ(shownNames(model), c.expected) << c.query;
    }
}

TEST_F(ProductsListModelTest, CategoryAndSearchNarrowTogetherAndTheNoticeSaysWhy) {
    model.setSelectedCategory(QStringLiteral("bakery"));
    EXPECT_EQ(shownNames(model), QStringList({"Bread"}));
    model.setSearchText(QStringLiteral("milk"));
    EXPECT_EQ(model.shownCount(), 0);
    // The category does hold a product and only the text rules it out, hence noMatch.
    // emptyCategory below stands for a category with no products at all.
    EXPECT_EQ(model.body(), ProductsListModel::Body::noMatch);
    // The search never narrows an export.
    ASSERT_EQ(model.exportProducts().size(), 1);
    EXPECT_EQ(model.exportProducts()[0].name, "Bread");

    // The text is cleared first, so the next notice can only come from the category.
    model.setSearchText(QString());
    model.setSelectedCategory(QStringLiteral("empty"));
    EXPECT_EQ(model.body(), ProductsListModel::Body::emptyCategory);
    EXPECT_TRUE(model.exportProducts().isEmpty());
}

TEST_F(ProductsListModelTest, ASelectedCategoryDeletedElsewhereFallsBackToAll) {
    model.setSelectedCategory(QStringLiteral("dairy"));
    ASSERT_EQ(model.shownCount(), 1);
    // The products stay the same and still carry the id dairy; only the category itself is gone.
    model.setCatalogue(model.products(), {category(QStringLiteral("bakery"), QStringLiteral("Bakery"))});

    // The stored choice is kept and merely loses its effect, so the two selections differ here:
    // dairy is stored, none is in force, and both the list and the export are back to five
    // products.
    EXPECT_EQ(model.storedSelection(), QStringLiteral("dairy"));
    EXPECT_FALSE(model.effectiveSelection().has_value());
    EXPECT_EQ(model.shownCount(), 5);
    EXPECT_EQ(model.exportProducts().size(), 5);
    // Row 2 is Milk 1L, after Banana and Bread. Callers must expect a null pointer for a product
    // whose category id leads nowhere.
    EXPECT_EQ(model.categoryOf(model.shown(2)), nullptr); // the milk's category is gone

    // The search still finds by the names of categories that remain.
    model.setSearchText(QStringLiteral("dairy"));
    EXPECT_EQ(model.body(), ProductsListModel::Body::noMatch);
}

// Names that agree on their first letters, and letters beyond ASCII, both
// for the order (character codes, as QString compares) and for the search.
TEST(ProductsListModelOrderTest, LongSharedPrefixesAndNonAsciiNamesSortAndMatchAsTheirTextsDo) {
    // "Sparkling water " is exactly 16 units long, so the last three names differ only after that,
    // and "lemon" must come before "lemon 1L" as the shorter text. "Coffee beans 10" comes before
    // "Coffee beans 2" because 1 is compared with 2. The emoji begins with the surrogate D83D,
    // which sorts after 中 at 4E2D.
    const QStringList names{
        QStringLiteral("Coffee beans 2"), QStringLiteral("中文"), QStringLiteral("Coffee beans"),
        QStringLiteral("Coffee beans 10"), QStringLiteral("ÉCLAIR"), QStringLiteral("apple"),
        QStringLiteral("Coffee"), QStringLiteral("😀 smile"), QStringLiteral("Crème BRÛLÉE"),
        QStringLiteral("Coffee beans 10"),
        // Alike beyond the first sixteen units.
        QStringLiteral("Sparkling water lime"), QStringLiteral("Sparkling water lemon 1L"),
        QStringLiteral("Sparkling water lemon")};
    QList<ProductEntity> products;
    for (qsizetype i = 0; i < names.size(); ++i) {
        products << listedProduct(names[i]);
        // Ids by position tell the two products named Coffee beans 10 apart, which their names
        // cannot.
        products.last().id = QString::number(i);
    }
    ProductsListModel model;
    model.setCatalogue(ProductList(products), {});

    QList<ProductEntity> expected = products;
    // A stable sort gives the order to match: with equal names the earlier product stays first, so
    // an unstable sort in the model would show up as swapped ids.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ProductEntity& a, const ProductEntity& b) { return a.name < b.name; });
    ASSERT_EQ(model.shownCount(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(model.shown(i).id, expected[i].id) << i; // equal names keep the list's order

    // Case is ignored beyond ASCII too, but accents count. "BEANS 1" finds both equal names and
    // leaves out Coffee beans 2.
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"brûlée", {"Crème BRÛLÉE"}},
        {"CRÈME", {"Crème BRÛLÉE"}},
        {"éclair", {"ÉCLAIR"}},
        {"BEANS 1", {"Coffee beans 10", "Coffee beans 10"}},
        {"中", {"中文"}},
    };
    for (const auto& c : cases) {
        model.setSearchText(QString::fromUtf8(c.query));
        EXPECT_EQ(shownNames(model), c.expected) << c.query;
    }
}

// Texts that all lower into Latin-1 are searched as bytes, any other
// catalogue as UTF-16: the same queries find the same products either way.
TEST(ProductsListModelOrderTest, LatinOneAndWiderCataloguesFindTheSameProducts) {
    // Not all of these are Latin-1 as written: Ÿ is U+0178 and only its lower form ÿ, U+00FF, fits
    // into a byte. The test therefore needs the choice of width to be made on the lowered texts.
    const QStringList shared{QStringLiteral("Crème BRÛLÉE"), QStringLiteral("ÉCLAIR"), QStringLiteral("Tea"),
                             QStringLiteral("3 \u212A bag"), // the Kelvin sign lowers to an ASCII k
                             QStringLiteral("Ÿ ÿ")};
    // "latin" is the answer for the shared names alone, "wider" the answer with an extra name
    // added. "e" does not find ÉCLAIR, since é is a letter of its own.
    const struct {
        const char* query;
        QStringList latin;
        QStringList wider;
    } cases[] = {
        {"brûlée", {"Crème BRÛLÉE"}, {"Crème BRÛLÉE"}},
        {"ÉCLAIR", {"ÉCLAIR"}, {"ÉCLAIR"}},
        {"k bag", {"3 \u212A bag"}, {"3 \u212A bag"}},
        {"\u212A BAG", {"3 \u212A bag"}, {"3 \u212A bag"}},
        {"ÿ ÿ", {"Ÿ ÿ"}, {"Ÿ ÿ"}},
        {"e", {"Crème BRÛLÉE", "Tea"}, {"Crème BRÛLÉE", "Tea"}},
        {"中", {}, {"中文"}},
        {"İ", {}, {"İzmir"}},
    };
    // The first round stays within Latin-1, the others do not. By Unicode's full mapping, İ lowers
    // to an i and a combining dot, U+0307, which lies beyond Latin-1.
    for (const QString& extra : {QString(), QStringLiteral("中文"), QStringLiteral("İzmir")}) {
        QList<ProductEntity> products;
        for (const QString& name : shared)
            products << listedProduct(name);
        if (!extra.isEmpty()) products << listedProduct(extra);
        ProductsListModel model;
        model.setCatalogue(ProductList(products), {});
        for (const auto& c : cases) {
            model.setSearchText(QString::fromUtf8(c.query));
            QStringList expected = extra.isEmpty() ? c.latin : c.wider;
            // The wider column covers both extra names, but a catalogue holds just one of them.
            // With 中文 added, the query İ expects İzmir, which is dropped here, so the list must be
            // empty.
            expected.removeIf([&](const QString& name) { return !shared.contains(name) && name != extra; });
            EXPECT_EQ(shownNames(model), expected) << c.query << " with " << extra.toStdString();
        }
    }
}

// Most visits never search: the texts are lowered once a search is wanted,
// and from then on for every new list.
TEST(ProductsListModelSearchTest, TextsAreLoweredOnceASearchIsWantedThenForEachNewList) {
    // Looks up to 500 times, 10 ms apart, so for about 5 seconds, and returns as soon as the texts
    // are ready. It only sleeps and handles no events, so the model has to get ready without this
    // thread's event loop.
    const auto readyInTime = [](const ProductsListModel& model) {
        for (int i = 0; i < 500 && !model.searchReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return model.searchReady();
    };
    ProductsListModel model;
    model.setCatalogue({listedProduct(QStringLiteral("Tea")), listedProduct(QStringLiteral("Coffee"))}, {});
    // Gives a preparation started too early the time to finish, so that the next check would
    // notice it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(model.searchReady());
    // Typed without the field's focus first: lowered on the spot.
    model.setSearchText(QStringLiteral("COF"));
    // Read with no wait in between: setSearchText must not return before the list matches the
    // text.
    EXPECT_EQ(shownNames(model), QStringList({"Coffee"}));

    // A new list while the query stands is searched at once.
    ProductList more = model.products();
    more.append(listedProduct(QStringLiteral("Coffee beans")));
    model.setCatalogue(more, {});
    EXPECT_EQ(shownNames(model), QStringList({"Coffee", "Coffee beans"}));
    // With the query cleared, this list has no search to serve, yet its texts must become ready
    // because a search was wanted before. That is the difference from the first list above.
    model.setSearchText(QString());
    more.append(listedProduct(QStringLiteral("Cocoa")));
    model.setCatalogue(more, {});
    EXPECT_TRUE(readyInTime(model));
    model.setSearchText(QStringLiteral("co"));
    EXPECT_EQ(shownNames(model), QStringList({"Cocoa", "Coffee", "Coffee beans"}));

    ProductsListModel focused;
    focused.setCatalogue({listedProduct(QStringLiteral("Tea"))}, {});
    // Asks for the texts without setting a query, which alone must be enough to get them ready.
    focused.prepareSearch();
    EXPECT_TRUE(readyInTime(focused));
}

TEST(ProductsListModelEmptyTest, AnEmptyCatalogueShowsTheEmptyStateWhateverTheSearch) {
    ProductsListModel model;
    model.setCatalogue({}, {category(QStringLiteral("c"), QStringLiteral("Drinks"))});
    // Both a category and a search text are set, so noMatch would be the likely wrong answer; the
    // lack of any product must win over them.
    model.setSearchText(QStringLiteral("tea"));
    EXPECT_EQ(model.body(), ProductsListModel::Body::emptyCatalogue);
}

TEST(ProductBadgeTest, BadgeAndAccessibleLabelFollowStockServiceAndEdition) {
    const AppLocalizations texts(AppLanguage::en);
    // Being a service wins over tracking: Repair tracks stock and has 0, yet shows Service. A
    // negative stock reads as out of stock. With the restaurant flag set, untracked products and
    // services get no badge, but a service is still named in the label, as with Delivery, while
    // tracked stock shows as usual. Badge and label also word a count differently: "4 units" and
    // "Stock 4".
    const struct {
        const char* name;
        qint64 stock;
        bool tracks;
        bool service;
        bool restaurant;
        std::optional<StockBadgeKind> badge;
        const char* badgeText;
        const char* label;
    } cases[] = {
        {"Zero", 0, true, false, false, StockBadgeKind::outOfStock, "Out of stock",
         "Zero, $2.00, Out of stock"},
        {"Owed", -3, true, false, false, StockBadgeKind::outOfStock, "Out of stock",
         "Owed, $2.00, Out of stock"},
        {"One", 1, true, false, false, StockBadgeKind::units, "1 units", "One, $2.00, Stock 1"},
        {"Repair", 0, true, true, false, StockBadgeKind::service, "Service", "Repair, $2.00, Service"},
        {"Bag", 0, false, false, false, StockBadgeKind::notTracked, "Not tracked", "Bag, $2.00, Not tracked"},
        {"Soup", 0, false, false, true, std::nullopt, "", "Soup, $2.00"},
        {"Delivery", 0, false, true, true, std::nullopt, "", "Delivery, $2.00, Service"},
        {"Wine", 4, true, false, true, StockBadgeKind::units, "4 units", "Wine, $2.00, Stock 4"},
    };
    for (const auto& c : cases) {
        ProductEntity entity = listedProduct(QString::fromUtf8(c.name));
        entity.stockQty = c.stock;
        entity.tracksStock = c.tracks;
        entity.isService = c.service;
        const std::optional<StockBadgeKind> badge = stockBadgeOf(entity, c.restaurant);
        EXPECT_EQ(badge, c.badge) << c.name;
        // No badge means no text to compare, and an empty optional must not be dereferenced.
        if (badge) {
            EXPECT_EQ(stockBadgeText(*badge, entity, texts), c.badgeText) << c.name;
        }
        EXPECT_EQ(productAccessibleLabel(entity, QStringLiteral("$2.00"), c.restaurant, texts), c.label)
            << c.name;
    }
}

TEST(ProductGridTest, ColumnsChangeAtTheBreakpoints) {
    // Each breakpoint stands beside the width one below it: four columns from 1500, three from
    // 1100, two from 720 and otherwise one. A width of 0 still gives one column.
    const std::pair<int, int> cases[] = {{1500, 4}, {1499, 3}, {1100, 3}, {1099, 2},
                                         {720, 2},  {719, 1},  {0, 1}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(productGridColumns(width), columns) << width;
}

} // namespace
