/*
 * Drives the product repository against the database of the inherited fixture and checks both what
 * its calls return and what the tables hold afterwards. Calls hand back futures: result() or
 * waitForFinished() marks where a test needs the work done, and it is also where a failure comes
 * out as an exception. Stock moves through the stock adjustment DAO, beside the repository, so the
 * tests can show which columns a product write leaves alone. Raw SQL reads the stored form, and
 * often names no row, which works because those tests keep a single product or ask for a count.
 */
#include "features/products/data/product_repository_impl.h"

#include "core/database/daos/product_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/database/database_errors.h"
#include "core/utils/local_asset_paths.h"
#include "support/scoped_data_dir.h"

#include "features/catalogue_fixture.h"
#include <QFile>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ProductRepositoryTest : public CatalogueTest {
protected:
    // Built anew on every call and gone at the end of the statement. A future taken from it
    // therefore outlives it, as in the read-after-write test, and the order between calls cannot
    // rest on state kept in one repository object.
    ProductRepositoryImpl repository() { return ProductRepositoryImpl(*db); }

    // Fills the optional texts as well, so a test about missing values resets them itself, as the
    // bare products of the menu test do. Two entities from here differ in nothing but what the
    // test changes afterwards.
    ProductEntity sampleEntity() {
        ProductEntity entity;
        entity.id = QStringLiteral(""); // screens pass an empty id for a new product
        entity.businessId = businessId;
        entity.name = QStringLiteral("Flat white");
        entity.description = QStringLiteral("Double shot");
        entity.price = 12.5;
        // Unlike 12.5, 1.99 has no exact binary form, so the equality check in the create test
        // also needs the way back from storage to land on the very same double.
        entity.costPrice = 1.99;
        entity.stockQty = 0;
        entity.sku = QStringLiteral("FW-1");
        entity.barcode = QStringLiteral("4006381333931");
        entity.image = QStringLiteral("products/fw.png");
        entity.categoryId = QStringLiteral("cat-1");
        entity.isAvailable = true;
        entity.isService = false;
        entity.tracksStock = true;
        entity.createdAt = clock.now();
        entity.updatedAt = clock.now();
        return entity;
    }
};

TEST_F(ProductRepositoryTest, CreateMakesANewIdAndStoresEveryField) {
    const ProductEntity entity = sampleEntity();
    const QString id = repository().create(entity).result();
    // A UUID written with hyphens and without braces has 32 hex digits and 4 hyphens, 36
    // characters. The empty id passed in would have given 0.
    EXPECT_EQ(id.size(), 36);

    const std::optional<ProductEntity> stored = repository().getById(id).result();
    // An ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->id, id);
    EXPECT_EQ(stored->businessId, businessId);
    EXPECT_EQ(stored->name, entity.name);
    EXPECT_EQ(stored->description, entity.description);
    EXPECT_EQ(stored->price, 12.5);
    EXPECT_EQ(stored->costPrice, 1.99);
    EXPECT_EQ(stored->stockQty, 0);
    EXPECT_EQ(stored->sku, entity.sku);
    EXPECT_EQ(stored->barcode, entity.barcode);
    EXPECT_EQ(stored->image, entity.image);
    EXPECT_EQ(stored->categoryId, entity.categoryId);
    EXPECT_TRUE(stored->isAvailable);
    EXPECT_FALSE(stored->isService);
    EXPECT_TRUE(stored->tracksStock);
    EXPECT_EQ(stored->createdAt, entity.createdAt);
    // Read past the repository to see the stored form: the column holds hundredths, so 12.5
    // becomes 1250. A change of this scale would go unnoticed by the checks above if reading and
    // writing changed together.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT price FROM products")).toLongLong(), 1250);
    EXPECT_EQ(productRow(id).syncStatus, "pending");
    // An unknown id is an empty result for a read, whereas update and setAvailability fail with
    // DataFailure.
    EXPECT_FALSE(repository().getById(QStringLiteral("missing")).result().has_value());
}

