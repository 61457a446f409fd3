/*
 * Exercises PIN sign-in, from the initials and role labels shown for staff to the controller that
 * turns key presses into a signed-in session. A typical test picks a business and a member, types
 * digits, calls login() and waits for isBusy() to fall. Outcomes are read from the warned and
 * failed signals and from the providers for the selected business and the session. Choosing
 * another business drops the member and the PIN, so digits are typed last. Staff data sits in
 * fakes that a test can edit, hold or make fail, and retries and lockouts follow a scheduler and
 * clock that the test advances.
 */
#include "features/auth/presentation/pin_login_controller.h"

#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/staff/domain/pin_attempt_throttle.h"
#include "features/staff/staff_providers.h"
#include "support/app_scope_fixture.h"
#include "support/english.h"
#include "support/wait.h"

#include <QSignalSpy>

#include <memory>
#include <stdexcept>

namespace quorvane::test {

namespace {

struct InitialsCase {
    // Becomes part of the gtest name, so it must be unique in its table and hold letters, digits
    // or underscores only.
    const char* name;
    const char* displayName;
    const char* initials;
};

// Names are split at white space and the result is upper case. One word gives its first two
// characters, so "maya" becomes "MA"; several words give the first character of the first two, so
// "ana maria lopez" becomes "AM".
const InitialsCase kInitials[] = {
    {"OneWordGivesItsFirstTwoLetters", "maya", "MA"},
    {"OneLetterNameGivesThatLetter", "j", "J"},
    {"TwoWordsGiveTheirFirstLetters", "maya lopez", "ML"},
    {"OnlyTheFirstTwoWordsCount", "ana maria lopez", "AM"},
    {"RunsOfWhiteSpaceSplitOnce", "  ana \t\n lopez  ", "AL"},
    {"EmptyIsAQuestionMark", "", "?"},
    {"BlankIsAQuestionMark", "   ", "?"},
    {"UnresolvedNameIsAQuestionMark", "\xE2\x80\xA6", "?"},
    {"ArabicLettersAreKept", "\xD8\xB3\xD8\xA7\xD8\xB1\xD8\xA9 \xD8\xB9\xD9\x84\xD9\x8A", "\xD8\xB3\xD8\xB9"},
    // A character outside the basic plane stays whole instead of half a pair.
    {"EmojiIsOneCharacter", "\xF0\x9F\x98\x80z", "\xF0\x9F\x98\x80Z"},
};

class Initials : public ::testing::TestWithParam<InitialsCase> {};

struct KeyCase {
    const char* name;
    int key;
    const char* text;
    const char* pinAfter; // the PIN starts as "12"
    // What pressKey() must return: true when the key changed the PIN, false when it was left for
    // others.
    bool handled;
};

// Each case starts from "12". A printed "7" makes "127", while Backspace and Delete both take the
// last digit and leave "1". The Arabic-Indic case matters because QChar::isDigit() accepts such
// characters, so a check built on it would let too much through.
const KeyCase kKeys[] = {
    {"PrintedDigitAppends", Qt::Key_7, "7", "127", true},
    {"KeypadDigitAppendsByItsPrintedLabel", Qt::Key_0, "0", "120", true},
    {"KeypadWithNumLockOffPrintsNothing", Qt::Key_End, "", "12", false},
    {"LetterIsIgnored", Qt::Key_A, "a", "12", false},
    {"ArabicIndicDigitIsIgnored", Qt::Key_unknown, "\xD9\xA5", "12", false},
    {"TwoCharacterLabelIsIgnored", Qt::Key_unknown, "12", "12", false},
    {"BackspaceRemovesOne", Qt::Key_Backspace, "\b", "1", true},
    {"DeleteRemovesOne", Qt::Key_Delete, "\x7f", "1", true},
    {"EscapeIsIgnored", Qt::Key_Escape, "\x1b", "12", false},
    {"SpaceIsIgnored", Qt::Key_Space, " ", "12", false},
};

// A scope whose business and staff repositories are in memory: the sign-in
// logic gains nothing from a database file.
template <typename Base>
class PinLoginOnFakes : public AppScopeTestBase<Base> {
protected:
    PinLoginOnFakes()
        : AppScopeTestBase<Base>(AppConfig::retail(), {.fakeRepositories = true}) {}

