/*
 * Imports catalogue files into the fixture's database and checks what is stored afterwards. A text
 * becomes a plan in parseCatalogueCsv, ProductRepositoryImpl::importCatalogue writes the plan, and
 * the helpers read products, categories and stock movements back, partly with plain SQL. Together
 * the tests pin down which rows update and which create, what a blank cell means as opposed to a
 * missing column, when stock is counted, and that a failed import leaves nothing behind. Several
 * export the result again and compare the bytes, so a value lost on the way shows up without a
 * check of its own.
 */
#include "core/database/daos/product_dao.h"
#include "features/products/data/product_repository_impl.h"
#include "features/products/domain/catalogue_csv.h"

#include "features/catalogue_fixture.h"

#include <algorithm>

using namespace quorvane;
using namespace quorvane::test;
using namespace Qt::StringLiterals;

namespace {

class CatalogueImportTest : public CatalogueTest {
protected:
    CatalogueImportCounts import(const QString& text, bool restaurant = false) {
        // A new repository for each call, so that nothing but the database carries over from one
        // import to the next. result() blocks until the import is done and throws if it failed.
        ProductRepositoryImpl products(*db);
        return products.importCatalogue(businessId, parseCatalogueCsv(text), restaurant, clock.now())
            .result();
    }

    QList<ProductEntity> products() {
        QList<ProductEntity> list = ProductRepositoryImpl(*db).listByBusiness(businessId).result();
        // Sorted by name, so that two exports of the same store can be compared byte by byte. A
        // test about the stored order must call listByBusiness itself.
        std::sort(list.begin(), list.end(),
                  [](const ProductEntity& a, const ProductEntity& b) { return a.name < b.name; });
        return list;
    }

    ProductEntity named(const QString& name) {
        for (const ProductEntity& p : products())
            if (p.name == name) return p;
        // Records the failure and hands back an empty product, so the caller's next checks fail
        // too instead of crashing.
        ADD_FAILURE() << "no product " << name.toStdString();
        return {};
    }

    QHash<QString, QString> categoryNames() {
        // Maps id to name, the form catalogueCsvExport takes its categories in.
        QHash<QString, QString> names;
        for (const Category& c : db->categories().select(u"business_id = ?"_s, {businessId}).result())
            names.insert(c.id, c.name);
        return names;
    }

    QString addCategory(const QString& name) {
        // The id is made here so that it can be returned without reading the row back. Waiting for
        // the insert makes sure that an import started next finds the category.
        const QString id = generateUuid();
        auto companion = CategoriesCompanion::insert(businessId, name, clock.now());
        companion.id = id;
        db->categories().insert(companion).waitForFinished();
        return id;
    }

