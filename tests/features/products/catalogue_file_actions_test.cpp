/*
 * Runs the catalogue's import, template and exports from the user's action to the toast or shared
 * file that comes of it. The fixture builds CatalogueFileActions on a bare page with stubs for the
 * right to edit and the file chooser; the stubs read the fixture's fields, so a test steers the
 * next call by changing a field. Imports finish later, which is why runImport waits for
 * importFinished before it reads the toast. The menu test drives a whole ProductsListScreen
 * instead, with the share service taken from the platform registry, and the last test reads the
 * text of a stock PDF back.
 */
#include "features/products/presentation/catalogue_file_actions.h"

#include "core/widgets/app_snack_bar.h"
#include "features/products/domain/catalogue_csv.h"
#include "features/products/presentation/catalogue_stock_pdf.h"
#include "features/products/presentation/products_list_screen.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"
#include "platform/platform_failure.h"
#include "platform/platform_registry.h"
#include "support/fake_printing.h"
#include "support/pdf_tools.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace quorvane;
using namespace quorvane::test;
using namespace Qt::StringLiterals;

namespace {

class CatalogueFileActionsTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        page = new QWidget;
        page->resize(800, 600);
        page->show();
        // The stubs capture the fixture and read allowed, picked and pickFailure when they are
        // called, so one object serves several attempts within a test.
        actions = new CatalogueFileActions({scope[productRepositoryProvider].read(), clock,
                                            [this] { return allowed; },
                                            [this](QWidget*) -> std::optional<QString> {
                                                // A set failure wins over picked. The check is
                                                // needed because rethrowing a null exception_ptr is
                                                // undefined.
                                                if (pickFailure) std::rethrow_exception(pickFailure);
                                                return picked;
                                            },
                                            false, &share},
                                           page);
    }
    void TearDown() override { delete page; }

    QString writeFile(const QByteArray& bytes) {
        // One fixed path, truncated on each write, so a later call replaces the file of an earlier
        // one. The file closes as the function returns, which puts the bytes on disk before the
        // import opens it.
        const QString path = dir.filePath(u"catalogue.csv"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // The toast the import left, or none.
    std::optional<std::pair<AppSnackKind, QString>> runImport() {
        // Connected before the import starts, so that an early finish is still counted.
        QSignalSpy finished(actions, &CatalogueFileActions::importFinished);
        EXPECT_TRUE(actions->importCsv(businessId));
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        AppToast* toast = AppSnackBar::current();
        // A toast shown before the import counts as well if it is still up, which the test of a
        // cancelled choice relies on. A hidden one counts as none.
        if (!toast || toast->isHidden()) return std::nullopt;
        return std::pair{toast->kind(), toast->message()};
    }

    qsizetype productCount() {
        // Asks the repository rather than the page, so it counts what was stored.
        return scope[productRepositoryProvider].read()->listByBusiness(businessId).result().size();
    }

    QTemporaryDir dir;
    QWidget* page = nullptr;
    CatalogueFileActions* actions = nullptr;
    FakeShareService share;
    bool allowed = true;
    // An empty value plays a chooser that the user cancelled.
    std::optional<QString> picked;
    std::exception_ptr pickFailure;
};

TEST_F(CatalogueFileActionsTest, AnImportSaysWhatItWroteAndWhichLinesItSkipped) {
    picked = writeFile("name,price,cost_price\nTea,2\nCake,abc\n,3\nPie,4,-1\nJam,1\n");
    const auto toast = runImport();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->first, AppSnackKind::success);
    EXPECT_EQ(toast->second, "Import complete: 2 created, 0 updated, 3 skipped.\nSkipped lines: 3, 4, 5");
    EXPECT_EQ(productCount(), 2);
}