    // The caller owns the controller, which lets a test destroy it in the middle of a check. The
    // members are reached through this-> because they belong to a base class that depends on the
    // template parameter, where plain names are not looked up.
    std::unique_ptr<PinLoginController> controllerFor(QList<BusinessEntity> businesses) {
        auto controller = std::make_unique<PinLoginController>(
            this->scope[staffRepositoryProvider], this->scope[staffForBusinessProvider],
            this->scope[selectedBusinessIdProvider], this->scope[authSessionProvider], std::move(businesses));
        // The fixed English texts are what lets the tests compare messages with literals.
        controller->setTexts(kEnglish);
        return controller;
    }

    void disable(const StaffEntity& member) { this->staff->setActive(member.businessId, false, member.id); }
    void disableAllStaffOf(const BusinessEntity& business) {
        // Walks a copy, so whatever setActive() does to the fake's own list cannot disturb the
        // loop.
        for (const auto& account : QList(this->staff->accounts))
            if (account.staff.businessId == business.id) disable(account.staff);
    }
    // Live lists and PIN checks fail from here on, as over a lost table.
    void breakStaffTable() {
        // The text names the table because tests look for "staff_users" in the message that
        // reaches the screen.
        this->staff->failReads = std::make_exception_ptr(std::runtime_error("no such table: staff_users"));
    }
    // Runs the retries of failed live lists until done holds.
    template <typename Predicate>
    bool retryUntil(Predicate done) {
        // Every poll moves the scheduler seven seconds on before asking done(), so retries fall
        // due without real waiting.
        return waitUntil([&] {
            this->scheduler.advance(std::chrono::seconds(7));
            return done();
        });
    }
    const std::optional<StaffEntity>& signedIn() { return this->scope[authSessionProvider].currentStaff(); }
};

// Uses the parameterised gtest base, so the key table runs on the same fakes and helpers as the
// plain fixture below.
class PinKeys : public PinLoginOnFakes<::testing::TestWithParam<KeyCase>> {};

// One business with two cashiers, as most shops have it.
class PinLoginControllerTest : public PinLoginOnFakes<::testing::Test> {
protected:
    void SetUp() override {
        shop = addShop("Corner Shop");
        // The two PINs differ, so Omar's 1111 can serve as a wrong PIN for Maya that still belongs
        // to somebody.
        maya = addStaff(shop.id, "Maya Lopez", "2580");
        omar = addStaff(shop.id, "Omar", "1111", StaffRole::manager);
    }

    // The staff grid is up for the chosen business.
    void waitForStaff(PinLoginController& controller) {
        // The wait also ends on noActiveStaff or error, so a test that needs real tiles has to
        // check the section itself.
        ASSERT_TRUE(waitUntil([&] {
            return controller.staffSection() != PinLoginController::StaffSection::loading &&
                   controller.staffSection() != PinLoginController::StaffSection::noBusiness;
        }));
    }

    // appendDigit() takes a number, so each character is converted: '7' becomes 7. Pass digits
    // only, since digitValue() gives -1 for other characters.
    static void type(PinLoginController& controller, const QString& digits) {
        for (QChar digit : digits)
            controller.appendDigit(digit.digitValue());
    }

