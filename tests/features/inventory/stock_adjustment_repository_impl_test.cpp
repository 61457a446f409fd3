/*
 * Runs the stock adjustment repository against the fixture's database, from both sides. Writes
 * must change the product's stock and add a movement row together, or do neither and report the
 * refusal through the returned future. Reads, one-off or live, must give the newest movements
 * first, up to a cap of 200 for a business and 500 for one product. Writes are waited for before
 * the tables are checked, and live reads are followed by counting what they emitted. The last
 * tests fix the order, direction and English labels of the reason codes.
 */
#include "features/inventory/data/stock_adjustment_repository_impl.h"

#include "core/database/daos/stock_adjustment_dao.h"
#include "features/catalogue_fixture.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"

#include <limits>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Helpers here go round the repository, so what it wrote or returned is compared with rows it had
// no part in producing.
class StockAdjustmentTest : public CatalogueTest {
protected:
    // Builds a new repository for the caller, often a temporary that is gone after the statement.
    // The live tests rely on a subscription still delivering after that.
    StockAdjustmentRepositoryImpl repository() { return StockAdjustmentRepositoryImpl(*db); }

    // Counts the rows of all businesses, so a movement filed under the wrong one would be noticed
    // too.
    qint64 adjustmentCount() {
        return rawValue(QStringLiteral("SELECT count(*) FROM stock_adjustments")).toLongLong();
    }

    // Rows written straight into the table, one second apart, oldest first.
    void insertHistory(const QString& productId, int count) {
        db->run([&](SqlConnection& c) {
              c.transaction([&](SqlConnection& t) {
                  for (int i = 0; i < count; ++i) {
                      // The delta also marks the row's age: the oldest gets 1 and the newest gets
                      // count, which lets a test tell from the first and last delta which rows a
                      // page kept.
                      auto row = StockAdjustmentsCompanion::insert(businessId, productId, i + 1,
                                                                   StockAdjustmentReasons::purchase,
                                                                   clock.now().addSecs(i));
                      db->stockAdjustments().insert(t, row);
                  }
              });
          }).waitForFinished();
    }
};

// One attempt to move stock and its outcome. When error is set, expectedStock is ignored and the
// stock must still equal the starting value; when it is nullptr, invalidArgument is ignored.
struct AdjustmentCase {
    const char* name;
    qint64 stock;
    bool tracksStock;
    bool isService;
    qint64 delta;
    qint64 expectedStock; // when no error
    const char* error;    // the message, or nullptr
    bool invalidArgument; // InvalidArgumentException, else StateException
};

// The test expects exactly one movement or none at all, so a case has to start with an empty
// movement table.
class ApplyAdjustment : public StockAdjustmentTest, public ::testing::WithParamInterface<AdjustmentCase> {};

TEST_P(ApplyAdjustment, MovesStockOrRefusesWithoutWritingAnything) {
    const AdjustmentCase& c = GetParam();
    ProductSpec spec;
    spec.stock = c.stock;
    spec.tracksStock = c.tracksStock;
    spec.isService = c.isService;
    const QString productId = insertProduct(spec);

    // The call stands outside the try block: a refusal has to arrive through the future, which
    // rethrows it in waitForFinished, and not be thrown by apply itself.
    QFuture<void> result = repository().apply(businessId, productId, c.delta, StockAdjustmentReasons::damaged,
                                              QStringLiteral("note"));
    if (!c.error) {
        ASSERT_NO_THROW(result.waitForFinished());
        EXPECT_EQ(productRow(productId).stockQty, c.expectedStock);
        EXPECT_EQ(adjustmentCount(), 1);
        return;
    }
    try {
        result.waitForFinished();
        FAIL() << "the adjustment was accepted";
    } catch (const InvalidArgumentException& e) {
        EXPECT_TRUE(c.invalidArgument);
        // The text is compared whole, so a change of wording in the repository has to be repeated
        // in the case table.
        EXPECT_EQ(e.message(), c.error);
    } catch (const StateException& e) {
        EXPECT_FALSE(c.invalidArgument);
        EXPECT_EQ(e.message(), c.error);
    }
    // A refusal leaves both halves alone: the stock keeps its starting value and no movement row
    // remains.
    EXPECT_EQ(productRow(productId).stockQty, c.stock);
    EXPECT_EQ(adjustmentCount(), 0);
}

