/*
 * Checks the reader and the writer of catalogue CSV files on values in memory, without a database.
 * Literal texts go through parseCatalogueCsv, and the resulting plan shows which rows were kept,
 * which lines were skipped and what a missing column turns into. Exported bytes are read back in
 * two ways: by our own parser, for the round trip, and by Python's csv module, so that a mistake
 * made alike in our writer and reader still shows. The second way needs a python3 on the search
 * path.
 */
#include "features/products/domain/catalogue_csv.h"

#include "core/utils/csv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using namespace Qt::StringLiterals;

namespace {

ProductEntity csvProduct(QString id, QString name, double price) {
    ProductEntity p;
    p.id = std::move(id);
    p.businessId = u"b"_s;
    p.name = std::move(name);
    p.price = price;
    p.costPrice = price / 2;
    return p;
}

// Python's own reader, which shares no code with ours.
QList<QStringList> readWithPython(const QByteArray& bytes) {
    // Removes the directory with the file on return, so Python has to be done by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"file.csv"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Flushes the bytes to disk before Python opens the file.
    file.close();
    QProcess python;
    // newline='' leaves line ends to the csv module, so breaks inside quoted cells stay as
    // written. The rows come back as JSON, which carries commas, quotes and line breaks through
    // the pipe unharmed. A blank line arrives as an empty row.
    python.start(u"python3"_s,
                 {u"-c"_s,
                  u"import csv,sys,json\n"
                  "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))"_s,
                  path});
    // If Python can't be started the output is empty and so is the returned list, which the
    // caller's check of the row count catches.
    python.waitForFinished();
    QList<QStringList> out;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        out << cells;
    }
    return out;
}

TEST(CatalogueCsvTest, AmountsArePlainDecimalsWithinRange) {
    // The upper bound is held in hundredths: 1000000000000.01 makes 100000000000001, one more than
    // the bound's 100000000000000, and is refused. With .004 the hundredths round to the bound
    // itself, and the amount comes back unrounded.
    const struct {
        const char* cell;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5},
        {"0", 0.0},
        {"007.10", 7.1},
        {"5.", 5.0},
        {".5", 0.5},
        {"1000000000000", 1e12},
        {"1000000000000.01", std::nullopt},
        {"1000000000000.004", 1000000000000.004}, // its hundredths are the bound's
        {"90071992547409.93", std::nullopt},      // its hundredths pass 2^53
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"1,000", std::nullopt},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"\u0663", std::nullopt}, // an Arabic-Indic three
        {"abc", std::nullopt},
    };
    // Optionals are compared, so an amount of 0 stays distinct from no amount.
    for (const auto& c : cases)
        EXPECT_EQ(plainAmount(QString::fromUtf8(c.cell)), c.value) << c.cell;
}

