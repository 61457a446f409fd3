/*
 * Drives the stock adjustment page and the two stock history pages as real widgets over the
 * repositories and database of AppScopeTest. StockScreensTest signs in the administrator of a new
 * shop that has two products; StockHistoryScreensTest adds helpers that write movements and open
 * either history page. The tests act through clicks, keys, signals or the page's controller. Data
 * reaches the pages asynchronously, so most results are awaited with waitUntil(), and a check
 * without a wait demands that the page has reacted at once. The session is shared by test and
 * page, which lets a test change who is signed in while the page is open.
 */
#include "features/inventory/presentation/product_stock_history_screen.h"
#include "features/inventory/presentation/stock_adjustment_controller.h"
#include "features/inventory/presentation/stock_adjustment_history_screen.h"
#include "features/inventory/presentation/stock_adjustment_screen.h"
#include "features/inventory/presentation/stock_history_controller.h"

#include "core/widgets/app_check_box.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_search_field.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_snack_bar.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/inventory/presentation/stock_notice_panel.h"
#include "features/products/products_providers.h"
#include "features/shell/presentation/shell_session.h"
#include "support/app_scope_fixture.h"
#include "support/fake_printing.h"
#include "support/ink.h"
#include "support/pdf_tools.h"
#include "support/wait.h"

#include "core/widgets/app_button.h"
#include "core/widgets/widget_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace quorvane::test {

namespace {

// Sign-in state that a test writes directly. Only set() emits changed(), so after a write to
// businessId alone a set() must follow before listeners hear of it.
class TestSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override { return businessId; }
    void signOut() override {}
    void set(std::optional<StaffEntity> who) {
        staff = std::move(who);
        emit changed();
    }
    std::optional<StaffEntity> staff;
    std::optional<QString> businessId;
};

class StockScreensTest : public AppScopeTest {
protected:
    void SetUp() override {
        // The clock comes first because addProduct() stamps its products with it. The business has
        // to exist before the products too, since addProduct() dereferences session.businessId.
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(15, 0)));
        const FirstBusinessSetupResult first = addBusiness(QStringLiteral("Corner Shop"));
        session.businessId = first.businessId;
        session.staff = first.admin;
        tea = addProduct(QStringLiteral("Tea"), 5);
        cola = addProduct(QStringLiteral("Cola"), 2);
    }

    QString addProduct(const QString& name, qint64 stock) {
        ProductEntity p;
        p.businessId = *session.businessId;
        p.name = name;
        p.stockQty = stock;
        p.createdAt = p.updatedAt = clock.now();
        // result() waits for the write, so the product is stored by the time its id is returned.
        return scope[productRepositoryProvider].read()->create(p).result();
    }
    // Reads the repository and not the page, so it tells what was really saved. The id must exist,
    // because the result is dereferenced unchecked.
    qint64 stockOf(const QString& id) {
        return scope[productRepositoryProvider].read()->getById(id).result()->stockQty;
    }
    // The quantity fields share one object name and are told apart by their productId property.
    // Hidden ones are passed over, and null means that no visible field for the product exists
    // yet, which lets callers poll for it.
    QLineEdit* quantityFor(QWidget& page, const QString& id) {
        for (QLineEdit* edit : page.findChildren<QLineEdit*>("stockAdjustmentQuantity"))
            if (edit->isVisible() && edit->property("productId").toString() == id) return edit;
        return nullptr;
    }
    // Searches only the rows for which the list currently has widgets, so a product that is
    // filtered out gives null. Rows that aren't check rows are skipped by the cast.
    static AppCheckRow* rowNamed(AppListView* list, const QString& name) {
        for (QWidget* w : list->rowWidgets())
            if (auto* row = qobject_cast<AppCheckRow*>(w); row && row->title() == name) return row;
        return nullptr;
    }
    // A click on the row, as a user ticks it.
    static void tick(AppListView* list, const QString& name) {
        AppCheckRow* row = rowNamed(list, name);
        // A failed ASSERT leaves only this helper and the calling test runs on. A missing row is
        // reported here first and then usually again as a wait that times out.
        ASSERT_NE(row, nullptr) << name.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }

    TestSession session;
    // Product ids, not names. Tea starts with a stock of 5 and Cola with 2, the base for the stock
    // figures expected after an adjustment.
    QString tea;
    QString cola;
};

TEST_F(StockScreensTest, OnlyASignedInManagerOrAdministratorSeesTheAdjustmentPage) {
    StockAdjustmentScreen page(scope, session, {});
    ASSERT_TRUE(waitUntil([&] { return page.bodyName() == "page"; }));
    StaffEntity cashier = *session.staff;
    cashier.role = StaffRole::cashier;
    session.set(cashier);
    // Checked without a wait: the page must lock in direct answer to changed(), not at the next
    // load.
    EXPECT_EQ(page.bodyName(), "restricted");
    session.set(std::nullopt);
    EXPECT_EQ(page.bodyName(), "restricted");
    // The reset by itself sends no signal, so set() follows although the staff member is already
    // gone. With both missing, the absent business decides which body is shown.
    session.businessId.reset();
    session.set(std::nullopt);
    EXPECT_EQ(page.bodyName(), "noBusiness");
}

