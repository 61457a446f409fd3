/*
 * Drives PinLoginScreen over a real database by clicks and key presses, then reads the outcome
 * from child widgets found by object name, from the session and from the selected business. SetUp
 * stores one shop with two staff before a test builds its screen. The staff list and the PIN check
 * are both asynchronous, so a test waits for a tile, picks it, types the PIN and waits again for
 * the outcome. A second, parameterised fixture checks the geometry for chosen widths, languages
 * and editions.
 */
#include "features/auth/presentation/pin_login_screen.h"

#include "core/providers/app_providers.h"
#include "core/theme/app_theme_controller.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_error_panel.h"
#include "core/widgets/app_snack_bar.h"
#include "features/auth/presentation/pin_login_widgets.h"
#include "pin_login_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>

namespace quorvane::test {

namespace {

// The screen made by show() is a local of the test body, so it is destroyed before the fixture's
// scope, to which it is bound. Keep it that way: a screen stored in this class would have to go
// before the base class tears the scope down.
class PinLoginScreenTest : public PinLoginFixture {
protected:
    void SetUp() override {
        shop = addShop("Corner Shop");
        // No role is given here, and the sign-in test expects "Cashier" in the PIN step, so it
        // relies on the default role of addStaff.
        maya = addStaff(shop.id, "Maya Lopez", "2580");
        omar = addStaff(shop.id, "Omar", "1111", StaffRole::manager);
    }

    // Fixes the locale to English before showing, because the tests compare visible texts and must
    // not depend on the machine's language. The caller owns the screen. The default width gives
    // the roomy layout; a test of the narrow card passes its own width.
    std::unique_ptr<PinLoginScreen> show(QList<BusinessEntity> businesses, int width = 1200) {
        auto screen = std::make_unique<PinLoginScreen>(scope, std::move(businesses));
        screen->setLocale(QLocale(QLocale::English));
        screen->resize(width, 900);
        screen->show();
        return screen;
    }

    // Finds a descendant at any depth by object name and by type, so a widget of another class
    // under the same name also counts as missing. ASSERT macros cannot be used in a function that
    // returns a value, hence EXPECT, which puts the name into the failure before the null pointer
    // reaches the caller.
    template <typename T = QWidget>
    static T* part(const PinLoginScreen& screen, const char* name) {
        T* widget = screen.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A tile counts when neither it nor a parent below the screen is hidden, so tiles that still
    // exist behind the PIN step are left out.
    static QList<QAbstractButton*> visibleTiles(const PinLoginScreen& screen) {
        QList<QAbstractButton*> tiles;
        for (QAbstractButton* tile : screen.findChildren<QAbstractButton*>("pinLoginStaffTile"))
            if (tile->isVisibleTo(&screen)) tiles << tile;
        return tiles;
    }

    // Waits because tiles appear after the staff list has loaded. The match is by accessible name,
    // and on a timeout the failure names the person and the result is null.
    static QAbstractButton* tileOf(const PinLoginScreen& screen, const QString& name) {
        QAbstractButton* found = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QAbstractButton* tile : visibleTiles(screen))
                if (tile->accessibleName() == name) found = tile;
            return found != nullptr;
        })) << name.toStdString();
        return found;
    }

    // Each digit becomes an object name, so "25" clicks pinKey2 and then pinKey5. The temporary
    // string behind qPrintable lives until the end of the whole expression, long enough for the
    // lookup.
    static void clickKeys(const PinLoginScreen& screen, const QString& digits) {
        for (QChar digit : digits)
            QTest::mouseClick(part<QAbstractButton>(screen, qPrintable(QStringLiteral("pinKey") + digit)),
                              Qt::LeftButton);
    }

    // Reads the count that a screen reader would announce, which lets the tests check the length
    // of the PIN without looking at painted dots.
    static QString dots(const PinLoginScreen& screen) {
        return part(screen, "pinLoginPinDots")->accessibleName();
    }

    // Gives an empty string when no snack bar is up, so comparing texts needs no null check first.
    static QString toast() { return AppSnackBar::current() ? AppSnackBar::current()->message() : QString(); }

    BusinessEntity shop;
    StaffEntity maya;
    StaffEntity omar;
};

} // namespace

