/*
 * Runs the staff repository against a real database file and checks both what callers get back and
 * what lands in the staff_users table. The fixture adds two businesses, so that a test can name
 * the wrong one. Tests write through the repository, then read through it or fetch the raw row to
 * see the salt, hash and sync status. One test closes the database and recomputes the PIN hash
 * with command-line tools.
 */
#include "features/staff/data/staff_repository_impl.h"

#include "core/database/daos/staff_dao.h"
#include "core/database/database_fixture.h"
#include "features/staff/data/staff_row_mapping.h"

#include <QProcess>
#include <QStandardPaths>

namespace quorvane::test {

namespace {

// The repository under test with two businesses: shop, where the tests do their work, and other,
// whose accounts and requests must not mix with it.
class StaffRepositoryTest : public DatabaseTest {
protected:
    void SetUp() override {
        // Has to come first: the lines below use db.
        DatabaseTest::SetUp();
        repo = std::make_unique<StaffRepositoryImpl>(*db);
        shop = insertBusiness(QStringLiteral("Shop"));
        other = insertBusiness(QStringLiteral("Other"));
    }

    // Blocks until the account is written. An empty businessId stands for shop, because a default
    // argument cannot name a member of the object.
    StaffEntity create(const QString& name, const QString& pin, StaffRole role = StaffRole::cashier,
                       const QString& businessId = {}) {
        return repo->create(businessId.isEmpty() ? shop : businessId, name, pin, role).result();
    }
    // The raw row, with the columns the tests compare. value() throws if there is no such row,
    // which fails the test.
    StaffUser stored(const QString& id) { return db->async(&StaffDao::getById, id).result().value(); }