TEST_F(StockScreensTest, AManagerAddsTwoProductsFromTheWideListAndTheStockFollows) {
    StockAdjustmentScreen page(scope, session, {});
    // At this width the pick list is part of the page. At 500 it is hidden and the selector takes
    // over.
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.controller().offeredProducts().size() == 2; }));
    auto* list = page.findChild<AppListView*>("stockAdjustmentPickList");
    ASSERT_TRUE(list->isVisible());
    tick(list, "Tea");
    tick(list, "Cola");
    ASSERT_TRUE(waitUntil([&] { return quantityFor(page, tea) && quantityFor(page, cola); }));
    // The ids stand in the order of the ticks, Tea before Cola, and not by name.
    EXPECT_EQ(page.controller().selectedIds(), (QStringList{tea, cola}));

    QTest::keyClicks(quantityFor(page, tea), "3");
    QTest::keyClicks(quantityFor(page, cola), "1a0"); // letters never get in
    EXPECT_EQ(quantityFor(page, cola)->text(), "10");
    auto* reason = page.findChild<AppComboBox*>("stockAdjustmentReason");
    EXPECT_EQ(reason->currentIndex(), -1);
    // QComboBox emits activated() only when a user chooses, not when code sets the index, so the
    // test has to send the signal itself. No reason is preselected, hence the -1 before.
    reason->setCurrentIndex(0);
    emit reason->activated(0);
    ASSERT_TRUE(waitUntil([&] { return page.controller().reason().has_value(); }));
    QTest::mouseClick(page.findChild<QAbstractButton*>("stockAdjustmentSubmit"), Qt::LeftButton);

    // Cola goes from 2 to 2 + 10 = 12 and Tea from 5 to 5 + 3 = 8. Tea is read without a wait of
    // its own, so it must be written no later than Cola.
    ASSERT_TRUE(waitUntil([&] { return stockOf(cola) == 12; }));
    EXPECT_EQ(stockOf(tea), 8);
    ASSERT_TRUE(waitUntil([&] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->message(), "Stock updated");
    // A successful submit empties the selection, so the same adjustment isn't left ready to be
    // sent twice.
    EXPECT_TRUE(page.controller().selectedIds().isEmpty());
}

TEST_F(StockScreensTest, TheNarrowPageChoosesThroughTheSelectorAndKeepsItsChoiceHoweverItCloses) {
    StockAdjustmentScreen page(scope, session, {});
    page.resize(500, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.controller().offeredProducts().size() == 2; }));
    EXPECT_FALSE(page.findChild<AppListView*>("stockAdjustmentPickList")->isVisible());
    AppListView* sheetList = page.openSelector();
    ASSERT_NE(sheetList, nullptr);
    tick(sheetList, "Tea");
    // The key goes to whatever has the focus in the sheet's window, as a real key press would. The
    // tick made before must reach the page's controller even though nothing confirmed it.
    QTest::keyClick(sheetList->window()->focusWidget(), Qt::Key_Escape); // dismissed, not confirmed
    ASSERT_TRUE(waitUntil([&] { return page.controller().selectedIds() == QStringList{tea}; }));
}

// The selector is made of the kit's controls: a search box, rows with a
// check box a finger can hit, a strip that counts the choice.
TEST_F(StockScreensTest, TheSelectorSheetTicksWholeRowsAndCountsThem) {
    StockAdjustmentScreen page(scope, session, {});
    page.resize(500, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.controller().offeredProducts().size() == 2; }));
    AppListView* list = page.openSelector();
    ASSERT_NE(list, nullptr);
    // findChild() looks only at descendants and the sheet lies above the list, so the search
    // starts from the window that holds both.
    QWidget* sheet = list->window()->findChild<QWidget*>(QStringLiteral("stockAdjustmentSelector"));
    ASSERT_NE(sheet, nullptr);
    auto* search = sheet->findChild<AppSearchField*>(QStringLiteral("selectorSearch"));
    ASSERT_NE(search, nullptr);
    auto* count = sheet->findChild<QLabel*>(QStringLiteral("selectorCount"));
    ASSERT_NE(count, nullptr);
    // With nothing chosen the strip is hidden and doesn't read "0 products selected".
    EXPECT_FALSE(count->isVisible());

    // Hides the fixture's product id of the same name inside this test. The pointer is used only
    // until the search text changes, since the rows are then built again and have to be looked up
    // by name.
    AppCheckRow* tea = rowNamed(list, "Tea");
    ASSERT_NE(tea, nullptr);
    EXPECT_GE(tea->checkBox()->width(), 40);
    // A click on the name, not on the box, ticks it.
    QTest::mouseClick(tea, Qt::LeftButton, {}, QPoint(tea->width() / 2, tea->height() / 2));
    EXPECT_TRUE(tea->isChecked());
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), "1 product selected");

    // Neither "Tea" nor "Cola" contains "zz", and a filter without a match hides the whole list.
    QTest::keyClicks(search, "zz");
    EXPECT_FALSE(list->isVisible());
    search->clear();
    ASSERT_TRUE(list->isVisible());
    // Ticks survive the filter: the rows are built again from the sheet's choice.
    ASSERT_NE(rowNamed(list, "Tea"), nullptr);
    EXPECT_TRUE(rowNamed(list, "Tea")->isChecked());
    EXPECT_FALSE(rowNamed(list, "Cola")->isChecked());

    // The sheet has to show its title exactly once, so the visible labels with that text are
    // counted instead of just looked for.
    int titles = 0;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == "Select a product") ++titles;
    EXPECT_EQ(titles, 1);
}