// With several businesses the visit starts on the business list; choosing
// one leaves the keyboard there rather than pulling it to the tiles.
TEST_F(PinLoginScreenTest, SeveralBusinessesStartOnTheListWhichKeepsTheKeyboardAfterAChoice) {
    auto screen = show({shop, addShop("Second Shop")});
    // A widget reports hasFocus only inside the active window, so the window has to be active
    // before the focus checks mean anything.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto* dropdown = part<QComboBox>(*screen, "pinLoginBusinessDropdown");
    ASSERT_TRUE(waitUntil([&] { return dropdown->hasFocus(); }));
    // The list starts without a choice, at index -1, so one Down lands on the first business.
    QTest::keyClick(dropdown, Qt::Key_Down);
    ASSERT_EQ(dropdown->currentText(), "Corner Shop");
    // Waits for the tiles, since their arrival is the moment at which the focus could be pulled
    // away.
    tileOf(*screen, "Maya Lopez");
    // Leaves time for a delayed focus change to run; checked at once, the focus could still look
    // right and move just afterwards.
    QTest::qWait(20);
    EXPECT_TRUE(dropdown->hasFocus());
}

// Walks the whole mouse path: chip instead of drop-down, tile, PIN step, keypad, unlock, session.
TEST_F(PinLoginScreenTest, OneBusinessShowsItsChipAndSignsInWithKeypadTaps) {
    auto screen = show({shop});
    EXPECT_TRUE(part(*screen, "pinLoginBusinessChip")->isVisible());
    EXPECT_FALSE(part(*screen, "pinLoginBusinessField")->isVisible());
    EXPECT_EQ(part<QLabel>(*screen, "pinLoginBusinessName")->text(), "Corner Shop");
    EXPECT_EQ(part<QLabel>(*screen, "pinLoginWelcome")->text(), "Welcome back");

    QTest::mouseClick(tileOf(*screen, "Maya Lopez"), Qt::LeftButton);
    EXPECT_FALSE(part(*screen, "pinLoginHeader")->isVisible());
    EXPECT_EQ(part<QLabel>(*screen, "pinLoginStepName")->text(), "Maya Lopez");
    EXPECT_EQ(part<QLabel>(*screen, "pinLoginStepRole")->text(), "Cashier");
    ASSERT_TRUE(waitUntil([&] { return part(*screen, "pinLoginPinDots")->hasFocus(); }));
    EXPECT_EQ(dots(*screen), "PIN entered: 0 of 8 digits");

    // Five digits and one Backspace leave 2580, Maya's PIN, so the sign-in below also proves that
    // it was the last digit that went.
    clickKeys(*screen, "25809");
    QTest::mouseClick(part<QAbstractButton>(*screen, "pinKeyBackspace"), Qt::LeftButton);
    EXPECT_EQ(dots(*screen), "PIN entered: 4 of 8 digits");
    QTest::mouseClick(part<QAbstractButton>(*screen, "pinLoginUnlock"), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return signedIn().has_value(); }));
    EXPECT_EQ(signedIn()->id, maya.id);
    // Signing in also selects the business, which the rest of the application reads from this
    // provider.
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), shop.id);
}

