/*
 * Exercises the application's providers together on a real scope: sales that depend on the
 * edition, the start-up bootstrap, the restart after a wipe and shared live lists. Repositories
 * and lists are read from the scope and work on its current database. Invalidating the database
 * provider therefore replaces the repository too and moves a held list to the new object. The
 * bootstrap and the lists deliver asynchronously, so the tests wait for them before they compare.
 */
#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "core/utils/uuid.h"
#include "features/customers/customers_providers.h"
#include "features/sales/domain/sales_repository.h"
#include "features/sales/sales_providers.h"
#include "features/staff/staff_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

namespace quorvane::test {

namespace {

class ScopeProvidersTest : public AppScopeTest {
protected:
    // The configuration is handed through to the base fixture so that a derived fixture can pick
    // another edition; the default serves the tests that use this class directly.
    explicit ScopeProvidersTest(AppConfig config = AppConfig::retail())
        : AppScopeTest(std::move(config)) {}

    // A business row alone, as a sync pull or an older version leaves it.
    QString insertBareBusiness(const QString& name) {
        auto business = BusinessesCompanion::insert(name, clock.now());
        business.id = generateUuid();
        scope[databaseProvider].read()->businesses().insert(business).waitForFinished();
        return business.id.value();
    }

    // Settled means no longer loading, which includes a failed run. A test that needs success has
    // to check the kind as well.
    bool bootstrapSettles() {
        return waitUntil([&] { return !scope[appBootstrapProvider].read().isLoading(); });
    }

    // Counts staff across all businesses and blocks until the query is answered.
    int staffRows() {
        return scope[databaseProvider]
            .read()
            ->customSelect("SELECT COUNT(*) FROM staff_users")
            .result()
            .first()
            .value(0)
            .toInt();
    }
};

class RestaurantScopeProvidersTest : public ScopeProvidersTest {
protected:
    RestaurantScopeProvidersTest()
        : ScopeProvidersTest(AppConfig::restaurant()) {}
};

QString saleItemStatusOfACounterSale(AppScope& scope, const QString& businessId, const QDateTime& now) {
    auto product = ProductsCompanion::insert(businessId, QStringLiteral("Salad"), 6.00, now, now);
    product.id = generateUuid();
    scope[databaseProvider].read()->products().insert(product).waitForFinished();
    const QString saleId = scope[salesRepositoryProvider]
                               .read()
                               ->completeSale({.businessId = businessId,
                                               .lines = {{product.id.value(), "Salad", 6.00, 1}},
                                               .payments = {{QStringLiteral("Cash"), 6.00}},
                                               .paidAmount = 6.00,
                                               .saleType = QStringLiteral("cash"),
                                               .customerId = std::nullopt,
                                               .userId = std::nullopt})
                               .result();
    // The sale has a single line, so the first item is the one that was sold.
    return scope[salesRepositoryProvider].read()->getItemsForSale(saleId).result().value(0).itemStatus;
}

} // namespace

TEST_F(ScopeProvidersTest, CounterSaleItemsAreCompletedInTheRetailEdition) {
    EXPECT_EQ(saleItemStatusOfACounterSale(scope, addBusiness("Corner Shop").businessId, clock.now()),
              "completed");
}

TEST_F(RestaurantScopeProvidersTest, CounterSaleItemsGoToTheKitchenInTheRestaurantEdition) {
    EXPECT_EQ(saleItemStatusOfACounterSale(scope, addBusiness("Bistro").businessId, clock.now()), "new");
}

TEST_F(ScopeProvidersTest, TheBootstrapRunsOnceAndGivesAStafflessBusinessItsOwner) {
    insertBareBusiness("Corner Shop");
    insertBareBusiness("Cafe Blue");
    ASSERT_TRUE(bootstrapSettles());
    EXPECT_EQ(scope[appBootstrapProvider].read().kind(), AsyncValue<Done>::Kind::data);
    // Neither bare business came with staff, so two rows mean one owner for each.
    EXPECT_EQ(staffRows(), 2);
    // A repeated read must hand back the finished result; the run count and the single log entry
    // below confirm that nothing ran again.
    scope[appBootstrapProvider].read();
    EXPECT_EQ(scope[appBootstrapProvider].runCount(), 1);
    EXPECT_EQ(logDir.entries().filter("Database bootstrap completed").size(), 1);
}

TEST_F(ScopeProvidersTest, AfterAWipeEverythingStartsOverOnANewDatabaseObject) {
    const auto shop = addBusiness("Corner Shop");
    ASSERT_TRUE(bootstrapSettles());
    // This holder is kept across the wipe, so the list has to move to the new database without
    // being watched again.
    auto staff = scope[staffForBusinessProvider].watch(shop.businessId);
    ASSERT_TRUE(waitUntil([&] { return staff.value().usableValue(); }));
    // Holding the old database keeps its address taken, so the later inequality cannot fail
    // because of a reused address.
    const std::shared_ptr<AppDatabase> before = scope[databaseProvider].read();
    const auto repositoryBefore = scope[staffRepositoryProvider].read();

    scope[databaseProvider].invalidate();
    // The bootstrap is invalidated as well, since it has to run once more for the new database.
    scope[appBootstrapProvider].invalidate();
    EXPECT_TRUE(before->isClosed());

    // Waiting for the second run first makes sure that the settled state checked next is not the
    // one left by the first run.
    ASSERT_TRUE(waitUntil([&] { return scope[appBootstrapProvider].runCount() == 2; }));
    ASSERT_TRUE(bootstrapSettles());
    EXPECT_NE(scope[databaseProvider].read(), before);
    EXPECT_NE(scope[staffRepositoryProvider].read(), repositoryBefore);

    // The live list runs over the new database: a member added now shows.
    addStaff(shop.businessId, "Cy", "5555");
    ASSERT_TRUE(waitUntil([&] {
        // The pointer is null while no usable list is available, so it is tested before the size.
        // Two entries are the member the shop already had and the new one.
        const auto* list = staff.value().usableValue();
        return list && list->size() == 2;
    }));
}

TEST_F(ScopeProvidersTest, TwoHoldersOfOneBusinessShareOneWatchThatStopsWithTheLast) {
    const auto shop = addBusiness("Corner Shop");
    auto& family = scope[customersForBusinessProvider];
    auto first = family.watch(shop.businessId);
    auto second = family.watch(shop.businessId);
    // Equal addresses show that both handles refer to one source, not to two that happen to hold
    // equal data.
    EXPECT_EQ(&first.source(), &second.source());
    ASSERT_TRUE(waitUntil([&] { return second.value().usableValue(); }));
    EXPECT_EQ(second.value().value().size(), 1) << "the walk-in customer";
    first.reset();
    second.reset();
    // The shared source is dropped once both handles are reset.
    EXPECT_EQ(family.liveInstanceCount(), 0);
}

} // namespace quorvane::test
