/*
 * Runs the seed on small sets of businesses and checks who ends up on their staff: an owner with
 * the configured PIN, a copy of another business's administrator, or nobody new. The fixture puts
 * a known PIN into the environment before the database is set up and restores the old value
 * afterwards. A test creates businesses and staff with creation times in minutes from the test
 * clock, calls seed(), then reads the rows and tries PINs through the repository. Those minutes
 * matter, because the choice of template follows creation time.
 */
#include "core/database/seed.h"

#include "core/config/fallback_owner_pin.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/database_fixture.h"
#include "core/utils/pin_hash.h"
#include "features/staff/data/staff_repository_impl.h"

namespace quorvane::test {

namespace {

// Differs from the PINs the tests give to staff, so the PIN that verifies tells whether a row is
// the configured owner or a copy.
const QString kOwnerPin = QStringLiteral("4321");

// The installation's override is what the seed must use.
class SeedTest : public DatabaseTest {
protected:
    void SetUp() override {
        m_savedPin = qgetenv(kFallbackOwnerPinVariable);
        // Kept beside the value because qgetenv returns an empty array both for an unset variable
        // and for one set to nothing.
        m_pinWasSet = qEnvironmentVariableIsSet(kFallbackOwnerPinVariable);
        qputenv(kFallbackOwnerPinVariable, kOwnerPin.toUtf8());
        DatabaseTest::SetUp();
        staff = std::make_unique<StaffRepositoryImpl>(*db);
    }
    void TearDown() override {
        if (m_pinWasSet) {
            qputenv(kFallbackOwnerPinVariable, m_savedPin);
        } else {
            qunsetenv(kFallbackOwnerPinVariable);
        }
    }

    // createdMinute may be negative, which places the business before the clock's present time.
    QString business(const QString& name, int createdMinute) {
        const QString id = generateUuid();
        auto companion = BusinessesCompanion::insert(name, clock.now().addSecs(60 * createdMinute));
        companion.id = id;
        db->businesses().insert(companion).waitForFinished();
        return id;
    }
    QString addStaff(const QString& businessId, const QString& name, const QString& role, const QString& pin,
                     bool active = true, int createdMinute = 0) {
        // The PIN is hashed with a salt of its own, as verifying it through the repository
        // requires. The inactive state is written afterwards by a raw update.
        const QString salt = generateUuid();
        auto companion = StaffUsersCompanion::insert(businessId, name, role, salt, hashPin(pin, salt),
                                                     clock.now().addSecs(60 * createdMinute));
        const QString id = db->async(&StaffDao::insertStaff, companion).result();
        if (!active) rawExecute("UPDATE staff_users SET is_active = 0 WHERE id = ?", {id});
        return id;
    }
    // Inactive staff are listed too; the test with a single inactive cashier counts on it.
    QList<StaffUser> staffOf(const QString& businessId) {
        return db->async(&StaffDao::listByBusiness, businessId).result();
    }
    bool verifies(const StaffUser& row, const QString& pin) {
        return staff->verifyPin(row.businessId, pin, row.id).result().has_value();
    }
    // Waiting on the future rethrows what the seed threw, which the test with the bad PIN relies
    // on.
    void seed() { seedDatabaseIfEmpty(*db).waitForFinished(); }

    // Made from *db, and destroyed before it as a member of the derived class.
    std::unique_ptr<StaffRepositoryImpl> staff;

private:
    QByteArray m_savedPin;
    bool m_pinWasSet = false;
};

} // namespace

TEST_F(SeedTest, ALoneBusinessWithoutStaffGetsAnOwnerWithTheConfiguredPin) {
    const QString shop = business("Shop", 0);
    seed();

    const QList<StaffUser> rows = staffOf(shop);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].displayName, "Owner");
    EXPECT_EQ(rows[0].role, "admin");
    EXPECT_TRUE(rows[0].isActive);
    EXPECT_EQ(rows[0].syncStatus, "pending");
    EXPECT_TRUE(verifies(rows[0], kOwnerPin));
    EXPECT_FALSE(verifies(rows[0], "1234"));

    seed();
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM staff_users").toInt(), 1) << "a second run adds nothing";
}