    BusinessEntity shop;
    StaffEntity maya;
    StaffEntity omar;
};

} // namespace

TEST_P(Initials, FromTheDisplayName) {
    EXPECT_EQ(initialsForDisplayName(QString::fromUtf8(GetParam().displayName)),
              QString::fromUtf8(GetParam().initials));
}

INSTANTIATE_TEST_SUITE_P(, Initials, ::testing::ValuesIn(kInitials),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StaffRoleLabel, IsTheStoredNameCapitalisedInEveryLanguage) {
    EXPECT_EQ(staffRoleLabel(StaffRole::admin), "Admin");
    EXPECT_EQ(staffRoleLabel(StaffRole::manager), "Manager");
    EXPECT_EQ(staffRoleLabel(StaffRole::cashier), "Cashier");
    EXPECT_EQ(staffRoleLabel(StaffRole::waiter), "Waiter");
    EXPECT_EQ(staffRoleLabel(StaffRole::kitchen), "Kitchen");
}

TEST_P(PinKeys, OnlyDigitsAndEditingKeysCount) {
    const BusinessEntity shop = addShop("Corner Shop");
    const StaffEntity maya = addStaff(shop.id, "Maya", "2580");
    auto controller = controllerFor({shop});
    // Nothing here waits for the staff list: choosing by id and typing must work whether or not it
    // has arrived.
    controller->chooseStaff(maya.id);
    controller->appendDigit(1);
    controller->appendDigit(2);

    EXPECT_EQ(controller->pressKey(GetParam().key, QString::fromUtf8(GetParam().text)), GetParam().handled);
    EXPECT_EQ(controller->pin(), QString::fromUtf8(GetParam().pinAfter));
}

INSTANTIATE_TEST_SUITE_P(, PinKeys, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PinLoginControllerTest, OneBusinessIsChosenAndItsActiveStaffListedByName) {
    disable(omar);
    // Added last but expected first, which shows that the list is sorted by name and not by order
    // of creation. Omar, disabled above, must be missing from it.
    const StaffEntity ann = addStaff(shop.id, "Ann", "4444", StaffRole::admin);
    auto controller = controllerFor({shop});
    // Checked before any waiting: a single business is already chosen when the controller has been
    // built.
    EXPECT_EQ(controller->businessId(), shop.id);
    waitForStaff(*controller);

    EXPECT_EQ(controller->staffSection(), PinLoginController::StaffSection::staff);
    QStringList names;
    for (const StaffEntity& staff : controller->activeStaff())
        names << staff.displayName;
    EXPECT_EQ(names, (QStringList{"Ann", "Maya Lopez"}));

    controller->chooseStaff(ann.id);
    ASSERT_TRUE(controller->resolvedStaff());
    EXPECT_EQ(controller->resolvedStaff()->displayName, "Ann");
    EXPECT_EQ(controller->resolvedStaff()->role, StaffRole::admin);
}

TEST_F(PinLoginControllerTest, TheKeypadStopsAtEightDigitsAndBackspaceStopsAtEmpty) {
    auto controller = controllerFor({shop});
    controller->chooseStaff(maya.id);
    // Nine digits go in and the ninth is dropped, leaving "12345678". The key press after it takes
    // the other way in, pressKey(), and must meet the same limit.
    type(*controller, "123456789");
    EXPECT_EQ(controller->pin(), "12345678");
    controller->pressKey(Qt::Key_9, "9");
    EXPECT_EQ(controller->pin(), "12345678");

    for (int i = 0; i < 8; ++i)
        controller->backspace();
    EXPECT_EQ(controller->pin(), "");
    // The spy is attached once the PIN is empty, so it counts just the two backspaces that have
    // nothing to remove. They must not announce a change.
    QSignalSpy changes(controller.get(), &PinLoginController::changed);
    controller->backspace();
    controller->pressKey(Qt::Key_Backspace, "\b");
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(PinLoginControllerTest, MissingChoicesAndShortPinsWarnInOrderAndKeepWhatWasTyped) {
    const BusinessEntity cafe = addShop("Cafe Blue");
    // Two businesses are needed here, because a single one would be chosen by itself and the first
    // warning could not occur.
    auto controller = controllerFor({shop, cafe});
    QSignalSpy warnings(controller.get(), &PinLoginController::warned);

    // Each press gets one step further: no business, then no member, then three digits where four
    // are needed. Return and the keypad's Enter both submit.
    controller->pressKey(Qt::Key_Return, "\r");
    controller->chooseBusiness(shop.id);
    controller->pressKey(Qt::Key_Enter, "\r");
    controller->chooseStaff(maya.id);
    type(*controller, "123");
    controller->pressKey(Qt::Key_Return, "\r");

    ASSERT_EQ(warnings.count(), 3);
    EXPECT_EQ(warnings.at(0).at(0).toString(), "Select a business");
    EXPECT_EQ(warnings.at(1).at(0).toString(), "Select your account");
    EXPECT_EQ(warnings.at(2).at(0).toString(), "Enter at least 4 digits");
    EXPECT_EQ(controller->pin(), "123");
    // A warning ends the attempt before any PIN check begins, so the controller is not busy and
    // the digits stay for the user to complete.
    EXPECT_FALSE(controller->isBusy());
    EXPECT_FALSE(signedIn());
}

TEST_F(PinLoginControllerTest, AWrongPinClearsTheDigitsAndKeepsTheStaffMemberChosen) {
    auto controller = controllerFor({shop});
    waitForStaff(*controller);
    QSignalSpy errors(controller.get(), &PinLoginController::failed);
    controller->chooseStaff(maya.id);
    type(*controller, "1111"); // Omar's PIN, not Maya's

    auto check = controller->login();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));

    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Incorrect PIN");
    EXPECT_EQ(controller->pin(), "");
    EXPECT_EQ(controller->staffId(), maya.id);
    EXPECT_FALSE(signedIn());
    // A wrong PIN must not select the business either, although the controller itself has one
    // chosen.
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), std::nullopt);
}