// Reads run beside the writer, yet each sees the writes asked for before it,
// even when nobody waited for them.
TEST_F(ProductRepositoryTest, ReadsSeeTheWritesAskedForBeforeThem) {
    const QString id = repository().create(sampleEntity()).result();
    ProductEntity renamed = *repository().getById(id).result();
    // Each round writes a name not used before, so a read that overtook its update is caught by
    // the name of the round before: Cortado 6 in round 7, Flat white in round 0.
    for (int round = 0; round < 20; ++round) {
        renamed.name = QStringLiteral("Cortado %1").arg(round);
        repository().update(renamed); // not waited for
        // Both reads are asked for before either is waited for, so the list read cannot lean on
        // the wait for the single one.
        auto one = repository().getById(id);
        auto all = repository().listByBusiness(businessId);
        ASSERT_EQ(one.result()->name, renamed.name);
        ASSERT_EQ(all.result().value(0).name, renamed.name);
    }
}

// The menu read must give what the full read gives, filtered: the preview
// and the published page follow the catalogue's order, field for field.
TEST_F(ProductRepositoryTest, MenuReadIsTheFullReadOfAvailableProductsWithTheMenuFields) {
    struct Case {
        const char* name;
        qint64 secondsAgo; // products of one second are ordered by id
        bool available;
        bool bare; // no description, picture or category
    };
    // By age the five available ones come out as Early tart (60 s), the three ties (30 s) and Late
    // soup (0 s). Both hidden products share their second with an available one, so leaving them
    // out must not disturb the order around them.
    const Case cases[] = {
        {"Late soup", 0, true, false},   {"Early tart", 60, true, true}, {"Hidden pie", 30, false, false},
        {"Tie one", 30, true, false},    {"Tie two", 30, true, true},    {"Tie three", 30, true, false},
        {"Hidden bun", 60, false, true},
    };
    // Taken once, so the three ages are counted from one moment and the products meant to tie do
    // tie.
    const QDateTime now = clock.now();
    for (const Case& c : cases) {
        ProductEntity entity = sampleEntity();
        entity.name = QString::fromLatin1(c.name);
        entity.isAvailable = c.available;
        entity.createdAt = now.addSecs(-c.secondsAgo);
        // The reset fields have to come back from the menu read as missing too: the comparison
        // below is between optionals, and an empty text would not equal a missing one.
        if (c.bare) {
            entity.description.reset();
            entity.image.reset();
            entity.categoryId.reset();
        }
        repository().create(entity).waitForFinished();
    }
    // Available like the others, so only its business can keep it out of the result.
    ProductEntity foreign = sampleEntity();
    foreign.businessId = insertBusiness(QStringLiteral("Other Shop"));
    repository().create(foreign).waitForFinished();

    // The expected list is taken from the full read and not written out, because the order among
    // the ties depends on ids generated in this run.
    QList<ProductEntity> expected;
    for (const ProductEntity& product : repository().listByBusiness(businessId).result())
        if (product.isAvailable) expected.append(product);
    // Seven cases less the two hidden ones. Checking the count first keeps an empty full read from
    // matching an empty menu read.
    ASSERT_EQ(expected.size(), 5);
    // Created at three times, so the read's order is not the insertion order.
    EXPECT_EQ(expected.first().name, QStringLiteral("Early tart"));
    EXPECT_EQ(expected.last().name, QStringLiteral("Late soup"));

    const QList<ProductEntity> menu = repository().listMenuByBusiness(businessId).result();
    ASSERT_EQ(menu.size(), expected.size());
    for (qsizetype i = 0; i < menu.size(); ++i) {
        // Names the product in each failure of this round, as the index alone says little about a
        // row.
        SCOPED_TRACE(expected.at(i).name.toStdString());
        // Only the menu's fields are compared. SKU, barcode, cost price and stock are left out, so
        // the test does not tie the menu read to them.
        EXPECT_EQ(menu.at(i).id, expected.at(i).id);
        EXPECT_EQ(menu.at(i).businessId, businessId);
        EXPECT_EQ(menu.at(i).name, expected.at(i).name);
        EXPECT_EQ(menu.at(i).description, expected.at(i).description);
        EXPECT_EQ(menu.at(i).price, 12.5);
        EXPECT_EQ(menu.at(i).image, expected.at(i).image);
        EXPECT_EQ(menu.at(i).categoryId, expected.at(i).categoryId);
        EXPECT_TRUE(menu.at(i).isAvailable);
    }
}