// Follows one PIN entry through its limits: full row, editing, a check in progress, a wrong PIN
// and a PIN that is too short.
TEST_F(PinLoginScreenTest, TheKeyboardTypesIntoThePinRowAndAWrongPinEmptiesIt) {
    auto screen = show({shop});
    QTest::mouseClick(tileOf(*screen, "Omar"), Qt::LeftButton);
    QWidget* row = part(*screen, "pinLoginPinDots");
    ASSERT_TRUE(waitUntil([&] { return row->hasFocus(); }));

    // Nine digits are typed and the row holds eight, so the 9 is dropped rather than pushing out
    // an earlier digit.
    QTest::keyClicks(row, "123456789");
    EXPECT_EQ(dots(*screen), "PIN entered: 8 of 8 digits");
    QTest::keyClick(row, Qt::Key_Backspace);
    // Backspace takes the 8, and Escape must change nothing: the count is 7, not 6 or 0.
    QTest::keyClick(row, Qt::Key_Escape);
    EXPECT_EQ(dots(*screen), "PIN entered: 7 of 8 digits");

    // Holds the database so that the PIN check stays pending and the busy state can be examined;
    // without it the check might end before the lines below run.
    auto hold = holdDatabase();
    // The Enter key of the numeric pad has its own key code, apart from Key_Return, and has to
    // submit as well.
    QTest::keyClick(row, Qt::Key_Enter, Qt::KeypadModifier);
    auto* unlock = part<QAbstractButton>(*screen, "pinLoginUnlock");
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_TRUE(part<AppButton>(*screen, "pinLoginUnlock")->isBusy());
    EXPECT_FALSE(part<QAbstractButton>(*screen, "pinKey5")->isEnabled());
    QTest::keyClick(row, Qt::Key_Return); // a second Enter during the check does nothing
    // Digits typed during the check are ignored, so the count stays at 7 instead of rising to 8.
    QTest::keyClicks(row, "55");
    EXPECT_EQ(dots(*screen), "PIN entered: 7 of 8 digits");
    hold->release();

    // The button becoming enabled again marks the end of the check, so the toast and the emptied
    // row are read after it.
    ASSERT_TRUE(waitUntil([&] { return unlock->isEnabled(); }));
    EXPECT_EQ(toast(), "Incorrect PIN");
    EXPECT_EQ(dots(*screen), "PIN entered: 0 of 8 digits");
    EXPECT_EQ(part<QLabel>(*screen, "pinLoginStepName")->text(), "Omar");
    EXPECT_EQ(unlock->text(), "Unlock");
    EXPECT_FALSE(signedIn());

    QTest::keyClicks(row, "12");
    // Two digits are refused at once, without waiting on the database, and they stay in the row so
    // that the user can go on typing. A wrong PIN empties it instead.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(toast(), "Enter at least 4 digits");
    EXPECT_EQ(dots(*screen), "PIN entered: 2 of 8 digits");
}

// The toast of a failed try would otherwise stay over the screen that comes
// after the sign-in for the rest of its time.
TEST_F(PinLoginScreenTest, SigningInTakesAwayTheToastOfTheFailedTry) {
    auto screen = show({shop});
    QTest::mouseClick(tileOf(*screen, "Maya Lopez"), Qt::LeftButton);
    clickKeys(*screen, "1234");
    QTest::mouseClick(part<QAbstractButton>(*screen, "pinLoginUnlock"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toast() == "Incorrect PIN"; }));

    // The failed try has emptied the row, so these four digits are the whole PIN and not the tail
    // of 12342580.
    clickKeys(*screen, "2580");
    QTest::mouseClick(part<QAbstractButton>(*screen, "pinLoginUnlock"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return signedIn().has_value(); }));
    EXPECT_EQ(AppSnackBar::current(), nullptr);
}

// Going back must drop the two typed digits, or they would become the start of the next person's
// PIN. The tiles are counted without waiting because the staff list is already loaded.
TEST_F(PinLoginScreenTest, BackReturnsToTheStaffGridWithAnEmptyPin) {
    auto screen = show({shop});
    QTest::mouseClick(tileOf(*screen, "Omar"), Qt::LeftButton);
    clickKeys(*screen, "11");
    auto* back = part<QAbstractButton>(*screen, "pinLoginBack");
    EXPECT_EQ(back->toolTip(), "Change user");

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(part(*screen, "pinLoginHeader")->isVisible());
    EXPECT_FALSE(part(*screen, "pinLoginPinStep")->isVisible());
    EXPECT_EQ(visibleTiles(*screen).size(), 2);
    EXPECT_TRUE(screen->controller().pin().isEmpty());
}

