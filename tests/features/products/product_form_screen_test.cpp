#include "features/products/presentation/product_form_screen.h"

#include "core/database/app_database.h"
#include "core/utils/local_asset_paths.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "features/products/presentation/product_form_controller.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"
#include "support/member_session.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ProductFormTest : public PosTest {
protected:
    // The configuration is a parameter so that a derived fixture can run the same form in another
    // edition.
    explicit ProductFormTest(AppConfig config = AppConfig::retail())
        : PosTest(std::move(config)) {}

    // The session needs the id of a staff row that exists for the business, because the stock
    // movement of a new product is later compared with it.
    void SetUp() override {
        PosTest::SetUp();
        const QString adminId =
            rows(QStringLiteral("SELECT id FROM staff_users WHERE business_id = ?"), {businessId})
                .value(0)
                .value(QStringLiteral("id"))
                .toString();
        session.staff = StaffEntity{adminId, businessId, QStringLiteral("Ada"), StaffRole::admin, true};
    }

    // Blocks on the future's result, so a test reads the tables as they stand after its last
    // finished step.
    QList<SqlRow> rows(const QString& sql, const QVariantList& params = {}) {
        return scope[databaseProvider].read()->customSelect(sql, params).result();
    }

    // Shows a new form in place of any earlier one and returns once its body has left "loading".
    // Without a product id the form is for a new product. The actions capture this and read the
    // fixture's members when they are called, so a test may set scanned, picked or cameraPicker
    // after opening.
    ProductFormScreen* open(const std::optional<QString>& productId = std::nullopt, int width = 1000) {
        ProductFormScreen::Actions actions;
        actions.close = [this] { ++closes; };
        actions.scanBarcode = [this](QWidget*, std::function<void(const std::optional<QString>&)> done) {
            done(scanned);
        };
        actions.pickImage = [this](QWidget*, ProductImageSource source) {
            if (source == ProductImageSource::camera && !cameraPicker)
                throw std::runtime_error("No camera image picker on this platform");
            return picked;
        };
        form = std::make_unique<ProductFormScreen>(scope, session, businessId, productId, actions);
        form->resize(width, 800);
        form->show();
        EXPECT_TRUE(waitUntil([&] { return form->bodyName() != "loading"; }));
        return form.get();
    }
    // Replaces the whole text without key events. Tests of what a user can type or paste use QTest
    // on the line edit instead.
    void type(const char* field, const QString& text) { form->field(field)->lineEdit()->setText(text); }
    // Saving goes on after form->save() returns, so the wait is needed before a test reads the
    // database or closes.
    void save() {
        form->save();
        EXPECT_TRUE(waitUntil([&] { return !form->controller().isSaving(); }));
    }
    QList<ProductEntity> stored() {
        return scope[productRepositoryProvider].read()->listByBusiness(businessId).result();
    }

    // The open form sees changes made here: a test can change the role after open() and the next
    // save is judged by it.
    MemberSession session;
    std::unique_ptr<ProductFormScreen> form;
    // Goes up by one each time the form asks to be closed, so 1 stands for a save that went
    // through and 0 for a page that stayed open.
    int closes = 0;
    // Without a value it plays a scanner that was closed before it read a code.
    std::optional<QString> scanned;
    std::optional<QString> picked;
    bool cameraPicker = true;
};

