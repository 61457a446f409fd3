/*
 * Drives the first-run business wizard with simulated mouse, key and clipboard input, then checks
 * the widgets, the controller, the repository and the signed-in session. A fixture owns a scope
 * with a fake sync service, a fake widget clock and the screen itself; tests reach widgets by
 * object name and move between pages with a helper that lets the running page change finish first.
 * Restore tests can hold the fake sync to look at the waiting state, then release it and check the
 * answer. The picture tests build their own scope and screen, because locale, text direction and
 * theme have to be set before the screen exists.
 */
#include "features/business/presentation/first_business_onboarding_screen.h"

#include "core/theme/app_theme_controller.h"
#include "core/utils/layout_helpers.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "support/app_scope_fixture.h"
#include "support/fake_widget_time.h"
#include "support/wait.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

// The screen is built from env.scope, so env is declared before it. Members are destroyed in
// reverse order, which takes the screen down while its scope and the fake clock are still alive.
class OnboardingScreenTest : public ::testing::Test {
protected:
    explicit OnboardingScreenTest(AppConfig config = AppConfig::retail())
        : env(std::move(config), {.fakeSync = true}) {}

    // A failed assertion in here ends the helper, not the calling test, because GoogleTest's fatal
    // assertions just return from the function they stand in. The same holds for click().
    void showAt(int width, int height = 760) {
        screen.resize(width, height);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    }
    template <typename T = QWidget>
    T* find(const char* name) {
        // The search goes through all descendants, hidden ones included. A null result therefore
        // means the widget does not exist under that name and type, while being merely out of
        // sight has to be checked with isVisible().
        return screen.findChild<T*>(QString::fromLatin1(name));
    }
    QAbstractButton* button(const char* name) { return find<QAbstractButton>(name); }
    // The result of the search is used without a null check, so the name must belong to an
    // AppTextField that exists at that moment. Fields on pages not yet shown are found as well.
    QLineEdit* edit(const char* fieldName) { return find<AppTextField>(fieldName)->lineEdit(); }
    // Settles before the press but not after it, so a test can look at the state a press leaves at
    // once. The page index already has its new value when click() returns; a test that presses a
    // button directly has to call time.settle() itself.
    void click(const char* name) {
        QAbstractButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        time.settle(); // a page change in progress ignores presses
        QTest::mouseClick(b, Qt::LeftButton);
    }
    int page() { return find<QStackedWidget>("onboardingPages")->currentIndex(); }
    QDialog* dialog(const char* name) {
        QDialog* d = nullptr;
        // Polls, because the dialog need not be up when the click that opens it returns. The
        // lambda stores what it finds in d, so after a timeout the caller gets the result of the
        // last look, which is null if there was no such dialog.
        waitUntil([&] { return (d = find<QDialog>(name)) && d->isVisible(); });
        return d;
    }
    QString counter() { return find<QLabel>("onboardingStepCounter")->text(); }

    TestScope env;
    FakeWidgetTime time;
    FirstBusinessOnboardingScreen screen{env.scope};
};

// --- Layout ---

struct LayoutCase {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int width;
    bool wide;
};

// 900 and 899 stand on either side of the switch: a width of exactly 900 already counts as wide.
const LayoutCase kLayouts[] = {
    {"Tablet1200", 1200, true},
    {"Exactly900", 900, true},
    {"Just899", 899, false},
    {"Phone600", 600, false},
};

// Uses WithParamInterface and not TestWithParam, since OnboardingScreenTest already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class OnboardingLayout : public OnboardingScreenTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(OnboardingLayout, PutsTheStepsAndRestoreButtonsWhereTheWidthAllows) {
    const LayoutCase& c = GetParam();
    showAt(c.width);
    EXPECT_EQ(screen.isWide(), c.wide);
    // Existence is compared here, not visibility: the wide layout must have no header at all and
    // the narrow one no sidebar, not even a hidden one.
    EXPECT_EQ(find("onboardingSidebar") != nullptr, c.wide);
    EXPECT_EQ(find("onboardingHeader") != nullptr, !c.wide);
    if (c.wide) {
        EXPECT_EQ(find("onboardingSidebar")->width(), FirstBusinessOnboardingScreen::kSidebarWidth);
        // There is nothing to go back to on the first page, so the button exists but stays hidden.
        EXPECT_FALSE(button("onboardingSidebarBack")->isVisible());
        EXPECT_TRUE(button("onboardingWelcomeJoinButton")->isVisible());
        EXPECT_TRUE(button("onboardingWelcomeRecoverButton")->isVisible());
        EXPECT_EQ(button("onboardingJoinButton"), nullptr);
    } else {
        // The back arrow keeps its place but cannot be seen or pressed.
        EXPECT_FALSE(button("onboardingHeaderBack")->isVisible());
        EXPECT_EQ(counter(), "Step 1 of 4");
        QAbstractButton* primary = button("onboardingPrimaryButton");
        QAbstractButton* join = button("onboardingJoinButton");
        ASSERT_NE(join, nullptr);
        EXPECT_TRUE(join->isVisible());
        // geometry() is relative to the parent widget, so this comparison relies on both buttons
        // having the same parent.
        EXPECT_GT(join->geometry().top(), primary->geometry().bottom());
        EXPECT_EQ(button("onboardingWelcomeJoinButton"), nullptr);
    }
    EXPECT_EQ(button("onboardingPrimaryButton")->text(), "Get started");
}

