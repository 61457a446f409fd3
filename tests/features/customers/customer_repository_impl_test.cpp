/*
 * Tests the customer repository directly on SQLite: the order of the live list, the ids it makes,
 * the sync marks and the deletions it queues. SetUp creates two businesses, so that a write can
 * also be tried from the wrong one. The repository's futures are blocked on before anything is
 * checked, and raw SQL reads what the entity is not used for here, such as sync_status and the
 * tombstone table.
 */
#include "features/customers/data/customer_repository_impl.h"

#include "core/database/daos/customer_dao.h"
#include "core/database/database_fixture.h"

namespace quorvane::test {

namespace {

class CustomerRepositoryTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        repo = std::make_unique<CustomerRepositoryImpl>(*db);
        shop = insertBusiness(QStringLiteral("Shop"));
        other = insertBusiness(QStringLiteral("Other"));
    }

    // An empty business id means the fixture's own shop. The returned id is the one made by the
    // repository, since none is set here.
    QString add(const QString& name, const QString& businessId = {}) {
        CustomerEntity customer;
        customer.businessId = businessId.isEmpty() ? shop : businessId;
        customer.name = name;
        customer.createdAt = clock.now();
        return repo->create(customer).result();
    }
    // Puts a sale for the given customer under shop, so a delete test can see what becomes of the
    // link.
    QString addSale(const QString& customerId) {
        auto sale =
            SalesCompanion::insert(shop, 10.0, 10.0, "Cash", clock.now(), "device-1", "T1", 1, "QV-T1-00001");
        const QString id = generateUuid();
        sale.id = id;
        sale.customerId = std::optional<QString>(customerId);
        db->sales().insert(sale).waitForFinished();
        return id;
    }
    int count(const QString& sql, const QVariantList& params = {}) { return rawValue(sql, params).toInt(); }

    std::unique_ptr<CustomerRepositoryImpl> repo;
    QString shop;
    QString other;
};

} // namespace

TEST_F(CustomerRepositoryTest, TheWalkInLeadsAndNamesFollowInBinaryOrder) {
    db->async(&CustomerDao::seedWalkInForBusiness, shop).waitForFinished();
    // Seeding a second time must not add a second walk-in, which the list of exactly three names
    // below confirms.
    db->async(&CustomerDao::seedWalkInForBusiness, shop).waitForFinished();
    add("Zed");
    add("adam");
    add("Someone else's", other);

    Emissions<QList<CustomerEntity>> emitted;
    QObject context;
    const auto watch = repo->watchByBusiness(shop, &context, emitted.receiver());
    ASSERT_TRUE(waitUntil([&] { return !emitted.values.isEmpty(); }));
    QStringList names;
    for (const CustomerEntity& c : emitted.values.last())
        names << c.name;
    // Binary order compares character codes, so "Zed" (Z is 90) comes before "adam" (a is 97). The
    // customer of the other business is missing.
    EXPECT_EQ(names, (QStringList{"Walk-In Customer", "Zed", "adam"}));
    EXPECT_TRUE(emitted.values.last().first().isWalkIn);

    // B (66) sorts before W (87), so finding "Bea" second shows that the walk-in leads by its flag
    // and not by its name. The new list must arrive through the running watch, without another
    // query by the test.
    add("Bea");
    ASSERT_TRUE(waitUntil([&] { return emitted.values.last().size() == 4; }));
    EXPECT_EQ(emitted.values.last()[1].name, "Bea");
}

