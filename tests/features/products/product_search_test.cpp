/*
 * Pins how a product search is filled and queried, with no database and no provider around it.
 * Products and category names are handed over separately, and a request then combines a text, the
 * set of fields it may match, an availability flag and a category. The last test keeps one search
 * through a series of edits to a chunked list and holds it against a search built anew after each
 * edit, so nothing kept from an earlier list may show in an answer.
 */
#include "features/products/domain/product_search.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;

namespace {

ProductEntity product(const QString& id, const QString& name, std::optional<QString> sku = {},
                      std::optional<QString> barcode = {}, std::optional<QString> description = {},
                      std::optional<QString> categoryId = {}) {
    ProductEntity entity;
    entity.id = id;
    entity.name = name;
    entity.sku = std::move(sku);
    entity.barcode = std::move(barcode);
    entity.description = std::move(description);
    entity.categoryId = std::move(categoryId);
    return entity;
}

QStringList ids(const QList<ProductEntity>& products) {
    QStringList list;
    for (const ProductEntity& entity : products)
        list.append(entity.id);
    return list;
}

class ProductSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each product serves some of the cases: tea has every text, the second needs lower-casing
        // beyond ASCII, and bare has a name only, so its missing texts and category must do no
        // harm.
        search.setProducts({product("tea", "Green Tea", "GT-01", "5012345678900", "Loose leaf", "drinks"),
                            product("apple", QStringLiteral("ÄPFEL"), {}, {}, {}, "fruit"),
                            product("bare", "Bare")});
        search.setCategoryNames({{"drinks", "Hot Drinks"}, {"fruit", "Fruit"}});
    }
    // Sets neither the availability flag nor a category, so the outcome depends on the text and
    // the fields alone.
    QStringList find(const QString& text, ProductSearchFields fields) const {
        return ids(search.filter({text, fields, false, std::nullopt}));
    }

    ProductSearch search;
};