TEST_F(StockScreensTest, TheSubmitButtonTakesTheDirectionsColour) {
    // The buttons draw from the theme's style sheet, as in the application.
    qApp->setStyleSheet(appTheme().styleSheet());
    // The style sheet belongs to the whole application and would colour later tests. The guard
    // clears it even when a failed ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    StockAdjustmentScreen page(scope, session, {});
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.controller().offeredProducts().size() == 2; }));
    auto* submit = page.findChild<AppButton*>("stockAdjustmentSubmit");
    ASSERT_NE(submit, nullptr);
    // Read back from the drawn button: the colour must come through the style sheet.
    const auto background = [&] {
        // Lets a pending restyle or repaint happen before the picture is taken.
        QCoreApplication::processEvents();
        // The point lies near the left edge at half height, where the button's plain background is
        // expected and not its text.
        return submit->grab().toImage().pixelColor(submit->width() / 12, submit->height() / 2);
    };
    const AppColorScheme& colors = appTheme().colors;
    // rgb() reduces both colours to opaque 8-bit values, so they compare equal even if QColor
    // stores them differently.
    EXPECT_EQ(background().rgb(), colors.primary.rgb());
    page.controller().setStockIn(false);
    EXPECT_EQ(submit->tone(), AppButton::Tone::error);
    EXPECT_EQ(background().rgb(), colors.error.rgb());
    page.controller().setStockIn(true);
    EXPECT_EQ(background().rgb(), colors.primary.rgb());
}

TEST_F(StockScreensTest, TheChosenDirectionIsTintedInItsOwnColour) {
    StockAdjustmentScreen page(scope, session, {});
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.controller().offeredProducts().size() == 2; }));
    auto* direction = page.findChild<AppSegmentedControl*>("stockAdjustmentDirection");
    ASSERT_NE(direction, nullptr);
    const AppColorScheme& colors = appTheme().colors;
    // Segment 0 is stock in and segment 1 stock out. The page starts with stock in, so the case
    // for stock out comes first; otherwise the first click would change nothing and prove little.
    const struct {
        int segment;
        bool stockIn;
        QColor tint;
    } cases[] = {{1, false, colors.errorContainer}, {0, true, colors.primaryContainer}};
    for (const auto& c : cases) {
        QTest::mouseClick(direction, Qt::LeftButton, {}, direction->segmentRect(c.segment).center());
        EXPECT_EQ(page.controller().stockIn(), c.stockIn);
        const QRect chosen = direction->segmentRect(c.segment);
        // Above the label, below the border.
        const QColor drawn = direction->grab().toImage().pixelColor(chosen.center().x(), 6);
        EXPECT_EQ(drawn.rgb(), c.tint.rgb()) << "segment " << c.segment;
    }
}

class StockHistoryScreensTest : public StockScreensTest {
protected:
    // Writes the movement straight into its table and leaves the product's stock as it was. The
    // reason is always a purchase, even for a negative delta, which is why a card can read
    // "Purchase / delivery" beside -3.
    void move(const QString& productId, qint64 delta, const QDateTime& at, std::optional<QString> user = {}) {
        auto row = StockAdjustmentsCompanion::insert(*session.businessId, productId, delta,
                                                     StockAdjustmentReasons::purchase, at);
        row.userId = user;
        // Waits until the row is stored, so a page opened afterwards finds it on its first load.
        db().stockAdjustments().insert(row).waitForFinished();
    }
    // Tea's page, or the business's.
    std::unique_ptr<StockHistoryScreen> openHistory(bool productPage) {
        if (!productPage)
            return std::make_unique<StockAdjustmentHistoryScreen>(scope, session, std::function<void()>());
        // The product page takes the whole entity, so Tea is read back from the repository first.
        const ProductEntity product = *scope[productRepositoryProvider].read()->getById(tea).result();
        return std::make_unique<ProductStockHistoryScreen>(scope, session, product, std::function<void()>());
    }
};

TEST_F(StockHistoryScreensTest, TheBusinessHistoryShowsTodayNamesProductsAndStaffAndIsClosedToCashiers) {
    // The first movement belongs to the administrator, whose name is Ada. The second names an id
    // that no staff member has, so its card falls back to the last eight characters, "12345678".
    // The third is three days old and must be missing under "Today".
    move(tea, 4, clock.now(), session.staff->id);
    move(cola, 2, clock.now().addSecs(-10), QStringLiteral("gone-staff-12345678"));
    move(cola, 9, clock.now().addDays(-3));

    StockAdjustmentHistoryScreen page(scope, session, {});
    page.resize(800, 700);
    page.show();
    // The staff names may come a moment after the rows.
    ASSERT_TRUE(waitUntil([&] {
        return page.bodyName() == "history" && page.cardTexts().size() == 2 &&
               page.cardTexts().first().startsWith("Tea") && page.cardTexts().first().endsWith("Ada");
    })) << page.cardTexts().join(u'\n').toStdString();
    EXPECT_EQ(page.cardTexts()[0], QStringLiteral("Tea | +4 | Purchase / delivery · Ada"));
    EXPECT_EQ(page.cardTexts()[1], QStringLiteral("Cola | +2 | Purchase / delivery · Staff #12345678"));
    // The cards on screen write what the page reads out.
    auto* list = page.findChild<AppListView*>(QStringLiteral("stockHistoryList"));
    // cardTexts() can be complete before the list has made its widgets, so the second card is
    // awaited separately.
    ASSERT_TRUE(waitUntil([&] { return list->rowWidget(1) != nullptr; }));
    EXPECT_EQ(list->rowWidget(0)->findChild<QLabel*>(QStringLiteral("cardTitle"))->text(), "Tea");
    EXPECT_EQ(list->rowWidget(0)->findChild<QLabel*>(QStringLiteral("cardTags"))->text(),
              "Purchase / delivery · Ada");
    EXPECT_EQ(list->rowWidget(1)->findChild<QLabel*>(QStringLiteral("cardTags"))->text(),
              "Purchase / delivery · Staff #12345678");
    EXPECT_EQ(page.listHeading(), "2 matching records");
    EXPECT_TRUE(page.cappedNotice().isEmpty());
    // With "Today" chosen the note must not speak of another period.
    const QLabel* note = page.findChild<QLabel*>(QStringLiteral("defaultViewNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->text().contains(QStringLiteral("30"))) << note->text().toStdString();

    // Seven days back from 14 March 15:00 reach to 7 March, so the movement of 11 March joins the
    // two of today.
    page.controller().setRange(HistoryRange::last7Days);
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 3; }));

    StaffEntity cashier = *session.staff;
    cashier.role = StaffRole::cashier;
    // The page is already open and filled. Losing the role must close it just as it would keep a
    // cashier from opening it.
    session.set(cashier);
    EXPECT_EQ(page.bodyName(), "restricted");
    session.set(std::nullopt);
    EXPECT_EQ(page.bodyName(), "restricted");
}

