/*
 * Checks the shared product search that the app's scope provides for a business, which has to
 * follow changes to products and category names by itself. The tests write through repositories
 * read from the same scope, then poll the watched search, because a finished write does not mean
 * that the new search has arrived. namesFound turns the state of the watch into product names, so
 * each wait is a plain comparison of lists.
 */
#include "features/categories/categories_providers.h"
#include "features/products/products_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ProductSearchProviderTest : public AppScopeTest {
protected:
    void SetUp() override { businessId = addBusiness(QStringLiteral("Corner Café")).businessId; }

    QString addProduct(const QString& name, const std::optional<QString>& categoryId = std::nullopt) {
        ProductEntity product;
        product.businessId = businessId;
        product.name = name;
        product.categoryId = categoryId;
        // One after another, as a shop makes them: lists show them in this order.
        product.createdAt = product.updatedAt = clock.now().addSecs(made++);
        return scope[productRepositoryProvider].read()->create(product).result();
    }

    QStringList namesFound(const Watch<std::shared_ptr<const ProductSearch>>& watch, const QString& text,
                           ProductSearchFields fields = productSearchFields::sale) {
        QStringList names;
        const auto* search = watch.value().usableValue();
        // A marker and not an empty list, or a wait or check for "nothing found" would pass before
        // there is any search.
        if (!search) return {QStringLiteral("(not ready)")};
        for (const ProductEntity& product : (*search)->filter({text, fields, false, std::nullopt}))
            names << product.name;
        return names;
    }

    QString businessId;
    int made = 0;
};

TEST_F(ProductSearchProviderTest, FollowsProductChangesAndIsSharedByItsHolders) {
    addProduct(QStringLiteral("Flat white"));
    addProduct(QStringLiteral("Scone"));
    auto& family = scope[productSearchProvider];
    auto first = family.watch(businessId);
    auto second = family.watch(businessId);
    ASSERT_TRUE(waitUntil([&] { return namesFound(first, "") == QStringList({"Flat white", "Scone"}); }));
    // The same object, not an equal one: both watches share one instance, and it is built once.
    EXPECT_EQ(first.value().value().get(), second.value().value().get());
    EXPECT_EQ(family.liveInstanceCount(), 1);

    const auto before = first.value().value();
    addProduct(QStringLiteral("Whiteboard marker"));
    // The marker list has one entry, so it cannot pass for the two matches.
    ASSERT_TRUE(waitUntil([&] {
        return namesFound(first, "WHITE").size() == 2 && !namesFound(first, "").contains("(not ready)");
    }));
    EXPECT_EQ(namesFound(first, "white"), QStringList({"Flat white", "Whiteboard marker"}));
    // A held search is a snapshot: a change makes a new one.
    EXPECT_EQ(before->products().size(), 2);
}

TEST_F(ProductSearchProviderTest, ARenamedCategoryIsFoundByItsNewName) {
    CategoryEntity category;
    category.businessId = businessId;
    category.name = QStringLiteral("Pastries");
    category.createdAt = clock.now();
    auto categories = scope[categoryRepositoryProvider].read();
    category.id = categories->create(category).result();
    addProduct(QStringLiteral("Scone"), category.id);
    addProduct(QStringLiteral("Tea"));

    auto watch = scope[productSearchProvider].watch(businessId);
    ASSERT_TRUE(waitUntil([&] {
        return namesFound(watch, "pastr", productSearchFields::catalogue) == QStringList({"Scone"});
    }));
    EXPECT_TRUE(namesFound(watch, "pastr").isEmpty()); // the sale screen does not search category names

    category.name = QStringLiteral("Bakery");
    // The check that the old name is gone comes after the wait for the new one; until the search
    // is renewed, "pastr" would still match.
    categories->update(category).waitForFinished();
    ASSERT_TRUE(waitUntil([&] {
        return namesFound(watch, "baker", productSearchFields::catalogue) == QStringList({"Scone"});
    }));
    EXPECT_TRUE(namesFound(watch, "pastr", productSearchFields::catalogue).isEmpty());
}

} // namespace
