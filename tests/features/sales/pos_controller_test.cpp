/*
 * Drives a PosController with no widgets and checks what reaches the cart, the visible rows, the
 * signals, the sounds and the haptics. The tests store products through the fixture, build a
 * controller and then feed it text character by character or call add() directly. Pauses between
 * keys happen when a test advances the scheduler, so the moment a scan is taken can be pinned to
 * the millisecond. makeController() returns once the controller has its data; a change stored
 * after that arrives later and needs a waitUntil() of its own.
 */
#include "features/sales/presentation/pos_controller.h"

#include "pos_fixture.h"

using namespace quorvane;
using namespace quorvane::test;
using namespace std::chrono_literals;

namespace {

class PosControllerTest : public PosTest {};

// One scan against one small stock. The body types the code, lets the wedge wait run out and
// compares the cart and the count of searchConsumed with the last two fields.
struct WedgeCase {
    // Becomes the end of the generated test's name, so gtest needs it to be unique and made of
    // letters, digits or underscores.
    const char* name;
    QList<std::pair<QString, std::optional<QString>>> stocked; // name, barcode
    QString typed;
    // The expected cart with one name per unit, as cartUnits() lists it; empty means that the scan
    // must add nothing.
    QStringList added;
    bool consumed;
};

class PosWedge : public PosControllerTest, public ::testing::WithParamInterface<WedgeCase> {};

TEST_P(PosWedge, AddsOnlyAnExactUniqueBarcodeOfAnAvailableProductOnceTheScannerPauses) {
    const WedgeCase& c = GetParam();
    for (const auto& [name, barcode] : c.stocked)
        addProduct({name, barcode});
    // Stocked in every case, with 5 in stock but not available. The Unavailable case types 777 and
    // so meets a code that exists and still must not be added.
    addProduct({QStringLiteral("Hidden"), QStringLiteral("777"), 5, false});
    auto controller = makeController();
    // Made before the typing, so it counts every searchConsumed of the scan; the test accepts
    // exactly one or none.
    QSignalSpy consumed(controller.get(), &PosController::searchConsumed);
    type(*controller, c.typed);
    // The last digit may not be the last of the code.
    EXPECT_TRUE(cartUnits(*controller).isEmpty());
    scheduler.advance(PosController::kWedgeIdle);
    EXPECT_EQ(cartUnits(*controller), c.added);
    EXPECT_EQ(consumed.size(), c.consumed ? 1 : 0);
    // A further second shows that the code is added once: a timer left over from an earlier digit
    // would put in a second unit here.
    scheduler.advance(1s);
    EXPECT_EQ(cartUnits(*controller), c.added);
}

// Two rows guard against short codes met on the way. Typing 1234 passes through 123, and
// 2001234567890 passes through 2001; in neither case may the shorter product be added. Spaces
// around a code are ignored on both sides, while the letter case has to match: abc1 does not find
// ABC1.
INSTANTIATE_TEST_SUITE_P(
    Scans, PosWedge,
    ::testing::Values(
        WedgeCase{"UniqueCode", {{"Cola", "4006381333931"}, {"Tea", "500"}}, "4006381333931", {"Cola"}, true},
        WedgeCase{"SharedCode", {{"Cola", "123"}, {"Cola Zero", "123"}}, "123", {}, false},
        WedgeCase{"StoredWithSpaces", {{"Cola", " 123 "}}, "123", {"Cola"}, true},
        WedgeCase{"TypedWithSpaces", {{"Cola", "123"}}, " 123", {"Cola"}, true},
        WedgeCase{"OtherLetterCase", {{"Cola", "ABC1"}}, "abc1", {}, false},
        WedgeCase{"Unavailable", {{"Cola", "555"}}, "777", {}, false},
        WedgeCase{"LongerCodeWins", {{"Short", "123"}, {"Long", "1234"}}, "1234", {"Long"}, true},
        WedgeCase{
            "UnknownCodeBeginningWithAStockedOne", {{"Croissant", "2001"}}, "2001234567890", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A scanner that ends each code with Enter, codes back to back.
TEST_F(PosControllerTest, EnterEndsACodeWholeAndAnUnknownOneIsToldAndLeftBehind) {
    // Both unknown codes starting with 2001 below pass through this one, so a controller that took
    // the first match would sell a croissant.
    addProduct({QStringLiteral("Croissant"), QStringLiteral("2001")});
    addProduct({QStringLiteral("Cola"), QStringLiteral("4006381333931")});
    auto controller = makeController();
    QSignalSpy notFound(controller.get(), &PosController::notFound);
    // What the screen does with the field once a code is used.
    QObject::connect(controller.get(), &PosController::searchConsumed, controller.get(),
                     [&] { controller->setSearchText(QString()); });
    // The cart is kept from row to row, so each row lists the whole cart after its scan. Units of
    // one product share a line, which is why the last Cola is listed next to the first and not
    // after the Croissant. An empty told means that notFound must not fire.
    const struct {
        QString code;
        QStringList cart;
        QString told;
    } scans[] = {
        {"2001234567890", {}, "No product for code: 2001234567890"},
        {"2001999888777", {}, "No product for code: 2001999888777"},
        {"4006381333931", {"Cola"}, {}},
        {"2001", {"Cola", "Croissant"}, {}},
        {" 99999999999 ", {"Cola", "Croissant"}, "No product for code: 99999999999"},
        {"4006381333931", {"Cola", "Cola", "Croissant"}, {}},
    };
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.code.toStdString());
        // Signals and sounds are emptied for each scan, so the checks below see this scan's own
        // and can count from zero; the cart is deliberately left.
        notFound.clear();
        platform.audio->played.clear();
        type(*controller, scan.code);
        controller->submitSearch();
        EXPECT_EQ(cartUnits(*controller), scan.cart);
        // Holds after an unknown code too: searchConsumed fires for it as well, and the handler
        // above empties the field. Otherwise the next code would be appended to the failed one.
        EXPECT_EQ(controller->searchText(), "");
        EXPECT_EQ(notFound.size(), scan.told.isEmpty() ? 0 : 1);
        if (!scan.told.isEmpty()) {
            // value() yields an empty default for a missing entry, so a signal that did not come
            // fails this check instead of stopping the run on a bad index.
            EXPECT_EQ(notFound.value(0).value(0).toString(), scan.told);
            EXPECT_EQ(platform.audio->played.value(0), BarcodeFeedbackSounds::errorWav());
        }
    }
    // Each Enter must also have ended the wait its digits started; one still running would add a
    // unit during this second.
    scheduler.advance(1s);
    EXPECT_EQ(cartUnits(*controller), QStringList({"Cola", "Cola", "Croissant"}));
}

TEST_F(PosControllerTest, ACodeThatBeginsALongerOneWaitsForIdleTimeOrEnter) {
    addProduct({QStringLiteral("Short"), QStringLiteral("123")});
    addProduct({QStringLiteral("Long"), QStringLiteral("1234")});
    auto controller = makeController();
    type(*controller, "123");
    // 299 ms is one short of the wait and the next millisecond completes it, so together the two
    // steps pin the wait to 300 ms after the last key.
    scheduler.advance(299ms);
    EXPECT_TRUE(cartUnits(*controller).isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(cartUnits(*controller), QStringList({"Short"}));

    // The field is emptied by the screen; a new scan then waits for Enter.
    controller->setSearchText(QString());
    type(*controller, "123");
    controller->submitSearch();
    EXPECT_EQ(cartUnits(*controller), QStringList({"Short", "Short"}));
    // Enter has already added the second Short. If it left the wait running, a third unit would
    // appear here.
    scheduler.advance(1s);
    EXPECT_EQ(cartUnits(*controller), QStringList({"Short", "Short"}));

    // Typing on in between cancels the wait.
    controller->setSearchText(QString());
    type(*controller, "123");
    scheduler.advance(200ms);
    // type() goes on from the text in the field, so the field now reads 1239, which no product
    // has. The 200 ms already waited for 123 must not lead to an add later.
    type(*controller, "9");
    scheduler.advance(1s);
    EXPECT_EQ(cartUnits(*controller), QStringList({"Short", "Short"}));
}

TEST_F(PosControllerTest, EnterAddsTheOneVisibleMatchWaitsOnSeveralAndTellsOfNone) {
    // Two products share the code 123, so Enter on it finds two visible rows and has no single one
    // to add.
    addProduct({QStringLiteral("Flat white"), QStringLiteral("123")});
    addProduct({QStringLiteral("Long black"), QStringLiteral("123")});
    auto controller = makeController();
    QSignalSpy consumed(controller.get(), &PosController::searchConsumed);
    QSignalSpy notFound(controller.get(), &PosController::notFound);
    // Neither a shared code nor a text of blanks may do anything: no add, no message, and no
    // searchConsumed, so the screen would leave the text standing for the cashier to go on.
    for (const QString& text : {QStringLiteral("123"), QStringLiteral("   ")}) {
        controller->setSearchText(text);
        controller->submitSearch();
    }
    EXPECT_TRUE(cartUnits(*controller).isEmpty());
    EXPECT_EQ(consumed.size(), 0);
    EXPECT_EQ(notFound.size(), 0);

    controller->setSearchText(QStringLiteral("latte"));
    controller->submitSearch();
    EXPECT_TRUE(cartUnits(*controller).isEmpty());
    ASSERT_EQ(notFound.size(), 1);
    EXPECT_EQ(notFound.at(0).at(0).toString(), "No product for code: latte");
    // A text that matches nothing counts as used as well as not found, which is what lets the
    // screen clear it.
    EXPECT_EQ(consumed.size(), 1);

    // Typed at scanner speed: the rows Enter reads follow the whole text.
    controller->setSearchText(QString());
    // The capitals and the trailing blank must not matter: the text still matches Flat white and
    // not Long black.
    type(*controller, QStringLiteral("WHITE "));
    controller->submitSearch();
    EXPECT_EQ(cartUnits(*controller), QStringList({"Flat white"}));
    EXPECT_EQ(consumed.size(), 2);
}

// A scanner's digits come faster than anyone types: the grid follows once
// they pause, a person's keys each at once.
TEST_F(PosControllerTest, TheGridFollowsAPersonAtEachKeyAndAScannerAtItsPause) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("5449000000996")});
    addProduct({QStringLiteral("Tea"), QStringLiteral("5000112637922")});
    auto controller = makeController();
    QSignalSpy changed(controller.get(), &PosController::changed);
    // Keys 120 ms apart count as a person's, so each must bring its own changed() at once, before
    // any time passes. The spy is emptied per key to count them singly.
    for (const QChar c : QStringLiteral("cola")) {
        controller->setSearchText(controller->searchText() + c);
        EXPECT_EQ(changed.size(), 1);
        changed.clear();
        scheduler.advance(120ms);
    }
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Cola"}));