TEST_F(StockHistoryScreensTest, TheProductFilterOffersTrackedProductsByNameAndFollowsTheCatalogue) {
    move(tea, 4, clock.now());
    move(cola, 2, clock.now().addSecs(-10));
    StockAdjustmentHistoryScreen page(scope, session, {});
    page.resize(1000, 700);
    page.show();
    auto* filter = page.findChild<QComboBox*>(QStringLiteral("stockHistoryProductFilter"));
    ASSERT_NE(filter, nullptr);
    // What the drop-down lists once opened, as the user sees it.
    auto choices = [filter] {
        filter->showPopup();
        QStringList texts;
        for (int i = 0; i < filter->count(); ++i)
            texts << filter->itemText(i);
        filter->hidePopup();
        return texts;
    };
    // The movements and the catalogue load apart.
    ASSERT_TRUE(waitUntil(
        [&] { return page.cardTexts().size() == 2 && page.controller().productOptions().size() == 2; }));
    EXPECT_EQ(choices(), (QStringList{"All products", "Cola", "Tea"}));

    // Index 2 is Tea in the list just read. Emitting the signal doesn't move the box, so the text
    // "Tea" checked below has to be set by the page once the filter has changed.
    emit filter->activated(2);
    ASSERT_TRUE(waitUntil([&] { return page.controller().productFilter() == std::optional<QString>(tea); }));
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 1; }));
    EXPECT_EQ(filter->currentText(), "Tea");

    // A new product joins the choices; the chosen one stays chosen, closed
    // and open.
    addProduct(QStringLiteral("Apple"), 1);
    ASSERT_TRUE(waitUntil([&] { return page.controller().productOptions().size() == 3; }));
    EXPECT_EQ(filter->currentText(), "Tea");
    // Apple moves Tea from index 2 to index 3. A choice remembered by its position would now point
    // at Cola, so both the text and the stored product id are checked.
    EXPECT_EQ(choices(), (QStringList{"All products", "Apple", "Cola", "Tea"}));
    EXPECT_EQ(filter->currentText(), "Tea");
    EXPECT_EQ(filter->currentData().toString(), tea);
    // A key on the closed box moves through the whole list too.
    addProduct(QStringLiteral("Zest"), 1);
    ASSERT_TRUE(waitUntil([&] { return page.controller().productOptions().size() == 4; }));
    // Zest follows Tea in the list, so the key reaches it only if the closed box has already taken
    // in the new product. Zest never moved, which empties the cards.
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_EQ(filter->currentText(), "Zest");
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().isEmpty(); }));

    emit filter->activated(0);
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 2; }));
    // The first entry clears the filter: the optional is empty again and doesn't hold an empty id.
    EXPECT_FALSE(page.controller().productFilter());
}

TEST_F(StockHistoryScreensTest, TheCardsAreMadeAgainOnlyWhenWhatTheyShowChanges) {
    move(tea, 4, clock.now());
    move(cola, 2, clock.now().addSecs(-10));
    StockAdjustmentHistoryScreen page(scope, session, {});
    page.resize(1000, 700);
    page.show();
    auto* list = page.findChild<AppListView*>(QStringLiteral("stockHistoryList"));
    // The staff names are awaited as well. If they arrived after the pointers below were taken,
    // the cards could be made again for that reason and the test would fail for nothing.
    ASSERT_TRUE(waitUntil(
        [&] { return list->rowWidget(1) != nullptr && !page.controller().staffNames().isEmpty(); }));
    QApplication::processEvents();
    // A QPointer turns null when its widget is deleted. With plain pointers, a new card that
    // happened to get the old address would pass for the old one.
    QPointer<QWidget> first = list->rowWidget(0);
    QPointer<QWidget> second = list->rowWidget(1);
    auto titleOf = [](QWidget* card) {
        return card->findChild<QLabel*>(QStringLiteral("cardTitle"))->text();
    };

    // A page moved into the window hears of a style change that changes
    // nothing: the cards stay; so do they on a filter that keeps their rows.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(&page, &styleChange);
    page.controller().setDirection(HistoryDirection::stockIn);
    QApplication::processEvents();
    // Compares identity, not content: a new card with the same text would fail here.
    EXPECT_EQ(list->rowWidget(0), first.data());
    EXPECT_EQ(list->rowWidget(1), second.data());

    // A renamed product: its card says the new name.
    ProductsCompanion rename;
    rename.name = QStringLiteral("Green tea");
    // Written straight to the table, without a word to the page, which has to notice the change by
    // itself. The movement row stays the same, since the card takes the title from the product.
    db().products().write(rename, QStringLiteral("id = ?"), {tea}).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return list->rowWidget(0) && titleOf(list->rowWidget(0)) == "Green tea"; }));
    EXPECT_EQ(titleOf(list->rowWidget(1)), "Cola");
}