TEST_F(ProductRepositoryTest, MenuReadOfABusinessWithNothingAvailableIsEmpty) {
    // Two near misses, one for each condition: this product has the right business but is switched
    // off, the next is available but belongs to another shop.
    ProductEntity hidden = sampleEntity();
    hidden.isAvailable = false;
    repository().create(hidden).waitForFinished();
    ProductEntity foreign = sampleEntity();
    foreign.businessId = insertBusiness(QStringLiteral("Other Shop"));
    repository().create(foreign).waitForFinished();

    EXPECT_TRUE(repository().listMenuByBusiness(businessId).result().isEmpty());
}

TEST_F(ProductRepositoryTest, UpdateWritesTheEntityButNeverItsStockQuantity) {
    const QString id = repository().create(sampleEntity()).result();
    // This copy carries stock 0 and is handed to update with that value, so a write of the whole
    // entity would put 0 over the 8 added next.
    ProductEntity loaded = *repository().getById(id).result();
    // A sale-like stock change lands after the screen loaded the product.
    db->async(&StockAdjustmentDao::applyAdjustment, businessId, id, 8, QStringLiteral("purchase"),
              std::nullopt, std::nullopt)
        .waitForFinished();
    // Creating the product already left it pending. Only after this reset does the final check on
    // syncStatus prove that the update marks the row again.
    markAllSynced(QStringLiteral("products"));
    clock.advance(std::chrono::minutes(10));

    loaded.name = QStringLiteral("Flat white large");
    // An empty optional has to clear the column, not to mean "leave as it is": the row is expected
    // without a description and without a category.
    loaded.description = std::nullopt;
    loaded.price = 14;
    loaded.categoryId = std::nullopt;
    loaded.isAvailable = false;
    // 700 ms lies past the half second, so rounding to the nearest second would give the next one.
    // The check against clock.now() holds only if the fraction is cut off.
    loaded.updatedAt = clock.now().addMSecs(700); // stored to the whole second
    repository().update(loaded).waitForFinished();

    const Product row = productRow(id);
    EXPECT_EQ(row.stockQty, 8);
    EXPECT_EQ(row.name, "Flat white large");
    EXPECT_FALSE(row.description.has_value());
    EXPECT_EQ(row.price, 14.0);
    EXPECT_FALSE(row.categoryId.has_value());
    EXPECT_FALSE(row.isAvailable);
    EXPECT_EQ(row.updatedAt, clock.now());
    EXPECT_EQ(row.syncStatus, "pending");
}

TEST_F(ProductRepositoryTest, UpdateOfAnUnknownOrForeignIdFailsAndChangesNothing) {
    // Stays the only product in the table, which is why the queries below need no WHERE.
    repository().create(sampleEntity()).waitForFinished();
    ProductEntity ghost = sampleEntity();
    ghost.id = QStringLiteral("missing");
    ghost.name = QStringLiteral("Ghost");
    // A product deleted while its form was open: the save must not report success.
    EXPECT_THROW(repository().update(ghost).waitForFinished(), DataFailure);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT name FROM products")).toString(), "Flat white");

    // A product of another business counts as unknown: it is not moved over.
    const QString other = insertBusiness(QStringLiteral("Other"));
    ProductEntity foreign = sampleEntity();
    // A real id, so nothing but the business can make this update fail. A lookup by id alone would
    // succeed and move the product.
    foreign.id = rawValue(QStringLiteral("SELECT id FROM products")).toString();
    foreign.businessId = other;
    foreign.name = QStringLiteral("Taken");
    EXPECT_THROW(repository().update(foreign).waitForFinished(), DataFailure);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT business_id FROM products")).toString(), businessId);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT name FROM products")).toString(), "Flat white");

    // Without an id the companion names no row. The DAO reports that as false, where the
    // repository's update throws.
    ProductsCompanion noId;
    noId.name = QStringLiteral("Nobody");
    EXPECT_FALSE(db->async(&ProductDao::updateProduct, noId).result());
}