TEST(CatalogueCsvTest, FilesWithNothingToImportSayWhy) {
    using Kind = CatalogueCsvError::Kind;
    // A note may be indented: a # after blanks still makes the line a comment, and a file of
    // nothing but notes counts as empty.
    const struct {
        const char* text;
        Kind kind;
    } cases[] = {
        {"", Kind::empty},
        {"# only a note\n  # and another\n", Kind::empty},
        {"\nname,price\nTea,1\n", Kind::missingNameOrPrice}, // the blank first line is the header
        {"name;price\nTea;1\n", Kind::missingNameOrPrice},   // one cell per line
        {"name,cost\nTea,1\n", Kind::missingNameOrPrice},
    };
    for (const auto& c : cases) {
        // Parsing without an exception is the failure here. ADD_FAILURE doesn't throw, so the
        // remaining cases still run.
        try {
            parseCatalogueCsv(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const CatalogueCsvError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.text;
        }
    }
}

TEST(CatalogueCsvTest, HeadersAreFoundByTheirAliasesInAnyOrder) {
    const struct {
        const char* header;
        bool cost;
        bool stock;
        bool service;
    } cases[] = {
        {"Name, Price ,Cost Price,Stock,Is Service", true, true, true},
        {"price,name,costprice,stock_qty,service", true, true, true},
        {"name,price,isservice", false, false, true},
        {"name,price,cost  price,stock qty", false, true, false}, // two spaces are not one
    };
    for (const auto& c : cases) {
        const QString header = QString::fromUtf8(c.header);
        QStringList cells;
        // Builds a data row that fits the header. Price is compared whole, not by contains,
        // because "Cost Price" holds the word too and must get 3. The first header gives
        // Tea,4,3,3,yes.
        for (const QString& key : header.split(u','))
            cells << (key.contains(u"name"_s, Qt::CaseInsensitive)                  ? u"Tea"_s
                      : key.trimmed().compare(u"price"_s, Qt::CaseInsensitive) == 0 ? u"4"_s
                      : key.contains(u"service"_s, Qt::CaseInsensitive)             ? u"yes"_s
                                                                                    : u"3"_s);
        const CatalogueImportPlan plan = parseCatalogueCsv(header + u'\n' + cells.join(u','));
        ASSERT_EQ(plan.rows.size(), 1) << c.header;
        const CatalogueImportRow& row = plan.rows.first();
        EXPECT_EQ(row.name, "Tea") << c.header;
        EXPECT_EQ(row.price, 4) << c.header;
        // A missing cost or service column gives nullopt, but a missing stock column gives plain
        // 0.
        EXPECT_EQ(row.cost, c.cost ? std::optional(3.0) : std::nullopt) << c.header;
        EXPECT_EQ(row.stock, c.stock ? 3 : 0) << c.header;
        EXPECT_EQ(row.isService, c.service ? std::optional(true) : std::nullopt) << c.header;
    }

    // With both, stock_qty counts wherever it stands.
    const CatalogueImportPlan both = parseCatalogueCsv(u"stock,name,price,stock_qty\n7,Tea,1,9\n"_s);
    EXPECT_EQ(both.rows.first().stock, 9);
}

TEST(CatalogueCsvTest, BadRowsAreSkippedWithTheLineTheyStartOn) {
    const QString text = u"id,name,description,price,cost_price,stock_qty,is_service\n"
                         ",Tea,\"two\nlines\",2.50,,2.5,maybe\n" // lines 2-3
                         ",,no name,1,,,\n"                      // line 4
                         ",,,,,,\n"                              // blank: not counted
                         ",Cake,,abc,,,\n"                       // line 6
                         ",Pie,,3,-1,,\n"                        // line 7: a negative cost
                         "# a note, not a row\n"
                         ",\"Scone, big\",,\"4\",1e2,,\n" // line 9: an exponent cost
                         ",Bun,,1000000000001,,,\n"       // line 10
                         ",Jam,\"say \"\"hi\"\"\",0.5,,-4,Y\n"_s;
    const CatalogueImportPlan plan = parseCatalogueCsv(text);
    EXPECT_EQ(plan.skippedLines, (QList<int>{4, 6, 7, 9, 10}));
    ASSERT_EQ(plan.rows.size(), 2);
    // A bad price or cost costs the whole row, while a bad stock count or flag only falls back to
    // 0 or false.
    const CatalogueImportRow& tea = plan.rows[0];
    EXPECT_EQ(tea.line, 2);
    EXPECT_EQ(tea.description, "two\nlines");
    EXPECT_EQ(tea.cost, std::nullopt);
    EXPECT_EQ(tea.stock, 0) << "2.5 is not a whole number";
    EXPECT_EQ(tea.isService, false) << "an unreadable flag reads as false";
    EXPECT_EQ(tea.category, std::nullopt) << "no category column";
    const CatalogueImportRow& jam = plan.rows[1];
    EXPECT_EQ(jam.line, 11);
    EXPECT_EQ(jam.description, "say \"hi\"");
    // The parser keeps a negative count; turning it into an opening stock is left to the import.
    EXPECT_EQ(jam.stock, -4);
    EXPECT_EQ(jam.isService, true);
}

TEST(CatalogueCsvTest, TextsComeBackAsTheExportWroteThem) {
    // Blanks, tabs, a carriage return and a byte order mark at the ends of texts, where a reader
    // could easily drop them.
    const QList<std::pair<QString, QString>> cases = {
        {u" Tea "_s, u"two spaces "_s},
        {u"\tCake"_s, u"\ttabbed\t"_s},
        {u"Pie\r"_s, u"\rcarriage"_s},
        {u"\uFEFFBun"_s, u"\uFEFF"_s},
    };
    QList<ProductEntity> products;
    for (const auto& [name, description] : cases) {
        ProductEntity p = csvProduct(u"id"_s + QString::number(products.size()), name, 2);
        p.description = description;
        p.barcode = u" 0042 "_s;
        products << p;
    }
    const CatalogueImportPlan plan = parseCatalogueCsv(QString::fromUtf8(catalogueCsvExport(products, {})));
    ASSERT_EQ(plan.rows.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(plan.rows[i].name, cases[i].first);
        EXPECT_EQ(plan.rows[i].description, cases[i].second);
        EXPECT_EQ(plan.rows[i].barcode, u" 0042 "_s);
        EXPECT_EQ(plan.rows[i].id, u"id"_s + QString::number(i));
    }
    // Numbers and flags are still read with blanks around them; a blank name is none.
    const CatalogueImportPlan typed =
        parseCatalogueCsv(u"name,price,is_service\n  ,1,\nTea, 2.50 , yes \n"_s);
    EXPECT_EQ(typed.skippedLines, QList<int>{2});
    ASSERT_EQ(typed.rows.size(), 1);
    EXPECT_EQ(typed.rows[0].price, 2.5);
    EXPECT_EQ(typed.rows[0].isService, true);
}

TEST(CatalogueCsvTest, ExportQuotesGuardsAndSumsAsSpreadsheetsReadIt) {
    ProductEntity cola = csvProduct(u"p1"_s, u"Cola, \"big\""_s, 12.5);
    cola.description = u"=HYPERLINK(\"http://x\",\"click\")"_s;
    // A SKU of blanks exports as "-", and the padded " S-1 " further down exports trimmed.
    cola.sku = u"  "_s;
    cola.categoryId = u"c1"_s;
    cola.stockQty = -3;
    cola.barcode = u"@sum"_s;
    ProductEntity cut = csvProduct(u"p2"_s, u"-cut"_s, 25);
    cut.isService = true;
    cut.isAvailable = false;
    cut.sku = u" S-1 "_s;
    // This id is not in the category map passed below, so the category cell becomes "-".
    cut.categoryId = u"gone"_s;
    cut.stockQty = 5;
    const QByteArray bytes = catalogueCsvExport({cola, cut}, {{u"c1"_s, u"Drinks"_s}});

    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('\r'));
    const QList<QStringList> rows = readWithPython(bytes);
    // Header, two products, a blank line, the editing note and the metrics line.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].join(u','), catalogueCsvHeader());
    // Texts starting with =, @ or - get an apostrophe in front so that a spreadsheet doesn't run
    // them as formulas. The stock count -3 is a number and stays bare.
    EXPECT_EQ(rows[1],
              (QStringList{u"p1"_s, u"Cola, \"big\""_s, u"'=HYPERLINK(\"http://x\",\"click\")"_s, u"12.50"_s,
                           u"6.25"_s, u"false"_s, u"'@sum"_s, u"-"_s, u"Drinks"_s, u"-3"_s, u"Yes"_s}));
    EXPECT_EQ(rows[2], (QStringList{u"p2"_s, u"'-cut"_s, QString(), u"25.00"_s, u"12.50"_s, u"true"_s,
                                    QString(), u"S-1"_s, u"-"_s, u"5"_s, u"No"_s}));
    EXPECT_TRUE(rows[3].isEmpty());
    EXPECT_TRUE(rows[4].first().startsWith(u"# Edit name"_s));
    // The stock sum is -3 + 5 = 2, and cut is not available, which leaves one.
    EXPECT_EQ(rows[5].join(u','), "# Metrics: total_products=2, total_stock_qty=2, available_products=1");

    // Our reader takes exactly one guard off again, even from text that
    // already started with an apostrophe.
    ProductEntity quoted = csvProduct(u"p3"_s, u"'=1+1"_s, 1);
    const CatalogueImportPlan plan =
        parseCatalogueCsv(QString::fromUtf8(catalogueCsvExport({cola, cut, quoted}, {})));
    // Three products give three rows, so the blank line, the note and the metrics at the end of
    // the file are not taken for products.
    ASSERT_EQ(plan.rows.size(), 3);
    EXPECT_EQ(plan.rows[0].name, cola.name);
    EXPECT_EQ(plan.rows[0].description, cola.description);
    EXPECT_EQ(plan.rows[0].barcode, "@sum");
    EXPECT_EQ(plan.rows[1].name, "-cut");
    EXPECT_EQ(plan.rows[2].name, "'=1+1");
}

TEST(CatalogueCsvTest, FileNamesCarryTheLocalTimeStamp) {
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(catalogueTemplateFileName(now), "product_import_template_20260305_140709.csv");
    EXPECT_EQ(catalogueExportFileName(now), "products_export_20260305_140709.csv");
}

} // namespace