TEST_F(CatalogueFileActionsTest, FilesThatCannotBeImportedWriteNothing) {
    QByteArray tooLarge("name,price\n");
    // The header's 11 bytes come on top of a full allowance, so the file is just 11 bytes too
    // large.
    tooLarge.append(catalogueImportMaxBytes, 'x');
    const struct {
        QByteArray bytes;
        AppSnackKind kind;
        const char* message;
    } cases[] = {
        {"", AppSnackKind::warning, "CSV file is empty."},
        {"# notes only\n", AppSnackKind::warning, "CSV file is empty."},
        {"name;price\nTea;1\n", AppSnackKind::error, "CSV must include at least the name and price columns."},
        {tooLarge, AppSnackKind::error, "Could not import CSV: The file is larger than 20 MB."},
        {"name,price\n\xFF\xFE,1\n", AppSnackKind::error,
         "Could not import CSV: The file is not UTF-8 text."},
        {"name,price\nTea,1\n\"Cut,2\n", AppSnackKind::error,
         "Could not import CSV: A quoted field is not closed (line 3)"},
    };
    // Categories are counted too, since an import can create General on its own. The count is
    // compared with the one before, because the fixture may bring categories along.
    const auto categories = [&] {
        return scope[categoryRepositoryProvider].read()->listByBusiness(businessId).result().size();
    };
    const qsizetype categoriesBefore = categories();
    // The cases share one store, so a product written by one of them would show in the counts
    // after the loop.
    for (const auto& c : cases) {
        picked = writeFile(c.bytes);
        const auto toast = runImport();
        ASSERT_TRUE(toast) << c.message;
        EXPECT_EQ(toast->first, c.kind) << c.message;
        EXPECT_EQ(toast->second, c.message);
    }
    EXPECT_EQ(productCount(), 0);
    EXPECT_EQ(categories(), categoriesBefore);
}

TEST_F(CatalogueFileActionsTest, TheChooserAndTheRightToEditComeFirst) {
    picked = std::nullopt;
    // Planted so that silence can be seen: if the import shows nothing, this toast is still the
    // current one.
    AppSnackBar::info(page, u"before"_s);
    auto toast = runImport();
    EXPECT_EQ(toast->second, "before") << "a cancelled choice says nothing";

    // Without a second text the toast shows the first, "denied". The failed share further down has
    // both, and there the second one, "disk full", is shown.
    pickFailure = std::make_exception_ptr(PlatformCallError(u"denied"_s, std::nullopt));
    toast = runImport();
    EXPECT_EQ(toast->second, "Could not choose CSV file: denied");

    // The stub looks at the failure first, so it must be cleared before picked can take effect.
    pickFailure = nullptr;
    picked = writeFile("name,price\nTea,1\n");
    allowed = false;
    toast = runImport();
    EXPECT_EQ(toast->first, AppSnackKind::error);
    EXPECT_TRUE(toast->second.startsWith(u"Could not import CSV: "_s)) << toast->second.toStdString();
    EXPECT_EQ(productCount(), 0);
}

TEST_F(CatalogueFileActionsTest, ClosingThePageMidImportShowsNothingAndLeavesNoHalf) {
    QByteArray text("name,price,stock\n");
    // With this many rows a partly written import would show as a count between 0 and 2000.
    for (int i = 0; i < 2000; ++i)
        text += "Row " + QByteArray::number(i) + ",1,2\n";
    picked = writeFile(text);
    AppSnackBar::info(page, u"before"_s);
    ASSERT_TRUE(actions->importCsv(businessId));
    delete page;
    // TearDown deletes the page again, and deleting null does nothing.
    page = nullptr;
    // The condition is never true, so this lets the full half second pass for a late result to
    // turn up.
    waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const qsizetype count = productCount();
    // Timing decides whether the import was dropped or completed; both are fine, but nothing in
    // between is.
    EXPECT_TRUE(count == 0 || count == 2000) << count;
    EXPECT_TRUE(!AppSnackBar::current() ||
                AppSnackBar::current()->message() != "Import complete: 2000 created, 0 updated, 0 skipped.");
}