TEST_F(ProductRepositoryTest, OpeningStockIsOneMovementStoredWithTheProduct) {
    ProductEntity entity = sampleEntity();
    entity.stockQty = 99; // ignored: the movement sets the stock
    const QString id = repository().createWithOpeningStock(entity, 12, std::nullopt).result();

    // 12, neither the 99 of the entity nor the sum of both, 111.
    EXPECT_EQ(productRow(id).stockQty, 12);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM stock_adjustments")).toInt(), 1);
    // Joining with || gives NULL as soon as one part is NULL, so this single comparison also shows
    // that all four columns are filled.
    EXPECT_EQ(rawValue(QStringLiteral(
                           "SELECT quantity_delta || '|' || reason_code || '|' || note || '|' || product_id "
                           "FROM stock_adjustments"))
                  .toString(),
              QStringLiteral("12|initial_stock|Opening stock when product was created|%1").arg(id));

    // No opening stock: no movement.
    const QString empty = repository().createWithOpeningStock(sampleEntity(), 0, std::nullopt).result();
    EXPECT_EQ(productRow(empty).stockQty, 0);
    // Still the one movement of the first product.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM stock_adjustments")).toInt(), 1);
}

TEST_F(ProductRepositoryTest, OpeningStockThatCannotBeRecordedLeavesNoProduct) {
    // A negative opening stock is refused by the movement; the product must go with it,
    // or a retry after the error would store a second one.
    EXPECT_ANY_THROW(repository().createWithOpeningStock(sampleEntity(), -3, std::nullopt).waitForFinished());
    // A second reason for refusal: the quantity is positive this time, but the product is a
    // service. Both calls must fail for the counts below to mean anything.
    ProductEntity service = sampleEntity();
    service.isService = true;
    EXPECT_ANY_THROW(repository().createWithOpeningStock(service, 5, std::nullopt).waitForFinished());
    // Zero rows in both tables shows that the product and its movement are stored together or not
    // at all, for either refusal.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM products")).toInt(), 0);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM stock_adjustments")).toInt(), 0);
}

TEST_F(ProductRepositoryTest, AvailabilityWritesOnlyTheFlagSoAConcurrentStockChangeSurvives) {
    const QString id = repository().create(sampleEntity()).result();
    const ProductEntity loaded = *repository().getById(id).result();
    // Stock and name both change after the load, so writing the loaded entity back would show as
    // stock 0 and the name Flat white.
    db->async(&StockAdjustmentDao::applyAdjustment, businessId, id, 5, QStringLiteral("purchase"),
              std::nullopt, std::nullopt)
        .waitForFinished();
    rawExecute(QStringLiteral("UPDATE products SET name = 'Renamed elsewhere'"));
    // Clears the pending mark left by the earlier writes, so the mark checked below must come from
    // setAvailability.
    markAllSynced(QStringLiteral("products"));
    clock.advance(std::chrono::minutes(3));

    repository().setAvailability(businessId, loaded.id, false, clock.now()).waitForFinished();
    const Product row = productRow(id);
    EXPECT_FALSE(row.isAvailable);
    EXPECT_EQ(row.stockQty, 5);
    EXPECT_EQ(row.name, "Renamed elsewhere");
    EXPECT_EQ(row.updatedAt, clock.now());
    EXPECT_EQ(row.syncStatus, "pending");

    EXPECT_THROW(repository()
                     .setAvailability(businessId, QStringLiteral("missing"), true, clock.now())
                     .waitForFinished(),
                 DataFailure);
    const QString other = insertBusiness(QStringLiteral("Other"));
    // Asks for true after the flag was set to false, so a write that slipped through for the wrong
    // business would show in the next line.
    EXPECT_THROW(repository().setAvailability(other, id, true, clock.now()).waitForFinished(), DataFailure);
    EXPECT_FALSE(productRow(id).isAvailable);
}