// Follows one new product from the typed texts to its rows. The name loses its outer spaces, the
// blank SKU and the untouched description become NULL, and the missing cost becomes 0.
TEST_F(ProductFormTest, ANewProductWithOpeningStockIsStoredWithOneMovement) {
    open();
    EXPECT_TRUE(form->trackSwitch()->isChecked());
    EXPECT_EQ(form->field("productStock")->text(), "0");
    type("productName", QStringLiteral("  Flour "));
    type("productPrice", QStringLiteral("12."));
    type("productStock", QStringLiteral("12"));
    type("productSku", QStringLiteral("   "));
    save();
    ASSERT_EQ(closes, 1);

    const QList<SqlRow> products =
        rows(QStringLiteral("SELECT id, name, price, cost_price, stock_qty, sku, description FROM products "
                            "WHERE business_id = ?"),
             {businessId});
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].value("name").toString(), "Flour");
    // Amounts are stored in hundredths: "12." is read as 12.00 and stored as 1200.
    EXPECT_EQ(products[0].value("price").toLongLong(), 1200);
    EXPECT_EQ(products[0].value("cost_price").toLongLong(), 0);
    EXPECT_EQ(products[0].value("stock_qty").toLongLong(), 12);
    EXPECT_TRUE(products[0].value("sku").isNull());
    EXPECT_TRUE(products[0].value("description").isNull());
    const QList<SqlRow> moves =
        rows(QStringLiteral("SELECT quantity_delta, reason_code, note, user_id FROM stock_adjustments "
                            "WHERE product_id = ?"),
             {products[0].value("id")});
    // The opening stock is written with the product as a single movement of the full 12, under the
    // id of the signed-in member.
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].value("quantity_delta").toLongLong(), 12);
    EXPECT_EQ(moves[0].value("reason_code").toString(), "initial_stock");
    EXPECT_EQ(moves[0].value("note").toString(), "Opening stock when product was created");
    EXPECT_EQ(moves[0].value("user_id").toString(), session.staff->id);
}

TEST_F(ProductFormTest, FieldChecksStopTheSaveWithTheirMessages) {
    open();
    // What reaches the fields: digits and one point; digits only for stock.
    QGuiApplication::clipboard()->setText(QStringLiteral("1,50"));
    // Pasted text is cut at the first character that does not fit, so "1,50" leaves "1" and not
    // "150".
    QTest::keySequence(form->field("productPrice")->lineEdit(), QKeySequence::Paste);
    EXPECT_EQ(form->field("productPrice")->text(), "1");
    // Typed keys are judged one at a time: after "1" the letter and the minus are refused, ".5"
    // gives "1.5", the second point is refused and the 2 makes "1.52".
    QTest::keyClicks(form->field("productPrice")->lineEdit(), QStringLiteral("a-.5.2"));
    EXPECT_EQ(form->field("productPrice")->text(), "1.52");
    // The stock field starts with "0", so the one accepted key makes "04".
    QTest::keyClicks(form->field("productStock")->lineEdit(), QStringLiteral("-4a"));
    EXPECT_EQ(form->field("productStock")->text(), "04");

    type("productPrice", QStringLiteral("."));
    type("productStock", QStringLiteral("99999999999999999999"));
    form->save();
    EXPECT_EQ(form->field("productName")->errorText(), "Required");
    EXPECT_EQ(form->field("productPrice")->errorText(), "Invalid");
    EXPECT_EQ(form->field("productStock")->errorText(), "Whole number");
    type("productPrice", QString());
    form->save();
    EXPECT_EQ(form->field("productPrice")->errorText(), "Required");
    // Gives a write that was started by mistake time to land before the table is checked.
    QTest::qWait(20);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(closes, 0);
}