TEST_F(CatalogueFileActionsTest, TheTemplateAndTheExportGoToTheShareSheet) {
    actions->downloadTemplate();
    // Not stored anywhere: the export writes the list it is handed.
    ProductEntity tea;
    tea.id = u"p1"_s;
    tea.name = u"Tea"_s;
    tea.price = 2;
    actions->exportCsv({tea}, {});
    ASSERT_TRUE(waitUntil([&] { return share.shared.size() == 2; }));

    EXPECT_EQ(share.shared[0].bytes, catalogueCsvTemplate());
    // Only the shape of the stamp is checked here; its digits are covered by the tests of the file
    // name functions.
    EXPECT_TRUE(QRegularExpression(u"^product_import_template_\\d{8}_\\d{6}\\.csv$"_s)
                    .match(share.shared[0].fileName)
                    .hasMatch())
        << share.shared[0].fileName.toStdString();
    EXPECT_EQ(share.shared[0].mimeType, "text/csv");
    EXPECT_EQ(share.shared[0].subject, u"Products \u00B7 CSV"_s);
    EXPECT_TRUE(QRegularExpression(u"^products_export_\\d{8}_\\d{6}\\.csv$"_s)
                    .match(share.shared[1].fileName)
                    .hasMatch());
    EXPECT_EQ(share.shared[1].subject, u"Products \u00B7 Export"_s);

    actions->exportPdf({}, {}, u"USD"_s);
    // Read without waiting, since the refusal is shown within the call itself.
    EXPECT_EQ(AppSnackBar::current()->message(), "No products to export.");

    share.failure = std::make_exception_ptr(PlatformCallError(u"E_IO"_s, u"disk full"_s));
    actions->downloadTemplate();
    EXPECT_EQ(AppSnackBar::current()->message(), "Could not download template: disk full");
}

TEST_F(CatalogueFileActionsTest, WithoutAShareSheetTheTemplateWarns) {
    // The rights check and the chooser are left empty too, as the template needs neither.
    CatalogueFileActions bare({scope[productRepositoryProvider].read(), clock, {}, {}, false, nullptr}, page);
    bare.downloadTemplate();
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
    EXPECT_EQ(AppSnackBar::current()->message(), "File sharing is not ready. Fully stop app and run again.");
}

class AdminSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override { return staff.businessId; }
    void signOut() override {}
    // Has to be filled in before the screen is built, since both getters above answer from it.
    StaffEntity staff;
};

TEST_F(CatalogueFileActionsTest, TheMenuExportsTheChosenCategoryWhateverTheSearchAndImportsIntoTheList) {
    auto registered = std::make_shared<FakeShareService>();
    // Registered before the screen exists, because the screen is given no share service of its
    // own. The registry outlives the test, so the last line takes the service out again.
    PlatformRegistry::instance().setShareService(registered);
    const QString drinks = addCategory(u"Drinks"_s);
    addProduct({.name = u"Water"_s, .categoryId = drinks});
    addProduct({.name = u"Cola"_s, .categoryId = drinks});
    addProduct({.name = u"Bread"_s});
    AdminSession session;
    session.staff = StaffEntity{u"ada"_s, businessId, u"Ada"_s, StaffRole::admin, true};
    ProductsListScreen::Actions screenActions;
    screenActions.pickCsvFile = [this](QWidget*) {
        return std::optional(writeFile("name,price\nJuice,3\n"));
    };
    auto* screen = new ProductsListScreen(scope, session, screenActions, page);
    screen->resize(page->size());
    screen->show();
    // The chips follow the stored categories, which load after the screen is shown.
    ASSERT_TRUE(waitUntil([&] { return screen->chips().size() == 3; })) << "All, General and Drinks";
    for (QAbstractButton* chip : screen->chips())
        if (chip->text() == u"Drinks"_s) chip->click();
    // Matches one of the two drinks, so an export that followed the search would lose Water.
    screen->searchField()->setText(u"cola"_s);

    screen->runFileAction(ProductsListScreen::FileAction::exportCsv);
    ASSERT_TRUE(waitUntil([&] { return registered->shared.size() == 1; }));
    // Parsed back, so the check depends on names and categories and not on the layout of the file.
    const CatalogueImportPlan exported = parseCatalogueCsv(QString::fromUtf8(registered->shared[0].bytes));
    QStringList names;
    for (const CatalogueImportRow& row : exported.rows)
        names << row.name + u'/' + row.category.value_or(QString());
    // Cola comes before Water although it was added second, and Bread is left out because it is
    // not in the chosen category.
    EXPECT_EQ(names, (QStringList{u"Cola/Drinks"_s, u"Water/Drinks"_s}));

    screen->runFileAction(ProductsListScreen::FileAction::importCsv);
    ASSERT_TRUE(waitUntil([&] { return !screen->fileActions().isImporting(); }));
    // Back to the first chip, All, and no search; otherwise the filters would hide products.
    // Water, Cola, Bread and the imported Juice make four.
    screen->chips()[0]->click();
    screen->searchField()->clear();
    EXPECT_TRUE(waitUntil([&] { return screen->list().products().size() == 4; }));
    EXPECT_EQ(AppSnackBar::current()->message(), "Import complete: 1 created, 0 updated, 0 skipped.");
    PlatformRegistry::instance().setShareService(nullptr);
}

