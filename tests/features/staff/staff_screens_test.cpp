/*
 * Drives the staff pages as a user would, with key presses and clicks on real widgets over a fake
 * repository. The fixture signs Ada in and opens the management screen; tests find widgets by
 * object name, act on them, then check texts, keyboard focus and the accounts in the fake store.
 * Lists and saves may finish through the event loop, so many checks wait with waitUntil. A table
 * of refused saves covers the add and edit form, and the last tests turn to the profile page and
 * its PIN change.
 */
#include "core/utils/data_exceptions.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/shell/presentation/staff_account_menu_button.h"
#include "features/staff/presentation/staff_management_screen.h"
#include "features/staff/presentation/staff_profile_controller.h"
#include "features/staff/presentation/staff_profile_screen.h"
#include "features/staff/presentation/staff_role_picker.h"
#include "features/staff/presentation/staff_upsert_dialog.h"
#include "features/staff/presentation/staff_widgets.h"
#include "staff_test_session.h"
#include "support/app_scope_fixture.h"
#include "support/toast_text.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

namespace quorvane::test {

namespace {

// Ada administers the shop; the team has a nameless member and a name that
// looks like markup.
class StaffScreensTest : public AppScopeTestBase<> {
protected:
    StaffScreensTest()
        : AppScopeTestBase(AppConfig::retail(), {.fakeRepositories = true}) {
        // Ada has to be added first: the profile tests read her account as accounts.first().
        ada = staff->add("shop", "Ada", "1111", StaffRole::admin);
        blank = staff->add("shop", "", "2222", StaffRole::cashier);
        tag = staff->add("shop", "<b>Bo</b>", "3333", StaffRole::manager);
        // Signs in before the session and the screens are built, so the pages open for an
        // administrator.
        scope[authSessionProvider].login(ada);
        session = std::make_unique<StaffTestSession>(scope[authSessionProvider], "shop");
    }

    // Opens the page at 1200 pixels, which gives the wide layout, and returns once the first cards
    // are there, since the list arrives after the page is shown.
    std::unique_ptr<StaffManagementScreen> openStaff() {
        auto screen = std::make_unique<StaffManagementScreen>(scope, *session, [] {});
        screen->resize(1200, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !cards(*screen).isEmpty(); }));
        return screen;
    }
    // Searches anew on each call. The list replaces its cards when it changes, so a card pointer
    // must not be kept across a change.
    static QList<QWidget*> cards(QWidget& screen) { return screen.findChildren<QWidget*>("staffCard"); }
    // Finds a card by the member's id, which survives a rename. nullptr means the member is not
    // listed, for instance because the search hides it.
    static QWidget* cardOf(QWidget& screen, const StaffEntity& m) {
        for (QWidget* card : cards(screen))
            if (card->property("staffId").toString() == m.id) return card;
        return nullptr;
    }
    static QString textOf(QWidget* root, const char* name) {
        auto* label = root->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Copies from when the members were added. The ids stay valid, while names and roles may fall
    // behind the store.
    StaffEntity ada, blank, tag;
    std::unique_ptr<StaffTestSession> session;
};

} // namespace

TEST_F(StaffScreensTest, CardsShowEachMemberAsPlainTextWithTheRightActions) {
    auto screen = openStaff();
    ASSERT_EQ(cards(*screen).size(), 3);
    EXPECT_EQ(textOf(screen->findChild<QWidget*>("staffHeaderPanel"), "staffMetric0"), "Total: 3");

    QWidget* nameless = cardOf(*screen, blank);
    ASSERT_TRUE(nameless);
    EXPECT_EQ(nameless->findChild<StaffAvatar*>("staffCardAvatar")->letters(), "?");
    auto* markup = cardOf(*screen, tag)->findChild<QLabel*>("staffCardName");
    EXPECT_EQ(markup->text(), "<b>Bo</b>");
    // Left to itself a QLabel guesses the format and would show this name as a bold "Bo".
    EXPECT_EQ(markup->textFormat(), Qt::PlainText);

    // One's own active account cannot be disabled from its card.
    EXPECT_FALSE(cardOf(*screen, ada)->findChild<QAbstractButton*>("staffCardToggle")->isEnabled());
    // The counterpart: a toggle on another member's card works, so the block above concerns Ada's
    // own.
    EXPECT_TRUE(nameless->findChild<QAbstractButton*>("staffCardToggle")->isEnabled());
}