    // SQL can't bind a table name, so it is joined into the text; the callers pass literals. Rows
    // of other businesses are counted as well.
    qint64 count(const QString& table) { return rawValue(u"SELECT COUNT(*) FROM "_s + table).toLongLong(); }
};

TEST_F(CatalogueImportTest, TheTemplateGivesASampleProductWithOpeningStockAndAService) {
    const CatalogueImportCounts counts = import(QString::fromUtf8(catalogueCsvTemplate()));
    EXPECT_EQ(counts.created, 2);
    EXPECT_EQ(counts.updated, 0);

    const QHash<QString, QString> names = categoryNames();
    // The store starts without categories, so the single one found here was made by the import.
    ASSERT_EQ(names.size(), 1);
    const QString general = names.keys().first();
    EXPECT_EQ(names.value(general), "General");
    EXPECT_EQ(rawValue(u"SELECT icon_name FROM categories"_s).toString(), "restaurant");

    const ProductEntity sample = named(u"Sample Product"_s);
    EXPECT_EQ(sample.description, "Simple product description");
    EXPECT_EQ(sample.price, 100);
    EXPECT_EQ(sample.costPrice, 60);
    EXPECT_EQ(sample.stockQty, 25);
    EXPECT_EQ(sample.categoryId, general);
    EXPECT_EQ(sample.sku, "SKU-001");
    EXPECT_TRUE(sample.tracksStock);
    EXPECT_TRUE(sample.isAvailable);
    const QList<SqlRow> movements =
        rawSelect(u"SELECT product_id, quantity_delta, reason_code, note, user_id FROM stock_adjustments"_s);
    // One movement for two products: the service has no opening stock and leaves none.
    ASSERT_EQ(movements.size(), 1);
    EXPECT_EQ(movements[0].value(0).toString(), sample.id);
    EXPECT_EQ(movements[0].value(1).toLongLong(), 25);
    EXPECT_EQ(movements[0].value(2).toString(), "initial_stock");
    EXPECT_EQ(movements[0].value(3).toString(), "CSV import");
    EXPECT_TRUE(movements[0].value(4).isNull());

    // "Services" is no category of the business: General, and never stock-tracked.
    const ProductEntity service = named(u"Service Item"_s);
    EXPECT_TRUE(service.isService);
    EXPECT_FALSE(service.tracksStock);
    EXPECT_EQ(service.stockQty, 0);
    EXPECT_EQ(service.costPrice, 0);
    EXPECT_EQ(service.categoryId, general);

    // A second run finds General again and makes no second one.
    import(QString::fromUtf8(catalogueCsvTemplate()));
    EXPECT_EQ(count(u"categories"_s), 1);
    // The template's rows match no stored product, so a second run adds its two again, 2 + 2 = 4,
    // while General is found by its name.
    EXPECT_EQ(count(u"products"_s), 4);
}

TEST_F(CatalogueImportTest, ExportImportExportGivesTheSameFile) {
    // The file below writes these as drinks, BAKERY and Drinks; category names match whatever
    // their case.
    const QString drinks = addCategory(u"Drinks"_s);
    const QString bakery = addCategory(u"Bakery"_s);
    import(u"name,description,price,cost_price,is_service,barcode,category,stock_qty\n"
           "\"Cola, big\",\"=HYPERLINK(\"\"http://x\"\")\",12.5,3,no,@5449000000996,drinks,4\n"
           "-Scone,,2,,no,,BAKERY,0\n"
           "Delivery,\"fast\nand cheap\",5,0,yes,,Drinks,9\n"_s);
    // Taken after the first import, so the file carries the stored ids. That is why the next
    // import updates three products and creates none.
    const QByteArray first = catalogueCsvExport(products(), categoryNames());

    const CatalogueImportCounts again = import(QString::fromUtf8(first));
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(again.updated, 3);
    EXPECT_EQ(catalogueCsvExport(products(), categoryNames()), first);
    EXPECT_EQ(named(u"-Scone"_s).categoryId, bakery);
    EXPECT_EQ(named(u"Cola, big"_s).stockQty, 4) << "stock is left to adjustments";
    EXPECT_EQ(named(u"Cola, big"_s).categoryId, drinks);
    // Only Cola's opening 4 left a movement. Scone had 0, Delivery is a service whose 9 is
    // ignored, and the second import adds none.
    EXPECT_EQ(count(u"stock_adjustments"_s), 1);
}

// Exported from one catalogue and imported into an empty one, then read back
// again: every text comes back as it was, a blank SKU as none, not "-".
TEST_F(CatalogueImportTest, AnExportImportsIntoTheSameCatalogueWhateverItsTexts) {
    const QString drinks = addCategory(u"Drinks"_s);
    // The texts start with the signs that the export guards, hold quotes and line breaks, or use
    // other scripts and emoji. An empty barcode or SKU here stands for none.
    const struct {
        QString name;
        QString description;
        QString barcode;
        QString sku;
    } cases[] = {
        {u"ab\"c,d\"e"_s, u"say \"hi\", then go"_s, u"123"_s, u"Q-\"1\""_s},
        {u"Cola, big"_s, u"two\nlines\r\nand CRLF"_s, u""_s, u""_s},
        {u"=SUM(A1:A2)"_s, u"+44 20 7946"_s, u"-5"_s, u"@sku"_s},
        {u"-Scone"_s, u"@home"_s, u"=1"_s, u"-S"_s},
        {u"\tTabbed\tname"_s, u"\tx"_s, u""_s, u"T\t1"_s},
        {u"\u0642\u0647\u0648\u0629 \u0639\u0631\u0628\u064a\u0629"_s,
         u"\u0645\u0639 \u062d\u0644\u064a\u0628"_s, u"\u0661\u0662\u0663"_s, u"\u0639-1"_s},
        {u"Cake \U0001F370\u2615"_s, u"\U0001F600"_s, u""_s, u"\U0001F370"_s},
        {u"'quoted'"_s, u"'=not a formula"_s, u"''"_s, u"'"_s},
    };
    QList<ProductEntity> source;
    for (const auto& c : cases) {
        ProductEntity p;
        // Ids the store has never seen, so the rows create products instead of updating some.
        p.id = u"elsewhere-"_s + QString::number(source.size());
        p.name = c.name;
        p.description = c.description;
        p.barcode = c.barcode.isEmpty() ? std::nullopt : std::optional<QString>(c.barcode);
        p.sku = c.sku.isEmpty() ? std::nullopt : std::optional<QString>(c.sku);
        p.price = 12.5;
        p.costPrice = 3;
        // The category's id means nothing in the target store. Only the name Drinks travels in the
        // file, and it has to lead to the local category.
        p.categoryId = u"their-drinks"_s;
        p.stockQty = 4;
        p.isAvailable = true;
        source << p;
    }
    const QByteArray file = catalogueCsvExport(source, {{u"their-drinks"_s, u"Drinks"_s}});

    EXPECT_EQ(import(QString::fromUtf8(file)).created, int(std::size(cases)));
    for (const ProductEntity& want : source) {
        SCOPED_TRACE(want.name.toStdString());
        // Found by name, because a new product need not keep the id from the file; this needs the
        // names in the table to differ.
        const ProductEntity got = named(want.name);
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.barcode, want.barcode);
        EXPECT_EQ(got.sku, want.sku);
        EXPECT_EQ(got.price, 12.5);
        EXPECT_EQ(got.costPrice, 3);
        EXPECT_EQ(got.categoryId, drinks);
        EXPECT_EQ(got.stockQty, 4);
    }

