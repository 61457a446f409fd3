/*
 * Drives an AuthSessionNotifier against a preference store and a clock the tests can move, and
 * checks who is signed in and which keys stay stored. Login writes a business id and a staff id,
 * pausing adds a time mark, and resuming or restoring reads that mark to decide whether the
 * session survives. Store, clock and scope come from the fixture and are shared within a test, so
 * keys must be seeded before the call that reads them. Answers that arrive later are awaited
 * before anything is compared.
 */
#include "features/auth/auth_session_notifier.h"

#include "features/auth/auth_providers.h"
#include "features/staff/staff_providers.h"
#include "platform/preference_store.h"
#include "support/app_scope_fixture.h"
#include "support/task_outcome.h"
#include "support/wait.h"

#include <qcoro/qcorotask.h>

namespace quorvane::test {

namespace {

class AuthSessionTest : public AppScopeTest {
protected:
    AuthSessionNotifier& session() { return scope[authSessionProvider]; }

    void restore() {
        bool done = false;
        // Both inputs are parameters because a coroutine keeps its parameters in its own frame.
        // Captures would live in the lambda object, which is gone once this statement ends.
        [](AuthSessionNotifier& s, bool& finished) -> QCoro::Task<void> {
            co_await s.restoreSession();
            finished = true;
        }(session(), done);
        // A failed ASSERT returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Writes the ids directly instead of calling login(), so the store looks like that of an
    // earlier run while the notifier still has nobody signed in.
    void saveSession(const StaffEntity& staff) {
        store.setString(AuthSessionNotifier::kBusinessIdKey, staff.businessId);
        store.setString(AuthSessionNotifier::kStaffIdKey, staff.id);
    }
};

struct BackgroundCase {
    const char* name;
    qint64 awayMs;
    bool stillSignedIn;
};

// The limit is inclusive: 300000 ms away keeps the session and 300001 ms ends it.
const BackgroundCase kBackgroundCases[] = {
    {"FourMinutesFiftyNineSeconds", (4 * 60 + 59) * 1000, true},
    {"ExactlyFiveMinutes", 5 * 60 * 1000, true},
    {"FiveMinutesOneSecond", (5 * 60 + 1) * 1000, false},
    {"FiveMinutesAndOneMillisecond", 5 * 60 * 1000 + 1, false},
};

// AppScopeTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BackgroundTime : public AuthSessionTest, public ::testing::WithParamInterface<BackgroundCase> {};

} // namespace

TEST_F(AuthSessionTest, LoginSavesTheSessionAndLogoutForgetsIt) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    // Planted so that the check for an absent mark below proves login() removes it.
    store.setString(AuthSessionNotifier::kBackgroundedAtKey, "2026-03-14T11:00:00.000");
    session().login(admin);
    EXPECT_EQ(session().currentStaff(), admin);
    EXPECT_EQ(store.getString(AuthSessionNotifier::kBusinessIdKey), admin.businessId);
    EXPECT_EQ(store.getString(AuthSessionNotifier::kStaffIdKey), admin.id);
    EXPECT_FALSE(store.value(AuthSessionNotifier::kBackgroundedAtKey));

    // Pausing stores the mark again, so the empty store afterwards shows that logout() removes it
    // along with both ids.
    session().onAppPaused();
    session().logout();
    EXPECT_FALSE(session().currentStaff());
    EXPECT_TRUE(store.keys().isEmpty()) << store.keys().join(", ").toStdString();
}

TEST_P(BackgroundTime, MoreThanFiveMinutesAwayEndsTheSession) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    session().login(admin);
    session().onAppPaused();
    EXPECT_EQ(store.getString(AuthSessionNotifier::kBackgroundedAtKey), "2026-03-14T12:00:00.000");

    clock.advance(std::chrono::milliseconds(GetParam().awayMs));
    session().onAppResumed();
    EXPECT_EQ(session().currentStaff().has_value(), GetParam().stillSignedIn);
    // The mark is used up whether or not the session survives; the saved staff id goes only when
    // the session ends.
    EXPECT_FALSE(store.value(AuthSessionNotifier::kBackgroundedAtKey));
    EXPECT_EQ(store.value(AuthSessionNotifier::kStaffIdKey).has_value(), GetParam().stillSignedIn);
}

// With an empty prefix the test names start at the fixture, and the case name follows the slash.
INSTANTIATE_TEST_SUITE_P(, BackgroundTime, ::testing::ValuesIn(kBackgroundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthSessionTest, AnUnreadableOrFutureMarkIsDroppedAndTheSessionKept) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    session().login(admin);
    // The marks are text that is no date, a value of the wrong type, and a time one hour ahead of
    // the 12:00 clock. One login serves all three rounds.
    for (const PreferenceStore::Value& mark :
         {PreferenceStore::Value(QStringLiteral("yesterday")), PreferenceStore::Value(true),
          PreferenceStore::Value(QStringLiteral("2026-03-14T13:00:00.000"))}) {
        store.setValue(AuthSessionNotifier::kBackgroundedAtKey, mark);
        session().onAppResumed();
        EXPECT_EQ(session().currentStaff(), admin);
        EXPECT_FALSE(store.value(AuthSessionNotifier::kBackgroundedAtKey));
    }
}