TEST_F(SeedTest, ABusinessWhoseOnlyStaffAreInactiveIsLeftAlone) {
    const QString shop = business("Shop", 0);
    // Having any staff row is what counts, so an inactive cashier is enough to keep the seed from
    // adding an owner.
    addStaff(shop, "Former", "cashier", "1111", false);
    seed();
    EXPECT_EQ(staffOf(shop).size(), 1);
}

TEST_F(SeedTest, ABusinessWithoutStaffGetsAnActiveCopyOfAnotherBusinessAdministrator) {
    const QString first = business("First", 0);
    const QString second = business("Second", 1);
    addStaff(first, "Cara", "admin", "2580", false, 0);
    seed();

    const QList<StaffUser> rows = staffOf(second);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].displayName, "Cara");
    EXPECT_EQ(rows[0].role, "admin");
    EXPECT_TRUE(rows[0].isActive) << "the template may be inactive, the copy is not";
    EXPECT_TRUE(verifies(rows[0], "2580"));
    // Rules out the fallback owner, which would have carried the configured PIN.
    EXPECT_FALSE(verifies(rows[0], kOwnerPin));
    EXPECT_EQ(staffOf(first).size(), 1) << "the template's business has staff already";
}

TEST_F(SeedTest, TwoBusinessesWithoutStaffShareOneOwnerPin) {
    const QString first = business("First", 0);
    const QString second = business("Second", 1);
    seed();

    const QList<StaffUser> a = staffOf(first);
    const QList<StaffUser> b = staffOf(second);
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].displayName, "Owner");
    EXPECT_EQ(b[0].pinSalt, a[0].pinSalt) << "the second is a copy of the first one's owner";
    EXPECT_TRUE(verifies(a[0], kOwnerPin));
    EXPECT_TRUE(verifies(b[0], kOwnerPin));
}

TEST_F(SeedTest, TheTemplateIsTheEarliestAdministratorOfTheEarliestOtherBusinessThatHasOne) {
    // Managers is the earliest business but has no administrator, and Late comes after Early
    // although its admin is the oldest. Within Early, Cased at minute -50 has the role in another
    // case, so Yan at minute 2 wins over Zoe at minute 3. Zoe is stored first, so taking the first
    // stored row would fail.
    const QString target = business("Target", 0);
    const QString late = business("Late", 9);
    const QString early = business("Early", 1);
    const QString managersOnly = business("Managers", -5);
    addStaff(late, "Old Admin", "admin", "1111", true, -100); // older, but its business is later
    addStaff(early, "Zoe", "admin", "2222", true, 3);
    addStaff(early, "Yan", "admin", "3333", true, 2);     // earliest admin of Early
    addStaff(early, "Cased", "Admin", "4444", true, -50); // not an administrator
    addStaff(managersOnly, "Max", "manager", "5555", true, -60);
    seed();

    const QList<StaffUser> rows = staffOf(target);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].displayName, "Yan");
    EXPECT_TRUE(verifies(rows[0], "3333"));
}

TEST_F(SeedTest, AnAdminRoleInAnotherCaseIsNoTemplate) {
    const QString first = business("First", 0);
    const QString second = business("Second", 1);
    addStaff(first, "Cased", "Admin", "4444");
    seed();

    const QList<StaffUser> rows = staffOf(second);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].displayName, "Owner");
    EXPECT_TRUE(verifies(rows[0], kOwnerPin));
}

TEST_F(SeedTest, ABadConfiguredPinStopsTheSeedBeforeAnyWriteAndIsNotShown) {
    business("Shop", 0);
    // Replaces the fixture's PIN for this test; TearDown puts back the value from before SetUp.
    qputenv(kFallbackOwnerPinVariable, "98765");
    try {
        seed();
        FAIL() << "seeded with a five-digit PIN";
    } catch (const ConfigurationException& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("98765"));
    }
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM staff_users").toInt(), 0);
}

} // namespace quorvane::test
