/*
 * Checks the business repository against an SQLite database, using raw SQL to read columns as they
 * are stored and to install triggers that make chosen writes fail. Creating a business also
 * creates its payment methods, a category and a walk-in customer, and a further business gets an
 * administrator too; the failure tests require that these rows are stored together or not at all.
 * Calls return futures, so a test waits with result() or waitForFinished(), which also rethrow a
 * failure, before it counts rows.
 */
#include "features/business/data/business_repository_impl.h"

#include "core/config/fallback_owner_pin.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/database_fixture.h"
#include "features/staff/data/staff_repository_impl.h"
#include "support/scoped_env.h"

namespace quorvane::test {

namespace {

// Goes into the environment variable for the fallback PIN, and is expected on the owner account
// made when there is no administrator to copy.
const QString kOwnerPin = QStringLiteral("4321");

class BusinessRepositoryTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The variable is set before the database and the repositories are built, so none of them
        // can run without it.
        m_pin.emplace(kFallbackOwnerPinVariable, kOwnerPin.toUtf8());
        DatabaseTest::SetUp();
        repo = std::make_unique<BusinessRepositoryImpl>(*db);
        staff = std::make_unique<StaffRepositoryImpl>(*db);
    }
    void TearDown() override { m_pin.reset(); }

    // Sets no id, so tests use the one that create() returns.
    BusinessEntity entity(const QString& name) {
        BusinessEntity business;
        business.name = name;
        business.currency = "EUR";
        business.blockSaleWhenOutOfStock = true;
        business.createdAt = clock.now();
        return business;
    }
    int count(const QString& sql, const QVariantList& params = {}) { return rawValue(sql, params).toInt(); }
    // Every row any table holds for the business.
    int rowsOf(const QString& businessId) {
        // The businesses table is keyed by id and the others by business_id, so it is counted
        // apart from the loop.
        int total = count("SELECT COUNT(*) FROM businesses WHERE id = ?", {businessId});
        for (const char* table : {"payment_methods", "categories", "customers", "staff_users"})
            total += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE business_id = ?").arg(table),
                           {businessId});
        return total;
    }
    // ABORT undoes only the refused statement and leaves an open transaction open, so rows written
    // earlier vanish only if the repository itself rolls back.
    void failStaffInserts() {
        rawExecute("CREATE TRIGGER refuse_staff BEFORE INSERT ON staff_users "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    std::unique_ptr<BusinessRepositoryImpl> repo;
    std::unique_ptr<StaffRepositoryImpl> staff;

private:
    std::optional<ScopedEnv> m_pin;
};

} // namespace

TEST_F(BusinessRepositoryTest, ALoneNewBusinessGetsItsDefaultsButNoStaff) {
    BusinessEntity business = entity("Shop");
    // With an empty id, create() has to make one; the length check below proves that it did.
    business.id = "";
    const QString id = repo->create(business).result();

    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses"), 1);
    const QList<SqlRow> methods = rawSelect(
        "SELECT name, sort_order FROM payment_methods WHERE business_id = ? ORDER BY sort_order", {id});
    ASSERT_EQ(methods.size(), 2);
    EXPECT_EQ(methods[0].values(), (QVariantList{"Cash", 0}));
    EXPECT_EQ(methods[1].values(), (QVariantList{"Card", 1}));
    // A second category would give a comma-separated list, so this comparison also proves that
    // there is just one.
    EXPECT_EQ(rawValue("SELECT group_concat(name) FROM categories WHERE business_id = ?", {id}), "General");
    // Joins the name and the flag, so one value checks both; the 1 marks the walk-in customer.
    EXPECT_EQ(rawValue("SELECT name || '/' || is_walk_in FROM customers WHERE business_id = ?", {id}),
              "Walk-In Customer/1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_users"), 0) << "onboarding makes the first administrator";

    const auto read = repo->getById(id).result();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->currency, "EUR");
    EXPECT_TRUE(read->blockSaleWhenOutOfStock);
    EXPECT_EQ(read->syncCode->size(), 10);
    EXPECT_EQ(rawValue("SELECT sync_status FROM businesses WHERE id = ?", {id}), "pending");
}

// The first business gets its administrator, Ann, from the setup call. The second must copy her,
// including a PIN that still verifies under the new business and staff ids.
TEST_F(BusinessRepositoryTest, AFurtherBusinessGetsACopyOfTheAdministratorOrElseTheOwner) {
    const FirstBusinessSetupResult first =
        repo->createFirstBusinessWithAdmin("Ann", entity("First"), "2580").result();
    const QString second = repo->create(entity("Second")).result();

    const QList<StaffUser> copied = db->async(&StaffDao::listByBusiness, second).result();
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].displayName, "Ann");
    EXPECT_TRUE(staff->verifyPin(second, "2580", copied[0].id).result());

    // A business whose staff hold no administrator is no template.
    rawExecute("UPDATE staff_users SET role = 'manager'");
    const QString third = repo->create(entity("Third")).result();
    const QList<StaffUser> owner = db->async(&StaffDao::listByBusiness, third).result();
    ASSERT_EQ(owner.size(), 1);
    EXPECT_EQ(owner[0].displayName, "Owner");
    EXPECT_EQ(owner[0].role, "admin");
    EXPECT_TRUE(staff->verifyPin(third, kOwnerPin, owner[0].id).result());
    EXPECT_NE(first.businessId, second);
}