// With the empty prefix the tests are listed as the suite and test name followed by the case, for
// example /Just899.
INSTANTIATE_TEST_SUITE_P(, OnboardingLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingScreenTest, TypedValuesSurviveAChangeOfLayout) {
    showAt(600);
    click("onboardingPrimaryButton");
    QTest::keyClicks(edit("onboardingBusinessNameField"), "Corner Deli");
    find<QComboBox>("onboardingCurrencyPicker")->setCurrentText("GBP");

    screen.resize(1200, 760);
    // The switch of layout is polled for, as it need not have happened by the time resize()
    // returns.
    ASSERT_TRUE(waitUntil([&] { return screen.isWide(); }));
    EXPECT_EQ(page(), 1);
    // The field is looked up again instead of being kept in a variable from before the resize, so
    // the check reads the widget that belongs to the wide layout.
    EXPECT_EQ(edit("onboardingBusinessNameField")->text(), "Corner Deli");
    EXPECT_EQ(find<QComboBox>("onboardingCurrencyPicker")->currentText(), "GBP");
    EXPECT_TRUE(button("onboardingSidebarBack")->isVisible());
}

TEST_F(OnboardingScreenTest, ANewLanguageRelabelsThePageAndKeepsWhatWasTyped) {
    showAt(600);
    click("onboardingPrimaryButton");
    click("onboardingPrimaryButton"); // blank name: the message shows
    // A lone space still counts as blank and leaves the error standing, so both a typed value and
    // a message are there to be carried into the new language.
    QTest::keyClicks(edit("onboardingBusinessNameField"), " ");

    screen.setLocale(QLocale(QLocale::German));
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(button("onboardingPrimaryButton")->text(), "Weiter");
    EXPECT_EQ(edit("onboardingBusinessNameField")->text(), " ");
    EXPECT_EQ(find<AppTextField>("onboardingBusinessNameField")->errorText(), "Geben Sie einen Namen ein");
    // The field now holds a space followed by Eck. That is no longer blank, so Continue goes on to
    // the next page.
    QTest::keyClicks(edit("onboardingBusinessNameField"), "Eck");
    click("onboardingPrimaryButton");
    EXPECT_EQ(page(), 2);
}

TEST_F(OnboardingScreenTest, AddressTakesTwoLinesKeepsThemThroughARelayoutAndTabMovesOn) {
    showAt(600);
    // Without an active window setFocus() would not give the field real keyboard focus, and the
    // label, hint and Tab checks below all depend on focus.
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // Setting the name through the controller lets the two clicks run from page 0 to page 2; with
    // a blank name the second would stop on page 1.
    screen.controller().setBusinessName("Shop");
    click("onboardingPrimaryButton");
    click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 2);
    // The editor sits directly inside its frame, which draws the label. The cast gives null if a
    // widget is ever put between them, and the assertion below catches that for the first lookup.
    auto frameOf = [](QPlainTextEdit* editor) {
        return dynamic_cast<AppFieldFrame*>(editor->parentWidget());
    };
    auto* address = find<QPlainTextEdit>("onboardingAddressField");
    ASSERT_NE(frameOf(address), nullptr);
    EXPECT_EQ(frameOf(address)->label(), "Address");
    EXPECT_FALSE(frameOf(address)->isLabelFloating());
    // The hint would sit on top of the resting label.
    EXPECT_EQ(address->placeholderText(), "");

    // While the field is empty, focus decides what is seen: with focus the label floats and the
    // hint appears, without it the label rests and the hint is cleared.
    address->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(frameOf(address)->isLabelFloating());
    EXPECT_EQ(address->placeholderText(), "123 Main St, City, Country");
    // Left empty, the label comes back to rest.
    QTest::keyClick(address, Qt::Key_Tab);
    EXPECT_FALSE(frameOf(address)->isLabelFloating());
    EXPECT_EQ(address->placeholderText(), "");

    address->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(address, "1 Main St");
    // Return must add a line to the address, while the Tab further down must leave the field and
    // not put a tab character into the text.
    QTest::keyClick(address, Qt::Key_Return);
    QTest::keyClicks(address, "Springfield");
    QTest::keyClick(address, Qt::Key_Tab);
    EXPECT_EQ(address->toPlainText(), "1 Main St\nSpringfield");
    EXPECT_EQ(screen.controller().address(), "1 Main St\nSpringfield");
    EXPECT_FALSE(address->hasFocus());
    // Focus lands on a widget inside the switch row, not on the row itself, hence the test for an
    // ancestor; isAncestorOf() is false for the widget itself.
    EXPECT_TRUE(find("onboardingBlockSaleSwitch")->isAncestorOf(QApplication::focusWidget()));

    screen.resize(1200, 760);
    ASSERT_TRUE(waitUntil([&] { return screen.isWide(); }));
    // Looked up again after the relayout, and once more after each later change, because the
    // earlier pointer need not be the field now on screen.
    address = find<QPlainTextEdit>("onboardingAddressField");
    EXPECT_EQ(address->toPlainText(), "1 Main St\nSpringfield");
    // The field has text but was not given focus again, so here it is the text that keeps the
    // label floating.
    EXPECT_TRUE(frameOf(address)->isLabelFloating());

    screen.setLocale(QLocale(QLocale::German));
    address = find<QPlainTextEdit>("onboardingAddressField");
    EXPECT_EQ(address->toPlainText(), "1 Main St\nSpringfield");
    EXPECT_EQ(frameOf(address)->label(), "Adresse");

    // Latin letters in a right-to-left form still start at the right.
    screen.setLayoutDirection(Qt::RightToLeft);
    address = find<QPlainTextEdit>("onboardingAddressField");
    // A cursor made from the document stands at its very start. Its caret must lie in the right
    // half of the field, although the address begins with a digit and Latin letters.
    EXPECT_GT(address->cursorRect(QTextCursor(address->document())).x(), address->width() / 2);
}