TEST_F(StockHistoryScreensTest, ACutWindowSaysSoAndThePickedRangeBecomesTheChipLabel) {
    // One row more than the 200 that the page shows, written in a single transaction so that the
    // page doesn't meet a half-filled table.
    db().run([&](SqlConnection& c) {
            c.transaction([&](SqlConnection& t) {
                for (int i = 0; i < 201; ++i)
                    db().stockAdjustments().insert(
                        t, StockAdjustmentsCompanion::insert(*session.businessId, tea, 1,
                                                             StockAdjustmentReasons::purchase,
                                                             clock.now().addSecs(-i)));
            });
        })
        .waitForFinished();
    StockAdjustmentHistoryScreen page(scope, session, {});
    // Stands in for the dialog and calls done() at once, so the new range can be checked right
    // after pickCustomRange(). The suggested range is the seven days up to the clock's 14 March,
    // that is from 8 March on.
    page.setRangePicker([](QWidget*, HistoryDays initial, QDate first, QDate last, auto done) {
        EXPECT_EQ(initial, (HistoryDays{QDate(2026, 3, 8), QDate(2026, 3, 14)}));
        EXPECT_EQ(first, QDate(2020, 1, 1));
        EXPECT_EQ(last, QDate(2028, 1, 1));
        done(HistoryDays{QDate(2026, 3, 3), QDate(2026, 3, 5)});
    });
    page.resize(800, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 200; }));
    EXPECT_EQ(page.cappedNotice(), "Only the newest 200 changes of this period are shown.");
    // Only the cards on screen are made; the oldest comes with the scroll.
    auto* list = page.findChild<AppListView*>(QStringLiteral("stockHistoryList"));
    ASSERT_TRUE(waitUntil([&] { return !list->rowWidgets().isEmpty(); }));
    // Far below 200, which shows that widgets aren't made for every row. The exact number depends
    // on the window's height, so only a bound is checked.
    EXPECT_LT(list->rowWidgets().size(), 40);
    list->scrollToRow(199);
    QCoreApplication::processEvents();
    ASSERT_NE(list->rowWidget(199), nullptr);
    EXPECT_TRUE(list->rowWidget(199)->isVisible());
    // The bound must hold after the scroll too: cards that have left the screen have to be given
    // up, or a long scroll would pile them up.
    EXPECT_LT(list->rowWidgets().size(), 40);

    page.pickCustomRange();
    EXPECT_EQ(page.controller().range(), HistoryRange::custom);
    // Every movement was made on 14 March, so 3 to 5 March holds none. The notice about the cut
    // has to vanish with the rows it spoke of.
    ASSERT_TRUE(waitUntil([&] { return page.listHeading() == "No matching records"; }));
    EXPECT_TRUE(page.cappedNotice().isEmpty());
    // New pills show from the event loop.
    EXPECT_TRUE(waitUntil([&] {
        bool labelled = false;
        // Pills from an earlier drawing may still be children of the page, so only those not
        // hidden within it count.
        for (QAbstractButton* pill : page.findChildren<QAbstractButton*>("rangePill"))
            labelled |= pill->isVisibleTo(&page) && pill->text() == QStringLiteral("Mar 3 \u2013 Mar 5");
        return labelled;
    }));
}

TEST_F(StockHistoryScreensTest, AProductsHistoryShowsItsReasonsAndTheStaffFallbackOfThatPage) {
    // The id has ten characters and matches no staff member. This page prints it whole, where the
    // business page would keep just its last eight.
    move(tea, -3, clock.now(), QStringLiteral("gone-staff"));
    move(cola, 5, clock.now());
    ProductEntity product = *scope[productRepositoryProvider].read()->getById(tea).result();
    ProductStockHistoryScreen page(scope, session, product, {});
    // The page is never shown: its texts come from the loaded data and need no card widgets.
    // Cola's movement must not add a second one.
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 1; }));
    EXPECT_EQ(page.cardTexts()[0], QStringLiteral("Purchase / delivery | -3 | By staff #gone-staff"));
}

// The business page leads its side column with the summary and picks the
// change type before the dates; a product's page leads with its filters,
// dates first. Side by side with the list or stacked above it alike.
TEST_F(StockHistoryScreensTest, EachHistoryOrdersItsSideColumnItsOwnWay) {
    move(tea, 2, clock.now());
    // The two widths of each page cover both arrangements, the column beside the list and the
    // column stacked above it. filtersFirst says whether the filters stand above the summary.
    struct Case {
        bool productPage;
        int width;
        bool filtersFirst;
    };
    for (const Case c :
         {Case{false, 1200, false}, Case{false, 700, false}, Case{true, 1000, true}, Case{true, 600, true}}) {
        SCOPED_TRACE((c.productPage ? "product page at " : "business page at ") + std::to_string(c.width));
        const std::unique_ptr<StockHistoryScreen> page = openHistory(c.productPage);
        page->resize(c.width, 900);
        page->show();
        auto* filters = page->findChild<QWidget*>(QStringLiteral("stockHistoryFilters"));
        auto* summary = page->findChild<QWidget*>(QStringLiteral("stockHistorySummary"));
        ASSERT_TRUE(filters && summary);
        // The widgets have different parents, so their own y values can't be compared. Mapping
        // each to the page puts them on one scale.
        auto top = [&](const QWidget* w) { return w->mapTo(page.get(), QPoint(0, 0)).y(); };
        // Each load draws the pills anew; the ones let go stay hidden until deleted.
        auto shown = [&](const QString& name) -> const QWidget* {
            for (const QWidget* pill : filters->findChildren<QWidget*>(name))
                if (!pill->isHidden()) return pill;
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] {
            return page->bodyName() == QLatin1String("history") && filters->isVisible() &&
                   summary->isVisible() && shown(QStringLiteral("rangePill")) &&
                   shown(QStringLiteral("directionPill"));
        }));
        // Lets the last layout settle, because the positions are read directly afterwards.
        QApplication::processEvents();
        EXPECT_EQ(top(filters) < top(summary), c.filtersFirst);
        // Read once the last drawing is laid out.
        EXPECT_TRUE(waitUntil([&] {
            const QWidget* range = shown(QStringLiteral("rangePill"));
            const QWidget* direction = shown(QStringLiteral("directionPill"));
            return range && direction && (top(range) < top(direction)) == c.productPage;
        })) << "dates before the change type";
        // The keyboard meets them in the order they are shown.
        bool rangeReachedFirst = false;
        // The focus chain is a ring, so the walk ends at the filters again if it meets no pill.
        // The first pill of either kind settles the question: a range pill sets the flag, a
        // direction pill leaves it false.
        for (QWidget* w = filters->nextInFocusChain(); w != filters; w = w->nextInFocusChain()) {
            if (w->objectName() == QLatin1String("rangePill")) {
                rangeReachedFirst = true;
                break;
            }
            if (w->objectName() == QLatin1String("directionPill")) break;
        }
        EXPECT_EQ(rangeReachedFirst, c.productPage);
    }
}