TEST_F(StaffScreensTest, TypingInTheSearchFiltersAtOnceAndTheCountsStay) {
    auto screen = openStaff();
    // Matches the role label Manager; the name of that member does not contain these letters.
    // There is no wait here, as the filter must work within the key press.
    QTest::keyClicks(screen->findChild<AppTextField*>("staffSearchField")->lineEdit(), "manag");
    ASSERT_EQ(cards(*screen).size(), 1);
    EXPECT_TRUE(cardOf(*screen, tag));
    // Typed after what is there, so the search is now "managzz".
    QTest::keyClicks(screen->findChild<AppTextField*>("staffSearchField")->lineEdit(), "zz");
    EXPECT_TRUE(cards(*screen).isEmpty());
    EXPECT_EQ(textOf(screen.get(), "staffEmptyText"), "No staff match your search/filter.");
    // The header counts the whole team, not the filtered cards.
    EXPECT_EQ(textOf(screen->findChild<QWidget*>("staffHeaderPanel"), "staffMetric0"), "Total: 3");
}

TEST_F(StaffScreensTest, UnderTheWideWidthHeaderFiltersAndCardsScrollAsOneColumn) {
    auto screen = openStaff();
    // Leaves one card and gives the search a text that must survive the changes of layout below.
    QTest::keyClicks(screen->findChild<AppTextField*>("staffSearchField")->lineEdit(), "manag");
    // The nearest scroll area around a widget, or nullptr when there is none or the widget itself
    // is missing.
    const auto scrollOf = [](QWidget* w) -> QAbstractScrollArea* {
        for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(p)) return scroll;
        return nullptr;
    };
    // Header and filters share a scroll area in either layout. It is one column when the cards sit
    // in that same area too.
    const auto oneColumn = [&] {
        QAbstractScrollArea* header = scrollOf(screen->findChild<QWidget*>("staffHeaderPanel"));
        QAbstractScrollArea* filters = scrollOf(screen->findChild<QWidget*>("staffFilterCard"));
        QAbstractScrollArea* card = scrollOf(cards(*screen).value(0));
        EXPECT_TRUE(header && card);
        EXPECT_EQ(header, filters);
        return header == card;
    };
    EXPECT_FALSE(oneColumn());
    // 979 is the last narrow width; 980, tried below, is already wide.
    for (const int width : {420, 979}) {
        screen->resize(width, 800);
        ASSERT_EQ(cards(*screen).size(), 1) << width;
        EXPECT_TRUE(oneColumn()) << width;
        // The search survives the new layout.
        EXPECT_EQ(screen->findChild<AppTextField*>("staffSearchField")->text(), "manag");
    }
    screen->resize(980, 800);
    EXPECT_FALSE(oneColumn());
}

