/*
 * Checks category storage against a real test database: inserting, replacing, deleting and
 * watching. Most steps run a CategoryDao method through db->async and block on the returned
 * future, so each step has finished before the next one starts. Where a test must show that a call
 * changed the sync status, it first sets the rows to 'synced' with raw SQL, because otherwise an
 * earlier 'pending' could pass for the result. All tests share the business created in SetUp.
 */
#include "core/database/daos/category_dao.h"

#include "core/database/database_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class CategoryDaoTest : public DatabaseTest {
protected:
    // The base SetUp has to run first, because insertBusiness and the helpers below work on the
    // database it prepares.
    void SetUp() override {
        DatabaseTest::SetUp();
        businessId = insertBusiness();
    }

    // Stores the product straight through the products table and waits, so it exists before the
    // category is deleted. An empty optional gives a product without a category. The id is made
    // here so that the test can look the row up later.
    QString addProduct(const std::optional<QString>& categoryId) {
        auto companion =
            ProductsCompanion::insert(businessId, QStringLiteral("Tea"), 2.5, clock.now(), clock.now());
        const QString id = generateUuid();
        companion.id = id;
        companion.categoryId = categoryId;
        db->products().insert(companion).waitForFinished();
        return id;
    }

    CategoryDao& dao() { return db->categoryDao(); }

    QString businessId;
};

TEST_F(CategoryDaoTest, InsertKeepsAGivenIdOrMakesOneAndListsPerBusiness) {
    auto given = CategoriesCompanion::insert(businessId, QStringLiteral("Drinks"), clock.now());
    given.id = QStringLiteral("cat-1");
    given.iconName = QStringLiteral("drinks");
    EXPECT_EQ(db->async(&CategoryDao::insertCategory, given).result(), "cat-1");

    const QString madeId =
        db->async(&CategoryDao::insertCategory,
                  CategoriesCompanion::insert(businessId, QStringLiteral("Food"), clock.now()))
            .result();
    // A UUID written without braces has 32 hex digits and 4 hyphens, which makes 36 characters.
    EXPECT_EQ(madeId.size(), 36);
    // A row of a second business: three categories are stored, yet the list below must hold two.
    db->async(&CategoryDao::insertCategory,
              CategoriesCompanion::insert(insertBusiness(QStringLiteral("Other")),
                                          QStringLiteral("Elsewhere"), clock.now()))
        .waitForFinished();

    QList<Category> rows = db->async(&CategoryDao::listByBusiness, businessId).result();
    // Sorting by name fixes the positions whatever order the list came in: "Drinks" is row 0 and
    // "Food" is row 1.
    std::sort(rows.begin(), rows.end(), [](const Category& a, const Category& b) { return a.name < b.name; });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, "cat-1");
    EXPECT_EQ(rows[0].iconName, "drinks");
    EXPECT_EQ(rows[1].id, madeId);
    EXPECT_EQ(rows[1].iconName, "restaurant");
    EXPECT_EQ(rows[1].syncStatus, "pending");
}

TEST_F(CategoryDaoTest, ReplacementWithoutIconResetsItAndMakesTheRowPending) {
    auto insert = CategoriesCompanion::insert(businessId, QStringLiteral("Drinks"), clock.now());
    insert.iconName = QStringLiteral("coffee");
    const QString id = db->async(&CategoryDao::insertCategory, insert).result();
    rawExecute(QStringLiteral("UPDATE categories SET sync_status = 'synced'"));

    // No iconName is set here, so "coffee" must give way to "restaurant" rather than survive the
    // update.
    CategoriesCompanion change =
        CategoriesCompanion::insert(businessId, QStringLiteral("Hot drinks"), clock.now());
    change.id = id;
    EXPECT_TRUE(db->async(&CategoryDao::updateCategory, change).result());

    // value(0) gives a default-constructed Category if the list is empty, so a lost row fails the
    // expectations instead of reading out of range.
    const Category row = db->async(&CategoryDao::listByBusiness, businessId).result().value(0);
    EXPECT_EQ(row.name, "Hot drinks");
    EXPECT_EQ(row.iconName, "restaurant");
    EXPECT_EQ(row.syncStatus, "pending");
}

TEST_F(CategoryDaoTest, DeleteLeavesItsProductsWithoutCategoryAndOthersAlone) {
    const QString drinks =
        db->async(&CategoryDao::insertCategory,
                  CategoriesCompanion::insert(businessId, QStringLiteral("Drinks"), clock.now()))
            .result();
    const QString food =
        db->async(&CategoryDao::insertCategory,
                  CategoriesCompanion::insert(businessId, QStringLiteral("Food"), clock.now()))
            .result();
    const QString tea = addProduct(drinks);
    const QString cake = addProduct(food);
    rawExecute(QStringLiteral("UPDATE products SET sync_status = 'synced'"));

    // The result is the number of categories removed, so repeating the delete gives 0 rather than
    // an error.
    EXPECT_EQ(db->async(&CategoryDao::deleteCategory, drinks).result(), 1);
    EXPECT_EQ(db->async(&CategoryDao::deleteCategory, drinks).result(), 0);

    // Queries the table on each call, so the checks see the stored row and not a copy from before
    // the delete.
    const auto product = [&](const QString& id) {
        return db->products().select(QStringLiteral("id = ?"), {id}).result().value(0);
    };
    EXPECT_FALSE(product(tea).categoryId.has_value());
    EXPECT_EQ(product(tea).syncStatus, "pending");
    EXPECT_EQ(product(cake).categoryId, food);
    EXPECT_EQ(product(cake).syncStatus, "synced");
    EXPECT_EQ(db->async(&CategoryDao::listByBusiness, businessId).result().size(), 1);
}

TEST_F(CategoryDaoTest, LiveListEmitsAgainAfterADelete) {
    const QString id =
        db->async(&CategoryDao::insertCategory,
                  CategoriesCompanion::insert(businessId, QStringLiteral("Drinks"), clock.now()))
            .result();
    QObject context;
    Emissions<QList<Category>> emissions;
    const LiveQuerySubscription subscription =
        dao().watchByBusiness(businessId, &context, emissions.receiver());
    // The first emission must arrive before the delete, or the initial list might already be
    // empty. The ASSERT also guards the index into values below.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    EXPECT_EQ(emissions.values[0].size(), 1);

    db->async(&CategoryDao::deleteCategory, id).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_TRUE(emissions.values[1].isEmpty());
}

} // namespace