    controller->setSearchText(QString());
    // Puts a long pause between the emptying of the field and the next digit, so that digit is
    // judged as a first key and not as part of a burst.
    scheduler.advance(1s);
    changed.clear();
    // Five keys with no time between them. The first has no close key before it and refreshes the
    // rows at once; the other four share a single refresh after the pause, which makes two in all.
    type(*controller, QStringLiteral("50001"));
    EXPECT_EQ(changed.size(), 1); // the first key, before anyone could tell
    // The pause counts from the last key: one millisecond short of the gap nothing has been
    // refreshed yet, and the next millisecond brings the second changed().
    scheduler.advance(PosController::kScannerKeyGap - 1ms);
    EXPECT_EQ(changed.size(), 1);
    scheduler.advance(1ms);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Tea"}));
}

TEST_F(PosControllerTest, RefusalsGiveTheErrorToneThePulseAndTheirMessage) {
    // Comes before makeController(), which hands the controller the business as the fixture holds
    // it at that moment.
    setBlocking(true);
    const QString empty = addProduct({QStringLiteral("Empty"), std::nullopt, 0});
    const QString pair = addProduct({QStringLiteral("Pair"), std::nullopt, 2});
    auto controller = makeController();
    QSignalSpy refused(controller.get(), &PosController::refused);

    controller->add(product(empty));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), "Cannot add: out of stock");
    EXPECT_EQ(platform.audio->played.value(0), BarcodeFeedbackSounds::errorWav());
    EXPECT_EQ(platform.haptics->impacts, QStringList({"heavy"}));
    // A refusal is felt as two impacts: heavy at once and medium after a delay, which the
    // scheduler has run by 55 ms.
    scheduler.advance(55ms);
    EXPECT_EQ(platform.haptics->impacts, QStringList({"heavy", "medium"}));

    // Three adds against a stock of 2 follow: two succeed with a medium impact each and the third
    // is refused with a heavy one. Its second impact is absent from the list below because no time
    // passes.
    platform.haptics->impacts.clear();
    controller->add(product(pair));
    controller->add(product(pair));
    controller->add(product(pair));
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused.at(1).at(0).toString(), "Maximum in cart is available stock (2).");
    EXPECT_EQ(platform.haptics->impacts, QStringList({"medium", "medium", "heavy"}));
    // Sounds were not emptied in between: one refusal, two adds and one more refusal make 4, so
    // index 1 is the first successful add.
    EXPECT_EQ(platform.audio->played.size(), 4);
    EXPECT_EQ(platform.audio->played.value(1), BarcodeFeedbackSounds::successWav());
    EXPECT_EQ(cartUnits(*controller), QStringList({"Pair", "Pair"}));
}