// Every Tab stop is a control that shows its focus, in reading order: the
// title bar, the filters, each card's actions, and last the add button that
// floats over the page's end.
TEST_F(StaffScreensTest, TabVisitsEachControlOnceInReadingOrder) {
    auto screen = openStaff();
    // Keyboard focus is followed only in the active window, so the test waits for that before it
    // presses Tab.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // Both layouts must give the same order, though each places the widgets differently.
    for (const int width : {1200, 420}) {
        screen->resize(width, 800);
        // A new layout's widgets show from the event loop.
        ASSERT_TRUE(waitUntil([&] {
            return screen->findChild<QWidget*>("staffAddButton")->isVisible() &&
                   screen->findChild<QWidget*>("appSwitch")->isVisible();
        }));
        QStringList expected{"staffManagementBack", "staffAccountMenuButton", "appTextFieldEdit",
                             "appSwitch"};
        for (QWidget* card : cards(*screen)) {
            expected << "staffCardEdit";
            // A disabled button takes no focus, so Ada's card adds a single stop. Three cards give
            // three edits and two toggles.
            if (card->findChild<QWidget*>("staffCardToggle")->isEnabled()) expected << "staffCardToggle";
        }
        // Ends on the back button again, to prove that Tab comes full circle.
        expected << "staffAddButton"
                 << "staffManagementBack";

        screen->findChild<QWidget*>("staffManagementBack")->setFocus(Qt::TabFocusReason);
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Takes exactly as many steps as expected, so a control that is skipped, doubled or added
        // shifts the names and fails the comparison.
        while (visited.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(visited, expected) << width;
    }
}

// The list builds its cards anew on every change; the keyboard stays on the
// member and action it was on, also when the change came through a dialog.
TEST_F(StaffScreensTest, TheKeyboardStaysOnTheSameCardActionWhenTheListChanges) {
    auto screen = openStaff();
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // Looks the button up on the member's current card, as the earlier one may be gone.
    const auto actionOf = [&](const StaffEntity& member, const char* action) {
        QWidget* card = cardOf(*screen, member);
        return card ? card->findChild<QWidget*>(action) : nullptr;
    };
    // Waits until the focus is on the button of the present card. That it was on the replaced one
    // is not enough.
    const auto keeps = [&](const StaffEntity& member, const char* action) {
        return waitUntil([&] {
            QWidget* expected = actionOf(member, action);
            return expected && screen->focusWidget() == expected;
        });
    };

    actionOf(tag, "staffCardEdit")->setFocus(Qt::TabFocusReason);
    // Goes straight to the repository, past the screen, as a change from elsewhere would.
    staff->updateProfile("shop", "Bo", std::nullopt, StaffRole::manager, tag.id); // by another terminal
    ASSERT_TRUE(
        waitUntil([&] { return cardOf(*screen, tag)->findChild<QLabel*>("staffCardName")->text() == "Bo"; }));
    EXPECT_TRUE(keeps(tag, "staffCardEdit"));

    QWidget* toggle = actionOf(blank, "staffCardToggle");
    toggle->setFocus(Qt::TabFocusReason);
    // Return opens the confirmation and a second Return accepts it, so the focus passes through a
    // dialog before it must come back.
    QTest::keyClick(toggle, Qt::Key_Return);
    auto* confirm = screen->findChild<QAbstractButton*>("staffToggleConfirm");
    ASSERT_TRUE(confirm);
    QTest::keyClick(confirm, Qt::Key_Return);
    // The text turns to "Enable" once the list has taken in the disabled account.
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = static_cast<QAbstractButton*>(actionOf(blank, "staffCardToggle"));
        return shown && shown->text() == "Enable";
    }));
    EXPECT_TRUE(keeps(blank, "staffCardToggle"));
}

