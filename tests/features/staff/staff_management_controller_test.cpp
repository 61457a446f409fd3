/*
 * Checks the staff filter and the member form as plain functions driven by tables, then the
 * controller against a fake staff repository. The controller works from a list that follows the
 * store, so a test that changes the fake first may have to wait until the controller's counts show
 * it. Refusals from the controller's own checks arrive as warnings, those based on the stored
 * records as errors. Two tests let the store differ from what the controller or session holds to
 * tell these apart.
 */
#include "features/staff/presentation/staff_management_controller.h"

#include "features/auth/auth_providers.h"
#include "staff_test_session.h"
#include "support/app_scope_fixture.h"
#include "support/english.h"
#include "support/wait.h"

#include <QSignalSpy>

namespace quorvane::test {

namespace {

StaffEntity member(const char* id, const char* name, StaffRole role, bool active = true) {
    return {QString::fromUtf8(id), QStringLiteral("shop"), QString::fromUtf8(name), role, active};
}

// A shop's team as the store lists it, by name.
const QList<StaffEntity> kTeam = {
    member("1", "Ana Admin", StaffRole::manager),  member("2", "Zed", StaffRole::admin),
    member("3", "bob", StaffRole::cashier),        member("4", "cora", StaffRole::admin, false),
    member("5", "Kasse Klaus", StaffRole::waiter), member("6", "", StaffRole::cashier),
};

struct FilterCase {
    const char* name;
    const char* search;
    bool showDisabled;
    QStringList ids;
};

// The search is trimmed and compared without case against the name and the untranslated role name.
// ADMIN finds 1 by the name Ana Admin, although that member is a manager, and 2 and 4 by role;
// hiding disabled members drops 4. The word cash lies inside cashier and finds 6 and 3, while
// administrator is longer than the role name admin and finds nobody. The waiter 5 is found by
// kasse through the name alone.
const FilterCase kFilters[] = {
    // Capitals sort before lower case; the nameless member sorts first.
    {"EmptySearchListsEveryoneInCodeUnitOrder", "", true, {"6", "1", "5", "2", "3", "4"}},
    {"SwitchOffHidesDisabled", "", false, {"6", "1", "5", "2", "3"}},
    {"BlanksAndCaseAreIgnoredAndRoleNamesMatch", " ADMIN ", true, {"1", "2", "4"}},
    {"DisabledAdminsStayHiddenWhenAskedTo", " ADMIN ", false, {"1", "2"}},
    {"TheTranslatedLabelFindsNobodyByRole", "administrator", true, {}},
    {"AGermanRoleWordOnlyFindsNames", "kasse", true, {"5"}},
    {"TheGermanCashierWordFindsNoCashier", "Kassierer", true, {}},
    {"APartOfARoleNameFindsItsMembers", "cash", true, {"6", "3"}},
    {"NamePartsMatchAnywhere", "OR", true, {"4"}},
};

class StaffFilter : public ::testing::TestWithParam<FilterCase> {};

struct FormCase {
    const char* name;
    bool adding;
    const char* displayName;
    const char* pin;
    const char* confirm;
    const char* warning; // empty: accepted
};

// The checks run in this order: name, a PIN for a new member, PIN length, confirmation. A PIN
// counts as missing only when both fields are blank, so an empty one confirmed with 1234 is too
// short instead. 12 against 34 breaks two rules and the length is reported; 1234 against 12345
// passes the length and fails the match.
const FormCase kForms[] = {
    {"EmptyNameIsReportedFirst", true, "  ", "", "", "Enter a display name"},
    {"EmptyNameWinsOverABadPin", true, "", "12", "99", "Enter a display name"},
    {"NewMemberNeedsAPin", true, "Jane", "", "", "PIN is required for new staff"},
    {"ThreeDigitsAreTooShort", true, "Jane", "123", "123", "PIN must be 4-8 digits"},
    {"NineDigitsAreTooLong", true, "Jane", "123456789", "123456789", "PIN must be 4-8 digits"},
    {"AConfirmationAloneIsAShortPin", true, "Jane", "", "1234", "PIN must be 4-8 digits"},
    {"LengthIsCheckedBeforeTheMatch", false, "Jane", "12", "34", "PIN must be 4-8 digits"},
    {"DifferentConfirmationDoesNotMatch", true, "Jane", "1234", "12345", "PINs do not match"},
    {"EightDigitsAreAccepted", true, "Jane", "12345678", "12345678", ""},
    {"BlankFieldsKeepTheStoredPinOnEdit", false, "Jane", " ", "", ""},
    {"ANewPinOnEditIsAccepted", false, "Jane", "4321", "4321", ""},
};

class StaffForm : public ::testing::TestWithParam<FormCase> {};

// A shop with two administrators, a manager and a cashier; Ada is signed in.
class StaffManagementTest : public AppScopeTestBase<> {
protected:
    // The order of the adds matters: Ada becomes accounts[0], which a later test changes directly.
    // Olga belongs to another business, so the store holds five accounts while the shop's own
    // count is four.
    StaffManagementTest()
        : AppScopeTestBase(AppConfig::retail(), {.fakeRepositories = true}) {
        ada = staff->add("shop", "Ada", "1111", StaffRole::admin);
        ben = staff->add("shop", "Ben", "2222", StaffRole::admin);
        mia = staff->add("shop", "Mia", "3333", StaffRole::manager);
        cal = staff->add("shop", "Cal", "4444", StaffRole::cashier);
        staff->add("other", "Olga", "5555", StaffRole::admin);
        scope[authSessionProvider].login(ada);
        session = std::make_unique<StaffTestSession>(scope[authSessionProvider], "shop");
        controller = std::make_unique<StaffManagementController>(
            scope[staffRepositoryProvider], scope[allStaffForBusinessProvider], *session);
        controller->setTexts(kEnglish);
        // Without this wait a test could start before the controller has a team to check against.
        // It is an EXPECT because ASSERT returns from the enclosing function, which a constructor
        // does not allow.
        EXPECT_TRUE(waitUntil([&] { return controller->staff() && controller->staff()->hasValue(); }));
    }