TEST_F(BusinessRepositoryTest, AFailedFurtherBusinessLeavesNothingBehind) {
    const QString first =
        repo->createFirstBusinessWithAdmin("Ann", entity("First"), "2580").result().businessId;
    // Counted before the trigger exists, as the figure that the first business must still have
    // after the failure.
    const int firstRows = rowsOf(first);
    failStaffInserts();

    EXPECT_THROW(repo->create(entity("Second")).waitForFinished(), SqliteException);

    // The failed call returns no id to search by, so whole tables are counted: the one business,
    // two payment methods and one customer left are those of the first business.
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses"), 1);
    EXPECT_EQ(rowsOf(first), firstRows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payment_methods"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 1);
}

// The name loses its outer spaces, but the PIN is hashed with its leading space: "1234" is refused
// and " 1234" is accepted. Trimming the PIN would change what the user has to type.
TEST_F(BusinessRepositoryTest, FirstBusinessSetupTrimsTheAdminNameAndHashesThePinAsGiven) {
    const FirstBusinessSetupResult result =
        repo->createFirstBusinessWithAdmin("  Ann  ", entity("Shop"), " 1234").result();

    EXPECT_EQ(result.admin.displayName, "Ann");
    EXPECT_EQ(result.admin.role, StaffRole::admin);
    EXPECT_TRUE(result.admin.isActive);
    EXPECT_EQ(result.admin.businessId, result.businessId);
    EXPECT_FALSE(staff->verifyPin(result.businessId, "1234", result.admin.id).result());
    EXPECT_TRUE(staff->verifyPin(result.businessId, " 1234", result.admin.id).result());
    // One business, two payment methods, one category, one walk-in customer and one administrator
    // make six rows.
    EXPECT_EQ(rowsOf(result.businessId), 1 + 2 + 1 + 1 + 1);
}

// One way to break the setup. A null message means that the text comes from the database and is
// not compared.
struct SetupFailureCase {
    const char* name;
    const char* trigger;
    const char* message; // what the caller is told, when fixed
};

// The second trigger lets the insert succeed and deletes the row at once, so the failure comes
// from reading the administrator back, a path that a refused insert cannot reach.
const SetupFailureCase kSetupFailures[] = {
    {"StaffInsertRefused",
     "CREATE TRIGGER refuse_staff BEFORE INSERT ON staff_users BEGIN SELECT RAISE(ABORT, 'refused'); END",
     nullptr},
    {"AdminCannotBeReadBack",
     "CREATE TRIGGER vanish AFTER INSERT ON staff_users BEGIN DELETE FROM staff_users WHERE id = NEW.id; END",
     "Could not load created admin account."},
    {"WalkInRefused",
     "CREATE TRIGGER refuse_customer BEFORE INSERT ON customers BEGIN SELECT RAISE(ABORT, 'refused'); END",
     nullptr},
};

// Adds nothing itself; a suite of its own keeps the parameters away from the plain tests of the
// base fixture.
class FirstBusinessSetupFailure : public BusinessRepositoryTest,
                                  public ::testing::WithParamInterface<SetupFailureCase> {};

TEST_P(FirstBusinessSetupFailure, LeavesNoBusinessDefaultsOrAdmin) {
    rawExecute(GetParam().trigger);
    // Only a DataException is accepted; an exception of another kind escapes the handler and fails
    // the test.
    try {
        repo->createFirstBusinessWithAdmin("Ann", entity("Shop"), "2580").waitForFinished();
        FAIL() << "setup succeeded";
    } catch (const DataException& e) {
        if (GetParam().message) {
            EXPECT_EQ(e.message(), GetParam().message);
        }
        // The PIN typed for the administrator must not leak into an error text that may be shown
        // or logged.
        EXPECT_FALSE(e.message().contains("2580"));
    }
    // Nothing was stored before the call, so every table must be empty again, whichever step
    // failed.
    for (const char* table : {"businesses", "payment_methods", "categories", "customers", "staff_users"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

INSTANTIATE_TEST_SUITE_P(, FirstBusinessSetupFailure, ::testing::ValuesIn(kSetupFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusinessRepositoryTest, UpdateRewritesEveryColumnAndKeepsOrMakesThePairingCode) {
    BusinessEntity business = entity("Shop");
    business.syncCode = "ABCDEFGHJK";
    // A hash passed to create() is dropped, as the null read below shows.
    business.recoveryCodeHash = "ignored-on-create";
    const QString id = repo->create(business).result();
    EXPECT_EQ(rawValue("SELECT sync_code FROM businesses WHERE id = ?", {id}), "ABCDEFGHJK");
    EXPECT_TRUE(rawValue("SELECT recovery_code_hash FROM businesses WHERE id = ?", {id}).isNull());
    // Clears the mark left by create(), so the "pending" at the end can only come from update().
    rawExecute("UPDATE businesses SET sync_status = 'synced'");

    BusinessEntity changed = repo->getById(id).result().value();
    changed.name = "Shop & Café";
    changed.discountValue = 12.5;
    changed.taxPercent = 7.5;
    changed.phone = std::nullopt;
    // Without a code, update() makes a fresh one, which must have ten characters and differ from
    // the old one.
    changed.syncCode = std::nullopt;
    // Returns a changed copy, so the result has to be assigned back.
    changed = changed.withRecoveryAcknowledged();
    repo->update(changed).waitForFinished();

    const BusinessEntity read = repo->getById(id).result().value();
    EXPECT_EQ(read.name, "Shop & Café");
    EXPECT_DOUBLE_EQ(read.discountValue, 12.5);
    // The column holds hundredths: 12.5 is stored as 1250 and divided again on reading.
    EXPECT_EQ(rawValue("SELECT discount_value FROM businesses WHERE id = ?", {id}), 1250);
    EXPECT_DOUBLE_EQ(read.taxPercent, 7.5);
    EXPECT_TRUE(read.recoveryCodeAcknowledgedAt.has_value());
    EXPECT_EQ(read.syncCode->size(), 10);
    EXPECT_NE(read.syncCode, std::optional<QString>("ABCDEFGHJK"));
    EXPECT_EQ(rawValue("SELECT sync_status FROM businesses WHERE id = ?", {id}), "pending");

    // An update for an unknown id neither fails nor inserts a row.
    changed.id = "no-such-id";
    repo->update(changed).waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses"), 1);
}

TEST_F(BusinessRepositoryTest, TurningSyncOnWritesTheRowAndMarksTheWholeBusinessOrNothing) {
    const QString id = repo->create(entity("Shop")).result();
    const QString other = repo->create(entity("Other")).result();
    // Gives one entry per table, the business row first. DISTINCT folds equal marks together, so
    // two pending payment methods give "pending", while a mixture gives a joined text that matches
    // neither expected list.
    const auto statuses = [&](const QString& businessId) {
        QStringList list;
        list << rawValue("SELECT sync_status FROM businesses WHERE id = ?", {businessId}).toString();
        for (const char* table : {"payment_methods", "categories", "customers"})
            list << rawValue(QStringLiteral("SELECT group_concat(DISTINCT sync_status) FROM %1 "
                                            "WHERE business_id = ?")
                                 .arg(table),
                             {businessId})
                        .toString();
        return list;
    };
    const QStringList allSynced{"synced", "synced", "synced", "synced"};
    const QStringList allPending{"pending", "pending", "pending", "pending"};
    // Starts from a state with nothing pending, so each pending mark seen later was set by the
    // call under test.
    for (const char* table : {"businesses", "payment_methods", "categories", "customers", "staff_users"})
        rawExecute(QStringLiteral("UPDATE %1 SET sync_status = 'synced'").arg(table));

    BusinessEntity on = repo->getById(id).result().value();
    on.syncEnabled = true;
    // Refuses just the marking of customers, so the call fails after it has begun and has to undo
    // its other changes.
    rawExecute("CREATE TRIGGER refuse_marks BEFORE UPDATE OF sync_status ON customers "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(repo->updateMarkingTreePending(on).waitForFinished());
    EXPECT_FALSE(repo->getById(id).result()->syncEnabled) << "the row waits for its marks";
    EXPECT_EQ(statuses(id), allSynced);

    rawExecute("DROP TRIGGER refuse_marks");
    repo->updateMarkingTreePending(on).waitForFinished();
    EXPECT_TRUE(repo->getById(id).result()->syncEnabled);
    EXPECT_EQ(statuses(id), allPending);
    // The other business stays synced, which proves that the marking is limited to one business
    // id.
    EXPECT_EQ(statuses(other), allSynced);
}

TEST_F(BusinessRepositoryTest, UpdateWithoutAnIdIsRefused) {
    BusinessesCompanion companion;
    companion.name = "Nameless";
    try {
        // Calls the DAO directly with a companion whose id was never set; without the refusal
        // there would be no row to aim the update at.
        db->async(&BusinessDao::updateBusiness, companion).waitForFinished();
        FAIL() << "accepted";
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.message(), "BusinessesCompanion.id must be set");
    }
}

TEST_F(BusinessRepositoryTest, ListsAndWatchesEveryBusiness) {
    EXPECT_TRUE(repo->listAll().result().isEmpty());
    // An unknown id gives an empty optional, not an exception.
    EXPECT_FALSE(repo->getById("no-such-id").result());

    Emissions<QList<BusinessEntity>> emitted;
    QObject context;
    const auto watch = repo->watchAll(&context, emitted.receiver());
    // The first list arrives later through the event loop, and last() must not be called before
    // something has been received.
    ASSERT_TRUE(waitUntil([&] { return !emitted.values.isEmpty(); }));
    EXPECT_TRUE(emitted.values.last().isEmpty());

    repo->create(entity("Shop")).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emitted.values.last().size() == 1; }));
    EXPECT_EQ(emitted.values.last().first().name, "Shop");
    EXPECT_EQ(repo->listAll().result().size(), 1);
}

} // namespace quorvane::test
