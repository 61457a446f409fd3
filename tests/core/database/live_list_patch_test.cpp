/*
 * Checks that a live query, which patches the list it holds after a write, ends with the same rows
 * in the same order as a fresh read. The usual path is to subscribe, wait for the first delivery,
 * change the products table, wait for the patched list and compare it with fixed names or a whole
 * read. LiveListPatchTest supplies products and helpers; the fixtures derived from it vary the
 * change, the sort order or the list type. Deliveries arrive queued, so a test has to wait before
 * it concludes that none came.
 */
#include "database_fixture.h"

#include "core/utils/chunked_list.h"

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A live list of one business's products by name, next to a second business
// whose rows it must ignore.
class LiveListPatchTest : public DatabaseTest {
public:
    using DatabaseTest::clock;
    using DatabaseTest::db;
    using DatabaseTest::rawExecute;

    void SetUp() override {
        DatabaseTest::SetUp();
        shop = insertBusiness(QStringLiteral("Shop"));
        other = insertBusiness(QStringLiteral("Other"));
        for (const char* name : {"Apple", "Cherry", "Elder"})
            ids.insert(QString::fromLatin1(name), addProduct(shop, QString::fromLatin1(name)));
        ids.insert(QStringLiteral("Banana"), addProduct(other, QStringLiteral("Banana")));
    }

    QString addProduct(const QString& businessId, const QString& name) {
        auto product = ProductsCompanion::insert(businessId, name, 1.5, clock.now(), clock.now());
        product.id = generateUuid();
        db->products().insert(product).waitForFinished();
        return product.id.value();
    }
    // Assigns the name alone, so the other columns keep their values.
    void rename(const QString& id, const QString& name) {
        ProductsCompanion change;
        change.name = name;
        db->products().write(change, QStringLiteral("id = ?"), {id}).waitForFinished();
    }
    void remove(const QString& id) {
        // The raw DELETE bypasses products(), so the body itself names the table as changed,
        // inside the same transaction.
        db->transaction([id](SqlConnection& c) {
              c.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {id});
              c.markTableChanged(QStringLiteral("products"));
          }).waitForFinished();
    }

    TableQuery byName(int limit = -1) const {
        return {QStringLiteral("business_id = ?"), {shop}, QStringLiteral("name"), limit};
    }
    // Rows pass through unmapped, so a delivery can be compared directly with what readWhole
    // returns. The receiver points at into, which must therefore outlive the returned
    // subscription.
    LiveQuerySubscription watch(Emissions<QList<Product>>& into, int limit = -1) {
        return db->products().watch<Product>(
            byName(limit), [](const Product& row) { return row; }, &context, into.receiver());
    }
    // What reading the list whole gives now.
    QList<Product> readWhole(int limit = -1) {
        // A read sees the writes asked for before it, so this gives the state after the latest
        // change even while the live delivery is still on its way.
        return db->read([this, limit](SqlConnection& c) { return db->products().select(c, byName(limit)); })
            .result();
    }
    static QStringList names(const QList<Product>& rows) {
        QStringList list;
        for (const Product& row : rows)
            list.append(row.name);
        return list;
    }

    QString shop;
    QString other;
    // Ids by the name a product was added under. rename does not touch this map, so ids["Apple"]
    // still finds the row after it became Fig.
    QHash<QString, QString> ids;
    QObject context;
};

// A change with delivers set must cause exactly one delivery, so several writes belong in one
// transaction. expected is not looked at when delivers is false.
struct PatchCase {
    const char* name;
    std::function<void(LiveListPatchTest&)> change;
    bool delivers;
    QStringList expected;
};

class LiveListPatching : public LiveListPatchTest, public ::testing::WithParamInterface<PatchCase> {};