TEST(CatalogueStockPdfTest, TheStockListReadsBackAsText) {
    // No seconds are given, so the file name below ends in 140700.
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7));
    ProductEntity yam;
    yam.name = u"Yam \u20AC pack"_s;
    yam.sku = u" Y-1 "_s;
    yam.categoryId = u"c1"_s;
    yam.price = 1500;
    yam.stockQty = 12;
    ProductEntity cut;
    cut.name = u"Haircut"_s;
    cut.isService = true;
    cut.isAvailable = false;
    cut.categoryId = u"deleted"_s;
    cut.price = 25;
    cut.stockQty = -2;
    QList<ProductEntity> products{yam, cut};
    // Enough rows to push the table onto a second page. They also enter the totals: 12 - 2 + 60 =
    // 70 in stock, and 61 of 62 available, as only Haircut is switched off.
    for (int i = 0; i < 60; ++i) {
        ProductEntity filler;
        filler.name = u"Filler %1"_s.arg(i);
        filler.stockQty = 1;
        products << filler;
    }

    const QByteArray bytes = catalogueStockPdf(AppLocalizations(AppLanguage::de), products,
                                               {{u"c1"_s, u"Gem\u00FCse"_s}}, u"NGN"_s, now);
    EXPECT_EQ(catalogueStockPdfFileName(now), "product_stock_20260305_140700.pdf");
    PdfTools pdf(bytes);
    EXPECT_GE(pdf.pages(), 2) << "the table carries on over pages";
    // A4 on its side, in points.
    EXPECT_TRUE(pdf.pageSize().contains(u"842 x 595"_s)) << pdf.pageSize().toStdString();
    for (const QString& line : pdf.fonts().split(u'\n').mid(2))
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(u" yes "_s)) << "embedded: " << line.toStdString();
        }

    // Folds line breaks and runs of blanks into single spaces, so a table row can be matched as
    // one string.
    const QString text = pdf.text().simplified();
    EXPECT_TRUE(text.contains(AppLocalizations(AppLanguage::de).productStockExport())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Generated: 2026-03-05 14:07 | Products: 62"_s));
    // The column heads stay English even though the document is made in German; the title and the
    // Ja and Nein cells follow the language.
    for (const char* head : {"Product", "SKU", "Category", "Price", "Stock Qty", "Available"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(head))) << head;
    // The euro sign is written out as EUR, the SKU is trimmed, and the amount keeps the comma for
    // thousands despite the German language.
    EXPECT_TRUE(text.contains(u"Yam EUR pack Y-1 Gem\u00FCse NGN 1,500.00 12 Ja"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Haircut - - NGN 25.00 -2 Nein"_s));
    // None of the texts put in has a question mark, so one here would mean a character was
    // replaced.
    EXPECT_FALSE(text.contains(u'?'));
    EXPECT_TRUE(text.contains(u"Total products 62"_s));
    EXPECT_TRUE(text.contains(u"Total stock qty 70"_s));
    EXPECT_TRUE(text.contains(u"Available products 61"_s));
}

} // namespace