TEST_F(ProductRepositoryTest, AReplacedPictureIsDeletedOnceNoProductShowsIt) {
    // Stands before the folder is looked up and lives to the end of the test, since the files
    // below go to whatever folder that lookup returns.
    const ScopedDataDir isolated;
    const QDir folder = LocalAssetPaths::ensureProductImagesDir();
    // The content is a mere placeholder; the test looks only at whether the files exist.
    for (const char* name : {"old.jpg", "shared.jpg", "new.jpg", "removed.jpg"}) {
        QFile file(folder.absoluteFilePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
    // Stores a product and returns it with its new id, so a later update finds the row. The
    // product holds product_images/old.jpg while the folder holds old.jpg, so a deletion has to
    // map one to the other.
    const auto withImage = [&](const char* name) {
        ProductEntity product = sampleEntity();
        product.image = QStringLiteral("product_images/%1").arg(QString::fromUtf8(name));
        product.id = repository().create(product).result();
        return product;
    };
    ProductEntity first = withImage("old.jpg");
    ProductEntity second = withImage("shared.jpg");
    // The result is dropped on purpose: this product only has to go on showing shared.jpg when the
    // second one changes.
    withImage("shared.jpg");
    ProductEntity fourth = withImage("removed.jpg");

    first.image = QStringLiteral("product_images/new.jpg");
    // The folder is checked right after the wait, so the deletion must be over before the update's
    // future finishes.
    repository().update(first).waitForFinished();
    EXPECT_FALSE(folder.exists(QStringLiteral("old.jpg")));
    EXPECT_TRUE(folder.exists(QStringLiteral("new.jpg")));

    // Still shown by the third product: kept.
    second.image = QStringLiteral("product_images/new.jpg");
    repository().update(second).waitForFinished();
    EXPECT_TRUE(folder.exists(QStringLiteral("shared.jpg")));

    // Removing a picture without a new one keeps its file.
    fourth.image = std::nullopt;
    repository().update(fourth).waitForFinished();
    EXPECT_TRUE(folder.exists(QStringLiteral("removed.jpg")));
}

TEST_F(ProductRepositoryTest, LiveListFollowsStockAdjustmentsOfTheBusinessOnly) {
    ProductSpec spec;
    spec.stock = 4;
    const QString id = insertProduct(spec);
    ProductSpec elsewhere;
    elsewhere.businessId = insertBusiness(QStringLiteral("Other"));
    insertProduct(elsewhere);

    // Locals are destroyed in reverse order, so the subscription goes before the emissions it
    // fills and the context it was given.
    QObject context;
    Emissions<ProductList> emissions;
    const LiveSubscription subscription =
        repository().watchByBusiness(businessId, &context, emissions.receiver());
    // The first list arrives without any change: subscribing alone delivers the current state.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    ASSERT_EQ(emissions.values[0].size(), 1);
    EXPECT_EQ(emissions.values[0][0].stockQty, 4);

    db->async(&StockAdjustmentDao::applyAdjustment, businessId, id, -1, QStringLiteral("damaged"),
              std::nullopt, std::nullopt)
        .waitForFinished();
    // Waits for exactly two lists, one for each state. The stock goes from 4 to 3 while the id
    // stays, so the product is updated in place.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(emissions.values[1][0].stockQty, 3);
    EXPECT_EQ(emissions.values[1][0].id, id);
}

} // namespace