const PatchCase kPatchCases[] = {
    {"InsertGoesWhereTheOrderPutsIt",
     [](auto& t) { t.addProduct(t.shop, QStringLiteral("Date")); },
     true,
     {"Apple", "Cherry", "Date", "Elder"}},
    {"RenameMovesTheRow",
     [](auto& t) { t.rename(t.ids["Apple"], QStringLiteral("Fig")); },
     true,
     {"Cherry", "Elder", "Fig"}},
    {"UpdateInPlace",
     [](auto& t) { t.rename(t.ids["Cherry"], QStringLiteral("Cranberry")); },
     true,
     {"Apple", "Cranberry", "Elder"}},
    {"DeleteDropsTheRow", [](auto& t) { t.remove(t.ids["Cherry"]); }, true, {"Apple", "Elder"}},
    {"RowMovedToAnotherBusinessLeaves",
     [](auto& t) {
         ProductsCompanion move;
         // The row still exists but no longer meets the business_id condition, so the list has to
         // drop it as if it were deleted.
         move.businessId = t.other;
         t.db->products().write(move, QStringLiteral("id = ?"), {t.ids["Elder"]}).waitForFinished();
     },
     true,
     {"Apple", "Cherry"}},
    {"OtherBusinessInsertIsIgnored",
     [](auto& t) { t.addProduct(t.other, QStringLiteral("Aardvark")); },
     false,
     {}},
    {"OtherBusinessUpdateAndDeleteAreIgnored",
     [](auto& t) {
         t.rename(t.ids["Banana"], QStringLiteral("Blueberry"));
         t.remove(t.ids["Banana"]);
     },
     false,
     {}},
    {"RolledBackTransactionDeliversNothing",
     [](auto& t) {
         // Both writes are made before the throw, so changes noted during the transaction must be
         // discarded with it; otherwise Avocado or Zucchini would show up.
         auto failing = t.db->transaction([&t](SqlConnection& c) {
             auto product = ProductsCompanion::insert(t.shop, QStringLiteral("Avocado"), 1, t.clock.now(),
                                                      t.clock.now());
             t.db->products().insert(c, product);
             ProductsCompanion change;
             change.name = QStringLiteral("Zucchini");
             t.db->products().write(c, change, QStringLiteral("id = ?"), {t.ids["Apple"]});
             throw StateException(QStringLiteral("abort"));
         });
         EXPECT_THROW(failing.waitForFinished(), StateException);
     },
     false,
     {}},
    {"UnchangedWriteDeliversNothing",
     [](auto& t) { t.rename(t.ids["Cherry"], QStringLiteral("Cherry")); },
     false,
     {}},
    {"RawWriteShowsOnceItsTableIsAnnounced",
     [](auto& t) {
         t.rawExecute(QStringLiteral("UPDATE products SET name = 'Blackberry' WHERE id = ?"),
                      {t.ids["Elder"]});
         // The notice names the table but no row, so the list has to find out for itself that
         // Elder became Blackberry and now sorts second.
         t.db->notifyTablesChanged({QStringLiteral("products")});
     },
     true,
     {"Apple", "Blackberry", "Cherry"}},
    {"SeveralChangesInOneTransaction",
     [](auto& t) {
         // Four changes, one delivery: Avocado comes in, Apple becomes Fig, Elder becomes
         // Elderberry and Cherry goes, leaving Avocado, Elderberry, Fig.
         t.db->transaction([&t](SqlConnection& c) {
                 auto product = ProductsCompanion::insert(t.shop, QStringLiteral("Avocado"), 1, t.clock.now(),
                                                          t.clock.now());
                 t.db->products().insert(c, product);
                 ProductsCompanion moved;
                 moved.name = QStringLiteral("Fig");
                 t.db->products().write(c, moved, QStringLiteral("id = ?"), {t.ids["Apple"]});
                 ProductsCompanion inPlace;
                 inPlace.name = QStringLiteral("Elderberry");
                 t.db->products().write(c, inPlace, QStringLiteral("id = ?"), {t.ids["Elder"]});
                 // No markTableChanged follows, because the writes through products() above
                 // already announce the table for this transaction.
                 c.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {t.ids["Cherry"]});
             })
             .waitForFinished();
     },
     true,
     {"Avocado", "Elderberry", "Fig"}},
    {"TableEmptiedInOneStatementIsReadWhole",
     [](auto& t) {
         t.db->transaction([](SqlConnection& c) {
                 // Without a WHERE, SQLite can clear the table without visiting its rows, and then
                 // reports no single row changes that a patch could start from.
                 c.execute(QStringLiteral("DELETE FROM products"));
                 c.markTableChanged(QStringLiteral("products"));
             })
             .waitForFinished();
     },
     true,
     {}},
};