TEST_F(StaffScreensTest, TheFormStaysOpenOnARefusalAndClosesAfterAdding) {
    auto screen = openStaff();
    // nullopt opens the form for a new member; passing a member opens it for editing.
    screen->openForm(std::nullopt);
    auto* dialog = screen->findChild<StaffUpsertDialog*>();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->nameField()->lineEdit(), "Jane Smith");
    // The letter is dropped and the digits after the eighth are cut: 12a34567890 becomes 12345678.
    QTest::keyClicks(dialog->pinField()->lineEdit(), "12a34567890");
    EXPECT_EQ(dialog->pinField()->text(), "12345678") << "digits only, eight at most";
    // The confirmation is still blank, which counts as a mismatch.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(AppSnackBar::current());
    EXPECT_EQ(AppSnackBar::current()->message(), "PINs do not match");
    EXPECT_EQ(AppSnackBar::current()->window(), dialog) << "drawn above the dialog, not under it";
    EXPECT_TRUE(dialog->isVisible());

    QTest::keyClicks(dialog->confirmField()->lineEdit(), "12345678");
    dialog->rolePicker()->tiles().at(1)->click(); // manager
    // QPointer turns null when the dialog is deleted, so the wait below works whether the dialog
    // is hidden first or gone at once.
    QPointer<StaffUpsertDialog> guard(dialog);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    const auto& added = staff->accounts.last();
    EXPECT_EQ(added.staff.displayName, "Jane Smith");
    EXPECT_EQ(added.staff.role, StaffRole::manager);
    EXPECT_EQ(added.pin, "12345678");
    // The page behind the form must show the new member without being reopened.
    EXPECT_TRUE(waitUntil([&] { return cards(*screen).size() == 4; }));
}

// The parameter tells whether an existing member is edited (true) or a new one is added (false).
class StaffPinRetype : public StaffScreensTest, public ::testing::WithParamInterface<bool> {};