// --- Walking the pages ---

struct WalkCase {
    const char* name;
    int width;
};

class OnboardingWalk : public OnboardingScreenTest, public ::testing::WithParamInterface<WalkCase> {};

// Goes through all four pages in both layouts and compares the stored business with the input, so
// trimming, length limits and choices are checked by their final result.
TEST_P(OnboardingWalk, CreatesTheBusinessFromWhatWasTypedAndClicked) {
    const bool wide = GetParam().width >= kWideLayoutMinWidth;
    showAt(GetParam().width);
    click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 1);
    EXPECT_EQ(button("onboardingPrimaryButton")->text(), "Continue");
    if (!wide) {
        EXPECT_EQ(counter(), "Step 2 of 4");
        EXPECT_TRUE(button("onboardingHeaderBack")->isVisible());
        EXPECT_FALSE(button("onboardingJoinButton")->isVisible());
    }

    // Spaces are not a name.
    QTest::keyClicks(edit("onboardingBusinessNameField"), "   ");
    click("onboardingPrimaryButton");
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(find<AppTextField>("onboardingBusinessNameField")->errorText(), "Enter a name");

    QTest::keyClicks(edit("onboardingBusinessNameField"), "Sunrise Cafe");
    EXPECT_TRUE(find<AppTextField>("onboardingBusinessNameField")->errorText().isEmpty());
    auto* currency = find<QComboBox>("onboardingCurrencyPicker");
    // The exact size of the currency list is fixed here, so adding or removing a currency means
    // changing this number too.
    ASSERT_EQ(currency->count(), 54);
    EXPECT_EQ(currency->currentText(), "USD");
    // findText() gives -1 for a text it cannot find, which would clear the selection; the check
    // for KES after going back would then fail.
    currency->setCurrentIndex(currency->findText("KES"));
    click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 2);

    // Back keeps the choice.
    click(wide ? "onboardingSidebarBack" : "onboardingHeaderBack");
    ASSERT_EQ(page(), 1);
    // The pointer from before the page change is still used: moving between pages keeps the
    // widgets, unlike the lookups after a change of layout.
    EXPECT_EQ(currency->currentText(), "KES");
    click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 2);

    // The outer spaces are there to be trimmed and the inner ones to be kept: the stored number is
    // expected as 0700 111 222. The space after Port Town in the address tests the same.
    QTest::keyClicks(edit("onboardingPhoneField"), " 0700 111 222 ");
    auto* address = find<QPlainTextEdit>("onboardingAddressField");
    QTest::keyClicks(address, "12 Harbour Road");
    QTest::keyClick(address, Qt::Key_Return);
    QTest::keyClicks(address, "Port Town ");
    auto* blockSale = find<AppSwitchRow>("onboardingBlockSaleSwitch");
    // The switch starts on, so one click turns it off and the stored flag must be false. A stored
    // default would show up as a failure.
    EXPECT_TRUE(blockSale->isChecked());
    QTest::mouseClick(blockSale->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(blockSale->isChecked());
    click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 3);
    EXPECT_EQ(button("onboardingPrimaryButton")->text(), "Create business & sign in");

    QTest::keyClicks(edit("onboardingAdminNameField"), "Maya");
    // Nine digits are typed and the ninth is dropped, so the confirmation below has to be the
    // eight digits that were kept.
    QTest::keyClicks(edit("onboardingPinField"), "123456789");
    EXPECT_EQ(edit("onboardingPinField")->text(), "12345678");
    QTest::keyClicks(edit("onboardingConfirmPinField"), "12345678");
    click("onboardingPrimaryButton");

    AuthSessionNotifier& session = env.scope[authSessionProvider];
    // The business is created asynchronously and a session with a value marks the end of it, so
    // the repository is read after this wait.
    ASSERT_TRUE(waitUntil([&] { return session.state().has_value(); }));
    // result() blocks until the list has been read, so the size and fields below are compared with
    // finished data.
    const auto stored = env.scope[businessRepositoryProvider].read()->listAll().result();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, "Sunrise Cafe");
    EXPECT_EQ(stored[0].currency, "KES");
    EXPECT_EQ(stored[0].phone, "0700 111 222");
    EXPECT_EQ(stored[0].address, "12 Harbour Road\nPort Town");
    EXPECT_FALSE(stored[0].blockSaleWhenOutOfStock);
    // The name typed for the admin on the last page becomes the display name of the session.
    EXPECT_EQ(session.state()->displayName, "Maya");
}