    // Read back into itself with no edit: nothing changes.
    const QByteArray stored = catalogueCsvExport(products(), categoryNames());
    const CatalogueImportCounts again = import(QString::fromUtf8(stored));
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(again.updated, int(std::size(cases)));
    EXPECT_EQ(catalogueCsvExport(products(), categoryNames()), stored);
}

TEST_F(CatalogueImportTest, AnUpdateKeepsWhatTheFileDoesNotSay) {
    const QString drinks = addCategory(u"Drinks"_s);
    const QString id = insertProduct({.name = u"Tea"_s, .stock = 7, .categoryId = drinks});
    // Written straight to the table, where cost_price is in hundredths: 120 reads back as 1.2.
    rawExecute(u"UPDATE products SET description = 'Green', cost_price = 120, barcode = '123', "
               "sku = 'T-1', is_service = 0 WHERE id = ?"_s,
               {id});

    // Without description, category or service columns, and with blank cost and barcode.
    EXPECT_EQ(import(u"id,name,price,cost_price,barcode\n"_s + id + u",Green tea,3.5,,\n"_s).updated, 1);
    // A blank cost or barcode keeps the stored value on an update. For a new product a blank cost
    // becomes the price instead.
    ProductEntity tea = named(u"Green tea"_s);
    EXPECT_EQ(tea.description, "Green");
    EXPECT_EQ(tea.categoryId, drinks);
    EXPECT_FALSE(tea.isService);
    EXPECT_TRUE(tea.tracksStock);
    EXPECT_EQ(tea.costPrice, 1.2);
    EXPECT_EQ(tea.barcode, "123");
    EXPECT_EQ(tea.price, 3.5);
    EXPECT_EQ(tea.stockQty, 7);
    EXPECT_EQ(tea.sku, "T-1");

    // Columns that are there but empty clear the description, move to General
    // and make it a service, which stops counting stock.
    import(u"id,name,price,description,category,is_service\n"_s + id + u",Green tea,3.5,,,yes\n"_s);
    tea = named(u"Green tea"_s);
    EXPECT_EQ(tea.description, std::nullopt);
    EXPECT_EQ(categoryNames().value(tea.categoryId.value_or(QString())), "General");
    EXPECT_TRUE(tea.isService);
    EXPECT_FALSE(tea.tracksStock);
    // The count stays stored even though it is no longer tracked.
    EXPECT_EQ(tea.stockQty, 7);
}

TEST_F(CatalogueImportTest, RowsMatchTheProductsStoredWhenTheImportRuns) {
    const QString stored = insertProduct({.name = u"Tea"_s});
    const QString otherBusiness = insertBusiness(u"Other"_s);
    // Belongs to another business, so its id in the file must not match. The row becomes a new
    // product with an id of its own, and the foreign product stays untouched.
    const QString foreign = insertProduct({.name = u"Theirs"_s, .businessId = otherBusiness});

    const CatalogueImportCounts counts = import(u"id,name,price\n"_s + stored + u",Tea 1,1\n"_s + stored +
                                                u",Tea 2,2\n"_s + foreign + u",Mine,3\n"_s);
    // Both rows with the same id count as updates, though only the later one is left to see.
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(named(u"Tea 2"_s).id, stored) << "the later row wins";
    EXPECT_EQ(named(u"Mine"_s).businessId, businessId);
    EXPECT_NE(named(u"Mine"_s).id, foreign);
    EXPECT_EQ(productRow(foreign).name, "Theirs");
}