// After "PINs do not match" from a clicked Save, the next keys land in the
// emptied confirmation, not over the name, whether adding or editing.
TEST_P(StaffPinRetype, GoesToTheEmptiedConfirmationAndKeepsTheName) {
    const bool editing = GetParam();
    auto screen = openStaff();
    screen->openForm(editing ? std::optional(tag) : std::nullopt);
    auto* dialog = screen->findChild<StaffUpsertDialog*>();
    ASSERT_TRUE(dialog);
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    if (!editing) QTest::keyClicks(dialog->nameField()->lineEdit(), "Jane Smith");
    // Read back rather than assumed: when editing it is the stored name of the member.
    const QString name = dialog->nameField()->text();
    QTest::keyClicks(dialog->pinField()->lineEdit(), "2468");
    QTest::keyClicks(dialog->confirmField()->lineEdit(), "2469");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(AppSnackBar::current());
    ASSERT_EQ(AppSnackBar::current()->message(), "PINs do not match");

    ASSERT_TRUE(QApplication::focusWidget());
    // Types into whatever has the focus, as a person would. Naming the field here would hide a
    // wrong focus.
    QTest::keyClicks(QApplication::focusWidget(), "2468");
    // Exactly "2468" also proves that the field was emptied, or it would read "24692468".
    EXPECT_EQ(dialog->confirmField()->text(), "2468");
    EXPECT_EQ(dialog->nameField()->text(), name);
    EXPECT_EQ(dialog->pinField()->text(), "2468");

    QPointer<StaffUpsertDialog> guard(dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    // Looks the account up by name, since it is a new one in one case and an old one in the other.
    const auto stored = std::find_if(staff->accounts.begin(), staff->accounts.end(),
                                     [&](const auto& a) { return a.staff.displayName == name; });
    ASSERT_NE(stored, staff->accounts.end());
    EXPECT_EQ(stored->pin, "2468");
}

INSTANTIATE_TEST_SUITE_P(, StaffPinRetype, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Editing" : "Adding"; });

// Every refused save, from a clicked Save or from Return in the confirmation:
// the next keys go to the field at fault, a PIN field emptied, or stay where
// they were when the write itself failed. "2468" typed next never lands in
// the name unless the name was what was missing.
struct StaffRefusal {
    const char* label;
    // Whose form is opened: none adds a new member, the others edit that one.
    enum class Member { none, bo, ada } member;
    const char* name; // typed when adding
    const char* pin;
    const char* confirm;
    // Index into the picker's tiles; in the retail edition 0 is cashier.
    int roleTile; // tapped before saving, -1 none
    // Makes the fake repository fail the save with "Disk full".
    bool failWrite;
    // Sends the form with Return in the confirmation; otherwise Save is clicked.
    bool byReturn;
    const char* message;
    // The control that must have the focus after the refusal; role means the tile given by
    // roleTile.
    enum class Keys { name, pin, confirm, role, save } keys;
    // The fields once "2468" was typed where the keys went.
    const char* nameAfter;
    // A field that keeps its text and also gets the keys shows both: "1357" and "2468" give
    // "13572468".
    const char* pinAfter;
    const char* confirmAfter;
};

// Googletest finds this through the type's namespace, so a failing case prints its label instead
// of the bytes of the struct.
void PrintTo(const StaffRefusal& c, std::ostream* os) {
    *os << c.label;
}

using Member = StaffRefusal::Member;
using Keys = StaffRefusal::Keys;

// One refused save per row, on the same page and team as the other screen tests.
class StaffFormRefusal : public StaffScreensTest, public ::testing::WithParamInterface<StaffRefusal> {};

TEST_P(StaffFormRefusal, SendsTheNextKeysToTheFieldAtFault) {
    const StaffRefusal& c = GetParam();
    auto screen = openStaff();
    screen->openForm(c.member == Member::bo    ? std::optional(tag)
                     : c.member == Member::ada ? std::optional(ada)
                                               : std::nullopt);
    auto* dialog = screen->findChild<StaffUpsertDialog*>();
    ASSERT_TRUE(dialog);
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    // Blank in the rows that edit, so nothing is typed and the stored name stays.
    QTest::keyClicks(dialog->nameField()->lineEdit(), c.name);
    QTest::keyClicks(dialog->pinField()->lineEdit(), c.pin);
    QTest::keyClicks(dialog->confirmField()->lineEdit(), c.confirm);
    if (c.roleTile >= 0) dialog->rolePicker()->tiles().at(c.roleTile)->click();
    if (c.failWrite) staff->failWrites = std::make_exception_ptr(StateException(QStringLiteral("Disk full")));
    // Taken before the save, to show afterwards that a refused one added nobody.
    const int accounts = int(staff->accounts.size());
    if (c.byReturn) {
        // The click puts the focus in the confirmation, where it must remain if the write fails.
        QTest::mouseClick(dialog->confirmField()->lineEdit(), Qt::LeftButton);
        QTest::keyClick(dialog->confirmField()->lineEdit(), Qt::Key_Return);
    } else
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // A failing write ends later than the click. Until saving is over, neither the message nor the
    // focus is final.
    ASSERT_TRUE(waitUntil([&] { return AppSnackBar::current() && !dialog->isSaving(); }));
    EXPECT_EQ(AppSnackBar::current()->message(), c.message);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(staff->accounts.size(), accounts);

    QWidget* expected = nullptr;
    switch (c.keys) {
    case Keys::name:
        expected = dialog->nameField()->lineEdit();
        break;
    case Keys::pin:
        expected = dialog->pinField()->lineEdit();
        break;
    case Keys::confirm:
        expected = dialog->confirmField()->lineEdit();
        break;
    case Keys::role:
        // On Ada's form the cashier tile was tapped. She is the only administrator, so the role is
        // at fault and its tile gets the focus.
        expected = dialog->rolePicker()->tiles().at(c.roleTile);
        break;
    case Keys::save:
        // The click left the focus on Save. Digits typed there change no field, so both PIN fields
        // must still read "1357".
        expected = dialog->saveButton();
        break;
    }
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget(), expected)
        << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(QApplication::focusWidget(), "2468");
    EXPECT_EQ(dialog->nameField()->text(), QString::fromUtf8(c.nameAfter));
    EXPECT_EQ(dialog->pinField()->text(), QString::fromUtf8(c.pinAfter));
    EXPECT_EQ(dialog->confirmField()->text(), QString::fromUtf8(c.confirmAfter));
}

// The rows also fix which message wins. A confirmation without a PIN is a length problem, while
// both left blank for a new member gives "PIN is required". "246" typed twice matches but is still
// too short. A missing name leaves both PIN fields filled, whereas a PIN problem empties the
// confirmation at least.
INSTANTIATE_TEST_SUITE_P(
    , StaffFormRefusal,
    ::testing::Values(StaffRefusal{"ShortPin", Member::none, "Jane", "246", "246", -1, false, false,
                                   "PIN must be 4-8 digits", Keys::pin, "Jane", "2468", ""},
                      StaffRefusal{"ShortPinByReturn", Member::none, "Jane", "246", "246", -1, false, true,
                                   "PIN must be 4-8 digits", Keys::pin, "Jane", "2468", ""},
                      StaffRefusal{"ShortNewPin", Member::bo, "", "123", "123", -1, false, false,
                                   "PIN must be 4-8 digits", Keys::pin, "<b>Bo</b>", "2468", ""},
                      StaffRefusal{"ConfirmationWithoutPin", Member::none, "Jane", "", "1357", -1, false,
                                   false, "PIN must be 4-8 digits", Keys::pin, "Jane", "2468", ""},
                      StaffRefusal{"NoPin", Member::none, "Jane", "", "", -1, false, false,
                                   "PIN is required for new staff", Keys::pin, "Jane", "2468", ""},
                      StaffRefusal{"PinsDiffer", Member::none, "Jane", "2468", "2469", -1, false, false,
                                   "PINs do not match", Keys::confirm, "Jane", "2468", "2468"},
                      StaffRefusal{"NoName", Member::none, "", "1357", "1357", -1, false, false,
                                   "Enter a display name", Keys::name, "2468", "1357", "1357"},
                      StaffRefusal{
                          "LastAdministrator", Member::ada, "", "", "", 0, false, false,
                          "This is the last active administrator of the business. Make another member an "
                          "administrator first.",
                          Keys::role, "Ada", "", ""},
                      StaffRefusal{"FailedWrite", Member::none, "Jane", "1357", "1357", -1, true, false,
                                   "Disk full", Keys::save, "Jane", "1357", "1357"},
                      StaffRefusal{"FailedWriteByReturn", Member::bo, "", "1357", "1357", -1, true, true,
                                   "Disk full", Keys::confirm, "<b>Bo</b>", "1357", "13572468"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StaffScreensTest, EnterInTheNameFieldSavesAnEdit) {
    auto screen = openStaff();
    screen->openForm(blank);
    auto* dialog = screen->findChild<StaffUpsertDialog*>();
    ASSERT_TRUE(dialog);
    // With the old text selected, the typed name replaces it instead of being added to it.
    dialog->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(dialog->nameField()->lineEdit(), "Renamed");
    QPointer<StaffUpsertDialog> guard(dialog);
    // No PIN was typed, which an edit accepts; for a new member it would be refused.
    QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(staff->accounts.begin(), staff->accounts.end(),
                           [](const auto& a) { return a.staff.displayName == "Renamed"; });
    }));
}

