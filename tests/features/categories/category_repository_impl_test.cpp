/*
 * Tests the category repository against a real database, reading the tables with raw SQL so that
 * the results do not depend on the repository's own queries alone. The writes are followed by
 * checks of the sync columns, and removals by checks of the tombstone table, where a deletion is
 * queued. Failure cases verify that the category row and its tombstone change together or not at
 * all.
 */
#include "features/categories/data/category_repository_impl.h"

#include "features/catalogue_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class CategoryRepositoryTest : public CatalogueTest {
protected:
    // Builds a new repository on each call, so whatever carries over from one step to the next has
    // to be in the database.
    CategoryRepositoryImpl repository() { return CategoryRepositoryImpl(*db); }

    QString create(const QString& name, const QString& icon = QStringLiteral("restaurant")) {
        CategoryEntity entity;
        // A marker that must not survive: create makes its own id and returns it.
        entity.id = QStringLiteral("ignored");
        entity.businessId = businessId;
        entity.name = name;
        entity.iconName = icon;
        entity.createdAt = clock.now();
        return repository().create(entity).result();
    }
    // The tests read these columns by position, from 0 for business_id to 4 for sync_status, so
    // the order in the SELECT must be kept.
    QList<SqlRow> tombstones() {
        return rawSelect(QStringLiteral(
            "SELECT business_id, target_table, target_row_id, deleted_at, sync_status FROM sync_tombstones"));
    }
};

TEST_F(CategoryRepositoryTest, CreateAndUpdateKeepTheIconAndMakeTheRowPending) {
    const QString id = create(QStringLiteral("Drinks"), QStringLiteral("coffee"));
    EXPECT_NE(id, "ignored");
    // Creating already leaves the row pending, so it is reset here; otherwise the last check would
    // pass even if update left the status alone.
    markAllSynced(QStringLiteral("categories"));

    CategoryEntity renamed = repository().listByBusiness(businessId).result().value(0);
    EXPECT_EQ(renamed.iconName, "coffee");
    renamed.name = QStringLiteral("Hot drinks");
    repository().update(renamed).waitForFinished();

    const QList<SqlRow> rows =
        rawSelect(QStringLiteral("SELECT name, icon_name, sync_status FROM categories"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), "Hot drinks");
    EXPECT_EQ(rows[0].value(1).toString(), "coffee");
    EXPECT_EQ(rows[0].value(2).toString(), "pending");
}

TEST_F(CategoryRepositoryTest, UpdateOfAnotherBusinessesCategoryChangesNothing) {
    const QString id = create(QStringLiteral("Drinks"));
    CategoryEntity foreign = repository().listByBusiness(businessId).result().value(0);
    // The id still matches the stored row and only the business differs, so the update must look
    // at both.
    foreign.businessId = insertBusiness(QStringLiteral("Other"));
    foreign.name = QStringLiteral("Taken");
    repository().update(foreign).waitForFinished();
    const QList<SqlRow> rows = rawSelect(QStringLiteral("SELECT id, business_id, name FROM categories"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), id);
    EXPECT_EQ(rows[0].value(1).toString(), businessId);
    EXPECT_EQ(rows[0].value(2).toString(), "Drinks");
}

TEST_F(CategoryRepositoryTest, RemoveQueuesATombstoneAndFreesItsProductsTogether) {
    const QString drinks = create(QStringLiteral("Drinks"));
    ProductSpec tea;
    tea.categoryId = drinks;
    const QString teaId = insertProduct(tea);
    // The 750 milliseconds are there to be lost: a deleted_at kept in whole seconds would fail the
    // comparison below.
    clock.set(QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 750)));

    repository().remove(drinks).waitForFinished();

    const QList<SqlRow> queued = tombstones();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].value(0).toString(), businessId);
    EXPECT_EQ(queued[0].value(1).toString(), "categories");
    EXPECT_EQ(queued[0].value(2).toString(), drinks);
    EXPECT_EQ(queued[0].value(3).toLongLong(), clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(queued[0].value(4).toString(), "pending");
    EXPECT_TRUE(repository().listByBusiness(businessId).result().isEmpty());
    // Removing the category clears the link in the product's row, which stays.
    EXPECT_FALSE(productRow(teaId).categoryId.has_value());

    // Gone now: a second removal writes nothing.
    repository().remove(drinks).waitForFinished();
    repository().remove(QStringLiteral("missing")).waitForFinished();
    // Still the one tombstone from the first removal; neither the repeated id nor the unknown one
    // added another.
    EXPECT_EQ(tombstones().size(), 1);
}

TEST_F(CategoryRepositoryTest, RemoveOfARowWithoutBusinessDoesNothing) {
    // Raw SQL is used because the create helper fills in the fixture's business.
    rawExecute(QStringLiteral(
        "INSERT INTO categories (id, business_id, name, created_at) VALUES ('c', '', 'X', 0)"));
    repository().remove(QStringLiteral("c")).waitForFinished();
    EXPECT_TRUE(tombstones().isEmpty());
    // The row must still be there: the removal is skipped as a whole, not just its tombstone.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM categories")).toInt(), 1);
}

TEST_F(CategoryRepositoryTest, AFailedDeleteLeavesNoTombstoneBehind) {
    const QString drinks = create(QStringLiteral("Drinks"));
    // The trigger makes SQLite abort any delete on the table, which forces a failure in the middle
    // of the removal.
    rawExecute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON categories "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(repository().remove(drinks).waitForFinished(), SqliteException);
    // With the delete refused, a tombstone left here would announce the removal of a category that
    // still exists.
    EXPECT_TRUE(tombstones().isEmpty());
    EXPECT_EQ(repository().listByBusiness(businessId).result().size(), 1);
}

TEST_F(CategoryRepositoryTest, LiveListIsMapped) {
    QObject context;
    Emissions<QList<CategoryEntity>> emissions;
    const LiveSubscription subscription =
        repository().watchByBusiness(businessId, &context, emissions.receiver());
    // The subscription first delivers the current list, here an empty one. Waiting for it before
    // the insert keeps the two emissions apart, so that index 1 is the list after the change.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    EXPECT_TRUE(emissions.values[0].isEmpty());

    const QString id = create(QStringLiteral("Cakes"), QStringLiteral("cake"));
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    ASSERT_EQ(emissions.values[1].size(), 1);
    EXPECT_EQ(emissions.values[1][0].id, id);
    EXPECT_EQ(emissions.values[1][0].iconName, "cake");
    EXPECT_EQ(emissions.values[1][0].businessId, businessId);
    // The creation time must come back from the database equal to the clock's value.
    EXPECT_EQ(emissions.values[1][0].createdAt, clock.now());
}

} // namespace
