/*
 * Checks how a display name becomes initials and how StaffProfileController changes the PIN of the
 * signed-in member. ProfileFixture signs Mia in over a fake repository, and its change() runs one
 * attempt and folds the controller's warning, error and success signals into one string, so that a
 * case compares a single line of text. Later tests alter the stored account behind the session's
 * back, or move the test clock to step through the waits that follow wrong PINs.
 */
#include "features/staff/presentation/staff_profile_controller.h"

#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/staff/domain/pin_attempt_throttle.h"
#include "support/app_scope_fixture.h"
#include "support/english.h"

#include <QSignalSpy>

namespace quorvane::test {

namespace {

// The three PINs are passed on exactly as written, blanks included.
struct PinCase {
    const char* name;
    const char* current;
    const char* next;
    const char* confirm;
    // The whole output of change(), so a second signal in the same attempt would fail the case.
    // The prefix names the signal, and "changed" also tells the test that the new PIN must have
    // been stored.
    const char* message;
};

// Mia's PIN is 2580.
const PinCase kPins[] = {
    {"ShortCurrentPinIsALengthProblemBeforeAnyCheck", "258", "1234", "1234",
     "warning: PIN must be 4-8 digits"},
    {"EmptyNewPinIsALengthProblem", "2580", "", "", "warning: PIN must be 4-8 digits"},
    {"LongNewPinIsALengthProblem", "2580", "123456789", "123456789", "warning: PIN must be 4-8 digits"},
    {"DifferentConfirmation", "2580", "1234", "1243", "warning: PINs do not match"},
    {"ConfirmationHasNoLengthCheckOfItsOwn", "2580", "1234", "12", "warning: PINs do not match"},
    {"WrongCurrentPin", "0000", "1234", "1234", "error: Incorrect PIN"},
    {"BlanksAroundAreTrimmed", " 2580 ", " 1234", "1234 ", "changed: PIN updated"},
    {"TheSamePinAgainIsAccepted", "2580", "2580", "2580", "changed: PIN updated"},
};

// Base lets the same set-up serve plain and parameterized tests. Since the base class depends on
// it, inherited members need this-> inside the template.
template <typename Base>
class ProfileFixture : public AppScopeTestBase<Base> {
protected:
    ProfileFixture()
        : AppScopeTestBase<Base>(AppConfig::retail(), {.fakeRepositories = true}) {
        mia = this->staff->add("shop", "Mia", "2580", StaffRole::manager);
        this->scope[authSessionProvider].login(mia);
        controller = std::make_unique<StaffProfileController>(this->scope[staffRepositoryProvider],
                                                              this->scope[authSessionProvider],
                                                              this->scope[pinAttemptThrottleProvider]);
        // The expected messages in this file are the English texts.
        controller->setTexts(kEnglish);
    }

    // Makes one attempt and returns what it signalled, joined with " | ". The order is warnings,
    // errors, changes, whatever order they were emitted in. The spies are new on each call, so
    // earlier attempts do not show up, and they exist before updatePin starts, so nothing emitted
    // early is missed.
    QString change(const QString& current, const QString& next, const QString& confirm) {
        QSignalSpy warnings(controller.get(), &StaffProfileController::warning);
        QSignalSpy errors(controller.get(), &StaffProfileController::error);
        QSignalSpy changes(controller.get(), &StaffProfileController::pinChanged);
        // Runs the event loop until the coroutine has finished; only then are the spies complete.
        QCoro::waitFor(controller->updatePin(current, next, confirm));
        QStringList out;
        for (const auto& args : warnings)
            out << "warning: " + args.at(0).toString();
        for (const auto& args : errors)
            out << "error: " + args.at(0).toString();
        for (const auto& args : changes)
            out << "changed: " + args.at(0).toString();
        return out.join(" | ");
    }
    QString storedPin() const { return this->staff->accounts.first().pin; }

