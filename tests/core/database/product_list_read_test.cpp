/*
 * Stores catalogue products through the DAO and checks that listing a business gives back the same
 * values, and that lists taken during stock updates reflect whole commits. The first test feeds a
 * table of edge values through the fixture's store helper, then reads them both on the worker and
 * through a read connection. The second seeds its own products in one transaction and queues reads
 * among writes, judging each read by its stock total. Both rely on the business inserted in SetUp,
 * and both wait on futures before checking results.
 */
#include "core/database/daos/product_dao.h"

#include "database_fixture.h"

#include <QFuture>

#include <algorithm>
#include <limits>
#include <vector>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// One product of the edge-value table: what is stored is what must come back.
struct StoredProductCase {
    // Streamed into the failure text, because all the cases run in one loop inside a single test.
    const char* name;
    Product row;
};

QDateTime atSeconds(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// Gives every case a valid base, so a case sets just the columns it is about. Description, SKU,
// barcode, image and category are left unset here, which is what makes the bare result usable as
// the "absent values" case. The two times differ by a second, so swapping the created and updated
// columns would show.
Product productRow(const QString& id, const QString& name) {
    Product row;
    row.id = id;
    row.name = name;
    row.price = 2.5;
    row.costPrice = 1.25;
    row.stockQty = 10;
    row.isAvailable = true;
    row.tracksStock = true;
    row.createdAt = atSeconds(1'767'225'600);
    row.updatedAt = atSeconds(1'767'225'601);
    row.syncStatus = QStringLiteral("pending");
    return row;
}

std::vector<StoredProductCase> storedProductCases() {
    std::vector<StoredProductCase> cases;
    {
        Product row = productRow(QStringLiteral("p-plain"), QStringLiteral("Tea"));
        row.description = QStringLiteral("Black tea");
        row.sku = QStringLiteral("SKU-1");
        row.barcode = QStringLiteral("4000000000017");
        row.image = QStringLiteral("images/tea.png");
        row.categoryId = QStringLiteral("category-drinks");
        cases.push_back({"every column set", row});
    }
    {
        // Empty texts stay empty texts, not NULL.
        Product row = productRow(QStringLiteral("p-empty"), QString(""));
        // QString("") is empty but not null, while a default QString is null. Using the latter
        // here would blur this case with the absent one.
        row.description = QString("");
        row.sku = QString("");
        row.barcode = QString("");
        row.image = QString("");
        row.categoryId = QString("");
        cases.push_back({"empty texts", row});
    }
    // NULL in every nullable column: no image, no category.
    cases.push_back({"absent values", productRow(QStringLiteral("p-absent"), QStringLiteral("Loose item"))});
    {
        Product row = productRow(QStringLiteral("p-arabic"), QStringLiteral("قهوة عربية"));
        row.description = QStringLiteral("مع الهيل ☕");
        row.sku = QStringLiteral("ق-١٢٣");
        row.categoryId = QStringLiteral("category-drinks");
        cases.push_back({"Arabic texts", row});
    }
    {
        Product row = productRow(QStringLiteral("p-large"), QStringLiteral("Gold bar"));
        // Near nine trillion, neighbouring doubles lie about 0.002 apart, so the 99 hundredths
        // still survive exactly as a double, but would be lost in a float.
        row.price = 9'000'000'000'000.99;
        row.costPrice = -0.01;
        // Comes back intact only if the value stays a 64-bit integer all the way. A detour through
        // double would round it up to 2^63, which no longer fits.
        row.stockQty = std::numeric_limits<qint64>::max();
        cases.push_back({"large amounts", row});
    }
    {
        Product row = productRow(QStringLiteral("p-flags"), QStringLiteral("Delivery"));
        row.stockQty = -5;
        row.isAvailable = false;
        row.isService = true;
        row.tracksStock = false;
        // One day before the epoch, so the stored time is negative. The update time below exceeds
        // the signed 32-bit maximum of 2,147,483,647.
        row.createdAt = atSeconds(-86'400);
        row.updatedAt = atSeconds(4'102'444'800);
        row.syncStatus = QStringLiteral("synced");
        cases.push_back({"flags and far times", row});
    }
    return cases;
}

class ProductListReadTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        businessId = insertBusiness();
    }

    // Passes the mandatory columns to the companion's insert factory and assigns the rest one by
    // one. A column added to Product needs a line here too, or its case values never reach the
    // database. Waiting for the insert means the row is there when the caller goes on to read.
    void store(Product row) {
        row.businessId = businessId;
        ProductsCompanion companion =
            ProductsCompanion::insert(businessId, row.name, row.price, row.createdAt, row.updatedAt);
        companion.id = row.id;
        companion.description = row.description;
        companion.costPrice = row.costPrice;
        companion.stockQty = row.stockQty;
        companion.sku = row.sku;
        companion.barcode = row.barcode;
        companion.image = row.image;
        companion.categoryId = row.categoryId;
        companion.isAvailable = row.isAvailable;
        companion.isService = row.isService;
        companion.tracksStock = row.tracksStock;
        companion.syncStatus = row.syncStatus;
        db->products().insert(companion).waitForFinished();
    }

    QString businessId;
};

// Every column of every case reads back as stored, on the worker and on a
// reader, and values repeated down a column (the business, the category,
// the sync state) do not leak into the rows after them.
TEST_F(ProductListReadTest, EveryColumnReadsBackAsStored) {
    const std::vector<StoredProductCase> cases = storedProductCases();
    for (const StoredProductCase& c : cases)
        store(c.row);

    const ProductDao& dao = db->productDao();
    // The read lambda captures this copy by value, so the code run elsewhere doesn't reach into
    // the fixture object.
    const QString business = businessId;
    const QList<Product> onWorker = db->async(&ProductDao::listByBusiness, business).result();
    const QList<Product> onReader =
        db->read([&dao, business](SqlConnection& c) { return dao.listByBusiness(c, business); }).result();
    for (const QList<Product>& read : {onWorker, onReader}) {
        // The business is new for this test, so the list must hold exactly the stored cases, with
        // no extra or missing row.
        ASSERT_EQ(read.size(), qsizetype(cases.size()));
        for (const StoredProductCase& c : cases) {
            Product expected = c.row;
            expected.businessId = businessId;
            // Matches by id because the test makes no demand on list order. This needs the ids in
            // the case table to stay unique.
            const auto found = std::find_if(read.cbegin(), read.cend(),
                                            [&](const Product& row) { return row.id == expected.id; });
            // Must be an ASSERT: the lines below dereference the iterator, which is invalid at the
            // end of the list.
            ASSERT_NE(found, read.cend()) << c.name;
            EXPECT_EQ(*found, expected) << c.name << "\n  read " << found->toString().toStdString()
                                        << "\n  want " << expected.toString().toStdString();
            // Checks presence separately, so an absent text and an empty one are told apart
            // however Product compares its fields.
            EXPECT_EQ(found->description.has_value(), expected.description.has_value()) << c.name;
            EXPECT_EQ(found->categoryId.has_value(), expected.categoryId.has_value()) << c.name;
        }
    }
}

// Readers and the worker each own their connection: reads on every reader
// while sales of stock go on never see a half-written catalogue.
TEST_F(ProductListReadTest, ReadsOnEveryReaderDuringWritesSeeWholeCommits) {
    constexpr int kProducts = 200;
    // Seeds all products in one transaction and waits for it, so no read below can meet a partly
    // filled catalogue. The starting total is 200 * 1000 = 200000.
    db->transaction([this](SqlConnection& c) {
          for (int i = 0; i < kProducts; ++i) {
              auto product = ProductsCompanion::insert(businessId, QStringLiteral("Item %1").arg(i), 1.0,
                                                       clock.now(), clock.now());
              product.stockQty = 1000;
              db->products().insert(c, product);
          }
      }).waitForFinished();

    const ProductDao& dao = db->productDao();
    const QString business = businessId;
    QList<QFuture<qint64>> reads;
    QList<QFuture<void>> writes;
    for (int round = 0; round < 20; ++round) {
        // Each write moves every product's stock by one in one commit, so a
        // read sees a total that is a whole number of rounds below the start.
        writes.append(db->transaction([](SqlConnection& c) {
            c.execute(QStringLiteral("UPDATE products SET stock_qty = stock_qty - 1"));
        }));
        for (int i = 0; i < 4; ++i) {
            // Four reads are queued after each write without waiting for it, so a read may land
            // before or after any of the pending commits.
            reads.append(db->read([&dao, business](SqlConnection& c) {
                qint64 total = 0;
                for (const Product& product : dao.listByBusiness(c, business))
                    total += product.stockQty;
                return total;
            }));
        }
    }
    for (QFuture<void>& write : writes)
        write.waitForFinished();
    for (QFuture<qint64>& read : reads) {
        const qint64 total = read.result();
        // After three whole rounds the total is 200 * 997 = 199400, which divides by 200. A read
        // that caught 50 rows of the first round would give 199950 and leave 150. The bounds below
        // are the totals before the first round and after the twentieth, 200000 and 196000.
        EXPECT_EQ(total % kProducts, 0) << total;
        EXPECT_LE(total, qint64(kProducts) * 1000);
        EXPECT_GE(total, qint64(kProducts) * 980);
    }
}

} // namespace