// Covers the choice of a business as the first step, and a change of business while a PIN is half
// typed.
TEST_F(PinLoginScreenTest, SeveralBusinessesAskForOneFirstAndChangingItStartsOver) {
    const BusinessEntity cafe = addShop("Cafe Blue");
    addStaff(cafe.id, "Lena", "9753");
    auto screen = show({shop, cafe});
    auto* dropdown = part<QComboBox>(*screen, "pinLoginBusinessDropdown");
    EXPECT_FALSE(part(*screen, "pinLoginBusinessChip")->isVisible());
    EXPECT_EQ(dropdown->currentIndex(), -1);
    EXPECT_EQ(dropdown->placeholderText(), "Select a business");
    EXPECT_EQ(part<QLabel>(*screen, "pinLoginBusinessLabel")->text(), "Business");
    // Runs pending events first, so that tiles shown by mistake before a choice would have had a
    // chance to appear.
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleTiles(*screen).isEmpty());

    QTest::keyClick(dropdown, Qt::Key_Down);
    EXPECT_EQ(dropdown->currentText(), "Corner Shop");
    QTest::mouseClick(tileOf(*screen, "Maya Lopez"), Qt::LeftButton);
    clickKeys(*screen, "25");

    // The second Down moves from index 0 to index 1. The key goes straight to the drop-down,
    // although the user is in the PIN step at this point.
    QTest::keyClick(dropdown, Qt::Key_Down);
    EXPECT_EQ(dropdown->currentText(), "Cafe Blue");
    // The step and the digits "25" belonged to Maya of the other shop, so both must go before the
    // cafe's staff can be picked.
    EXPECT_FALSE(part(*screen, "pinLoginPinStep")->isVisible());
    EXPECT_NE(tileOf(*screen, "Lena"), nullptr);
    EXPECT_TRUE(screen->controller().pin().isEmpty());
}

TEST_F(PinLoginScreenTest, ABusinessWithoutActiveStaffSaysSo) {
    disableAllStaffOf(shop);
    auto screen = show({shop});
    auto* note = part<QLabel>(*screen, "pinLoginNoActiveStaff");
    // The note needs the loaded list: until it arrives, an empty grid only means that loading is
    // still going on.
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }));
    EXPECT_EQ(note->text(), "No active staff accounts for this business.");
    EXPECT_TRUE(visibleTiles(*screen).isEmpty());
}

TEST_F(PinLoginScreenTest, AStaffListThatCannotLoadShowsItsErrorInTheCard) {
    // Must come before the screen is shown, or the staff could load from the intact table first.
    breakStaffTable();
    auto screen = show({shop});
    EXPECT_TRUE(part(*screen, "pinLoginStaffLoading")->isVisible());
    auto* error = part<AppInlineErrorText>(*screen, "pinLoginStaffError");
    // Each poll moves the fake scheduler on by seven seconds, so the retries of the list run
    // without real waiting.
    ASSERT_TRUE(retryUntil([&] { return error->isVisible(); }));

    EXPECT_TRUE(error->message().startsWith("Staff: ")) << error->message().toStdString();
    // The table name comes from the database's own error, which shows that the cause is passed on
    // behind the "Staff: " prefix.
    EXPECT_TRUE(error->message().contains("staff_users"));
    EXPECT_FALSE(part(*screen, "pinLoginStaffLoading")->isVisible());
    EXPECT_TRUE(part(*screen, "pinLoginBusinessChip")->isVisible());
    EXPECT_TRUE(visibleTiles(*screen).isEmpty());
}

// --- Keyboard ---