TEST_F(PosControllerTest, WithoutBlockingAnOutOfStockProductIsAddedAndAnUnavailableOneRefused) {
    const QString empty = addProduct({QStringLiteral("Empty"), std::nullopt, 0});
    auto controller = makeController();
    QSignalSpy refused(controller.get(), &PosController::refused);
    controller->add(product(empty));
    EXPECT_EQ(cartUnits(*controller), QStringList({"Empty"}));
    // A changed copy that is not saved. The stored product is still available, so the refusal has
    // to come from the entity handed to add().
    ProductEntity off = product(empty);
    off.isAvailable = false;
    controller->add(off);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), "Cannot add this product");
}

// Stock would allow more, but the sale would pass the amount bound; a price
// an older build stored past it is never added.
TEST_F(PosControllerTest, AddsPastTheAmountBoundAreRefusedWhateverTheStock) {
    setBlocking(true);
    // One bar at 1e12 is accepted. A second would bring the sale to 2e12 and is refused although
    // 98 more are in stock, with the general message and not the one about stock.
    const QString bar = addProduct({.name = QStringLiteral("Gold bar"), .stock = 100, .price = 1e12});
    const QString old =
        addProduct({.name = QStringLiteral("Old"), .stock = 100, .price = 90'071'992'547'409.93});
    auto controller = makeController();
    QSignalSpy refused(controller.get(), &PosController::refused);
    controller->add(product(bar));
    controller->add(product(bar));
    controller->add(product(old));
    EXPECT_EQ(cartUnits(*controller), QStringList({"Gold bar"}));
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused.at(0).at(0).toString(), "Cannot add this product");
    EXPECT_EQ(refused.at(1).at(0).toString(), "Cannot add this product");
}

