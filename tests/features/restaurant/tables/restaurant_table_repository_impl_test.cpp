/*
 * Pins down how the table repository seeds, creates, renames, removes and lists the tables of a
 * business. Tests act through the repository, then read rows directly where the active list would
 * hide something, such as inactive rows or the sync status. Removing a table leaves its row in
 * place as inactive, and that row goes on holding its name and its number. The calls return
 * futures, so a test waits for each one before checking its effect.
 */
#include "features/restaurant/tables/data/restaurant_table_repository_impl.h"

#include "features/catalogue_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class RestaurantTableRepositoryTest : public CatalogueTest {
protected:
    // Each call makes a new object over the same database, so nothing can be carried between calls
    // except what is stored. The object is gone at the end of the statement, so a future kept in a
    // variable outlives it.
    RestaurantTableRepositoryImpl repository() { return RestaurantTableRepositoryImpl(*db); }

    // "name:number" of the active tables, in list order.
    QStringList activeTables() {
        QStringList result;
        for (const RestaurantTableEntity& table : repository().listActive(businessId).result())
            result.append(QStringLiteral("%1:%2").arg(table.name).arg(table.tableNumber));
        return result;
    }
    RestaurantTable row(const QString& id) {
        // value(0) gives a default row when the id is unknown instead of reading past the end.
        return db->restaurantTables().select(QStringLiteral("id = ?"), {id}).result().value(0);
    }
    // Writes the row directly, past the repository, so a test can set up untrimmed names, chosen
    // numbers and inactive tables.
    QString insertTable(const QString& name, qint64 number, bool active = true) {
        auto companion = RestaurantTablesCompanion::insert(businessId, name, number, clock.now());
        const QString id = generateUuid();
        companion.id = id;
        companion.isActive = active;
        db->restaurantTables().insert(companion).waitForFinished();
        return id;
    }
};

TEST_F(RestaurantTableRepositoryTest, DefaultsOfAFreshBusinessAreTakeawayAndTwoTablesOnce) {
    repository().ensureDefaults(businessId).waitForFinished();
    repository().ensureDefaults(businessId).waitForFinished();

    EXPECT_EQ(activeTables(), (QStringList{"Takeaway:0", "Table 1:1", "Table 2:2"}));
    // Sorted by number, so rows[0] is Takeaway with number 0 and rows[1] is Table 1.
    const QList<RestaurantTable> rows =
        db->restaurantTables().select({}, {}, QStringLiteral("table_number")).result();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].capacity, 1);
    EXPECT_EQ(rows[1].capacity, 4);
    EXPECT_EQ(rows[0].createdAt, clock.now());
    EXPECT_EQ(rows[0].syncStatus, "pending");
}

TEST_F(RestaurantTableRepositoryTest, OverlappingSeedsAddTheDefaultsOnce) {
    // Both seeds start before either is waited for, so the second may look for tables before the
    // first has written any. Still neither may throw, and no default may appear twice.
    QFuture<void> first = repository().ensureDefaults(businessId);
    QFuture<void> second = repository().ensureDefaults(businessId);
    EXPECT_NO_THROW(first.waitForFinished());
    EXPECT_NO_THROW(second.waitForFinished());
    EXPECT_EQ(activeTables(), (QStringList{"Takeaway:0", "Table 1:1", "Table 2:2"}));
}

// One table that exists before seeding, and whether the seed then adds Takeaway next to it.
struct SeedCase {
    const char* name;
    const char* existingName;
    qint64 existingNumber;
    bool existingActive;
    bool addsTakeaway;
};

class SeedOfABusinessWithTables : public RestaurantTableRepositoryTest,
                                  public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedOfABusinessWithTables, AddsOnlyAMissingTakeaway) {
    const SeedCase& c = GetParam();
    insertTable(QString::fromUtf8(c.existingName), c.existingNumber, c.existingActive);
    repository().ensureDefaults(businessId).waitForFinished();
    // Counts inactive rows too. The result is 2 when Takeaway joins the existing table and
    // otherwise 1, so Table 1 and Table 2 are not seeded once a business has a row.
    const int rows = rawValue(QStringLiteral("SELECT count(*) FROM restaurant_tables")).toInt();
    EXPECT_EQ(rows, c.addsTakeaway ? 2 : 1);
    if (c.addsTakeaway) {
        EXPECT_EQ(
            rawValue(QStringLiteral("SELECT table_number FROM restaurant_tables WHERE name = 'Takeaway'"))
                .toInt(),
            0);
    }
}