TEST_F(CustomerRepositoryTest, CreateMakesItsOwnIdAndKeepsEveryField) {
    CustomerEntity customer;
    // An id set by the caller must be ignored; create returns the one that counts.
    customer.id = "chosen-by-screen";
    customer.businessId = shop;
    customer.name = "  Ann  ";
    customer.phone = "555-0101";
    customer.note = "Prefers oat milk";
    customer.createdAt = clock.now();
    const QString id = repo->create(customer).result();

    EXPECT_NE(id, customer.id);
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36);
    const auto read = repo->getById(id).result();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "  Ann  ") << "nothing is trimmed here";
    EXPECT_EQ(read->phone, std::optional<QString>("555-0101"));
    // A field that was never set reads back as absent, not as an empty string.
    EXPECT_EQ(read->email, std::nullopt);
    EXPECT_EQ(read->note, std::optional<QString>("Prefers oat milk"));
    EXPECT_FALSE(read->isWalkIn);
    EXPECT_EQ(read->createdAt, clock.now());
    EXPECT_FALSE(repo->getById("no-such-id").result());
}

TEST_F(CustomerRepositoryTest, UpdateRewritesTheRowAsPendingButNotAcrossBusinesses) {
    const QString id = add("Ann");
    // The row is set to synced first, so the "pending" below can only come from the update, which
    // marks the row even when no field has changed.
    rawExecute("UPDATE customers SET sync_status = 'synced'");

    CustomerEntity changed = repo->getById(id).result().value();
    repo->update(changed).waitForFinished();
    EXPECT_EQ(rawValue("SELECT sync_status FROM customers WHERE id = ?", {id}), "pending");

    // The previous update left the row pending; resetting it lets the next check see whether the
    // refused update touched the mark.
    rawExecute("UPDATE customers SET sync_status = 'synced'");
    // The id still matches a row but the business does not. Name, business and sync mark must all
    // stay as they were, which the joined string "Ann/<shop>/synced" checks at once.
    changed.businessId = other;
    changed.name = "Hijacked";
    repo->update(changed).waitForFinished();
    EXPECT_EQ(
        rawValue("SELECT name || '/' || business_id || '/' || sync_status FROM customers WHERE id = ?", {id}),
        "Ann/" + shop + "/synced");
}

TEST_F(CustomerRepositoryTest, DeleteQueuesATombstoneAndRemovesTheRowTogether) {
    const QString id = add("Ann");
    const QString kept = add("Bea");
    const QString sale = addSale(id);

    repo->deleteCustomer(shop, id).waitForFinished();

    EXPECT_FALSE(repo->getById(id).result());
    EXPECT_TRUE(repo->getById(kept).result());
    // The tombstone carries the business, table and row id, which together still identify the
    // customer once the row itself is gone.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM sync_tombstones WHERE business_id = ? AND target_table = 'customers' "
              "AND target_row_id = ? AND sync_status = 'pending'",
              {shop, id}),
        1);
    EXPECT_TRUE(rawValue("SELECT customer_id FROM sales WHERE id = ?", {sale}).isNull())
        << "the sale no longer points at a missing customer";
}

TEST_F(CustomerRepositoryTest, AFailedDeleteLeavesNeitherTombstoneNorGap) {
    const QString id = add("Ann");
    // The trigger aborts the DELETE statement, so the deletion fails halfway through the
    // repository's work.
    rawExecute(
        "CREATE TRIGGER refuse_delete BEFORE DELETE ON customers BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // waitForFinished rethrows the exception stored in the future, so the failure reaches the
    // caller.
    EXPECT_THROW(repo->deleteCustomer(shop, id).waitForFinished(), SqliteException);
    EXPECT_TRUE(repo->getById(id).result());
    // A tombstone left here would announce the deletion of a customer who still exists; zero shows
    // that both steps stand or fall together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_tombstones"), 0);
}

TEST_F(CustomerRepositoryTest, DeleteOfAnotherBusinessCustomerTouchesNothing) {
    const QString theirs = add("Theirs", other);

    // The row exists but belongs to the other business, so the call ends without an exception and
    // queues nothing. An id with no row at all is treated differently below.
    repo->deleteCustomer(shop, theirs).waitForFinished();
    EXPECT_TRUE(repo->getById(theirs).result());
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_tombstones"), 0);

    // A row that is already gone still travels to the server as a deletion.
    repo->deleteCustomer(shop, "gone-id").waitForFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_tombstones WHERE target_row_id = 'gone-id'"), 1);
}

} // namespace quorvane::test