TEST_F(AuthSessionTest, RestoreFindsOnlyAnActiveMemberOfTheSavedBusiness) {
    const auto shop = addBusiness("Corner Shop");
    const auto cafe = addBusiness("Cafe Blue", "Bo");
    const StaffEntity cashier = addStaff(shop.businessId, "Cy", "5555");

    saveSession(cashier);
    restore();
    EXPECT_EQ(session().currentStaff(), cashier);

    // A member of another business than the saved one.
    session().logout();
    // The account is marked active, so the mismatch between staff id and business id is the reason
    // left for refusing it.
    saveSession(StaffEntity{cashier.id, cafe.businessId, cashier.displayName, cashier.role, true});
    restore();
    EXPECT_FALSE(session().currentStaff());

    // Disabled meanwhile.
    scope[staffRepositoryProvider].read()->setActive(shop.businessId, false, cashier.id).waitForFinished();
    saveSession(cashier);
    restore();
    EXPECT_FALSE(session().currentStaff());
    // A refused restore leaves the saved ids in place, unlike logout(), which empties the store.
    EXPECT_EQ(store.getString(AuthSessionNotifier::kStaffIdKey), cashier.id);
}

TEST_F(AuthSessionTest, TheSessionFollowsTheStoredAccountOfTheSignedInMember) {
    const auto shop = addBusiness("Corner Shop");
    const StaffEntity cashier = addStaff(shop.businessId, "Cal", "2222");
    const StaffEntity other = addStaff(shop.businessId, "Ola", "3333");
    const auto staff = scope[staffRepositoryProvider].read();
    session().login(cashier);

    // Promoted and renamed elsewhere: the session holds the stored account.
    staff->updateProfile(shop.businessId, "Cal M", std::nullopt, StaffRole::manager, cashier.id)
        .waitForFinished();
    // The change reaches the session through the event loop, hence the wait. The condition
    // dereferences currentStaff(), so it relies on the member staying signed in meanwhile.
    ASSERT_TRUE(waitUntil([&] { return session().currentStaff()->role == StaffRole::manager; }));
    EXPECT_EQ(session().currentStaff()->displayName, "Cal M");

    // Another member's change leaves the session alone.
    staff->setActive(shop.businessId, false, other.id).waitForFinished();
    staff->setActive(shop.businessId, false, cashier.id).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !session().currentStaff(); }));
    // Losing the account while signed in also removes the saved id, whereas a restore that finds
    // it disabled keeps it.
    EXPECT_FALSE(store.getString(AuthSessionNotifier::kStaffIdKey));
}

TEST_F(AuthSessionTest, AMarkLeftFromTheLastRunSignsOutHoweverShortTheTime) {
    const StaffEntity admin = addBusiness("Corner Shop").admin;
    saveSession(admin);
    // The mark equals the present time, so zero time has passed. onAppResumed() would keep such a
    // session; restoreSession() ends it.
    store.setString(AuthSessionNotifier::kBackgroundedAtKey, clock.now().toString(Qt::ISODateWithMs));
    restore();
    EXPECT_FALSE(session().currentStaff());
    EXPECT_TRUE(store.keys().isEmpty());
}

TEST_F(AuthSessionTest, AFailingRestoreLeavesNobodySignedIn) {
    // The staff id is stored as a number where text is expected. restore() also checks that the
    // coroutine returns normally, because its flag is set only after the co_await.
    store.setValue(AuthSessionNotifier::kStaffIdKey, PreferenceStore::Value(qint64(7)));
    store.setString(AuthSessionNotifier::kBusinessIdKey, "b1");
    restore();
    EXPECT_FALSE(session().currentStaff());
}

TEST_F(AuthSessionTest, AnotherBusinessInUseMovesTheSessionToTheMembersOwnAccountThere) {
    const auto shop = addBusiness("Corner Shop");
    const BusinessEntity cafe = addShop("Cafe Blue");
    const StaffEntity cashier = addStaff(shop.businessId, "Cy", "5555");
    // The administrator copied into the added business.
    const QString copyId = db().customSelect("SELECT id FROM staff_users WHERE business_id = ?", {cafe.id})
                               .result()[0]
                               .value(0)
                               .toString();
    const StaffEntity copy = scope[staffRepositoryProvider].read()->getById(copyId).result().value();

    struct Case {
        const char* what;
        StaffEntity signedIn;
        QString inUse;
        StaffEntity expected;
    };
    // Each row signs in afresh. An owner moves to the account held in the business now in use, in
    // both directions; a cashier with no account there stays as they are.
    const Case cases[] = {
        {"the owner in the added business", shop.admin, cafe.id, copy},
        {"the owner's copy back in the first", copy, shop.businessId, shop.admin},
        {"the owner in their own business", shop.admin, shop.businessId, shop.admin},
        {"a cashier without an account there", cashier, cafe.id, cashier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session().login(c.signedIn);
        ASSERT_FALSE(finish(session().useBusiness(c.inUse)).failure);
        EXPECT_EQ(session().currentStaff(), c.expected);
        EXPECT_EQ(store.getString(AuthSessionNotifier::kStaffIdKey), c.expected.id);
    }

    // Switched back before the answer came: the late answer is dropped.
    session().login(shop.admin);
    auto hold = holdDatabase();
    // Started while the database is held, so its answer cannot arrive before the switch back has
    // finished. If the late answer were applied, the session would end on the copy instead of
    // shop.admin.
    QCoro::Task<void> late = session().useBusiness(cafe.id);
    ASSERT_FALSE(finish(session().useBusiness(shop.businessId)).failure);
    hold->release();
    ASSERT_FALSE(finish(std::move(late)).failure);
    EXPECT_EQ(session().currentStaff(), shop.admin);
}

} // namespace quorvane::test