INSTANTIATE_TEST_SUITE_P(, OnboardingWalk, ::testing::Values(WalkCase{"Narrow", 600}, WalkCase{"Wide", 1200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingScreenTest, PinFieldsKeepDigitsOnlyAndShowThemOnlyOnRequest) {
    showAt(600);
    screen.controller().setBusinessName("Shop");
    // Three presses lead from page 0 to page 3. Of the pages passed, only the one with the
    // business name needs a value, and the controller has it already.
    for (int i = 0; i < 3; ++i)
        click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 3);
    QLineEdit* pin = edit("onboardingPinField");
    QLineEdit* confirm = edit("onboardingConfirmPinField");

    // Filtering has to come before the length limit. The ASCII digits here are 1 to 9, and the
    // first eight of them give 12345678; cutting the raw text to eight characters first would
    // leave just 1234. The Arabic-Indic digit is dropped although Unicode counts it as a digit.
    QApplication::clipboard()->setText("12-ab 34٣x56789");
    pin->setFocus();
    pin->paste();
    EXPECT_EQ(pin->text(), "12345678");
    EXPECT_EQ(screen.controller().pin(), "12345678");

    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
    // Each PIN field has its own visibility action, so showing the first must leave the
    // confirmation masked.
    pin->findChild<QAction*>("onboardingPinFieldVisibility")->trigger();
    EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);

    // The name field takes any text.
    QTest::keyClicks(edit("onboardingAdminNameField"), "R2 D2");
    EXPECT_EQ(screen.controller().adminName(), "R2 D2");
}

TEST_F(OnboardingScreenTest, CreateButtonWaitsWhileTheBusinessIsCreated) {
    showAt(1200);
    screen.controller().setBusinessName("Shop");
    for (int i = 0; i < 3; ++i)
        click("onboardingPrimaryButton");
    QTest::keyClicks(edit("onboardingAdminNameField"), "Maya");
    QTest::keyClicks(edit("onboardingPinField"), "1234");
    QTest::keyClicks(edit("onboardingConfirmPinField"), "1234");
    auto* create = find<AppButton>("onboardingPrimaryButton");
    // The button is pressed directly, so the settling that click() would do is done here.
    time.settle();
    QTest::mouseClick(create, Qt::LeftButton);
    // No event loop runs between the press and these checks, so the label, the busy mark and the
    // disabled state must be set while the press itself is handled.
    EXPECT_EQ(create->text(), "Creating…");
    EXPECT_TRUE(create->isBusy());
    EXPECT_FALSE(create->isEnabled());
    EXPECT_TRUE(button("onboardingSidebarBack")->isEnabled());
    // Waits for the session so that the test does not end, and destroy the scope, with the
    // creation still under way.
    ASSERT_TRUE(waitUntil([&] { return env.scope[authSessionProvider].state().has_value(); }));
}

TEST_F(OnboardingScreenTest, MissingConfirmationIsReportedInAToast) {
    showAt(600);
    screen.controller().setBusinessName("Shop");
    for (int i = 0; i < 3; ++i)
        click("onboardingPrimaryButton");
    QTest::keyClicks(edit("onboardingAdminNameField"), "Maya");
    // The confirmation is left empty. It is compared like any other value, so the message is about
    // PINs that differ and not about a missing field.
    QTest::keyClicks(edit("onboardingPinField"), "1234");
    click("onboardingPrimaryButton");
    ASSERT_TRUE(waitUntil([] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->message(), "PINs do not match");
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::warning);
}

// --- Restore dialogs ---