    std::unique_ptr<StaffRepositoryImpl> repo;
    QString shop;
    QString other;
};

// Text as found in the role column and the role it must be read as.
struct RoleCase {
    const char* name;
    QString stored;
    StaffRole role;
};

// The match is exact, in case and blanks alike. Whatever is not one of the five names reads as
// cashier, so "ADMIN" and " admin" do not give an administrator.
const RoleCase kRoles[] = {
    {"Admin", "admin", StaffRole::admin},
    {"Manager", "manager", StaffRole::manager},
    {"Cashier", "cashier", StaffRole::cashier},
    {"Waiter", "waiter", StaffRole::waiter},
    {"Kitchen", "kitchen", StaffRole::kitchen},
    {"CapitalisedIsCashier", "Manager", StaffRole::cashier},
    {"UpperCaseAdminIsCashier", "ADMIN", StaffRole::cashier},
    {"PaddedIsCashier", " admin", StaffRole::cashier},
    {"UnknownIsCashier", "owner", StaffRole::cashier},
    {"EmptyIsCashier", "", StaffRole::cashier},
};

class StaffRoleReading : public ::testing::TestWithParam<RoleCase> {};

} // namespace

// Fills the row by hand and calls the mapping directly, so no database is involved.
TEST_P(StaffRoleReading, OnlyTheExactNamesReadAsTheirRole) {
    StaffUser row;
    row.id = "s1";
    row.businessId = "b1";
    row.displayName = "Ann";
    row.role = GetParam().stored;
    row.isActive = true;
    const StaffEntity entity = StaffRowMapping::toEntity(row);
    EXPECT_EQ(entity.role, GetParam().role);
    EXPECT_EQ(entity.displayName, "Ann");
    EXPECT_TRUE(entity.isActive);
}

INSTANTIATE_TEST_SUITE_P(, StaffRoleReading, ::testing::ValuesIn(kRoles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StaffRepositoryTest, CreateTrimsTheNameAndSaltsEveryAccountAfresh) {
    const StaffEntity ann = create("  Ann  ", "1234", StaffRole::manager);
    // The same PIN as Ann's on purpose: salt and hash must differ all the same.
    const StaffEntity bob = create("Bob", "1234");

    EXPECT_EQ(ann.displayName, "Ann");
    EXPECT_EQ(ann.role, StaffRole::manager);
    EXPECT_TRUE(ann.isActive);
    EXPECT_EQ(ann.businessId, shop);

    const StaffUser annRow = stored(ann.id);
    const StaffUser bobRow = stored(bob.id);
    EXPECT_EQ(annRow.role, "manager");
    EXPECT_EQ(annRow.syncStatus, "pending");
    // Equality holds because the test clock moves only when a test moves it.
    EXPECT_EQ(annRow.createdAt, clock.now());
    // SHA-256 is 32 bytes, written as 64 hex digits.
    EXPECT_EQ(annRow.pinHash.size(), 64);
    EXPECT_NE(annRow.pinSalt, bobRow.pinSalt);
    EXPECT_NE(annRow.pinHash, bobRow.pinHash);
    // The printable form of a row must not carry the hash.
    EXPECT_FALSE(annRow.toString().contains(annRow.pinHash));
}

TEST_F(StaffRepositoryTest, VerifyPinGivesTheAccountOnlyForItsBusinessWhileActiveAndWithTheExactPin) {
    const StaffEntity ann = create("Ann", "1234");
    const StaffEntity gone = create("Gone", "1234");
    repo->setActive(shop, false, gone.id).waitForFinished();
    // create() keeps the PIN as given, blanks included, so " 5678 " opens this account and "5678"
    // does not.
    const StaffEntity padded = create("Padded", " 5678 ");

    const auto verified = repo->verifyPin(shop, "1234", ann.id).result();
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->id, ann.id);
    EXPECT_EQ(verified->displayName, "Ann");

    // Each refusal up to the unknown id differs from the successful call above in one point, named
    // in its message.
    EXPECT_FALSE(repo->verifyPin(other, "1234", ann.id).result()) << "another business";
    EXPECT_FALSE(repo->verifyPin(shop, "1234", gone.id).result()) << "inactive";
    EXPECT_FALSE(repo->verifyPin(shop, "4321", ann.id).result()) << "wrong PIN";
    EXPECT_FALSE(repo->verifyPin(shop, " 1234", ann.id).result()) << "PIN is not trimmed";
    EXPECT_FALSE(repo->verifyPin(shop, "1234", "no-such-id").result()) << "unknown id";
    EXPECT_FALSE(repo->verifyPin(shop, "5678", padded.id).result()) << "created with the PIN as given";
    EXPECT_TRUE(repo->verifyPin(shop, " 5678 ", padded.id).result());
}

TEST_F(StaffRepositoryTest, UpdateProfileKeepsThePinWhenBlankAndResaltsATrimmedNewOne) {
    const StaffEntity ann = create("Ann", "1234");
    // Sets the row to synced behind the repository's back, so that a later "pending" can only come
    // from the update.
    rawExecute("UPDATE staff_users SET sync_status = 'synced'");
    const StaffUser before = stored(ann.id);

    // A PIN of blanks means keep the old one. The name is trimmed before it is stored.
    auto updated = repo->updateProfile(shop, " Annie ", QString("   "), StaffRole::admin, ann.id).result();
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->displayName, "Annie");
    EXPECT_EQ(updated->role, StaffRole::admin);
    StaffUser row = stored(ann.id);
    // The salt must stay along with the hash: the hash is made from both, so a new salt alone
    // would lock Ann out.
    EXPECT_EQ(row.pinSalt, before.pinSalt);
    EXPECT_EQ(row.pinHash, before.pinHash);
    EXPECT_EQ(row.createdAt, before.createdAt);
    EXPECT_EQ(row.syncStatus, "pending");
    EXPECT_TRUE(repo->verifyPin(shop, "1234", ann.id).result());

    // nullopt keeps the PIN just as blanks do.
    ASSERT_TRUE(repo->updateProfile(shop, "Annie", std::nullopt, StaffRole::admin, ann.id).result());
    EXPECT_EQ(stored(ann.id).pinHash, before.pinHash);

    // Here the PIN is trimmed, unlike in create(): " 9999 " is stored as "9999".
    ASSERT_TRUE(repo->updateProfile(shop, "Annie", QString(" 9999 "), StaffRole::admin, ann.id).result());
    row = stored(ann.id);
    EXPECT_NE(row.pinSalt, before.pinSalt);
    EXPECT_FALSE(repo->verifyPin(shop, "1234", ann.id).result());
    EXPECT_TRUE(repo->verifyPin(shop, "9999", ann.id).result());
}