// An inactive Table 1 does not stand in for Takeaway, so it is added. Number 0 already taken by
// Counter prevents it, and so does an inactive " TakeAway ", which matches in spite of its spaces,
// capitals and number 9.
const SeedCase kSeedCases[] = {
    {"OnlyAnInactiveTable", "Table 1", 1, false, true},
    {"ANumberZeroTable", "Counter", 0, true, false},
    {"AnInactiveTakeawayIsNotBroughtBack", " TakeAway ", 9, false, false},
};

INSTANTIATE_TEST_SUITE_P(, SeedOfABusinessWithTables, ::testing::ValuesIn(kSeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestaurantTableRepositoryTest, ARemovedTableComesBackWithANumberAfterAllOthers) {
    repository().ensureDefaults(businessId).waitForFinished();
    // Trimmed to "Patio" and numbered after the defaults 0, 1 and 2. The result is the id of the
    // row.
    const QString patio = repository().create(businessId, QStringLiteral("  Patio ")).result();
    EXPECT_EQ(activeTables().last(), "Patio:3");

    repository().remove(patio).waitForFinished();
    EXPECT_FALSE(activeTables().contains("Patio:3"));
    // Clears the pending state left by the earlier writes, so "pending" further down can only come
    // from the revival.
    markAllSynced(QStringLiteral("restaurant_tables"));

    // The same id comes back: the inactive row is used again instead of a second one being added.
    EXPECT_EQ(repository().create(businessId, QStringLiteral("Patio")).result(), patio);
    const RestaurantTable revived = row(patio);
    EXPECT_TRUE(revived.isActive);
    // The inactive row's own number 3 counts as the highest, so the table returns as 4, not 3.
    EXPECT_EQ(revived.tableNumber, 4);
    EXPECT_EQ(revived.syncStatus, "pending");
    // Three defaults and one Patio.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM restaurant_tables")).toInt(), 4);
}

TEST_F(RestaurantTableRepositoryTest, NamesAreUniquePerBusinessExactlyAsWritten) {
    repository().ensureDefaults(businessId).waitForFinished();
    // Trimming comes before the uniqueness check, so this collides with the seeded "Table 1". The
    // lower-case spelling below is a different name.
    EXPECT_THROW(repository().create(businessId, QStringLiteral(" Table 1 ")).waitForFinished(),
                 SqliteException);
    EXPECT_NO_THROW(repository().create(businessId, QStringLiteral("table 1")).waitForFinished());

    const QString other = insertBusiness(QStringLiteral("Other"));
    EXPECT_NO_THROW(repository().create(other, QStringLiteral("Table 1")).waitForFinished());
}

TEST_F(RestaurantTableRepositoryTest, RenameTrimsAndRefusesANameInUseEvenByARemovedTable) {
    const QString bar = insertTable(QStringLiteral("Bar"), 1);
    // Inactive, yet it still blocks its name for the rename below.
    insertTable(QStringLiteral("Garden"), 2, false);

    repository().rename(bar, QStringLiteral("  Bar seat ")).waitForFinished();
    EXPECT_EQ(row(bar).name, "Bar seat");
    EXPECT_THROW(repository().rename(bar, QStringLiteral("Garden")).waitForFinished(), SqliteException);
    // The refused rename leaves the earlier name in place.
    EXPECT_EQ(row(bar).name, "Bar seat");
    // An unknown id is not an error for rename or remove; neither call throws.
    EXPECT_NO_THROW(repository().rename(QStringLiteral("missing"), QStringLiteral("X")).waitForFinished());
    EXPECT_NO_THROW(repository().remove(QStringLiteral("missing")).waitForFinished());
}

TEST_F(RestaurantTableRepositoryTest, EqualNumbersListByNameAndTheLiveListDropsRemovedTables) {
    // Inserted out of order on purpose: Window comes before Booth with the same number 5, and Door
    // with 1 comes last. The list must still read Door, Booth, Window.
    insertTable(QStringLiteral("Window"), 5);
    const QString booth = insertTable(QStringLiteral("Booth"), 5);
    insertTable(QStringLiteral("Door"), 1);

    QObject context;
    Emissions<QList<RestaurantTableEntity>> emissions;
    // Declared after context and emissions, so it is destroyed before the objects it delivers to.
    const LiveSubscription subscription =
        repository().watchActive(businessId, &context, emissions.receiver());
    // The first list must have arrived before the removal, so that the removal shows up as a
    // second one.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    const auto names = [](const QList<RestaurantTableEntity>& tables) {
        QStringList result;
        for (const RestaurantTableEntity& table : tables)
            result.append(table.name);
        return result;
    };
    EXPECT_EQ(names(emissions.values[0]), (QStringList{"Door", "Booth", "Window"}));

    repository().remove(booth).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(names(emissions.values[1]), (QStringList{"Door", "Window"}));
}

} // namespace