    // Reads the fake's own record, so it shows what was written even when the controller's list is
    // behind. An unknown id gives a default entity.
    StaffEntity stored(const StaffEntity& m) {
        for (const auto& account : staff->accounts)
            if (account.staff.id == m.id) return account.staff;
        return {};
    }
    // Runs a task to its end and gives the messages it sent.
    // Tasks start at once, so the spies must be in place before the call.
    template <typename Start>
    QStringList messagesOf(Start start) {
        // Messages come out grouped by kind and not by time: warnings, then errors, then
        // successes. Comparing the whole list also shows that no further message of these kinds
        // was sent.
        QSignalSpy warnings(controller.get(), &StaffManagementController::warning);
        QSignalSpy errors(controller.get(), &StaffManagementController::error);
        QSignalSpy successes(controller.get(), &StaffManagementController::success);
        QCoro::waitFor(start());
        QStringList out;
        for (const auto& [spy, kind] :
             {std::pair{&warnings, "warning: "}, {&errors, "error: "}, {&successes, "success: "}})
            for (const auto& args : *spy)
                out << kind + args.at(0).toString();
        return out;
    }

    StaffEntity ada, ben, mia, cal;
    // Declared before the controller, which is built from it, so that it is destroyed after the
    // controller.
    std::unique_ptr<StaffTestSession> session;
    std::unique_ptr<StaffManagementController> controller;
};

} // namespace

TEST_P(StaffFilter, KeepsAndOrdersMembers) {
    QStringList ids;
    for (const StaffEntity& m :
         filterStaff(kTeam, QString::fromUtf8(GetParam().search), GetParam().showDisabled))
        ids << m.id;
    EXPECT_EQ(ids, GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(, StaffFilter, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StaffForm, ReportsOnlyTheFirstProblem) {
    const FormCase& c = GetParam();
    const auto warning = staffFormWarning(kEnglish, c.adding, QString::fromUtf8(c.displayName),
                                          QString::fromUtf8(c.pin), QString::fromUtf8(c.confirm));
    EXPECT_EQ(warning.value_or(QString()), QString::fromUtf8(c.warning));
}

INSTANTIATE_TEST_SUITE_P(, StaffForm, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffManagementTest, CountsCoverTheWholeStaffWhateverTheFilters) {
    ASSERT_TRUE(staff->setActive("shop", false, cal.id).result());
    ASSERT_TRUE(waitUntil([&] { return controller->counts().disabled == 1; }));
    controller->setShowDisabled(false);
    // No name or role in the team contains zzz, so the visible list is empty while the counts stay
    // at 4 = 3 active + 1 disabled. Olga is not among them.
    controller->setSearch("zzz");
    const StaffCounts counts = controller->counts();
    EXPECT_EQ(counts.total, 4);
    EXPECT_EQ(counts.active, 3);
    EXPECT_EQ(counts.disabled, 1);
    EXPECT_TRUE(controller->visibleStaff().isEmpty());
}

TEST_F(StaffManagementTest, EnablingAndDisablingAnotherMemberIsWrittenAndAnnounced) {
    EXPECT_EQ(messagesOf([&] { return controller->toggleActive(cal); }),
              QStringList{"success: Cal disabled."});
    EXPECT_FALSE(stored(cal).isActive);
    // The fixture's cal is a copy taken before the change and still says active, so this call
    // passes the stored record, which is now disabled.
    EXPECT_EQ(messagesOf([&] { return controller->toggleActive(stored(cal)); }),
              QStringList{"success: Cal enabled."});
    EXPECT_TRUE(stored(cal).isActive);
    // Another administrator may go while one stays.
    EXPECT_EQ(messagesOf([&] { return controller->toggleActive(ben); }),
              QStringList{"success: Ben disabled."});
}

TEST_F(StaffManagementTest, OwnAccountAndLastAdministratorAreRefusedWithoutWriting) {
    EXPECT_FALSE(controller->canToggle(ada));
    EXPECT_EQ(messagesOf([&] { return controller->toggleActive(ada); }),
              QStringList{"warning: You cannot disable your own account."});
    EXPECT_TRUE(stored(ada).isActive);

    // With Ben disabled Ada is the only administrator left and keeps the role.
    ASSERT_TRUE(staff->setActive("shop", false, ben.id).result());
    // The warning below rests on the controller's own list, so that list has to show Ben as
    // disabled before the role change is tried.
    ASSERT_TRUE(waitUntil([&] { return controller->counts().disabled == 1; }));
    const QString lastAdmin = "warning: " + kEnglish.lastAdministratorCannotBeRemoved();
    EXPECT_EQ(
        messagesOf([&] { return controller->saveMember(ada, "shop", "Ada", "", "", StaffRole::manager); }),
        QStringList{lastAdmin});
    EXPECT_EQ(stored(ada).role, StaffRole::admin);
    // Renaming her is still fine.
    EXPECT_TRUE(QCoro::waitFor(controller->saveMember(ada, "shop", " Ada L ", "", "", StaffRole::admin)));
    EXPECT_EQ(stored(ada).displayName, "Ada L");
}

TEST_F(StaffManagementTest, TheStoreRefusesTheLastAdministratorWhenTheListIsBehind) {
    // Ben signs in; Ada is disabled by another device before the list catches up.
    scope[authSessionProvider].login(ben);
    staff->accounts[0].staff.isActive = false; // no notification: the list still shows Ada active
    EXPECT_EQ(messagesOf([&] { return controller->toggleActive(ben); }),
              QStringList{"warning: You cannot disable your own account."});
    // The list still shows Ada and Ben as active administrators, so the controller lets the change
    // through, but in the store Ben is the last one. The text that was a warning in the previous
    // test therefore arrives as an error.
    EXPECT_EQ(
        messagesOf([&] { return controller->saveMember(ben, "shop", "Ben", "", "", StaffRole::cashier); }),
        QStringList{"error: " + kEnglish.lastAdministratorCannotBeRemoved()});
    EXPECT_EQ(stored(ben).role, StaffRole::admin);
}

TEST_F(StaffManagementTest, AChangeIsCheckedAgainstTheStoredRecordOfTheSignedInMember) {
    // Ada was demoted elsewhere; this terminal still holds her as admin.
    ASSERT_TRUE(staff->updateProfile("shop", "Ada", std::nullopt, StaffRole::cashier, ada.id).result());
    // The session still holds Ada as an administrator, so the refusal has to come from her stored
    // record.
    const QString refused = "error: Only administrators can manage staff.";
    EXPECT_EQ(messagesOf([&] { return controller->toggleActive(cal); }), QStringList{refused});
    EXPECT_TRUE(stored(cal).isActive);
    EXPECT_EQ(messagesOf([&] {
                  return controller->saveMember(std::nullopt, "shop", "New", "1234", "1234",
                                                StaffRole::admin);
              }),
              QStringList{refused});
    EXPECT_EQ(staff->accounts.size(), 5);
}

TEST_F(StaffManagementTest, SavingAddsWithThePinAndEditingWithBlankPinKeepsIt) {
    EXPECT_TRUE(QCoro::waitFor(
        controller->saveMember(std::nullopt, "shop", "  Jane Smith ", "2468", "2468", StaffRole::manager)));
    // The new account is the last in the fake's list. This is a reference into that list, so the
    // checks on it come before the next save.
    const auto& added = staff->accounts.last();
    EXPECT_EQ(added.staff.displayName, "Jane Smith");
    EXPECT_EQ(added.staff.role, StaffRole::manager);
    EXPECT_EQ(added.pin, "2468");

    EXPECT_TRUE(QCoro::waitFor(controller->saveMember(cal, "shop", "Cal", "", "", StaffRole::waiter)));
    EXPECT_EQ(stored(cal).role, StaffRole::waiter);
    EXPECT_TRUE(staff->verifyPin("shop", "4444", cal.id).result());
}

TEST_F(StaffManagementTest, ANonAdministratorSeesTheNoticePage) {
    EXPECT_EQ(controller->page(), StaffManagementController::Page::staff);
    // The page follows the session at once, without a wait. Mia is refused although she is a
    // manager, and after signing out there is no business to show, though the test session was
    // built with one.
    scope[authSessionProvider].login(mia);
    EXPECT_EQ(controller->page(), StaffManagementController::Page::notAdministrator);
    scope[authSessionProvider].logout();
    EXPECT_EQ(controller->page(), StaffManagementController::Page::noBusiness);
}

} // namespace quorvane::test
