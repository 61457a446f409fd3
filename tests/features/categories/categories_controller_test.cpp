/*
 * Checks the categories page in two layers. The sorting, date and layout rules are tested as plain
 * functions, while the controller runs against a real repository on the test database. Controller
 * tests compare three things after a call: the returned bool, what is now stored, and the notices
 * gathered since SetUp.
 */
#include "features/categories/presentation/categories_controller.h"

#include "features/catalogue_fixture.h"
#include "features/categories/data/category_repository_impl.h"

#include <qcoro/qcorotask.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

CategoryEntity named(const QString& name) {
    CategoryEntity category;
    category.id = name;
    category.name = name;
    return category;
}

TEST(CategoriesPageRules, SortByCharacterCodesAndFormatTheCreationDay) {
    QStringList names;
    for (const CategoryEntity& c : sortedByName({named("apple"), named("Zebra"), named("Bread")}))
        names << c.name;
    // Capitals have lower codes than small letters: B is 66, Z is 90 and a is 97, so "apple" comes
    // last. A dictionary order would put it first.
    EXPECT_EQ(names, QStringList({"Bread", "Zebra", "apple"}));

    EXPECT_EQ(categoryCreatedDate(QDateTime(QDate(2024, 3, 7), QTime(23, 59))), "2024-03-07");
    // A year below 1000 is written without a leading zero, unlike the month and the day.
    EXPECT_EQ(categoryCreatedDate(QDateTime(QDate(987, 11, 21), QTime(0, 0))), "987-11-21");
}

TEST(CategoriesPageRules, LayoutFollowsTheWindowWidth) {
    // The widths sit on both sides of each limit. The panel appears at 900 and grows from 300 to
    // 360 at 1200. A second column needs a pane of 760: 1108 less the panel's 300 leaves 808, of
    // which 48 is not pane, and 1107 falls one short. At 899 there is one column although the
    // window is wider than 760, since there is no panel.
    const struct {
        int width;
        bool side;
        int sideWidth;
        int columns;
    } cases[] = {
        {899, false, 0, 1},   {900, true, 300, 1},  {1199, true, 300, 2},
        {1200, true, 360, 2}, {1108, true, 300, 2}, // the pane beside the panel is exactly 760
        {1107, true, 300, 1}, {2560, true, 360, 2},
    };
    for (const auto& c : cases) {
        const CategoriesLayout layout = categoriesLayoutFor(c.width);
        EXPECT_EQ(layout.sidePanel, c.side) << c.width;
        EXPECT_EQ(layout.sidePanelWidth, c.sideWidth) << c.width;
        EXPECT_EQ(layout.columns, c.columns) << c.width;
    }
}

class CategoriesControllerTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        repository = std::make_shared<CategoryRepositoryImpl>(*db);
        // The lambda reads the flag when it is called, so a test can withdraw the right after the
        // controller has been built.
        controller = std::make_unique<CategoriesController>(
            repository, [this] { return allowed; }, AppLocalizations(AppLanguage::en));
        QObject::connect(controller.get(), &CategoriesController::notice, controller.get(),
                         [this](AppSnackKind, const QString& message) { notices << message; });
    }

    CategoryEntity addCategory(const QString& name, const QString& icon = QStringLiteral("restaurant")) {
        CategoryEntity category;
        category.businessId = businessId;
        category.name = name;
        category.iconName = icon;
        category.createdAt = clock.now();
        // The repository chooses the id and returns it; without this assignment the entity could
        // not be used to find its row.
        category.id = repository->create(category).result();
        return category;
    }
    bool rename(const CategoryEntity& category, const QString& name, const QString& icon) {
        // Runs an event loop until the coroutine ends, so the tests get a plain bool.
        return QCoro::waitFor(controller->rename(category, name, icon));
    }
    QString stored(const QString& id) {
        // Joining both columns lets one comparison cover name and icon. In SQL a NULL on either
        // side of || makes the whole result NULL, which then reads as an empty string.
        return rawValue(QStringLiteral("SELECT name || '|' || icon_name FROM categories WHERE id = ?"), {id})
            .toString();
    }

    std::shared_ptr<CategoryRepositoryImpl> repository;
    std::unique_ptr<CategoriesController> controller;
    QStringList notices;
    bool allowed = true;
};

TEST_F(CategoriesControllerTest, RenameTrimsWritesOnlyChangesAndSaysSo) {
    // The entity stays as it was created through all the calls below: its name and icon are still
    // "Drinks" and "restaurant" after the row has changed.
    const CategoryEntity drinks = addCategory(QStringLiteral("Drinks"));
    const CategoryEntity other = addCategory(QStringLiteral("Snacks"));

    // Blank, or the same name and icon: nothing written, nothing said.
    EXPECT_FALSE(rename(drinks, QStringLiteral("   "), drinks.iconName));
    EXPECT_FALSE(rename(drinks, QStringLiteral(" Drinks "), drinks.iconName));
    EXPECT_TRUE(notices.isEmpty());

    // An icon alone is a change.
    ASSERT_TRUE(rename(drinks, QStringLiteral("Drinks"), QStringLiteral("coffee")));
    EXPECT_EQ(stored(drinks.id), "Drinks|coffee");
    // The list is never cleared, so a single entry also shows that the two refused calls stayed
    // silent.
    EXPECT_EQ(notices, QStringList({"Category updated"}));

    // Surrounding spaces go; a name another category has is accepted.
    ASSERT_TRUE(rename(drinks, QStringLiteral("  Snacks "), QStringLiteral("coffee")));
    EXPECT_EQ(stored(drinks.id), "Snacks|coffee");
    EXPECT_EQ(stored(other.id), "Snacks|restaurant");
}

TEST_F(CategoriesControllerTest, DeleteLeavesProductsWithoutTheCategoryAndQueuesItsDeletion) {
    const CategoryEntity drinks = addCategory(QStringLiteral("Drinks"));
    const QString cola = insertProduct({.name = QStringLiteral("Cola"), .categoryId = drinks.id});
    // The new product is marked synced so that the "pending" checked below can only be the work of
    // the delete.
    markAllSynced(QStringLiteral("products"));

    ASSERT_TRUE(QCoro::waitFor(controller->remove(drinks)));
    EXPECT_EQ(notices, QStringList({"Category deleted"}));
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM categories WHERE id = ?"), {drinks.id}).toInt(),
              0);
    const Product row = productRow(cola);
    // The product itself survives and only loses its link to the category.
    EXPECT_FALSE(row.categoryId.has_value());
    EXPECT_EQ(row.syncStatus, "pending");
    // The tombstone names the table and the row, which is what remains to identify the category
    // once its own row is gone.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT target_table || ' ' || target_row_id FROM sync_tombstones"))
                  .toString(),
              QStringLiteral("categories %1").arg(drinks.id));
}

TEST_F(CategoriesControllerTest, DeleteIsRefusedToAMemberWithoutTheRight) {
    const CategoryEntity drinks = addCategory(QStringLiteral("Drinks"));
    allowed = false;
    EXPECT_FALSE(QCoro::waitFor(controller->remove(drinks)));
    EXPECT_EQ(notices, QStringList({"Delete failed: You do not have permission to change products."}));
    // The row is counted as well, because the message alone would not show that the delete was
    // held back.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM categories WHERE id = ?"), {drinks.id}).toInt(),
              1);
}

} // namespace