// Enter picks the staff member whose tile has the keyboard, and its ring
// shows; in the PIN step Tab only goes round the step's own controls, so
// the typed digits stay.
TEST_F(PinLoginScreenTest, TheKeyboardAloneSignsInAndTabNeverLosesTheDigits) {
    const BusinessEntity other = addShop("Second Shop");
    auto screen = show({shop, other});
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto* dropdown = part<QComboBox>(*screen, "pinLoginBusinessDropdown");
    dropdown->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dropdown, Qt::Key_Down);
    ASSERT_EQ(dropdown->currentText(), "Corner Shop");

    QAbstractButton* tile = tileOf(*screen, "Maya Lopez");
    tile->setFocus(Qt::TabFocusReason);
    // The ring depends on how the focus arrived, so the tile was given it with the Tab reason. The
    // cast relies on objects named pinLoginStaffTile being StaffTile widgets.
    EXPECT_TRUE(static_cast<pin_login::StaffTile*>(tile)->showsFocusRing());
    QTest::keyClick(tile, Qt::Key_Return);
    QWidget* row = part(*screen, "pinLoginPinDots");
    ASSERT_TRUE(waitUntil([&] { return row->hasFocus(); }));
    QTest::keyClicks(row, "25");

    const QList<QWidget*> step = {part(*screen, "pinLoginBack"), row, part(*screen, "pinLoginUnlock")};
    // Presses Tab, Backtab, Tab, Backtab, each sent to whatever has the focus at that moment.
    // Wherever it lands must be a visible control of the step; a null focus fails both checks
    // without being dereferenced.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(step.contains(focused)) << (focused ? focused->objectName().toStdString() : "none");
        EXPECT_TRUE(focused && focused->isVisible());
    }
    row->setFocus(Qt::TabFocusReason);
    // Completes the "25" typed before the Tab round to 2580; a lost digit would show in the count
    // and fail the sign-in.
    QTest::keyClicks(row, "80");
    EXPECT_EQ(dots(*screen), "PIN entered: 4 of 8 digits");
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return signedIn().has_value(); }));
    EXPECT_EQ(signedIn()->id, maya.id);
}

// The narrow card used to shrink to the PIN step's content.
TEST_F(PinLoginScreenTest, TheNarrowCardKeepsItsWidthFromStaffToPin) {
    auto screen = show({shop}, 600);
    QWidget* card = part(*screen, "pinLoginCard");
    QAbstractButton* tile = tileOf(*screen, "Omar");
    // Lets the layout settle, so that the width measured for the staff step is the final one.
    QCoreApplication::processEvents();
    const int staffWidth = card->width();
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return part(*screen, "pinLoginPinStep")->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(card->width(), staffWidth);
    // Comparing the two steps alone would also pass if both were too narrow, so the width itself
    // is pinned to the 420 that the layout test allows a narrow card.
    EXPECT_EQ(staffWidth, 420);
}

// Going from one business to two swaps the chip for the drop-down, while the chosen business and
// the open PIN step stay as they are.
TEST_F(PinLoginScreenTest, ABusinessAddedMeanwhileKeepsTheChosenOneInTheDropDown) {
    auto screen = show({shop});
    QTest::mouseClick(tileOf(*screen, "Omar"), Qt::LeftButton);
    const BusinessEntity cafe = addShop("Cafe Blue");
    screen->controller().setBusinesses({shop, cafe});

    auto* dropdown = part<QComboBox>(*screen, "pinLoginBusinessDropdown");
    EXPECT_TRUE(dropdown->isVisible());
    EXPECT_FALSE(part(*screen, "pinLoginBusinessChip")->isVisible());
    EXPECT_EQ(dropdown->currentText(), "Corner Shop");
    EXPECT_EQ(dropdown->count(), 2);
    EXPECT_TRUE(part(*screen, "pinLoginPinStep")->isVisible());
}

// One row of the layout test. The name ends up in the test's name and in the file name of its
// pictures.
struct LayoutCase {
    const char* name;
    int width;
    QLocale::Language language;
    AppFlavor flavor;
};

// Chosen combinations rather than the full product: Arabic is tried at 1280 and at 700, and the
// restaurant edition at 1280 and 900. A new row needs a unique name of letters and digits, as the
// test framework demands.
const LayoutCase kLayouts[] = {
    {"WideEnglish", 1280, QLocale::English, AppFlavor::retail},
    {"WideArabic", 1280, QLocale::Arabic, AppFlavor::restaurant},
    {"AtTheBreakpoint", 900, QLocale::English, AppFlavor::restaurant},
    {"NarrowEnglish", 700, QLocale::English, AppFlavor::retail},
    {"NarrowArabic", 700, QLocale::Arabic, AppFlavor::retail},
    {"Phone", 380, QLocale::English, AppFlavor::retail},
};