TEST_F(StockHistoryScreensTest, AProductThatNeverMovedSaysSoUntilItsFirstMovement) {
    // Only the product is created, no movement, so its history is empty over all time and not just
    // for today.
    const QString soap = addProduct(QStringLiteral("Soap"), 0);
    ProductEntity product = *scope[productRepositoryProvider].read()->getById(soap).result();
    ProductStockHistoryScreen page(scope, session, product, {});
    page.resize(800, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bodyName() == "empty"; })) << page.bodyName().toStdString();
    const AppLocalizations en(AppLanguage::en);
    EXPECT_EQ(page.findChild<StockNoticePanel*>()->title(), en.noManualStockAdjustmentsForProductYet());
    // The export stays on offer although there is nothing to list.
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("stockHistoryExport"))->isVisibleTo(&page));

    // Another product's movement changes nothing; an old one of its own brings
    // the filters, still on today.
    move(tea, 1, clock.now());
    move(soap, 2, clock.now().addDays(-3));
    // Whether the page counts as empty depends on the product's whole past, not on the chosen
    // period. The movement from three days ago ends the empty state, yet under "Today" the list
    // still has no match.
    ASSERT_TRUE(waitUntil([&] { return page.bodyName() == "history"; })) << page.bodyName().toStdString();
    EXPECT_EQ(page.controller().range(), HistoryRange::today);
    EXPECT_EQ(page.listHeading(), "No matching records");
}

TEST_F(StockHistoryScreensTest, AProductsPdfGoesToThePrintDialogAndItsSpreadsheetToTheShareSheet) {
    move(tea, -3, clock.now());
    ProductEntity product = *scope[productRepositoryProvider].read()->getById(tea).result();
    // Declared before the page, so they are destroyed after it. The page is given plain pointers
    // to them.
    FakePrintingService printing;
    FakeShareService share;
    ProductStockHistoryScreen page(scope, session, product, {});
    page.setPrintingService(&printing);
    page.setShareService(&share);
    page.resize(800, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 1; }));

    page.exportAs(HistoryExportFormat::pdf);
    ASSERT_TRUE(waitUntil([&] { return printing.jobs.size() == 1; }));
    // The two formats take separate routes: after the PDF nothing has been shared, and after the
    // spreadsheet below the number of print jobs is still one.
    EXPECT_TRUE(share.shared.isEmpty()) << "printed, not shared";
    EXPECT_GT(printing.jobs[0].pageWidth, printing.jobs[0].pageHeight) << "A4 landscape";
    const QString printed = PdfTools(printing.jobs[0].pdf).text();
    EXPECT_TRUE(printed.contains(QStringLiteral("Stock history \u00B7 Tea"))) << printed.toStdString();

    page.exportAs(HistoryExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return share.shared.size() == 1; }));
    EXPECT_EQ(share.shared[0].mimeType, "text/csv");
    EXPECT_EQ(printing.jobs.size(), 1);

    // A failing print service is reported, not swallowed.
    printing.callError = PlatformCallError(QStringLiteral("cups"), QStringLiteral("queue stopped"));
    // The message carries the error's text, "queue stopped", after its own opening. The code
    // "cups" is not shown to the user.
    page.exportAs(HistoryExportFormat::pdf);
    EXPECT_TRUE(waitUntil([&] {
        return AppSnackBar::current() &&
               AppSnackBar::current()->message() == "Could not print: queue stopped";
    }));
}