// A removal may not end below zero: 3 - 3 = 0 passes, 3 - 4 is refused. An addition may, since -5
// + 2 = -3 still improves the stock. Whether stock is tracked is decided before the quantity is
// looked at, so a delta of 0 on a service gives the tracking error. The smallest qint64 has no
// positive counterpart in that type, so the amount in its message cannot come from a plain
// negation. 1 plus the largest qint64 does not fit and is refused instead of wrapping round.
const AdjustmentCase kAdjustmentCases[] = {
    {"RemoveAllThatIsLeft", 3, true, false, -3, 0, nullptr, false},
    {"RemoveOneTooMany", 3, true, false, -4, 0, "Insufficient stock: have 3, cannot remove 4", true},
    {"RemoveFromNegativeStock", -5, true, false, -1, 0, "Insufficient stock: have -5, cannot remove 1", true},
    {"DeliveryLiftsNegativeStock", -5, true, false, 7, 2, nullptr, false},
    {"DeliveryOntoNegativeStockThatStaysNegative", -5, true, false, 2, -3, nullptr, false},
    {"Add", 0, true, false, 12, 12, nullptr, false},
    {"ZeroQuantity", 4, true, false, 0, 0, "Quantity must not be zero", true},
    {"ServiceIsCheckedBeforeZero", 4, true, true, 0, 0, "Stock is not tracked for this item", false},
    {"UntrackedIsCheckedBeforeZero", 4, false, false, 0, 0, "Stock is not tracked for this item", false},
    {"UntrackedRemoval", 4, false, false, -1, 0, "Stock is not tracked for this item", false},
    {"LargestRemovalDoesNotOverflow", 0, true, false, std::numeric_limits<qint64>::min(), 0,
     "Insufficient stock: have 0, cannot remove 9223372036854775808", true},
    {"AdditionBeyondTheRange", 1, true, false, std::numeric_limits<qint64>::max(), 0,
     "Quantity is out of range", true},
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, ApplyAdjustment, ::testing::ValuesIn(kAdjustmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lookup is bound to the business: an existing product of another business gets the same error
// as an id that does not exist.
TEST_F(StockAdjustmentTest, ProductOfAnotherBusinessOrMissingIsNotFound) {
    ProductSpec elsewhere;
    elsewhere.stock = 10;
    elsewhere.businessId = insertBusiness(QStringLiteral("Other"));
    const QString foreign = insertProduct(elsewhere);

    for (const QString& productId : {foreign, QStringLiteral("missing")}) {
        try {
            repository()
                .apply(businessId, productId, 1, StockAdjustmentReasons::purchase, std::nullopt)
                .waitForFinished();
            FAIL() << "accepted " << productId.toStdString();
        } catch (const StateException& e) {
            EXPECT_EQ(e.message(), "Product not found");
        }
    }
    // The foreign product would stand at 11 had the delta of 1 reached it.
    EXPECT_EQ(productRow(foreign).stockQty, 10);
    EXPECT_EQ(adjustmentCount(), 0);
}

// The movement goes to other terminals; the product row is not sent again for
// a stock change alone, and its edit time stays that of its last edit.
TEST_F(StockAdjustmentTest, RecordsTheMovementAndLeavesTheProductAsLastEdited) {
    ProductSpec spec;
    spec.stock = 5;
    const QString productId = insertProduct(spec);
    // The product has to start out as synced; otherwise the check at the end could not tell
    // whether the adjustment had marked it for sending.
    markAllSynced(QStringLiteral("products"));
    const QDateTime edited = productRow(productId).updatedAt;
    // The clock moves on after the edit time was read, so an adjustment that touched updatedAt
    // would show a different time.
    clock.set(QDateTime(QDate(2026, 4, 2), QTime(16, 45, 30)));

    repository()
        .apply(businessId, productId, -2, StockAdjustmentReasons::expired, QStringLiteral("  shelf  "),
               QStringLiteral("staff-1"))
        .waitForFinished();

    // value(0) gives a default row when the list is empty, so a missing movement fails the
    // comparisons below instead of reading past the end.
    const StockAdjustment row = db->stockAdjustments().select().result().value(0);
    EXPECT_EQ(row.businessId, businessId);
    EXPECT_EQ(row.productId, productId);
    EXPECT_EQ(row.quantityDelta, -2);
    EXPECT_EQ(row.reasonCode, "expired");
    // The note is stored with its outer spaces; nothing trims it on the way in.
    EXPECT_EQ(row.note, QStringLiteral("  shelf  "));
    EXPECT_EQ(row.userId, QStringLiteral("staff-1"));
    EXPECT_EQ(row.createdAt, clock.now());
    EXPECT_EQ(row.syncStatus, "pending");

    const Product product = productRow(productId);
    EXPECT_EQ(product.stockQty, 3);
    EXPECT_EQ(product.updatedAt, edited);
    EXPECT_EQ(product.syncStatus, "synced");
}

TEST_F(StockAdjustmentTest, BusinessHistoryHoldsTheNewest200NewestFirst) {
    const QString productId = insertProduct({});
    // One row more than the cap, with deltas 1 to 201: keeping the newest 200 leaves 201 down to
    // 2.
    insertHistory(productId, 201);

    QObject context;
    Emissions<QList<StockAdjustmentEntity>> emissions;
    const LiveSubscription subscription =
        repository().watchForBusiness(businessId, &context, emissions.receiver());
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    // This refers into the list of emissions, which grows when the next one arrives and may then
    // move its elements. Copy the rows if they are needed after the second emission.
    const QList<StockAdjustmentEntity>& rows = emissions.values[0];
    ASSERT_EQ(rows.size(), 200);
    EXPECT_EQ(rows.first().quantityDelta, 201);
    EXPECT_EQ(rows.last().quantityDelta, 2); // the oldest one is left out
    EXPECT_EQ(rows.first().productId, productId);
    EXPECT_EQ(rows.first().reasonCode, "purchase");

    // The inserted rows reach 200 seconds ahead of the clock. Without this step the new movement
    // would be older than most of them and would not come first.
    clock.advance(std::chrono::hours(1)); // after the whole history
    repository()
        .apply(businessId, productId, 1000, StockAdjustmentReasons::correctionAdd, std::nullopt)
        .waitForFinished();
    // A second emission without a new subscription shows that a write through another repository
    // object reaches the live query.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(emissions.values[1].first().quantityDelta, 1000);
}

TEST_F(StockAdjustmentTest, ProductHistoryHoldsTheNewest500OfThatProductOnly) {
    const QString productId = insertProduct({});
    const QString otherId = insertProduct({});
    insertHistory(productId, 501);
    // These rows share the times of the first product's oldest three, so their dates alone would
    // not keep them out of the page.
    insertHistory(otherId, 3);

    QObject context;
    Emissions<QList<StockAdjustmentEntity>> emissions;
    const LiveSubscription subscription =
        repository().watchForProduct(businessId, productId, &context, emissions.receiver());
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    const QList<StockAdjustmentEntity>& rows = emissions.values[0];
    // The cap counts the product's own rows: of deltas 1 to 501 the page drops the oldest and ends
    // at 2.
    ASSERT_EQ(rows.size(), 500);
    EXPECT_EQ(rows.first().quantityDelta, 501);
    EXPECT_EQ(rows.last().quantityDelta, 2);
    for (const StockAdjustmentEntity& row : rows)
        ASSERT_EQ(row.productId, productId);
}

// All items of a submission share one transaction. The products are submitted as B, A, C, so that
// rows sorted by name would be told apart from rows in the order given.
TEST_F(StockAdjustmentTest, SeveralProductsAreStoredTogetherOrNotAtAll) {
    ProductSpec spec;
    spec.name = QStringLiteral("B");
    spec.stock = 10;
    const QString b = insertProduct(spec);
    spec.name = QStringLiteral("A");
    spec.stock = 2;
    const QString a = insertProduct(spec);
    spec.name = QStringLiteral("C");
    spec.stock = 9;
    const QString c = insertProduct(spec);

    // A's removal is refused after B's went through: B is not kept.
    try {
        // B would go from 10 to 9 before A fails on 2 - 5. The failure has to undo B's stock as
        // well as its movement row.
        repository()
            .applyAll(businessId, {{b, -1}, {a, -5}, {c, -1}}, StockAdjustmentReasons::damaged, std::nullopt,
                      std::nullopt)
            .waitForFinished();
        FAIL() << "accepted";
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.message(), "Insufficient stock: have 2, cannot remove 5");
    }
    EXPECT_EQ(adjustmentCount(), 0);
    EXPECT_EQ(productRow(b).stockQty, 10);

    // The corrected submission stores each product once, in the order chosen.
    repository()
        .applyAll(businessId, {{b, -1}, {a, -2}, {c, -1}}, StockAdjustmentReasons::damaged,
                  QStringLiteral("shelf"), QStringLiteral("staff-1"))
        .waitForFinished();
    EXPECT_EQ(productRow(b).stockQty, 9);
    EXPECT_EQ(productRow(a).stockQty, 0);
    EXPECT_EQ(productRow(c).stockQty, 8);
    // The three rows are written under the same clock, so rowid, which grows with insertion, is
    // what shows their order.
    const QList<SqlRow> rows =
        rawSelect(QStringLiteral("SELECT product_id, note, user_id FROM stock_adjustments ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(0).toString(), b);
    EXPECT_EQ(rows[1].value(0).toString(), a);
    EXPECT_EQ(rows[2].value(0).toString(), c);
    // The last row is checked to show that the note and the user are not kept for the first
    // product alone.
    EXPECT_EQ(rows[2].value(1).toString(), "shelf");
    EXPECT_EQ(rows[2].value(2).toString(), "staff-1");
}

TEST_F(StockAdjustmentTest, HistoryReadsItsWindowFromTheStoreAndSaysWhenTheCapCutsIt) {
    const QString productId = insertProduct({});
    const QDateTime start = clock.now();
    insertHistory(productId, 205); // one a second from start
    const QString otherBusiness = insertBusiness(QStringLiteral("Other"));
    ProductSpec elsewhere;
    elsewhere.businessId = otherBusiness;
    // The other business has a product but no movements, so an empty page there shows that rows do
    // not cross between businesses.
    insertProduct(elsewhere);

    // newest and oldest are the deltas expected at the two ends of the page; they are not looked
    // at when rows is 0.
    struct Case {
        const char* name;
        StockHistoryQuery query;
        int rows;
        qint64 newest;
        qint64 oldest;
        bool capped;
    };
    // The row at second n has delta n + 1, so seconds 10 to 19 give deltas 11 to 20. With no
    // bounds, 205 rows meet the cap of 200 and deltas 1 to 5 drop out, which sets capped. Starting
    // at second 5 leaves exactly 200 rows, the same page, but nothing was cut and capped stays
    // false. A full page is therefore not enough to set the flag. Naming a product raises the cap
    // to 500, so all 205 rows fit.
    const Case cases[] = {
        // Seconds 10..19: start inclusive, end exclusive.
        {"Window", {businessId, std::nullopt, {start.addSecs(10), start.addSecs(20)}}, 10, 20, 11, false},
        // A bound inside a second counts from the next whole second.
        {"PartSecond",
         {businessId, std::nullopt, {start.addMSecs(9500), start.addMSecs(19500)}},
         10,
         20,
         11,
         false},
        {"WholeHistoryIsCapped", {businessId, std::nullopt, {}}, 200, 205, 6, true},
        {"ExactlyTheCapIsNotCut",
         {businessId, std::nullopt, {start.addSecs(5), std::nullopt}},
         200,
         205,
         6,
         false},
        {"OneProductHasItsOwnCap", {businessId, productId, {}}, 205, 205, 1, false},
        {"OtherBusiness", {otherBusiness, std::nullopt, {}}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StockHistoryPage page = repository().listHistory(c.query).result();
        ASSERT_EQ(page.rows.size(), c.rows);
        EXPECT_EQ(page.capped, c.capped);
        if (c.rows == 0) continue;
        EXPECT_EQ(page.rows.first().quantityDelta, c.newest);
        EXPECT_EQ(page.rows.last().quantityDelta, c.oldest);
    }

    // The live form follows new movements inside its window.
    QObject context;
    Emissions<StockHistoryPage> emissions;
    // The newest existing row is at second 204, so a window opening at second 300 starts out
    // empty, and that empty page must be emitted as well.
    const LiveSubscription subscription = repository().watchHistory(
        {businessId, std::nullopt, {start.addSecs(300), std::nullopt}}, &context, emissions.receiver());
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    EXPECT_TRUE(emissions.values[0].rows.isEmpty());
    // One hour is 3600 seconds after start, well inside the open-ended window.
    clock.advance(std::chrono::hours(1));
    repository()
        .apply(businessId, productId, 3, StockAdjustmentReasons::purchase, std::nullopt)
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    ASSERT_EQ(emissions.values[1].rows.size(), 1);
    EXPECT_EQ(emissions.values[1].rows[0].quantityDelta, 3);
}

TEST(StockAdjustmentReasonsTest, CodesComeInTheirOrderWithTheirDirections) {
    // The order is part of the contract: the stock-in and stock-out lists below are slices of this
    // one.
    EXPECT_EQ(StockAdjustmentReasons::allCodes,
              (QStringList{"purchase", "customer_return", "sale_refund", "received_other", "initial_stock",
                           "correction_add", "pos_sale", "expired", "damaged", "theft", "sold_offline",
                           "disposed", "correction_remove"}));
    // The first six codes add stock and the other seven remove it. A code added to the first group
    // moves the split at 6.
    EXPECT_EQ(StockAdjustmentReasons::stockInCodes, StockAdjustmentReasons::allCodes.mid(0, 6));
    EXPECT_EQ(StockAdjustmentReasons::stockOutCodes, StockAdjustmentReasons::allCodes.mid(6));
}

TEST(StockAdjustmentReasonsTest, LabelsAreEnglishAndUnknownCodesShowThemselves) {
    // Labels are paired with codes by position, so this list has to follow the order of allCodes.
    const QStringList labels{"Purchase / delivery",
                             "Customer return",
                             "Sale refund",
                             "Other receipt",
                             "Opening stock (new product)",
                             "Count correction (add)",
                             "POS sale",
                             "Expired",
                             "Damaged / waste",
                             "Theft / loss",
                             "Sold outside POS",
                             "Disposed / deleted stock",
                             "Count correction (remove)"};
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(StockAdjustmentReasons::label(StockAdjustmentReasons::allCodes[i]), labels[i]);
    // The code "theft" has the label "Theft / loss". Getting "Theft" back for the capitalised form
    // shows that it was treated as unknown.
    EXPECT_EQ(StockAdjustmentReasons::label(QStringLiteral("Theft")), "Theft");
    EXPECT_EQ(StockAdjustmentReasons::label(QStringLiteral("gift")), "gift");
}

} // namespace