// The switches are flipped after the controller was built, so a controller that read them once at
// the start would fail here.
TEST_F(PosControllerTest, FeedbackFollowsTheSwitchesReadAtEachAdd) {
    const QString tea = addProduct({QStringLiteral("Tea")});
    auto controller = makeController();
    scope[posFeedbackPreferencesProvider].setSoundsEnabled(false);
    controller->add(product(tea));
    EXPECT_TRUE(platform.audio->played.isEmpty());
    EXPECT_EQ(platform.haptics->impacts, QStringList({"medium"}));

    scope[posFeedbackPreferencesProvider].setSoundsEnabled(true);
    scope[posFeedbackPreferencesProvider].setHapticsEnabled(false);
    controller->add(product(tea));
    EXPECT_EQ(platform.audio->played.size(), 1);
    // Still the one impact of the first add: with haptics off the second add gives a sound alone.
    EXPECT_EQ(platform.haptics->impacts, QStringList({"medium"}));
}

TEST_F(PosControllerTest, ChipsListUsedCategoriesByNameAndASelectionReturnsWithItsProducts) {
    const QString drinks = addCategory(QStringLiteral("drinks"), QStringLiteral("drinks"));
    const QString bakery = addCategory(QStringLiteral("Bakery"), QStringLiteral("bakery"));
    addCategory(QStringLiteral("Unused"));
    addProduct({QStringLiteral("Cola"), std::nullopt, 5, true, drinks});
    const QString scone = addProduct({QStringLiteral("Scone"), std::nullopt, 5, true, bakery});
    addProduct({QStringLiteral("Loose item")});
    auto controller = makeController();
    // Categories arrive through a live provider after the controller is ready, so the test waits
    // for them. Three were stored, but Unused has no product and gets no chip.
    ASSERT_TRUE(waitUntil([&] { return controller->listedCategories().size() == 2; }));
    QStringList listed;
    for (const CategoryEntity& category : controller->listedCategories())
        listed << category.name;
    EXPECT_EQ(listed, QStringList({"Bakery", "drinks"})); // capitals sort first

    controller->selectCategory(bakery);
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Scone"}));
    EXPECT_EQ(controller->categoryIconNameOf(product(scone)), "bakery");

    // Scone is the only product in its category, so taking it off sale removes the chip that is
    // selected at this moment.
    ProductEntity gone = product(scone);
    gone.isAvailable = false;
    updateProduct(gone);
    ASSERT_TRUE(waitUntil([&] { return controller->listedCategories().size() == 1; }));
    // The choice is set aside, not forgotten. While its category is not listed no filter applies,
    // so the grid shows the available products; when Scone returns, the choice takes effect again
    // without another selectCategory().
    EXPECT_EQ(controller->effectiveCategoryId(), std::nullopt);
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Cola", "Loose item"}));

    gone.isAvailable = true;
    updateProduct(gone);
    ASSERT_TRUE(waitUntil([&] { return controller->listedCategories().size() == 2; }));
    EXPECT_EQ(controller->effectiveCategoryId(), bakery);
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Scone"}));
}

TEST_F(PosControllerTest, SearchMatchesNameSkuBarcodeAndDescriptionOfAvailableProductsOnly) {
    addProduct({QStringLiteral("Cola"), QStringLiteral("5449000000996")});
    addProduct({QStringLiteral("Tea")});
    addProduct({QStringLiteral("Old cola"), std::nullopt, 5, false});
    auto controller = makeController();
    EXPECT_TRUE(controller->hasAvailableProducts());
    // Blanks around the text and its letter case are ignored. Old cola matches the text as well
    // but is left out because it is not available.
    controller->setSearchText(QStringLiteral("  COL "));
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Cola"}));
    // A part of a barcode is enough to filter the grid, whereas the scanner path adds a product
    // for a whole code.
    controller->setSearchText(QStringLiteral("544900"));
    EXPECT_EQ(names(controller->visibleProducts()), QStringList({"Cola"}));
    controller->setSearchText(QStringLiteral("coffee"));
    EXPECT_TRUE(controller->visibleProducts().isEmpty());
}

} // namespace