TEST_F(StockHistoryScreensTest, TheHistoriesWriteTimesInTheirLanguagesOwnDateOrder) {
    move(tea, -3, clock.now());
    ProductEntity product = *scope[productRepositoryProvider].read()->getById(tea).result();
    FakeShareService share;
    ProductStockHistoryScreen productPage(scope, session, product, {});
    productPage.setShareService(&share);
    StockAdjustmentHistoryScreen businessPage(scope, session, {});
    // German puts the day before the month, English the month before the day. The Arabic date has
    // an Arabic month name but keeps the digits 0 to 9.
    const struct {
        const char* locale;
        QString time;
    } cases[] = {
        {"en", QStringLiteral("Mar 14, 2026 15:00")},
        {"de", QStringLiteral("14. M\u00E4rz 2026 15:00")},
        {"ar", QStringLiteral("14 \u0645\u0627\u0631\u0633 2026 15:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The casts give the braced list a single element type; from two unrelated-looking pointer
        // types the loop could not deduce one. Both pages live through all the languages, so a
        // switch has to redraw cards that already exist.
        for (StockHistoryScreen* page : {static_cast<StockHistoryScreen*>(&productPage),
                                         static_cast<StockHistoryScreen*>(&businessPage)}) {
            page->setLocale(QLocale(QString::fromLatin1(c.locale)));
            page->resize(800, 700);
            page->show();
            auto* list = page->findChild<AppListView*>(QStringLiteral("stockHistoryList"));
            EXPECT_TRUE(waitUntil([&] {
                // Looked up again on every try, because a change of language may replace the card.
                // The row has no widget until the list has made one.
                QWidget* card = list->rowWidget(0);
                auto* time = card ? card->findChild<QLabel*>(QStringLiteral("cardTime")) : nullptr;
                return time && time->text() == c.time;
            })) << page->objectName().toStdString();
        }
    }
    // The product's spreadsheet writes the time as its page does.
    productPage.exportAs(HistoryExportFormat::csv);
    ASSERT_TRUE(waitUntil([&] { return share.shared.size() == 1; }));
    // Both pages were left in Arabic by the last case, so the file must show that case's date. The
    // quotes around it are those which the product export puts around every cell.
    EXPECT_TRUE(QString::fromUtf8(share.shared[0].bytes).contains(u'"' + cases[2].time + u'"'));
}

// The summary's figures show whole beside the list (a 1280 or 1366 pixel
// window) and above it (700), in every language: "Overall change" and
// "Removed" were once cut in the side column.
TEST_F(StockHistoryScreensTest, TheSummaryFiguresShowWholeAtEveryWidth) {
    // Together they give a net of -1238, a wide figure with a sign that tests the room in the
    // column.
    move(tea, 12, clock.now());
    move(cola, -1250, clock.now());
    StockAdjustmentHistoryScreen page(scope, session, {});
    page.resize(1280, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bodyName() == "history"; }));
    auto* summary = page.findChild<QWidget*>(QStringLiteral("stockHistorySummary"));
    ASSERT_NE(summary, nullptr);
    auto* side = page.findChild<QScrollArea*>(QStringLiteral("stockHistorySideScroll"));
    ASSERT_NE(side, nullptr);
    for (const char* language : {"en", "de", "fr", "es", "pt", "ar"}) {
        page.setLocale(QLocale(QString::fromLatin1(language)));
        page.setLayoutDirection(QLatin1String(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // The first two sizes put the summary beside the list and the last puts it above. The 480
        // pixel height leaves the side column little room, so that its scroll bar comes into play.
        for (const auto& [width, height] :
             {std::pair(1280, 800), std::pair(1366, 800), std::pair(1280, 480), std::pair(700, 800)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(width) + "x" + std::to_string(height));
            page.resize(width, height);
            // Handling the first round of events can post further layout requests, which the
            // second round delivers.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // At a width of 700 the summary stands above the list, so the checks against the side
            // column apply only to the wider windows.
            if (width >= 1080) {
                // Beside the list the column's cards stand clear of its scroll bar.
                const QRect card(summary->mapTo(side->viewport(), QPoint()), summary->size());
                EXPECT_TRUE(side->viewport()->rect().contains(card))
                    << card.right() << " in " << side->viewport()->width();
                // And keep the page's padding on their own side, also on a right-to-left page.
                const QRect onPage(summary->mapTo(&page, QPoint()), summary->size());
                const bool rtl = page.layoutDirection() == Qt::RightToLeft;
                // QRect::right() is the last column inside the rectangle, hence the extra 1. On a
                // page 1280 wide, a card whose right() is 1252 leaves 1280 - 1 - 1252 = 27 columns
                // free.
                EXPECT_GE(rtl ? page.width() - 1 - onPage.right() : onPage.left(), 27);
            }
            const QRect inside = summary->contentsRect();
            // Each figure starts where its label starts, on the page's reading side.
            for (int i = 0; i < 4; ++i) {
                auto* label = summary->findChild<QLabel*>(QStringLiteral("stockHistoryMetricLabel%1").arg(i));
                auto* value = summary->findChild<QLabel*>(QStringLiteral("stockHistoryMetric%1").arg(i));
                ASSERT_TRUE(label && value);
                // Compares the columns where the text is really drawn. The frames of two labels
                // can line up while the text inside them is aligned to different sides. Glyphs
                // begin at slightly different distances from their edge, so 3 pixels of difference
                // are allowed.
                const auto [labelFirst, labelLast] = inkColumns(label);
                const auto [valueFirst, valueLast] = inkColumns(value);
                if (page.layoutDirection() == Qt::RightToLeft)
                    EXPECT_NEAR(label->x() + labelLast, value->x() + valueLast, 3)
                        << value->text().toStdString();
                else
                    EXPECT_NEAR(label->x() + labelFirst, value->x() + valueFirst, 3)
                        << value->text().toStdString();
            }
            for (int i = 0; i < 4; ++i) {
                for (const QString& name : {QStringLiteral("stockHistoryMetricLabel%1").arg(i),
                                            QStringLiteral("stockHistoryMetric%1").arg(i)}) {
                    auto* label = summary->findChild<QLabel*>(name);
                    ASSERT_NE(label, nullptr) << name.toStdString();
                    const QRect placed(label->mapTo(summary, QPoint()), label->size());
                    // A label narrower than its size hint cuts its text. The position is checked
                    // as well, because a label of full width could still stick out of the card.
                    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                    EXPECT_TRUE(inside.contains(placed)) << label->text().toStdString();
                }
            }
        }
    }
    page.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(StockHistoryScreensTest, TheWheelScrollsTheNarrowRowOfPeriodChips) {
    StockAdjustmentHistoryScreen page(scope, session, {});
    // Narrow enough that the period chips don't fit into one row.
    page.resize(360, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bodyName() == "history"; }));
    auto* row = page.findChild<QScrollArea*>("stockHistoryRangeScroll");
    ASSERT_NE(row, nullptr);
    QScrollBar* sideways = row->horizontalScrollBar();
    // Without an overflow the wheel would have nothing to move, so the test first waits for room
    // to scroll. The widths in the message help to tell why there is none.
    ASSERT_TRUE(waitUntil([&] { return sideways->maximum() > 0; }))
        << row->viewport()->width() << " " << row->widget()->width() << " "
        << row->widget()->sizeHint().width();
    const QPointF at(row->viewport()->rect().center());
    // One notch of an ordinary wheel, turned down. Its movement is purely vertical, so the row
    // must turn it into a horizontal one.
    QWheelEvent down(at, row->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(row->viewport(), &down);
    // An event that isn't accepted travels on to the parent, which could then scroll the page at
    // the same time.
    EXPECT_TRUE(down.isAccepted());
    EXPECT_GT(sideways->value(), 0);
}

// A side column narrower than a row of pills scrolls the row, in every
// language: "Removed" was once cut short at its edge.
TEST_F(StockHistoryScreensTest, APillBeyondTheSideColumnCanBeScrolledTo) {
    move(tea, 2, clock.now());
    for (const bool productPage : {false, true}) {
        const std::unique_ptr<StockHistoryScreen> page = openHistory(productPage);
        page->resize(1280, 800);
        page->show();
        auto* filters = page->findChild<QWidget*>(QStringLiteral("stockHistoryFilters"));
        ASSERT_NE(filters, nullptr);
        ASSERT_TRUE(waitUntil([&] { return page->bodyName() != QLatin1String("loading"); }));
        // Counts only the visible pills, because those of an earlier drawing can still be children
        // of the card.
        const auto shown = [&](const char* name) {
            const auto pills = filters->findChildren<QAbstractButton*>(QLatin1String(name));
            return std::count_if(pills.begin(), pills.end(), [](const QWidget* w) { return w->isVisible(); });
        };
        // Pills squeezed below their label, or standing out of the card in a
        // row that does not scroll.
        const auto cutOff = [&] {
            QStringList cut;
            for (const char* name : {"rangePill", "directionPill"}) {
                for (const auto* pill : filters->findChildren<QAbstractButton*>(QLatin1String(name))) {
                    if (!pill->isVisible()) continue;
                    // Being narrower than its size hint shortens a pill's label, and scrolling
                    // can't bring that back, so it counts as cut wherever it stands.
                    if (pill->width() < pill->sizeHint().width()) {
                        cut << pill->text();
                        continue;
                    }
                    // A pill that lies wholly inside the card needs no scrolling and is done.
                    if (filters->contentsRect().contains(QRect(pill->mapTo(filters, QPoint()), pill->size())))
                        continue;
                    // Climbs from the pill to the nearest scroll area around it. A horizontal
                    // maximum of 0 means that there is nowhere to scroll to, so the part outside
                    // the card can't be reached.
                    const QScrollArea* row = nullptr;
                    for (QWidget* w = pill->parentWidget(); w && !row; w = w->parentWidget())
                        row = qobject_cast<QScrollArea*>(w);
                    if (!row || row->horizontalScrollBar()->maximum() == 0) cut << pill->text();
                }
            }
            return cut;
        };
        for (const char* language : {"en", "de", "fr", "es", "pt", "ar"}) {
            page->setLocale(QLocale(QString::fromLatin1(language)));
            page->setLayoutDirection(QLatin1String(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
            for (const int width : {1280, 1366}) {
                SCOPED_TRACE(std::string(productPage ? "product page " : "business page ") + language + " " +
                             std::to_string(width));
                page->resize(width, 800);
                // A new language draws the pills anew; read them once shown and laid out.
                ASSERT_TRUE(
                    waitUntil([&] { return shown("directionPill") == 3 && shown("rangePill") == 5; }));
                // The pills are all visible by now, but their sizes may still change with layout
                // requests that are waiting.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                // The labels are joined and compared with an empty text, so a failure prints which
                // pills are cut and not just that some are.
                EXPECT_EQ(cutOff().join(", ").toStdString(), "");
            }
        }
    }
}

TEST_F(StockHistoryScreensTest, TheCustomRangeUsesTheReportsRangeDialogAndKeepsItsEndsInOrder) {
    // Noon on 4 March lies inside the range picked below and outside "Today", so its card can
    // appear only through the new range.
    move(tea, 1, QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
    StockAdjustmentHistoryScreen page(scope, session, {});
    page.resize(800, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.bodyName() == "history"; }));

    // Dismissed: nothing changes.
    page.pickCustomRange();
    auto* dialog = page.findChild<QDialog*>("reportRangeDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(page.controller().range(), HistoryRange::today);

    // Picked back to front: kept first to last.
    page.pickCustomRange();
    // The dismissed dialog may still exist under the same name, and findChild() returns whichever
    // it meets first. Waiting for a visible one keeps the test from filling in the old dialog.
    ASSERT_TRUE(waitUntil([&] {
        dialog = page.findChild<QDialog*>("reportRangeDialog");
        return dialog && dialog->isVisible();
    }));
    dialog->findChild<QDateEdit*>("rangeStart")->setDate(QDate(2026, 3, 5));
    dialog->findChild<QDateEdit*>("rangeEnd")->setDate(QDate(2026, 3, 3));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("rangeApply"), Qt::LeftButton);
    // Read straight after the click, so the dialog has to hand over its days at once. The start of
    // 5 March and the end of 3 March must arrive swapped; left as they were, they would describe a
    // window that ends before it begins.
    EXPECT_EQ(page.controller().range(), HistoryRange::custom);
    EXPECT_EQ(page.controller().customDays(), (HistoryDays{QDate(2026, 3, 3), QDate(2026, 3, 5)}));
    ASSERT_TRUE(waitUntil([&] { return page.cardTexts().size() == 1; }));
}

} // namespace

} // namespace quorvane::test