class PinLoginLayout : public PinLoginFixtureBase<::testing::TestWithParam<LayoutCase>> {
protected:
    PinLoginLayout()
        : PinLoginFixtureBase(GetParam().flavor == AppFlavor::restaurant ? AppConfig::restaurant()
                                                                         : AppConfig::retail()) {}
    // The edition's theme as the application installs it.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // Built afresh for each case from its flavor, in light mode. The style sheet belongs to the
    // application object, which outlives the test, so TearDown clears it for the next one.
    AppThemeController theme{GetParam().flavor, AppThemeController::Mode::light};
};

// Checks where the parts go at each width; with QUORVANE_SCREENSHOT_DIR set
// it also saves the pictures there for a person to look at.
TEST_P(PinLoginLayout, PlacesTheCardAndTheStaffGridForTheWidth) {
    const LayoutCase& c = GetParam();
    const BusinessEntity shop = addShop("Corner Shop");
    addStaff(shop.id, "Maya Lopez", "2580");
    addStaff(shop.id, "Omar Haddad", "1111", StaffRole::manager);
    addStaff(shop.id, "Jo", "2222", StaffRole::admin);
    PinLoginScreen screen(scope, {shop});
    const bool rtl = c.language == QLocale::Arabic;
    screen.setLocale(QLocale(c.language));
    // Setting a locale on a widget does not turn its layout round, so the direction is set
    // separately.
    screen.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    screen.resize(c.width, 860);
    screen.show();
    // The size is tested first, so first() is not called on an empty list while the staff are
    // still loading.
    ASSERT_TRUE(waitUntil([&] {
        return screen.findChildren<QAbstractButton*>("pinLoginStaffTile").size() == 3 &&
               screen.findChildren<QAbstractButton*>("pinLoginStaffTile").first()->isVisible();
    }));
    QCoreApplication::processEvents();

    const bool wide = c.width >= kWideLayoutMinWidth;
    EXPECT_EQ(screen.isWide(), wide);
    QWidget* brand = screen.findChild<QWidget*>("pinLoginBrandPanel");
    QWidget* card = screen.findChild<QWidget*>("pinLoginCard");
    EXPECT_EQ(brand->isVisible(), wide);
    EXPECT_LE(card->width(), wide ? 480 : 420);
    // The parts may sit at different depths, so their centres are mapped to the screen's
    // coordinates before being compared.
    const QPoint cardCentre = card->mapTo(&screen, card->rect().center());
    if (wide) {
        const QPoint brandCentre = brand->mapTo(&screen, brand->rect().center());
        // In Arabic the brand panel belongs on the right, so its centre has the larger x; in
        // English the comparison must be false.
        EXPECT_EQ(brandCentre.x() > cardCentre.x(), rtl) << "brand panel on the leading side";
    } else {
        // The narrow card is centred with 8 pixels of tolerance: at a width of 700 its centre may
        // lie from 342 to 358.
        EXPECT_NEAR(cardCentre.x(), screen.width() / 2, 8);
    }
    const auto tiles = screen.findChildren<QAbstractButton*>("pinLoginStaffTile");
    const int gridWidth = screen.findChild<QWidget*>("pinLoginStaffGrid")->width();
    // Two tiles with the same y share a row. The grid must have at least two columns from 340
    // pixels on and stack the tiles below that.
    EXPECT_EQ(tiles.at(0)->y() == tiles.at(1)->y(), gridWidth >= 340) << gridWidth;

    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        // The row "Phone" gives pin_login_Phone.png for the staff step and pin_login_Phone_pin.png
        // with two digits entered.
        const QString base = QString::fromUtf8(dir) + QStringLiteral("/pin_login_%1").arg(c.name);
        EXPECT_TRUE(screen.grab().save(base + QStringLiteral(".png")));
        QTest::mouseClick(tiles.at(0), Qt::LeftButton);
        screen.controller().appendDigit(1);
        screen.controller().appendDigit(2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.grab().save(base + QStringLiteral("_pin.png")));
    }
}

INSTANTIATE_TEST_SUITE_P(, PinLoginLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace quorvane::test