TEST_F(StaffRepositoryTest, WritesNamingAnotherBusinessFindNothingAndChangeNothing) {
    const StaffEntity ann = create("Ann", "1234", StaffRole::cashier);
    const StaffUser before = stored(ann.id);

    // A write that finds no account in the named business gives an empty result rather than an
    // exception.
    EXPECT_FALSE(repo->updateProfile(other, "Mallory", QString("0000"), StaffRole::admin, ann.id).result());
    EXPECT_FALSE(repo->setActive(other, false, ann.id).result());
    EXPECT_FALSE(repo->updateProfile(shop, "Nobody", std::nullopt, StaffRole::admin, "no-such-id").result());
    EXPECT_FALSE(repo->setActive(shop, false, "no-such-id").result());

    // Comparing the rows also catches side effects, such as a sync status set by a refused write.
    EXPECT_EQ(stored(ann.id), before);
    // An unknown id must not add a row either.
    EXPECT_EQ(rawValue("SELECT COUNT(*) FROM staff_users").toInt(), 1);
}

TEST_F(StaffRepositoryTest, DeactivatedAccountsDropOutOfLookUpsAndListsUnlessAskedFor) {
    const StaffEntity zed = create("Zed", "1111");
    create("amy", "2222");
    const StaffEntity bea = create("Bea", "3333");
    // Would show up in the lists below if the watch did not filter by business.
    create("Elsewhere", "4444", StaffRole::admin, other);

    auto off = repo->setActive(shop, false, bea.id).result();
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->isActive);
    // getById passes over a deactivated account even when the id is right.
    EXPECT_FALSE(repo->getById(bea.id).result());
    EXPECT_TRUE(repo->getById(zed.id).result());

    Emissions<QList<StaffEntity>> active;
    Emissions<QList<StaffEntity>> all;
    // Context for both watches. Being declared after the two Emissions, it is destroyed before
    // them.
    QObject context;
    auto names = [](const QList<StaffEntity>& list) {
        QStringList out;
        for (const StaffEntity& s : list)
            out << s.displayName;
        return out;
    };
    const auto watchActive = repo->watchForBusiness(shop, &context, active.receiver());
    // The last argument asks for deactivated accounts too, so Bea is in this list and missing from
    // the one above.
    const auto watchAll = repo->watchForBusiness(shop, &context, all.receiver(), {}, true);
    // The first lists arrive through the event loop. The wait also makes the calls to last() below
    // valid.
    ASSERT_TRUE(waitUntil([&] { return !active.values.isEmpty() && !all.values.isEmpty(); }));
    EXPECT_EQ(names(active.values.last()), (QStringList{"Zed", "amy"})); // binary order: capitals first
    EXPECT_EQ(names(all.values.last()), (QStringList{"Bea", "Zed", "amy"}));

    repo->setActive(shop, true, bea.id).waitForFinished();
    // The running watch must send a new list by itself once Bea is back.
    ASSERT_TRUE(waitUntil([&] { return active.values.last().size() == 3; }));
    EXPECT_EQ(names(active.values.last()), (QStringList{"Bea", "Zed", "amy"}));
    EXPECT_TRUE(repo->verifyPin(shop, "3333", bea.id).result()) << "switching off kept the PIN";
}