TEST_F(OnboardingScreenTest, PairingCodeDialogFiltersTheCodeAndCancelChangesNothing) {
    showAt(600);
    click("onboardingJoinButton");
    QDialog* d = dialog("syncCodeDialog");
    ASSERT_NE(d, nullptr);
    QLineEdit* field = d->findChild<AppTextField*>("syncCodeField")->lineEdit();
    // Hyphen and space are dropped and the case is kept, which leaves ab12c. The paste that
    // follows adds nothing: the accented letter is not ASCII and the underscore is not a letter or
    // digit.
    QTest::keyClicks(field, "ab-12 c");
    QApplication::clipboard()->setText(QStringLiteral("é_"));
    field->paste();
    EXPECT_EQ(field->text(), "ab12c");
    // The code stops at 16 characters: five are there already, so of these fourteen letters the
    // first eleven, D to N, still fit.
    QTest::keyClicks(field, "DEFGHIJKLMNOPQ");
    EXPECT_EQ(field->text(), "ab12cDEFGHIJKLMN");
    // Enter does not restore.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());

    QTest::mouseClick(d->findChild<QPushButton*>("syncCodeCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QDialog>("syncCodeDialog") == nullptr; }));
    // Lets work queued by the closing dialog run first; otherwise the checks that nothing was sent
    // and no message appeared could pass too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.sync.syncCodes.isEmpty());
    EXPECT_EQ(AppSnackBar::current(), nullptr);
    EXPECT_EQ(button("onboardingJoinButton")->text(), "Join existing business");
}

TEST_F(OnboardingScreenTest, PairingCodeRestoreShowsItsProgressOnTheButtons) {
    showAt(600);
    // Must be set before the restore is asked for: the fake then leaves the request unanswered
    // until release(), so the waiting state can be examined without a race.
    env.sync.hold = true;
    click("onboardingJoinButton");
    QDialog* d = dialog("syncCodeDialog");
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->findChild<AppTextField*>("syncCodeField")->lineEdit(), "h4twx8rb5l");
    QTest::mouseClick(d->findChild<QPushButton*>("syncCodeRestoreButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !env.sync.syncCodes.isEmpty(); }));
    // Letters come back as typed; the engine puts them in upper case.
    EXPECT_EQ(env.sync.syncCodes, QStringList{"h4twx8rb5l"});
    EXPECT_EQ(button("onboardingJoinButton")->text(), "Connecting…");
    EXPECT_TRUE(find<AppButton>("onboardingJoinButton")->isBusy());
    // Busy and disabled are separate things: both restore buttons and the primary one are locked,
    // but only the button whose work is running is marked busy.
    EXPECT_FALSE(find<AppButton>("onboardingRecoverButton")->isBusy());
    EXPECT_FALSE(button("onboardingJoinButton")->isEnabled());
    EXPECT_FALSE(button("onboardingRecoverButton")->isEnabled());
    EXPECT_FALSE(button("onboardingPrimaryButton")->isEnabled());

    env.sync.release();
    ASSERT_TRUE(waitUntil([&] { return button("onboardingJoinButton")->isEnabled(); }));
    EXPECT_FALSE(find<AppButton>("onboardingJoinButton")->isBusy());
    EXPECT_TRUE(button("onboardingPrimaryButton")->isEnabled());
    // Checked without a further wait, so the message must already be up when the join button is
    // enabled again.
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(), "No records restored for this pairing code");
}

TEST_F(OnboardingScreenTest, WideLayoutKeepsGetStartedDuringARecovery) {
    showAt(1200);
    env.sync.hold = true;
    click("onboardingWelcomeRecoverButton");
    QDialog* d = dialog("recoveryCodeDialog");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild<QPlainTextEdit*>("recoveryCodeField");
    QTest::keyClicks(field, "ABCD-EFGH");
    QTest::mouseClick(d->findChild<QPushButton*>("recoveryCodeRestoreButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !env.sync.recoveryCodes.isEmpty(); }));
    EXPECT_EQ(button("onboardingWelcomeRecoverButton")->text(), "Restoring…");
    EXPECT_FALSE(button("onboardingWelcomeJoinButton")->isEnabled());
    // In the wide layout the primary button stays usable during a recovery, while the narrow
    // layout locks it during a pairing restore.
    EXPECT_TRUE(button("onboardingPrimaryButton")->isEnabled());
    env.sync.release();
    ASSERT_TRUE(waitUntil([&] { return button("onboardingWelcomeRecoverButton")->isEnabled(); }));
}

TEST_F(OnboardingScreenTest, RecoveryDialogAsksAgainForABlankCodeAndReturnsItTrimmed) {
    showAt(600);
    click("onboardingRecoverButton");
    QDialog* d = dialog("recoveryCodeDialog");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild<QPlainTextEdit*>("recoveryCodeField");
    auto* error = d->findChild<QLabel*>("recoveryCodeError");
    auto* restore = d->findChild<QPushButton*>("recoveryCodeRestoreButton");

    // Spaces and line breaks alone count as blank: the dialog stays open with its message and no
    // code is sent.
    field->setPlainText("  \n \n");
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Enter the recovery code");
    QTest::keyClicks(field, "a");
    EXPECT_FALSE(error->isVisible());

    // Just the white space around the code is removed. Letter case and hyphens reach the sync
    // service as typed.
    field->setPlainText("\n  abcd-EFGH-1234 \n\n");
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !env.sync.recoveryCodes.isEmpty(); }));
    EXPECT_EQ(env.sync.recoveryCodes, QStringList{"abcd-EFGH-1234"});
}

// A 52-character code refused by the server used to close the dialog and
// lose what was typed.
TEST_F(OnboardingScreenTest, ARefusedRecoveryCodeStaysInItsDialogToBeMended) {
    showAt(600);
    env.sync.hold = true;
    click("onboardingRecoverButton");
    QDialog* d = dialog("recoveryCodeDialog");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild<QPlainTextEdit*>("recoveryCodeField");
    auto* error = d->findChild<QLabel*>("recoveryCodeError");
    auto* restore = d->findChild<QPushButton*>("recoveryCodeRestoreButton");
    // Four groups with their hyphens make 20 characters and the unbroken part adds 32, which gives
    // the 52.
    const QString typed = "ABCD-EFGH-JKLM-NPQR-0123456789ABCDEF0123456789ABCDEF";
    QTest::keyClicks(field, typed);
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !env.sync.recoveryCodes.isEmpty(); }));
    // The request is still held, so the button has to refuse a second press until the first has
    // its answer.
    EXPECT_FALSE(restore->isEnabled()) << "one try at a time";

    env.sync.release();
    ASSERT_TRUE(waitUntil([&] { return restore->isEnabled(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(field->toPlainText(), typed);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "No records restored for this pairing code");
    EXPECT_EQ(AppSnackBar::current(), nullptr) << "the message is in the dialog";

    // The second try is not held and fails with an error, where the first ended normally but
    // restored nothing. Both must leave the dialog open with its text.
    env.sync.hold = false;
    env.sync.failure = "Invalid recovery code";
    QTest::mouseClick(restore, Qt::LeftButton);
    // The message of the first try may still be visible, so waiting for visibility alone could end
    // too soon; the prefix shows that the new answer has arrived.
    ASSERT_TRUE(
        waitUntil([&] { return error->isVisible() && error->text().startsWith("Restore failed: "); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(field->toPlainText(), typed);
    EXPECT_TRUE(button("onboardingRecoverButton")->isEnabled());
}

TEST_F(OnboardingScreenTest, CancellingTheRecoveryDialogChangesNothing) {
    showAt(1200);
    click("onboardingWelcomeRecoverButton");
    QDialog* d = dialog("recoveryCodeDialog");
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->findChild<QPlainTextEdit*>("recoveryCodeField"), "ABCD");
    QTest::mouseClick(d->findChild<QPushButton*>("recoveryCodeCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QDialog>("recoveryCodeDialog") == nullptr; }));
    // Gives queued work its chance to run before the checks that no code was sent and no message
    // shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(env.sync.recoveryCodes.isEmpty());
    EXPECT_EQ(AppSnackBar::current(), nullptr);
    EXPECT_TRUE(button("onboardingWelcomeRecoverButton")->isEnabled());
}

// The field showed one line of a wrapped code: its height left out the
// border and padding of its box.
TEST_F(OnboardingScreenTest, RecoveryFieldShowsTwoToFourWholeLinesOfTheCode) {
    // The theme is applied to the whole process, so the dialog opened below gets the themed border
    // and padding that its height has to allow for.
    AppThemeController theme(AppFlavor::retail, AppThemeController::Mode::dark);
    showAt(1200);
    click("onboardingWelcomeRecoverButton");
    QDialog* d = dialog("recoveryCodeDialog");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild<QPlainTextEdit*>("recoveryCodeField");
    const QString group = QStringLiteral("ABCD-EFGH-JKLM-NPQR-");
    struct Case {
        QString text;
        int lines;
    };
    // The group is 20 characters long, so the wrapped samples have 60, 100 and 400. An empty field
    // still shows two lines, three short lines show three, and the 400 characters and the six
    // short lines stop at four.
    for (const Case& c : {Case{QString(), 2}, Case{"ABCD", 2}, Case{group.repeated(3), 2},
                          Case{"ABCD-EFGH\nJKLM-NPQR\nSTUV", 3}, Case{group.repeated(5), 4},
                          Case{group.repeated(20), 4}, Case{"A\nB\nC\nD\nE\nF", 4}}) {
        field->setPlainText(c.text);
        // Lets pending layout and resize events run, so the height read below belongs to the new
        // text.
        QCoreApplication::processEvents();
        // Lines as the field lays them out, fallback fonts included.
        const QTextLayout* laid = field->document()->firstBlock().layout();
        // A block that has not been laid out has no line to measure, so the height then comes from
        // the font.
        const qreal line = laid->lineCount() > 0 ? laid->lineAt(0).height() : field->fontMetrics().height();
        // The document margin lies above and below the text and is taken off twice. The cast
        // rounds down, so a line that is partly cut off does not count.
        const int shown = int((field->viewport()->height() - 2 * field->document()->documentMargin()) / line);
        EXPECT_EQ(shown, c.lines) << c.text.size() << " characters";
        // Whatever fits in four lines shows whole, without a scroll bar.
        const bool longer = c.text.size() > 200 || c.text.count(QLatin1Char('\n')) >= 4;
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, longer) << c.text.size() << " characters";
    }
    d->reject();
    // Style sheet and theme outlive this test, so both are put back for the next one. The sheet is
    // cleared last so that nothing set by the change of mode stays behind.
    theme.setMode(AppThemeController::Mode::light);
    qApp->setStyleSheet(QString());
}

// A double click used to skip a page, or to check the empty name at once.
TEST_F(OnboardingScreenTest, APressBeforeThePageHasSettledIsIgnored) {
    showAt(600);
    time.settle();
    QAbstractButton* primary = button("onboardingPrimaryButton");
    // A double click holds more than one press. The first moves from page 0 to page 1 and the
    // rest, with the extra click below, must be ignored; if one counted, the blank name would be
    // checked and its error shown.
    QTest::mouseDClick(primary, Qt::LeftButton);
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(find<AppTextField>("onboardingBusinessNameField")->errorText().isEmpty());

    QTest::keyClicks(edit("onboardingBusinessNameField"), "Deli");
    click("onboardingPrimaryButton");
    // Comes right after click() without settling, so it falls within the change to page 2 and must
    // not lead on to page 3.
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(page(), 2);
    time.settle();
    auto* back = find<QAbstractButton>("onboardingHeaderBack");
    QTest::mouseClick(back, Qt::LeftButton);
    // Back follows the same rule: one step from page 2 to page 1, and the second press must not
    // reach page 0.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(page(), 1);
}

// Continue without a name stays on the page: the keys go to the name field
// beside its error, by click or by Return on the button, so typing goes on there.
TEST_F(OnboardingScreenTest, ContinueWithoutANamePutsTheKeysInTheNameField) {
    showAt(600);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    click("onboardingPrimaryButton");
    ASSERT_EQ(page(), 1);
    auto* name = find<AppTextField>("onboardingBusinessNameField");
    auto* primary = find<AppButton>("onboardingPrimaryButton");
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Return" : "click");
        time.settle();
        // Focus goes back to the button in both rounds, so finding it in the name field afterwards
        // proves that this very press moved it.
        primary->setFocus(Qt::TabFocusReason);
        if (byKey)
            QTest::keyClick(primary, Qt::Key_Return);
        else
            QTest::mouseClick(primary, Qt::LeftButton);
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(name->errorText(), "Enter a name");
        EXPECT_EQ(QApplication::focusWidget(), name->lineEdit());
    }
    // Typing goes to whatever has focus, not to the field by name, so it lands in the field only
    // if the focus is right. The first valid letters also clear the error.
    QTest::keyClicks(QApplication::focusWidget(), "Deli");
    EXPECT_EQ(name->text(), "Deli");
    EXPECT_TRUE(name->errorText().isEmpty());
}

// Tab reaches every control with a visible ring, Enter presses the focused
// button, and Enter in the PIN confirmation creates the business.
TEST_F(OnboardingScreenTest, TheWizardCanBeFinishedWithTheKeyboardAlone) {
    showAt(600);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto* primary = find<AppButton>("onboardingPrimaryButton");
    // Sends the key to the widget that has focus at that moment, as a real keyboard would, and
    // never names a target.
    auto press = [&](int key) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key(key));
    };
    auto tabToPrimary = [&] {
        // The limit of twelve makes a button that Tab cannot reach fail the assertion below
        // instead of looping for ever.
        for (int i = 0; i < 12 && !primary->hasFocus(); ++i) {
            press(Qt::Key_Tab);
            // A scroll area takes the keyboard without showing it.
            EXPECT_EQ(qobject_cast<QScrollArea*>(QApplication::focusWidget()), nullptr);
        }
        ASSERT_TRUE(primary->hasFocus());
        EXPECT_TRUE(primary->showsFocusRing());
    };
    time.settle();
    tabToPrimary();
    press(Qt::Key_Return);
    ASSERT_EQ(page(), 1);
    time.settle();
    // Nothing was focused by the test on this page, so the page itself must have put the focus in
    // the name field once it settled.
    QTest::keyClicks(QApplication::focusWidget(), "Corner Deli");
    // Return in the name field moves on to the currency picker and does not press Continue.
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), find("onboardingCurrencyPicker"));
    tabToPrimary();
    press(Qt::Key_Return);
    ASSERT_EQ(page(), 2);
    time.settle();
    tabToPrimary();
    // Key_Enter is the key on the number pad. The earlier pages use Key_Return, so both are tried
    // on the button.
    press(Qt::Key_Enter);
    ASSERT_EQ(page(), 3);
    time.settle();
    // Name, PIN and confirmation are filled in turn: Return moves from each of the first two
    // fields to the next, and in the last it creates the business.
    for (const char* typed : {"Maya", "2468", "2468"}) {
        QTest::keyClicks(QApplication::focusWidget(), typed);
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return env.scope[authSessionProvider].state().has_value(); }));
    EXPECT_EQ(env.scope[authSessionProvider].state()->displayName, "Maya");
}