// One amount typed into one field. The field's name also decides which column the test reads back.
struct AmountCase {
    const char* name;
    const char* field;
    const char* text;
    std::optional<qint64> storedHundredths; // none: "Invalid" under the field, nothing stored
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ProductFormTest already has.
class ProductFormAmounts : public ProductFormTest, public ::testing::WithParamInterface<AmountCase> {};

// A price or cost past the bound would make every line of it inexact.
TEST_P(ProductFormAmounts, AreStoredExactlyOrRefusedUnderTheirField) {
    const AmountCase& c = GetParam();
    open();
    type("productName", QStringLiteral("Gold bar"));
    // A valid price comes first, so that a cost case can fail only because of its cost. A price
    // case overwrites it in the next step.
    type("productPrice", QStringLiteral("1"));
    type(c.field, QString::fromLatin1(c.text));
    save();
    // The string_view makes this a comparison of texts; two plain char pointers would be compared
    // by address.
    const QString column = c.field == std::string_view("productPrice") ? "price" : "cost_price";
    // The column name is put in with arg() because SQL placeholders can stand only for values.
    const QList<SqlRow> products =
        rows(QStringLiteral("SELECT %1 FROM products WHERE business_id = ?").arg(column), {businessId});
    if (c.storedHundredths) {
        EXPECT_EQ(form->field(c.field)->errorText(), "");
        ASSERT_EQ(products.size(), 1);
        EXPECT_EQ(products[0].value(column).toLongLong(), *c.storedHundredths);
        EXPECT_EQ(closes, 1);
    } else {
        EXPECT_EQ(form->field(c.field)->errorText(), "Invalid");
        EXPECT_TRUE(products.isEmpty());
        EXPECT_EQ(closes, 0);
    }
}

// The bound is 1,000,000,000,000.00, or 10^14 hundredths, and is itself accepted.
// 90071992547409.93 is 9007199254740993 hundredths, one more than 2^53, which a double cannot hold
// exactly. The scanned barcode reads as about 4 * 10^12, so it is over the bound as well.
const AmountCase kAmountCases[] = {
    {"PriceAtTheBound", "productPrice", "1000000000000", 100'000'000'000'000},
    {"PriceOneCentOver", "productPrice", "1000000000000.01", std::nullopt},
    {"PriceNearTwoTo53", "productPrice", "90071992547409.93", std::nullopt},
    {"CostAtTheBound", "productCost", "1000000000000.00", 100'000'000'000'000},
    {"CostOneCentOver", "productCost", "1000000000000.01", std::nullopt},
    {"CostNearTwoTo53", "productCost", "90071992547409.93", std::nullopt},
    {"ABarcodeScannedIntoThePrice", "productPrice", "4006381333931", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(, ProductFormAmounts, ::testing::ValuesIn(kAmountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProductFormTest, AServiceIsSavedUntrackedWithoutAMovement) {
    open();
    // This 7 must not survive the service switch: the product is stored with stock 0 and no
    // movement.
    type("productStock", QStringLiteral("7"));
    form->serviceSwitch()->setChecked(true);
    // isVisibleTo() asks whether the widget itself is hidden within the form, whatever the state
    // of the window.
    EXPECT_FALSE(form->trackSwitch()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->field("productStock")->isVisibleTo(form.get()));
    form->serviceSwitch()->setChecked(false);
    // Tracking stays off until switched on again.
    EXPECT_TRUE(form->trackSwitch()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->trackSwitch()->isChecked());
    form->serviceSwitch()->setChecked(true);
    type("productName", QStringLiteral("Repair"));
    type("productPrice", QStringLiteral("30"));
    save();
    ASSERT_EQ(closes, 1);
    const ProductEntity product = stored().value(0);
    EXPECT_TRUE(product.isService);
    EXPECT_FALSE(product.tracksStock);
    EXPECT_EQ(product.stockQty, 0);
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM stock_adjustments")).isEmpty());
}

// The picture is scaled to fit with its proportions kept: 3000 x 2000 becomes 1200 x 800, a factor
// of 0.4 on both sides.
TEST_F(ProductFormTest, APickedPhotoIsStoredAsASmallerJpegUnderTheImageFolder) {
    QTemporaryDir dir;
    picked = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(*picked));
    open();
    // Runs the event loop until the pick is done, so the path can be read on the next line.
    QCoro::waitFor(form->pickImage(ProductImageSource::gallery));
    ASSERT_TRUE(form->imagePath().has_value());
    EXPECT_TRUE(form->imagePath()->startsWith("product_images/"));
    EXPECT_TRUE(form->imagePath()->endsWith(".jpg"));
    // The form keeps a path relative to the support folder, so it has to be resolved before the
    // file can be opened.
    const QString first = LocalAssetPaths::supportRoot().absoluteFilePath(*form->imagePath());
    QImageReader reader(first);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(1200, 800));

    // A second pick replaces the first file, which nothing stored.
    QCoro::waitFor(form->pickImage(ProductImageSource::gallery));
    EXPECT_FALSE(QFile::exists(first));
    type("productName", QStringLiteral("Plant"));
    type("productPrice", QStringLiteral("4"));
    save();
    ASSERT_EQ(closes, 1);
    // The product holds the relative path of the second pick, and from now on that file has to
    // stay because a stored product refers to it.
    EXPECT_EQ(stored().value(0).image, form->imagePath());
    EXPECT_TRUE(QFile::exists(LocalAssetPaths::supportRoot().absoluteFilePath(*form->imagePath())));
}

// Where there is no camera picker, Camera fails like a file that cannot be
// stored: the page says so and is ready for the next pick.
TEST_F(ProductFormTest, ACameraPickThatFailsIsToldOnThePage) {
    cameraPicker = false;
    open();
    auto* camera = form->findChild<QAbstractButton*>("productPickCamera");
    ASSERT_TRUE(camera);
    // The click goes through the page's own button handling, so the exception from the picker has
    // to be caught there. The message may appear later, hence the wait.
    QTest::mouseClick(camera, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
    EXPECT_EQ(AppSnackBar::current()->message(), "Could not save image");
    EXPECT_FALSE(form->imagePath().has_value());
    EXPECT_TRUE(camera->isVisible());
    EXPECT_TRUE(camera->isEnabled());
}

TEST_F(ProductFormTest, ImageButtonsWrapRatherThanCutTheirLabelsInTheSideColumn) {
    QTemporaryDir dir;
    picked = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(*picked));
    // At this width the form has its side column. The picked image then brings up the third
    // button, which makes the row tightest.
    open(std::nullopt, 1280);
    QCoro::waitFor(form->pickImage(ProductImageSource::gallery));
    ASSERT_TRUE(form->imagePath().has_value());
    auto* remove = form->findChild<QAbstractButton*>("productRemoveImage");
    // Widths mean nothing until the new button has been laid out, so the test waits for that
    // before it measures.
    ASSERT_TRUE(waitUntil([&] { return remove->isVisible() && remove->width() > 0; }));
    QApplication::processEvents();
    for (const char* name : {"productPickGallery", "productPickCamera", "productRemoveImage"}) {
        auto* button = form->findChild<QAbstractButton*>(name);
        // The size hint is the width a button asks for to show its whole label; anything less
        // would cut it.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
}

TEST_F(ProductFormTest, AScanFillsTheBarcodeCappedAndAClosedScannerChangesNothing) {
    open();
    type("productBarcode", QStringLiteral("123"));
    form->scanBarcode(); // closed without a code
    EXPECT_EQ(form->field("productBarcode")->text(), "123");
    scanned = QStringLiteral("4006381333931");
    form->scanBarcode();
    EXPECT_EQ(form->field("productBarcode")->text(), "4006381333931");
    scanned = QString(400, u'9');
    form->scanBarcode();
    EXPECT_EQ(form->field("productBarcode")->text().size(), 256);
}

TEST_F(ProductFormTest, EditingKeepsTheStockAndDropsACategoryDeletedMeanwhile) {
    const QString drinks = addCategory(QStringLiteral("Drinks"));
    const QString id =
        addProduct({.name = QStringLiteral("Tea"), .stock = 5, .categoryId = drinks, .price = 12.5});
    open(id);
    EXPECT_EQ(form->title(), "Edit product");
    EXPECT_EQ(form->field("productPrice")->text(), "12.50");
    EXPECT_EQ(form->field("productStock")->text(), "5");
    EXPECT_FALSE(form->field("productStock")->isEnabled());
    // The categories may arrive after the product itself, so the selected entry is waited for.
    ASSERT_TRUE(waitUntil([&] { return form->categoryBox()->currentText() == "Drinks"; }));

    // Stock moves and the category goes while the page is open.
    scope[databaseProvider]
        .read()
        ->customStatement(QStringLiteral("UPDATE products SET stock_qty = 9"))
        .waitForFinished();
    scope[categoryRepositoryProvider].read()->remove(drinks).waitForFinished();
    type("productPrice", QStringLiteral("12"));
    save();
    ASSERT_EQ(closes, 1);
    const ProductEntity after = product(id);
    EXPECT_EQ(after.price, 12.0);
    // The form loaded a stock of 5, but the save must leave the 9 alone. Writing the loaded value
    // back would undo movements made while the page was open.
    EXPECT_EQ(after.stockQty, 9);
    EXPECT_FALSE(after.categoryId.has_value());
}

// The drop-down is named like every other field, in the form's language.
TEST_F(ProductFormTest, TheCategoryDropDownCarriesItsLabel) {
    // The default locale belongs to the whole process. The guard sets it back to English even when
    // an ASSERT leaves the test early, so that later tests still find English texts.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English)); });
    addCategory(QStringLiteral("Drinks"));
    const struct {
        QLocale::Language language;
        const char* label;
    } cases[] = {{QLocale::English, "Category"}, {QLocale::German, "Kategorie"}};
    for (const auto& c : cases) {
        // Set before open(), so that the new form is built under this language.
        QLocale::setDefault(QLocale(c.language));
        open();
        AppFieldFrame* field = form->categoryField();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
        EXPECT_EQ(field->label(), QString::fromUtf8(c.label));
        EXPECT_TRUE(field->isAncestorOf(form->categoryBox()));
        // The label sits above the chosen entry, inside the box.
        EXPECT_TRUE(field->isLabelFloating());
    }
}

// Two saves are refused for different reasons, first by the member's role and then by the missing
// row. In both cases the page stays open.
TEST_F(ProductFormTest, SavesThatCannotGoThroughSayWhyAndStayOpen) {
    const QString id = addProduct({.name = QStringLiteral("Tea"), .price = 12});
    open(id);
    EXPECT_EQ(form->field("productPrice")->text(), "12");

    // A cashier cannot change prices, whatever led them here.
    session.staff->role = StaffRole::cashier;
    type("productPrice", QStringLiteral("1"));
    save();
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(),
              "Save failed: You do not have permission to change products.");
    EXPECT_EQ(product(id).price, 12.0);

    // A manager may change products, so this save gets past the permission check and meets the
    // deleted row.
    session.staff->role = StaffRole::manager;
    scope[databaseProvider].read()->customStatement(QStringLiteral("DELETE FROM products")).waitForFinished();
    save();
    EXPECT_EQ(closes, 0);
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(), "Save failed: Product no longer exists");
    // The typed price is still there after both failures, so nothing has to be entered again.
    EXPECT_EQ(form->field("productPrice")->text(), "1");
}

TEST_F(ProductFormTest, AMissingProductShowsItsPage) {
    open(QStringLiteral("no-such-product"));
    EXPECT_EQ(form->bodyName(), "notFound");
    EXPECT_EQ(form->title(), "Product");
}

// The limit is inclusive: 720 is already wide and 719 is not.
TEST_F(ProductFormTest, TheFormTakesTwoColumnsFrom720Pixels) {
    open(std::nullopt, 720);
    EXPECT_TRUE(form->isWideLayout());
    form->resize(719, 800);
    EXPECT_FALSE(form->isWideLayout());
}

TEST_F(ProductFormTest, TheFootButtonSpansANarrowPageAndEndsAWideOne) {
    // The form is opened at 719, one pixel below the two-column limit, before its button is looked
    // up.
    auto* foot = [&] {
        open(std::nullopt, 719);
        return form->findChild<QWidget*>("productFormSave");
    }();
    EXPECT_TRUE(waitUntil([&] { return foot->width() > form->width() * 3 / 4; })) << foot->width();
    form->resize(1000, 800);
    EXPECT_TRUE(waitUntil([&] {
        // On a wide page the button is 260 pixels wide with its centre in the right half.
        return foot->width() == 260 && foot->geometry().center().x() > form->width() / 2;
    })) << foot->geometry().x()
        << " + " << foot->width();
    // Back to narrow after being wide.
    form->resize(420, 800);
    // Three quarters of 420 is 315, so a button that kept its wide-page width of 260 would fail
    // here.
    EXPECT_TRUE(waitUntil([&] { return foot->width() > form->width() * 3 / 4; })) << foot->width();
}

TEST_F(ProductFormTest, SwitchTextsUseTheWidthOfTheirCardsInTheSideColumn) {
    open(std::nullopt, 1280);
    ASSERT_TRUE(form->isWideLayout());
    const QList<AppSwitchRow*> switches = form->findChildren<AppSwitchRow*>();
    // Without enough rows the loop below would check little or nothing and still pass.
    ASSERT_GE(switches.size(), 3);
    for (AppSwitchRow* row : switches) {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(form.get()) || label->text().isEmpty()) continue;
            const qsizetype words = label->text().split(u' ', Qt::SkipEmptyParts).size();
            // The height the label needs at its present width, divided by the line spacing, gives
            // its number of lines. A text of seven words may then take at most (7 + 1) / 2 = 4.
            const int lines =
                qRound(qreal(label->heightForWidth(label->width())) / label->fontMetrics().lineSpacing());
            // Two words a line at least, not a column of single words.
            EXPECT_LE(lines, (words + 1) / 2)
                << label->text().toStdString() << " in " << label->width() << " px";
        }
    }
}