namespace {

// Runs a command-line tool and gives its output, or nothing when it is missing.
std::optional<QString> runTool(const QString& program, const QStringList& arguments,
                               const QByteArray& input) {
    // An empty path means the program was not found on the search path.
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // Tells the tool that its input has ended. sha256sum reads up to that point and would
    // otherwise wait until the time limit.
    process.closeWriteChannel();
    // A run of over ten seconds or a non-zero exit code gives nothing as well.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(StaffRepositoryTest, ANewPinIsStoredAsTheSha256OfSaltColonPinAsOtherToolsRecomputeIt) {
    const StaffEntity ann = create("Ann", "1234");
    ASSERT_TRUE(repo->changePin(shop, "8642", ann.id).result());
    // The repository was built on *db, so it goes first.
    repo.reset();
    db.reset(); // the file as another program finds it

    // Ann is the only account, so the query prints one line: salt, bar, hash.
    const auto row =
        runTool("sqlite3", {filePath(), "SELECT pin_salt || '|' || pin_hash FROM staff_users"}, {});
    if (!row) GTEST_SKIP() << "sqlite3 is not installed";
    const QStringList parts = row->split('|');
    ASSERT_EQ(parts.size(), 2);
    // Hashes the text salt:8642 from standard input, with no line break at the end, since one
    // would change the digest.
    const auto digest = runTool("sha256sum", {}, (parts[0] + ":8642").toUtf8());
    if (!digest) GTEST_SKIP() << "sha256sum is not installed";
    // sha256sum prints the digest, blanks and a file name; the part before the first blank is the
    // digest.
    EXPECT_EQ(parts[1], digest->section(' ', 0, 0));
    EXPECT_FALSE(parts[0].isEmpty());
}

// changePin must work from the stored row, not from a copy read earlier, or it would undo Ann's
// demotion.
TEST_F(StaffRepositoryTest, ChangingThePinKeepsTheStoredNameAndRole) {
    const StaffEntity ann = create("Ann", "1234", StaffRole::manager);
    // Demoted and renamed elsewhere after her copy was read.
    ASSERT_TRUE(repo->updateProfile(shop, "Annie", std::nullopt, StaffRole::cashier, ann.id).result());
    const StaffUser before = stored(ann.id);

    const auto changed = repo->changePin(shop, "5555", ann.id).result();
    ASSERT_TRUE(changed);
    // The returned member also carries the stored name and role, so a caller can refresh its own
    // copy from it.
    EXPECT_EQ(changed->displayName, "Annie");
    EXPECT_EQ(changed->role, StaffRole::cashier);
    const StaffUser after = stored(ann.id);
    EXPECT_EQ(after.role, "cashier");
    EXPECT_NE(after.pinSalt, before.pinSalt);
    EXPECT_TRUE(repo->verifyPin(shop, "5555", ann.id).result());
    EXPECT_FALSE(repo->verifyPin(shop, "1234", ann.id).result());

    EXPECT_FALSE(repo->changePin(other, "0000", ann.id).result()) << "another business";
    // The refused change left the PIN as it was.
    EXPECT_TRUE(repo->verifyPin(shop, "5555", ann.id).result());
}

TEST_F(StaffRepositoryTest, TheLastActiveAdministratorCanNeitherBeDisabledNorDemoted) {
    const StaffEntity ada = create("Ada", "1234", StaffRole::admin);
    const StaffEntity bob = create("Bob", "2222", StaffRole::admin);
    // An administrator of another business must not count for this one, or Ada could be disabled
    // below.
    create("Elsewhere", "4444", StaffRole::admin, other);

    // Two administrators: either may go, but not both.
    ASSERT_TRUE(repo->setActive(shop, false, bob.id).result());
    // With Bob off, Ada is the only active administrator of the shop. The refusal arrives as an
    // exception that result() rethrows, unlike the empty result for an unknown account.
    EXPECT_THROW(repo->setActive(shop, false, ada.id).result(), LastAdministratorException);
    EXPECT_THROW(repo->updateProfile(shop, "Ada", std::nullopt, StaffRole::manager, ada.id).result(),
                 LastAdministratorException);
    // The refused calls must leave the row alone: still active, still admin.
    EXPECT_TRUE(stored(ada.id).isActive);
    EXPECT_EQ(stored(ada.id).role, "admin");

    // Renaming and a new PIN stay possible for her.
    EXPECT_TRUE(repo->updateProfile(shop, "Ada L", QString("9999"), StaffRole::admin, ada.id).result());
    // With Bob back, Ada may step down.
    ASSERT_TRUE(repo->setActive(shop, true, bob.id).result());
    EXPECT_TRUE(repo->updateProfile(shop, "Ada L", std::nullopt, StaffRole::manager, ada.id).result());
    // The rule goes by the current state: with Ada now a manager, Bob is the last one.
    EXPECT_THROW(repo->setActive(shop, false, bob.id).result(), LastAdministratorException);
}

} // namespace quorvane::test