// The list opened past the window's bottom edge in the style's colours.
TEST_F(OnboardingScreenTest, CurrencyListOpensInsideTheWindowInTheThemesColours) {
    AppThemeController theme(AppFlavor::retail, AppThemeController::Mode::dark);
    // The window is lower than the default 760, which leaves little room below the picker for its
    // long list.
    showAt(600, 520);
    screen.controller().setBusinessName("Deli");
    click("onboardingPrimaryButton");
    time.settle();
    auto* currency = find<QComboBox>("onboardingCurrencyPicker");
    currency->showPopup();
    // The list opens in a popup window of its own, so its geometry is in screen coordinates. That
    // is why the rectangle of the screen is mapped to global ones below.
    QWidget* list = currency->view()->window();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    const QRect window(screen.mapToGlobal(QPoint(0, 0)), screen.size());
    EXPECT_TRUE(window.contains(list->geometry())) << list->geometry().y() << "+" << list->height();
    const QImage picture = currency->view()->grab().toImage();
    // Samples a point slightly inside the corner to miss the edge of the list. Lightness runs from
    // 0 to 255, so a value under 100 means a dark background.
    const QColor corner = picture.pixelColor(picture.width() - 3, picture.height() - 3);
    EXPECT_LT(corner.lightness(), 100) << corner.name().toStdString();
    currency->hidePopup();
    theme.setMode(AppThemeController::Mode::light);
    qApp->setStyleSheet(QString());
}