TEST_F(StaffScreensTest, ANonAdministratorOnlySeesTheNotice) {
    // Takes over from Ada before the page is built, so the page opens for a manager.
    scope[authSessionProvider].login(tag);
    // Built here because openStaff() waits for cards, which a manager does not get.
    auto screen = std::make_unique<StaffManagementScreen>(scope, *session, [] {});
    EXPECT_EQ(textOf(screen.get(), "staffManagementNotice"), "Only administrators can manage staff.");
    EXPECT_TRUE(cards(*screen).isEmpty());
    // findChild also finds hidden widgets, so the button must not exist at all.
    EXPECT_FALSE(screen->findChild<QWidget*>("staffAddButton"));
}

TEST_F(StaffScreensTest, TheTitleBarAndItsAccountMenuFollowThePageState) {
    auto screen = openStaff();
    // Both lookups run anew on each call, because the page may replace or remove its title bar
    // when the session changes.
    const auto bar = [&] { return screen->findChild<QWidget*>("staffManagementTitleBar"); };
    const auto accountMenu = [&] { return bar() ? bar()->findChild<StaffAccountMenuButton*>() : nullptr; };
    ASSERT_TRUE(bar());
    EXPECT_TRUE(accountMenu());

    // The sign-in changes while the page is open, and the page has to follow by itself.
    scope[authSessionProvider].login(tag);
    ASSERT_TRUE(waitUntil([&] { return textOf(screen.get(), "staffManagementNotice") != "<none>"; }));
    EXPECT_TRUE(bar()) << "a manager sees the title";
    EXPECT_FALSE(accountMenu()) << "but no actions";

    // Nobody signed in: the notice alone, no title bar to carry a title or actions.
    scope[authSessionProvider].logout();
    ASSERT_TRUE(
        waitUntil([&] { return textOf(screen.get(), "staffManagementNotice") == "No business selected."; }));
    EXPECT_FALSE(bar());
}