TEST_F(PinLoginControllerTest, AfterFiveWrongPinsEachTryWaitsAndTheRightPinStartsTheCountAgain) {
    // Runs on the fixture's clock, so clock.advance() shortens the wait. It is declared before the
    // controller, which keeps a pointer to it and is therefore destroyed first.
    PinAttemptThrottle throttle(clock);
    auto controller = controllerFor({shop});
    controller->setThrottle(&throttle);
    waitForStaff(*controller);
    QSignalSpy warnings(controller.get(), &PinLoginController::warned);
    controller->chooseStaff(maya.id);
    // Runs one whole try, with waitFor() spinning the event loop until login() is done. clearPin()
    // makes the next try start empty whatever the outcome; digits left over would be joined to the
    // new ones.
    auto attempt = [&](const QString& pin) {
        type(*controller, pin);
        QCoro::waitFor(controller->login());
        controller->clearPin();
    };
    for (int i = 0; i < PinAttemptThrottle::kFreeAttempts; ++i)
        attempt("1111");
    // The last free miss already brings a wait of 1 s. The early try below adds nothing to the
    // count: the next real miss, made after that second, brings 2 s.
    EXPECT_EQ(controller->waitSeconds(), 1);
    attempt("2580"); // right, but too early: not even checked
    EXPECT_FALSE(signedIn());
    // The misses themselves raised no warning; the one counted here comes from the try made too
    // early.
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), "Too many wrong PINs. Try again in 1 s.");

    // Another member is not held up by Maya's misses.
    controller->chooseStaff(omar.id);
    EXPECT_EQ(controller->waitSeconds(), 0);
    controller->chooseStaff(maya.id);

    clock.advance(std::chrono::seconds(1));
    attempt("1111");
    EXPECT_EQ(controller->waitSeconds(), 2);
    clock.advance(std::chrono::seconds(2));
    attempt("2580");
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(throttle.remainingMs(maya.id), 0);
    // One miss after the sign-in must cost no wait. Had the earlier misses still counted, this one
    // would have locked Maya again.
    throttle.recordFailure(maya.id);
    EXPECT_EQ(throttle.remainingMs(maya.id), 0) << "the count started again";
}