TEST_F(ProductSearchTest, EachScreenSearchesItsOwnTexts) {
    const auto sale = productSearchFields::sale;
    const auto catalogue = productSearchFields::catalogue;
    const auto addItems = productSearchFields::addItems;
    // 234567 lies inside the barcode 5012345678900, which addItems does not search. The query with
    // \x1f would match if name and SKU were one text joined by that character. The query "a"
    // leaves out ÄPFEL, since ä is not folded to a.
    const struct {
        const char* query;
        ProductSearchFields fields;
        QStringList expected;
    } cases[] = {
        {"", sale, {"tea", "apple", "bare"}},
        {"   ", addItems, {"tea", "apple", "bare"}},
        {"  TEA ", sale, {"tea"}},
        {"gt-0", addItems, {"tea"}},
        {"234567", sale, {"tea"}},
        {"234567", addItems, {}},
        {"leaf", sale, {"tea"}},
        {"leaf", addItems, {}},
        {"hot dr", catalogue, {"tea"}},
        {"hot dr", sale, {}},
        {"äpf", sale, {"apple"}},
        {"fruit", catalogue, {"apple"}},
        // Texts are searched one by one, never joined.
        {"tea loose", catalogue, {}},
        {"tea\x1fgt", catalogue, {}},
        {"a", addItems, {"tea", "bare"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(QString::fromUtf8(c.query), c.fields), c.expected) << c.query;
}

TEST_F(ProductSearchTest, AvailabilityAndCategoryNarrowTheTextMatch) {
    QList<ProductEntity> products = search.products().toList();
    products[0].isAvailable = false;
    search.setProducts(ProductList(products));
    // "e" is in all three names, so it is the flag that drops tea here, and the category that
    // drops the other two in the next check, where tea is found although it is switched off.
    EXPECT_EQ(ids(search.filter({"e", productSearchFields::sale, true, std::nullopt})),
              QStringList({"apple", "bare"}));
    EXPECT_EQ(ids(search.filter({"e", productSearchFields::sale, false, QStringLiteral("drinks")})),
              QStringList({"tea"}));
    EXPECT_EQ(ids(search.filter({"", productSearchFields::sale, true, QStringLiteral("fruit")})),
              QStringList({"apple"}));
}

// A new list from the live products replaces the old one: renamed, removed
// and added products are searched by their new texts, in the new order.
TEST_F(ProductSearchTest, FollowsEveryNewListAndCategoryRename) {
    QList<ProductEntity> products = search.products().toList();
    products[2].name = QStringLiteral("Bare Bones");
    search.setProducts(ProductList(products));
    EXPECT_EQ(find("bones", productSearchFields::sale), QStringList({"bare"}));

    // Row 0 keeps the id tea but loses the word from its name. "tea" must then find only the new
    // Mint Tea, which also shows that ids are not searched.
    products[0].name = QStringLiteral("Black Coffee");
    products.removeAt(1);
    products.prepend(product("tea2", "Mint Tea"));
    search.setProducts(ProductList(products));
    EXPECT_EQ(find("tea", productSearchFields::sale), QStringList({"tea2"}));
    EXPECT_EQ(find("coffee", productSearchFields::sale), QStringList({"tea"}));
    EXPECT_EQ(find("äpf", productSearchFields::sale), QStringList());
    EXPECT_EQ(find("", productSearchFields::sale), QStringList({"tea2", "tea", "bare"}));

    // No setProducts call follows, so new category names alone must renew the texts of products
    // already held.
    search.setCategoryNames({{"drinks", "Beverages"}});
    EXPECT_EQ(find("bever", productSearchFields::catalogue), QStringList({"tea"}));
    EXPECT_EQ(find("hot", productSearchFields::catalogue), QStringList());
}

// A catalogue of several chunks patched as the live list patches it (the
// unchanged chunks shared with the searched list) answers as the same rows
// handed over as a new list do.
TEST(ProductSearchChunks, PatchedCatalogueAnswersAsAFreshOne) {
    ProductList products;
    for (int i = 0; i < 1200; ++i)
        products.append(product(QString::number(i), QStringLiteral("Item %1").arg(i), {}, {}, {},
                                QStringLiteral("c%1").arg(i % 3)));
    ProductSearch patched;
    patched.setProducts(products);
    // With fewer chunks an edit could touch the whole list, and nothing unchanged would be left to
    // share.
    ASSERT_GT(products.chunkCount(), 2);

    const auto edit = [](ProductList& list, qsizetype row,
                         const std::function<void(ProductEntity&)>& change) {
        // Works on a copy and puts it back with replace, so the change goes through the list.
        ProductEntity p = list.at(row);
        change(p);
        list.replace(row, p);
    };
    // The steps add up on one list. After the last, the renamed Zest has moved from row 1100 to
    // 1101 and Zest Two stands at row 0, so positions remembered from the step before would be
    // wrong.
    const struct {
        const char* what;
        std::function<void(ProductList&)> change;
        // Whether offerId must change: a new stock quantity keeps it, while a new name, a
        // switched-off product or an added and a removed row give a new one.
        bool offerChanges;
    } steps[] = {
        {"stock only", [&](auto& list) { edit(list, 700, [](auto& p) { p.stockQty = 9; }); }, false},
        {"renamed in place", [&](auto& list) { edit(list, 1100, [](auto& p) { p.name = "Zest"; }); }, true},
        {"switched off", [&](auto& list) { edit(list, 5, [](auto& p) { p.isAvailable = false; }); }, true},
        {"one added at the start, one removed at the end",
         [](auto& list) {
             list.insert(0, product("new", "Zest Two"));
             list.remove(1150);
         },
         true},
    };
    // "item 70" finds Item 70 and Item 700 to 709, eleven rows, and the empty text with c1 a third
    // of the catalogue, so both short and long answers are compared.
    const ProductSearchRequest requests[] = {
        {"zest", productSearchFields::sale, false, std::nullopt},
        {"item 70", productSearchFields::sale, true, std::nullopt},
        {"", productSearchFields::sale, true, QStringLiteral("c1")},
    };
    for (const auto& step : steps) {
        const quint64 offer = patched.offerId();
        step.change(products);
        patched.setProducts(products);
        EXPECT_EQ(patched.offerId() != offer, step.offerChanges) << step.what;
        ProductSearch fresh;
        // Going through a plain list builds the chunks anew, so the reference search shares none
        // with the patched one.
        fresh.setProducts(ProductList(products.toList()));
        for (const ProductSearchRequest& request : requests)
            EXPECT_EQ(patched.matchingIndexes(request), fresh.matchingIndexes(request))
                << step.what << ": " << request.text.toStdString();
    }
}

} // namespace