TEST_P(LiveListPatching, DeliversWhatAWholeReadGives) {
    const PatchCase& c = GetParam();
    Emissions<QList<Product>> seen;
    auto subscription = watch(seen);
    // The change must come after the first delivery, or it could already be part of that first
    // list.
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    ASSERT_EQ(names(seen.values.first()), QStringList({"Apple", "Cherry", "Elder"}));

    c.change(*this);
    if (!c.delivers) {
        settle(*db);
        EXPECT_EQ(seen.values.size(), 1);
    } else {
        ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));
        settle(*db);
        EXPECT_EQ(seen.values.size(), 2);
        EXPECT_EQ(names(seen.values.last()), c.expected);
        // Compares whole rows, so a stale column other than the name is caught too.
        EXPECT_EQ(seen.values.last(), readWhole());
    }
}

INSTANTIATE_TEST_SUITE_P(, LiveListPatching, ::testing::ValuesIn(kPatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveListPatchTest, LimitedListKeepsItsNewestRowsAcrossInsertsAndDeletes) {
    // Makes four rows for a limit of three, so Elder is outside the list from the start.
    addProduct(shop, QStringLiteral("Date"));
    Emissions<QList<Product>> seen;
    auto subscription = watch(seen, 3);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    ASSERT_EQ(names(seen.values.last()), QStringList({"Apple", "Cherry", "Date"}));

    // Sorting before the last row pushes it out; after it, changes nothing.
    addProduct(shop, QStringLiteral("Banana"));
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));
    EXPECT_EQ(names(seen.values.last()), QStringList({"Apple", "Banana", "Cherry"}));
    addProduct(shop, QStringLiteral("Zucchini"));
    settle(*db);
    EXPECT_EQ(seen.values.size(), 2);

    // A row leaving brings in the next one, which was never held.
    remove(ids["Apple"]);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 3; }));
    EXPECT_EQ(names(seen.values.last()), QStringList({"Banana", "Cherry", "Date"}));
    // Cherry stays in the table but falls past the limit: the order is now Banana, Date, Elder,
    // Yam, Zucchini, and the first three are delivered.
    rename(ids["Cherry"], QStringLiteral("Yam"));
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 4; }));
    EXPECT_EQ(names(seen.values.last()), QStringList({"Banana", "Date", "Elder"}));
    EXPECT_EQ(seen.values.last(), readWhole(3));
}

// The list is patched where it is held; what a subscriber was handed before
// must not change under it.
TEST_F(LiveListPatchTest, ListHandedOutEarlierStaysAsItWas) {
    Emissions<QList<Product>> seen;
    auto subscription = watch(seen);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    // This copy shares its data with the delivered list, so a patch written into shared storage
    // would show up here.
    const QList<Product> first = seen.values.first();
    rename(ids["Cherry"], QStringLiteral("Cranberry"));
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));
    addProduct(shop, QStringLiteral("Banana"));
    remove(ids["Elder"]);
    // The two writes may arrive as one delivery or two, so the wait is for the final content, not
    // a count. Index 1 is known to be the rename, which was awaited on its own.
    ASSERT_TRUE(waitUntil([&] {
        return names(seen.values.last()) == QStringList({"Apple", "Banana", "Cranberry"});
    }));
    EXPECT_EQ(names(first), QStringList({"Apple", "Cherry", "Elder"}));
    EXPECT_EQ(names(seen.values.at(1)), QStringList({"Apple", "Cranberry", "Elder"}));
    EXPECT_EQ(seen.values.last(), readWhole());
}

TEST_F(LiveListPatchTest, TiesKeepTheOrderOfAWholeRead) {
    // Makes five rows called Cherry; renaming Apple makes six. ORDER BY name does not settle their
    // order, and the names look equal in any order, so whole rows are compared to see where the
    // patch put the renamed one.
    for (int i = 0; i < 4; ++i)
        addProduct(shop, QStringLiteral("Cherry"));
    Emissions<QList<Product>> seen;
    auto subscription = watch(seen);
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    rename(ids["Apple"], QStringLiteral("Cherry"));
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 2; }));
    EXPECT_EQ(seen.values.last(), readWhole());
}

// Sort keys of every stored class (text with and without case folding,
// NULL, integers, money) must order patched rows as SQLite orders a read.
class LiveListKeyOrders : public LiveListPatchTest, public ::testing::WithParamInterface<const char*> {
public:
    TableQuery query() const {
        return {QStringLiteral("business_id = ?"), {shop}, QString::fromLatin1(GetParam())};
    }
    void setCode(const QString& id, std::optional<QString> barcode, double price, int stock) {
        ProductsCompanion change;
        change.barcode = std::move(barcode);
        change.price = price;
        change.stockQty = stock;
        db->products().write(change, QStringLiteral("id = ?"), {id}).waitForFinished();
    }
};