TEST_F(PinLoginControllerTest, TheRightPinSelectsTheBusinessThenSignsIn) {
    const BusinessEntity cafe = addShop("Cafe Blue");
    const StaffEntity lena = addStaff(cafe.id, "Lena", "97531", StaffRole::waiter);
    auto controller = controllerFor({shop, cafe});
    controller->chooseBusiness(cafe.id);
    waitForStaff(*controller);
    controller->chooseStaff(lena.id);
    type(*controller, "97531");

    // The session must already find its business when it starts.
    std::optional<QString> businessAtSignIn;
    // Records which business is selected at the moment the session changes. Reading it after
    // login() would not reveal the order, since both values are set by then.
    QObject::connect(&scope[authSessionProvider], &NotifierBase::changed, controller.get(),
                     [&] { businessAtSignIn = scope[selectedBusinessIdProvider].state(); });
    auto check = controller->login();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));

    ASSERT_TRUE(signedIn());
    EXPECT_EQ(signedIn()->id, lena.id);
    EXPECT_EQ(signedIn()->businessId, cafe.id);
    // If the session were started before the business was selected, this would be empty even
    // though the final state is right.
    EXPECT_EQ(businessAtSignIn, cafe.id);
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), cafe.id);
}

TEST_F(PinLoginControllerTest, WhileAPinIsCheckedEveryIntentIsIgnored) {
    const BusinessEntity cafe = addShop("Cafe Blue");
    auto controller = controllerFor({shop, cafe});
    controller->chooseBusiness(shop.id);
    waitForStaff(*controller);
    controller->chooseStaff(maya.id);
    type(*controller, "0000");
    QSignalSpy errors(controller.get(), &PinLoginController::failed);

    // Holds the PIN check open until release(), so the controller stays busy while the other
    // intents are tried.
    staff->checks.active = true;
    auto check = controller->login();
    ASSERT_TRUE(controller->isBusy());
    // A held Enter and impatient taps.
    EXPECT_FALSE(controller->pressKey(Qt::Key_Return, "\r"));
    // This second login() must return without a check of its own; the single error at the end
    // proves it.
    auto second = controller->login();
    controller->appendDigit(5);
    controller->backspace();
    controller->chooseStaff(omar.id);
    controller->clearStaff();
    controller->chooseBusiness(cafe.id);
    EXPECT_EQ(controller->pin(), "0000");
    EXPECT_EQ(controller->staffId(), maya.id);
    EXPECT_EQ(controller->businessId(), shop.id);

    staff->checks.release();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    // Gives a second result, had there been one, the chance to arrive before the errors are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(PinLoginControllerTest, SeveralBusinessesShowNoStaffUntilOneIsChosenAndChangingItStartsOver) {
    const BusinessEntity cafe = addShop("Cafe Blue");
    const StaffEntity lena = addStaff(cafe.id, "Lena", "9753");
    auto controller = controllerFor({shop, cafe});
    EXPECT_EQ(controller->businessId(), std::nullopt);
    EXPECT_EQ(controller->staffSection(), PinLoginController::StaffSection::noBusiness);
    EXPECT_TRUE(controller->activeStaff().isEmpty());

    controller->chooseBusiness(shop.id);
    waitForStaff(*controller);
    controller->chooseStaff(maya.id);
    // A half-typed PIN makes the reset visible when the business changes.
    type(*controller, "25");

    controller->chooseBusiness(cafe.id);
    EXPECT_EQ(controller->staffId(), std::nullopt);
    EXPECT_EQ(controller->pin(), "");
    // The new business has a list of its own to load, so the wait is needed again before reading
    // the tiles.
    waitForStaff(*controller);
    QStringList ids;
    for (const StaffEntity& staff : controller->activeStaff())
        ids << staff.id;
    // Looks for single ids instead of comparing the whole list, so accounts that addShop() may
    // create itself do not matter.
    EXPECT_TRUE(ids.contains(lena.id));
    EXPECT_FALSE(ids.contains(maya.id));
}