    // The copy from when she was added. Later edits go to staff->accounts and do not show here,
    // but the id stays usable.
    StaffEntity mia;
    std::unique_ptr<StaffProfileController> controller;
};

class ProfilePins : public ProfileFixture<::testing::TestWithParam<PinCase>> {};
class StaffProfileTest : public ProfileFixture<::testing::Test> {};

struct InitialsCase {
    const char* name;
    const char* displayName;
    const char* initials;
};

const InitialsCase kInitials[] = {
    {"TwoWords", "Jane Smith", "JS"},
    {"OneWordGivesOneLetter", "jane", "J"},
    {"AThirdWordIsIgnored", "ana maria lopez", "AM"},
    {"RunsOfBlanksSplitOnce", "  ana \t\n lopez ", "AL"},
    {"BlankIsAQuestionMark", "   ", "?"},
    {"EmojiStaysWhole", "\xF0\x9F\x98\x80 z", "\xF0\x9F\x98\x80Z"},
};

// Needs no fixture: staffProfileInitials is a free function of the name.
class ProfileInitials : public ::testing::TestWithParam<InitialsCase> {};

} // namespace

TEST_P(ProfileInitials, FromTheDisplayName) {
    // Both sides are decoded from UTF-8. The emoji takes two UTF-16 units in a QString, so taking
    // one QChar per word would cut it in half.
    EXPECT_EQ(staffProfileInitials(QString::fromUtf8(GetParam().displayName)),
              QString::fromUtf8(GetParam().initials));
}

INSTANTIATE_TEST_SUITE_P(, ProfileInitials, ::testing::ValuesIn(kInitials),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProfilePins, GiveOneMessageAndStoreOnlyWhenAllIsRight) {
    const PinCase& c = GetParam();
    EXPECT_EQ(change(c.current, c.next, c.confirm), QString::fromUtf8(c.message));
    // For " 1234" the message starts with "changed", so the stored PIN must be the trimmed "1234".
    // For the wrong current PIN "0000" it must still be "2580".
    const bool stored = QString::fromUtf8(c.message).startsWith("changed");
    EXPECT_EQ(storedPin(), stored ? QString::fromUtf8(c.next).trimmed() : QString("2580"));
    // When the same PIN is set again, "2580" is stored either way; only this counter shows that
    // the write took place.
    EXPECT_EQ(staff->pinChanges, stored ? 1 : 0);
    EXPECT_FALSE(controller->isSaving());
}

INSTANTIATE_TEST_SUITE_P(, ProfilePins, ::testing::ValuesIn(kPins),
                         [](const auto& info) { return std::string(info.param.name); });

// A disabled member who types the right PIN gets the same message as for a wrong one.
TEST_F(StaffProfileTest, ADisabledMemberGetsIncorrectPin) {
    staff->setActive("shop", false, mia.id).waitForFinished();
    EXPECT_EQ(change("2580", "1234", "1234"), "error: Incorrect PIN");
    EXPECT_EQ(storedPin(), "2580");
}

TEST_F(StaffProfileTest, ADemotedMemberStaysDemotedAfterChangingThePin) {
    // An administrator renames and demotes Mia after she signed in as manager;
    // the page still has the manager's copy when she saves.
    staff->accounts.first().staff.role = StaffRole::cashier;
    staff->accounts.first().staff.displayName = "Mia R";
    // Makes sure the session is still out of date; otherwise the checks below would prove nothing.
    ASSERT_EQ(scope[authSessionProvider].currentStaff()->role, StaffRole::manager);

    EXPECT_EQ(change("2580", "1357", "1357"), "changed: PIN updated");
    EXPECT_EQ(staff->accounts.first().staff.role, StaffRole::cashier);
    EXPECT_EQ(staff->accounts.first().staff.displayName, "Mia R");
    const auto session = scope[authSessionProvider].currentStaff();
    ASSERT_TRUE(session);
    // Saving the PIN also brought the session up to date with the stored role.
    EXPECT_EQ(session->role, StaffRole::cashier);
}

// The fifth wrong try starts a wait of 1 s. Each further wrong try doubles it up to a ceiling of
// 30 s, and a right PIN sets the count back.
TEST_F(StaffProfileTest, WrongPinsPastFiveMakeEachTryWaitLongerUntilARightOne) {
    for (int i = 0; i < PinAttemptThrottle::kFreeAttempts; ++i)
        ASSERT_EQ(change("0000", "1234", "1234"), "error: Incorrect PIN") << "try " << i;
    // Each wait in turn: refused until it has passed, then one more wrong try.
    for (int seconds : {1, 2, 4, 8, 16, 30, 30}) {
        EXPECT_EQ(controller->waitSeconds(), seconds);
        // During a wait even the right PIN is refused. Such a try does not count as wrong, or the
        // next wait would skip a step.
        EXPECT_EQ(change("2580", "1234", "1234"),
                  QString("warning: Too many wrong PINs. Try again in %1 s.").arg(seconds));
        clock.advance(std::chrono::seconds(seconds) - std::chrono::milliseconds(1));
        // The rest is rounded up: with 1 ms to go it still reads 1, and 0 appears only when the
        // wait is over.
        EXPECT_EQ(controller->waitSeconds(), 1);
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(controller->waitSeconds(), 0);
        ASSERT_EQ(change("0000", "1234", "1234"), "error: Incorrect PIN");
    }
    // The last wrong try in the loop started another wait of 30 s, which has to pass first.
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(change("2580", "1234", "1234"), "changed: PIN updated");
    // The count starts again: five more wrong tries before any wait.
    for (int i = 0; i < PinAttemptThrottle::kFreeAttempts; ++i)
        ASSERT_EQ(change("0000", "5678", "5678"), "error: Incorrect PIN");
    // Without the reset this would be 30.
    EXPECT_EQ(controller->waitSeconds(), 1);
}

} // namespace quorvane::test