// The sale screen shows products in the order the shop made them: a file's
// rows, all written in one second, must still come in file order.
TEST_F(CatalogueImportTest, NewProductsAreListedInFileOrderAfterThoseMadeBefore) {
    const QString made = insertProduct({.name = u"Made by hand"_s});
    // Puts the handmade product clearly before the import, which runs at the clock's new time.
    clock.advance(std::chrono::minutes(5));
    QString text = u"id,name,price\n"_s + made + u",Made by hand,4\n"_s;
    QStringList names{u"Made by hand"_s};
    // Names whose random ids would sort them any other way.
    for (const char* name : {"Zucchini", "Apple", "Mango", "Bread", "Tea", "Kiwi", "Fig", "Yam"}) {
        // No id in the first column makes each of these a new product. The handmade one comes
        // first in the file and is only updated, so eight are created, not nine.
        text += u",%1,1\n"_s.arg(QLatin1String(name));
        names << QLatin1String(name);
    }
    ASSERT_EQ(import(text).created, 8);

    // Goes around the products() helper, whose sorting by name would hide the order under test.
    QStringList listed;
    for (const ProductEntity& p : ProductRepositoryImpl(*db).listByBusiness(businessId).result())
        listed << p.name;
    EXPECT_EQ(listed, names);
    // File order must not be reached by giving later rows a creation time that lies ahead of the
    // clock.
    EXPECT_LE(rawValue(u"SELECT MAX(created_at) FROM products"_s).toLongLong(),
              clock.now().toSecsSinceEpoch())
        << "no product is made in the future";
}

TEST_F(CatalogueImportTest, NewProductsCountStockByEditionAndNeverForAService) {
    // A shop tracks whatever is not a service, and a negative count opens at 0. A restaurant
    // tracks a product only when the file gives it a positive count: 5 is tracked, 0 and -4 are
    // not. A service is untracked in both.
    const struct {
        bool restaurant;
        const char* stock;
        const char* service;
        bool tracks;
        qint64 stockQty;
    } cases[] = {
        {false, "5", "no", true, 5},   {false, "0", "no", true, 0},  {false, "-4", "no", true, 0},
        {false, "5", "yes", false, 0}, {true, "5", "no", true, 5},   {true, "0", "no", false, 0},
        {true, "-4", "no", false, 0},  {true, "5", "yes", false, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        // The cases share one store, so each needs a name of its own to be found again.
        const QString name = u"Item %1"_s.arg(++row);
        import(u"name,price,stock,service\n%1,2,%2,%3\n"_s.arg(name, QString::fromUtf8(c.stock),
                                                               QString::fromUtf8(c.service)),
               c.restaurant);
        const ProductEntity p = named(name);
        EXPECT_EQ(p.tracksStock, c.tracks) << row;
        EXPECT_EQ(p.stockQty, c.stockQty) << row;
        EXPECT_EQ(p.costPrice, 2) << row << ": a blank cost is the price";
    }
    // Two of the eight cases open with stock, the plain 5 in each edition. An opening count of 0
    // writes no movement.
    EXPECT_EQ(count(u"stock_adjustments"_s), 2);
}

TEST_F(CatalogueImportTest, AFailureHalfWayLeavesTheStoreAsItWas) {
    const QString kept = insertProduct({.name = u"Kept"_s});
    // Stands in for a full disk halfway through the file, behind the rename and 499 new rows.
    // ABORT undoes just the failing statement, so taking back the rows before it is up to the
    // import.
    rawExecute(u"CREATE TRIGGER fail_row_500 BEFORE INSERT ON products WHEN NEW.name = 'Row 500' "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    QString text = u"id,name,price,stock_qty\n"_s + kept + u",Renamed,9,0\n"_s;
    for (int i = 1; i <= 1000; ++i)
        text += u",Row %1,1.5,3\n"_s.arg(i);

    // Kept in a variable so that it is still alive while the future is waited for.
    ProductRepositoryImpl repository(*db);
    QFuture<CatalogueImportCounts> done =
        repository.importCatalogue(businessId, parseCatalogueCsv(text), false, clock.now());
    // Waiting rethrows the exception that the import ended with.
    EXPECT_THROW(done.waitForFinished(), std::exception);

    // Kept is the one product left, and its old name below shows that the update was taken back
    // together with the inserts.
    EXPECT_EQ(count(u"products"_s), 1);
    EXPECT_EQ(productRow(kept).name, "Kept");
    EXPECT_EQ(count(u"categories"_s), 0) << "not even General";
    EXPECT_EQ(count(u"stock_adjustments"_s), 0);
}

} // namespace