TEST_F(StaffScreensTest, TheProfileCountsDownAfterFiveWrongPinsAndEmptiesItsFieldsAfterAChange) {
    auto screen = std::make_unique<StaffProfileScreen>(scope, *session, [] {});
    screen->show();
    EXPECT_EQ(screen->findChild<StaffAvatar*>("staffProfileAvatar")->letters(), "A");
    // One complete try by keyboard. The fields are cleared first, so text left by the last try
    // cannot mix with the new digits, and Return in the confirmation sends the form.
    auto attempt = [&](const char* current, const char* next) {
        for (AppTextField* field :
             {screen->currentPinField(), screen->newPinField(), screen->confirmPinField()})
            field->setText(QString());
        QTest::keyClicks(screen->currentPinField()->lineEdit(), current);
        QTest::keyClicks(screen->newPinField()->lineEdit(), next);
        QTest::keyClicks(screen->confirmPinField()->lineEdit(), next);
        QTest::keyClick(screen->confirmPinField()->lineEdit(), Qt::Key_Return);
    };
    // The first four tries bring no wait; the fifth starts one of 1 s.
    for (int i = 0; i < 5; ++i)
        attempt("9999", "4321");
    EXPECT_EQ(screen->countdownText(), "Too many wrong PINs. Try again in 1 s.");
    EXPECT_FALSE(screen->saveButton()->isEnabled());

    clock.advance(std::chrono::seconds(1));
    // Moving the test clock does not redraw anything by itself. The page notices through the event
    // loop, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return screen->countdownText().isEmpty(); }));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    // Ada's real PIN, accepted now that the wait is over.
    attempt("1111", "4321");
    EXPECT_EQ(staff->accounts.first().pin, "4321");
    // The typed PINs must not stay on the page once the change is stored.
    EXPECT_TRUE(screen->currentPinField()->text().isEmpty());
    EXPECT_TRUE(screen->confirmPinField()->text().isEmpty());
}

TEST_F(StaffScreensTest, AMatchingTryAfterAMismatchSaysThePinIsUpdated) {
    auto screen = std::make_unique<StaffProfileScreen>(scope, *session, [] {});
    screen->resize(1000, 800);
    screen->show();
    QTest::keyClicks(screen->currentPinField()->lineEdit(), "1111");
    QTest::keyClicks(screen->newPinField()->lineEdit(), "4321");
    QTest::keyClicks(screen->confirmPinField()->lineEdit(), "4320");
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_EQ(toastText(), "PINs do not match");

    // Corrects just the last digit, from 4320 to 4321. This works because the profile page keeps
    // the confirmation after a mismatch, where the staff form empties it.
    QTest::keyClick(screen->confirmPinField()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(screen->confirmPinField()->lineEdit(), "1");
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return staff->accounts.first().pin == "4321"; }));
    // The success message must take the place of the earlier mismatch message. The stored PIN
    // alone would not show that.
    EXPECT_TRUE(waitUntil([&] { return toastText() == "PIN updated"; })) << toastText().toStdString();
    EXPECT_TRUE(screen->confirmPinField()->text().isEmpty());
}

} // namespace quorvane::test