// Presses Tab from the name field and records each widget that gets the focus. Positions in that
// list then stand for the order of the stops.
TEST_F(ProductFormTest, TabGoesThroughTheFieldsBeforeTheSaveButtonAtTheFoot) {
    open(std::nullopt, 1280);
    form->activateWindow();
    // Focus moves only in an active window, so the Tab presses below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* start = form->field("productName")->lineEdit();
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached{start};
    // The set is smaller than the list as soon as one widget is reached twice, which ends the walk
    // after a full round. The limit of 40 ends it if that never happens.
    for (int i = 0; i < 40 && QSet<QWidget*>(reached.begin(), reached.end()).size() == reached.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    // Gives -1 for a widget that the walk did not reach.
    const auto at = [&](QWidget* widget) { return reached.indexOf(widget); };
    const auto named = [&](const char* name) { return form->findChild<QWidget*>(name); };
    EXPECT_LT(at(form->field("productPrice")->lineEdit()), at(form->field("productBarcode")->lineEdit()));
    // The foot button closes the form's own stops, after the last switch.
    EXPECT_EQ(at(named("productFormSave")),
              at(named("productAvailable")->findChild<QWidget*>("appSwitch")) + 1);
    // The scrolling area holds the fields; it is no stop of its own.
    EXPECT_EQ(at(named("productFormScroll")), -1);
}

// Runs the same form with the restaurant configuration, where it speaks of menu items and hides
// the service switch.
class RestaurantProductFormTest : public ProductFormTest {
protected:
    RestaurantProductFormTest()
        : ProductFormTest(AppConfig::restaurant()) {}
};

TEST_F(RestaurantProductFormTest, ItemsStartUntrackedWithoutAServiceSwitch) {
    // The item is stored as a service on purpose, to see what an edit in this edition makes of the
    // flag.
    const QString id = addProduct({.name = QStringLiteral("Soup"), .tracksStock = false, .isService = true});
    open();
    EXPECT_EQ(form->title(), "Add menu item");
    EXPECT_FALSE(form->trackSwitch()->isChecked());
    EXPECT_FALSE(form->serviceSwitch()->isVisibleTo(form.get()));
    form.reset();

    open(id);
    save();
    ASSERT_EQ(closes, 1);
    // Saving without any change still clears the stored service flag, since its switch is not
    // shown here.
    EXPECT_FALSE(product(id).isService);
}

} // namespace