TEST_P(LiveListKeyOrders, PatchedListMatchesAWholeRead) {
    Emissions<QList<Product>> seen;
    auto subscription = db->products().watch<Product>(
        query(), [](const Product& row) { return row; }, &context, seen.receiver());
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    const auto whole = [this] {
        return db->read([this](SqlConnection& c) { return db->products().select(c, query()); }).result();
    };
    // Run in turn on one subscription, so each patch builds on the one before. The values tell the
    // orders apart: plain barcode order puts NULL first, then B-100 before b-200 because capitals
    // have lower codes, while NOCASE DESC gives b-200, B-100, NULL. Apple and banana share the
    // price 12.5 after the fifth change, so the name decides between them. NOCASE folds ASCII
    // letters only and leaves the É of ÉLDER as it is.
    const std::vector<std::function<void()>> changes{
        [&] { ids.insert(QStringLiteral("banana"), addProduct(shop, QStringLiteral("banana"))); },
        [&] { setCode(ids["Cherry"], QStringLiteral("b-200"), 0.10, -3); },
        [&] { setCode(ids["Apple"], QStringLiteral("B-100"), 12.5, 40); },
        [&] { ids.insert(QStringLiteral("apple"), addProduct(shop, QStringLiteral("apple"))); },
        [&] { setCode(ids["banana"], std::nullopt, 12.5, 7); },
        [&] { setCode(ids["Apple"], std::nullopt, 2.25, 0); },
        [&] { rename(ids["Elder"], QStringLiteral("ÉLDER")); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        // The patched list arrives queued; on a loaded machine later than a fixed pause.
        const QList<Product> expected = whole();
        // The result is left unchecked because a timeout shows up in the comparisons below, which
        // also print the number of the change.
        waitUntil([&] { return !seen.values.isEmpty() && seen.values.last() == expected; });
        ASSERT_FALSE(seen.values.isEmpty());
        EXPECT_EQ(names(seen.values.last()), names(whole())) << "after change " << i;
        EXPECT_EQ(seen.values.last(), whole()) << "after change " << i;
    }
}

// No name function is given, since these texts hold spaces and commas, which a gtest name may not;
// gtest numbers the cases instead.
INSTANTIATE_TEST_SUITE_P(, LiveListKeyOrders,
                         ::testing::Values("name COLLATE NOCASE", "name DESC", "barcode, name",
                                           "barcode COLLATE NOCASE DESC", "price DESC, name",
                                           "stock_qty, price", "created_at DESC"));

// The same patches on a list held in chunks (of four rows here, so a few
// rows make several): the rows are those of a plain list, and a patch copies
// only the chunks it touched, the rest stay the previous version's objects.
using SmallChunks = ChunkedList<Product, 4>;

struct ChunkPatchCase {
    const char* name;
    QStringList extra; // products added before the list is read
    std::function<void(LiveListPatchTest&)> change;
    QStringList expected;
    int mostCopied; // chunks of the new list that are not the previous one's
};

class LiveListChunkPatching : public LiveListPatchTest, public ::testing::WithParamInterface<ChunkPatchCase> {
public:
    static QStringList namesIn(const SmallChunks& rows) {
        QStringList list;
        for (const Product& row : rows)
            list.append(row.name);
        return list;
    }
    // Looks for each chunk of after among all chunks of before, not just at its own index, because
    // an added or split chunk shifts those behind it. Chunks that merely vanished are not counted,
    // so an empty after gives 0.
    static int copiedChunks(const SmallChunks& before, const SmallChunks& after) {
        int copied = 0;
        for (qsizetype c = 0; c < after.chunkCount(); ++c) {
            bool shared = false;
            for (qsizetype b = 0; b < before.chunkCount() && !shared; ++b)
                shared = SmallChunks::sameChunk(after.chunk(c), before.chunk(b));
            copied += shared ? 0 : 1;
        }
        return copied;
    }
};

// With Apple, Cherry and Elder these make nine rows. Cut every four, they are Apple to Grape, Kiwi
// to Nectarine, and Olive alone. Renaming Apple to Melon takes a row from the first chunk and adds
// one to the second, hence at most 2 copied chunks; adding Aaa touches the first alone.
const QStringList kSixMore{"Grape", "Kiwi", "Lime", "Mango", "Nectarine", "Olive"};

const ChunkPatchCase kChunkPatchCases[] = {
    {"OneFullChunkChangedInPlace",
     {"Grape"},
     [](auto& t) { t.rename(t.ids["Cherry"], QStringLiteral("Cranberry")); },
     {"Apple", "Cranberry", "Elder", "Grape"},
     1},
    {"OneFullChunkGrows",
     {"Grape"},
     [](auto& t) { t.addProduct(t.shop, QStringLiteral("Banana")); },
     {"Apple", "Banana", "Cherry", "Elder", "Grape"},
     1},
    {"RowChangedInPlace",
     kSixMore,
     [](auto& t) { t.rename(t.ids["Lime"], QStringLiteral("Lychee")); },
     {"Apple", "Cherry", "Elder", "Grape", "Kiwi", "Lychee", "Mango", "Nectarine", "Olive"},
     1},
    {"RowMovedAcrossAChunkBoundary",
     kSixMore,
     [](auto& t) { t.rename(t.ids["Apple"], QStringLiteral("Melon")); },
     {"Cherry", "Elder", "Grape", "Kiwi", "Lime", "Mango", "Melon", "Nectarine", "Olive"},
     2},
    {"RowAddedAtTheStart",
     kSixMore,
     [](auto& t) { t.addProduct(t.shop, QStringLiteral("Aaa")); },
     {"Aaa", "Apple", "Cherry", "Elder", "Grape", "Kiwi", "Lime", "Mango", "Nectarine", "Olive"},
     1},
    {"RowAddedAtTheEnd",
     kSixMore,
     [](auto& t) { t.addProduct(t.shop, QStringLiteral("Zucchini")); },
     {"Apple", "Cherry", "Elder", "Grape", "Kiwi", "Lime", "Mango", "Nectarine", "Olive", "Zucchini"},
     1},
    {"ChunkGrownToTwiceItsSizeSplits",
     kSixMore,
     [](auto& t) {
         // These sort between Kiwi and Mango, so a chunk of four grows to nine rows, over twice
         // its size, and splits. Both parts are new objects while the chunks around them stay
         // shared, which gives 2.
         for (const char* name : {"Kumquat", "Lemon", "Lingon", "Loquat", "Lulo"})
             t.addProduct(t.shop, QString::fromLatin1(name));
     },
     {"Apple", "Cherry", "Elder", "Grape", "Kiwi", "Kumquat", "Lemon", "Lime", "Lingon", "Loquat", "Lulo",
      "Mango", "Nectarine", "Olive"},
     2},
    {"RowsRemovedDownToEmpty",
     kSixMore,
     [](auto& t) {
         t.db->transaction([&t](SqlConnection& c) {
                 // The other business keeps its Banana. The bound of 0 means the emptied list may
                 // not hold even one new, empty chunk.
                 c.execute(QStringLiteral("DELETE FROM products WHERE business_id = ?"), {t.shop});
                 c.markTableChanged(QStringLiteral("products"));
             })
             .waitForFinished();
     },
     {},
     0},
};

TEST_P(LiveListChunkPatching, SeesThePlainListsRowsAndSharesWhatItKept) {
    const ChunkPatchCase& c = GetParam();
    for (const QString& name : c.extra)
        ids.insert(name, addProduct(shop, name));
    Emissions<SmallChunks> seen;
    auto subscription = db->products().watch<Product, SmallChunks>(
        byName(), [](const Product& row) { return row; }, &context, seen.receiver());
    ASSERT_TRUE(waitUntil([&] { return seen.values.size() == 1; }));
    // A copy, since later deliveries are appended to seen.values and may move its elements.
    const SmallChunks before = seen.values.first();
    const QStringList namesBefore = namesIn(before);

    c.change(*this);
    const QList<Product> whole = readWhole();
    // Waits for the content, not a count, because a change here may make several writes and so
    // cause several deliveries.
    ASSERT_TRUE(waitUntil([&] { return seen.values.last().toList() == whole; }));
    const SmallChunks& after = seen.values.last();
    EXPECT_EQ(namesIn(after), c.expected);
    EXPECT_EQ(after.size(), whole.size());
    EXPECT_EQ(after.isEmpty(), whole.isEmpty());
    for (qsizetype i = 0; i < whole.size(); ++i)
        EXPECT_EQ(after.at(i), whole.at(i)) << "row " << i;
    EXPECT_LE(copiedChunks(before, after), c.mostCopied);
    // What a screen was handed before stays as it was.
    EXPECT_EQ(namesIn(before), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(, LiveListChunkPatching, ::testing::ValuesIn(kChunkPatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