TEST_F(PinLoginControllerTest, ABusinessWhoseStaffAreAllDisabledHasNoTiles) {
    const BusinessEntity cafe = addShop("Cafe Blue");
    addStaff(cafe.id, "Lena", "9753");
    // Covers accounts beyond Lena's, because one active account left over would turn noActiveStaff
    // into staff.
    disableAllStaffOf(cafe);
    auto controller = controllerFor({shop, cafe});
    controller->chooseBusiness(cafe.id);
    waitForStaff(*controller);

    EXPECT_EQ(controller->staffSection(), PinLoginController::StaffSection::noActiveStaff);
    EXPECT_TRUE(controller->activeStaff().isEmpty());
}

TEST_F(PinLoginControllerTest, AMemberDisabledElsewhereAfterBeingChosenGetsIncorrectPin) {
    auto controller = controllerFor({shop});
    waitForStaff(*controller);
    controller->chooseStaff(maya.id);
    type(*controller, "2580");
    // Disabled only after being chosen and with the right PIN typed, so the refusal can come from
    // nothing but the account's state.
    disable(maya);
    // The chosen member is looked up in the live list, so this turns empty once the change has
    // come through.
    ASSERT_TRUE(waitUntil([&] { return !controller->resolvedStaff(); }));
    QSignalSpy errors(controller.get(), &PinLoginController::failed);

    auto check = controller->login();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    ASSERT_EQ(errors.count(), 1);
    // The same text as for a mistyped PIN; the screen does not say that the account is disabled.
    EXPECT_EQ(errors.at(0).at(0).toString(), "Incorrect PIN");
    EXPECT_FALSE(signedIn());
}

TEST_F(PinLoginControllerTest, AFailingCheckReportsTheErrorAndKeepsThePin) {
    auto controller = controllerFor({shop});
    waitForStaff(*controller);
    controller->chooseStaff(maya.id);
    type(*controller, "2580");
    // The table breaks after the list has loaded, so the PIN check is what fails here.
    breakStaffTable();
    QSignalSpy errors(controller.get(), &PinLoginController::failed);

    auto check = controller->login();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    ASSERT_EQ(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    EXPECT_TRUE(message.contains("staff_users")) << message.toStdString();
    // Unlike a wrong PIN, a failed check says nothing about the digits, so they stay and the user
    // can simply try again.
    EXPECT_EQ(controller->pin(), "2580");
    EXPECT_EQ(controller->staffId(), maya.id);
    EXPECT_FALSE(signedIn());
}

TEST_F(PinLoginControllerTest, AStaffListThatCannotLoadReportsLoadingWhileRetryingThenItsError) {
    // Broken before the controller exists, so the very first load fails.
    breakStaffTable();
    auto controller = controllerFor({shop});
    EXPECT_EQ(controller->staffSection(), PinLoginController::StaffSection::loading);
    // A waiting retry proves that the first load has already failed. The section must still say
    // loading, because the error is shown only once the retries have not helped.
    ASSERT_TRUE(waitUntil([&] { return scheduler.pendingCount() > 0; })); // the first retry is due
    EXPECT_EQ(controller->staffSection(), PinLoginController::StaffSection::loading);

    ASSERT_TRUE(
        retryUntil([&] { return controller->staffSection() == PinLoginController::StaffSection::error; }));
    EXPECT_TRUE(controller->staffErrorText().contains("staff_users"))
        << controller->staffErrorText().toStdString();
    EXPECT_TRUE(controller->activeStaff().isEmpty());
}

TEST_F(PinLoginControllerTest, AScreenClosedDuringTheCheckEndsQuietly) {
    auto controller = controllerFor({shop});
    controller->chooseStaff(maya.id);
    type(*controller, "2580");
    staff->checks.active = true;
    auto check = controller->login();
    // Destroys the controller while its own login() is suspended. The task is held by the test and
    // has to finish without the object that started it.
    controller.reset();
    staff->checks.release();

    ASSERT_TRUE(waitUntil([&] { return check.isReady(); }));
    // The PIN was right, yet a closed screen must neither sign in nor select a business.
    EXPECT_FALSE(signedIn());
    EXPECT_EQ(scope[selectedBusinessIdProvider].state(), std::nullopt);
}

} // namespace quorvane::test