// --- Pictures ---

struct OnboardingRenderCase {
    // Used both as the suffix of the test name and in the names of the saved pictures.
    const char* name;
    bool restaurant;
    QLocale::Language language;
    int width;
};

// English and Arabic each appear at both widths, so both text directions are checked in both
// layouts.
const OnboardingRenderCase kRenders[] = {
    {"RetailWideEnglish", false, QLocale::English, 1200},
    {"RetailNarrowEnglish", false, QLocale::English, 600},
    {"RestaurantWideArabic", true, QLocale::Arabic, 1200},
    {"RestaurantNarrowArabic", true, QLocale::Arabic, 600},
};

// Lays each page out in both directions; with QUORVANE_SCREENSHOT_DIR set it
// also saves the pictures there for a person to look at.
class OnboardingRendering : public ::testing::TestWithParam<OnboardingRenderCase> {
protected:
    // Locale and direction belong to the whole process. Restoring them here and not at the end of
    // the test body means it also happens when an assertion ends the body early.
    void TearDown() override {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

TEST_P(OnboardingRendering, PutsTheStepsOnTheReadingSide) {
    const OnboardingRenderCase& c = GetParam();
    const bool rtl = c.language == QLocale::Arabic;
    // Set before the screen is built, so that its widgets are created with this language and
    // direction.
    QLocale::setDefault(QLocale(c.language));
    QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QByteArray dir = qgetenv("QUORVANE_SCREENSHOT_DIR");
    // The themed look only for pictures: the theme is process-wide.
    std::unique_ptr<AppThemeController> theme;
    // qgetenv() gives an empty array for an unset variable and for an empty one, so both mean that
    // no pictures are saved.
    if (!dir.isEmpty())
        theme =
            std::make_unique<AppThemeController>(c.restaurant ? AppFlavor::restaurant : AppFlavor::retail);
    TestScope env(c.restaurant ? AppConfig::restaurant() : AppConfig::retail(), {.fakeSync = true});
    FakeWidgetTime time;
    FirstBusinessOnboardingScreen screen(env.scope);
    screen.resize(c.width, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    auto* primary = screen.findChild<QPushButton*>("onboardingPrimaryButton");
    if (screen.isWide()) {
        const QWidget* sidebar = screen.findChild<QWidget*>("onboardingSidebar");
        const QWidget* card = screen.findChild<QWidget*>("onboardingStepCard");
        // Passes if the sidebar is right of the card exactly when the language reads from right to
        // left.
        EXPECT_EQ(sidebar->geometry().center().x() > card->geometry().center().x(), rtl);
    } else {
        const QWidget* back = screen.findChild<QWidget*>("onboardingHeaderBack");
        // The arrow is hidden on the first page but keeps its place in the layout, so its position
        // can be checked without moving on.
        EXPECT_EQ(back->geometry().center().x() > screen.width() / 2, rtl);
    }

    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        // The two code dialogs, the recovery one with its blank-code message.
        for (const char* name : {"syncCode", "recoveryCode"}) {
            const bool sync = QByteArray(name) == "syncCode";
            const char* opener =
                screen.isWide() ? (sync ? "onboardingWelcomeJoinButton" : "onboardingWelcomeRecoverButton")
                                : (sync ? "onboardingJoinButton" : "onboardingRecoverButton");
            QTest::mouseClick(screen.findChild<QPushButton*>(opener), Qt::LeftButton);
            QDialog* d = nullptr;
            ASSERT_TRUE(
                waitUntil([&] { return (d = screen.findChild<QDialog*>(QString(name) + "Dialog")); }));
            // The field was left empty, so this press brings up the message for a blank code and
            // keeps the dialog open for its picture.
            if (!sync)
                QTest::mouseClick(d->findChild<QPushButton*>("recoveryCodeRestoreButton"), Qt::LeftButton);
            // Gives the dialog real time to handle its events before it is grabbed, as the wait
            // above asks only that it exists.
            QTest::qWait(50);
            EXPECT_TRUE(d->grab().save(
                QStringLiteral("%1/onboarding_%2_%3.png").arg(QString::fromUtf8(dir), c.name, name)));
            d->reject();
            // The closed dialog must be gone before the wizard is used again for the next dialog
            // or the page pictures.
            ASSERT_TRUE(waitUntil([&] { return !screen.findChild<QDialog*>(QString(name) + "Dialog"); }));
        }
    }
    // Without a name the loop would be stopped on page 1 and the final check for page 3 would
    // fail.
    screen.controller().setBusinessName(QStringLiteral("Sunrise"));
    for (int page = 0; page < FirstBusinessOnboardingController::kPageCount; ++page) {
        if (!dir.isEmpty()) {
            time.settle(); // let the page fade in
            EXPECT_TRUE(screen.grab().save(
                QStringLiteral("%1/onboarding_%2_page%3.png").arg(QString::fromUtf8(dir), c.name).arg(page)));
        }
        // The last page gets its picture but no press, because there the primary button would try
        // to create the business.
        if (page + 1 < FirstBusinessOnboardingController::kPageCount) {
            // Needed without pictures too: a press during the page change would be ignored and the
            // loop would end on an earlier page.
            time.settle();
            QTest::mouseClick(primary, Qt::LeftButton);
        }
    }
    EXPECT_EQ(screen.findChild<QStackedWidget*>("onboardingPages")->currentIndex(), 3);
}

INSTANTIATE_TEST_SUITE_P(, OnboardingRendering, ::testing::ValuesIn(kRenders),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvane::test
