/*
 * Checks the rules the repository enforces on payment methods: trimmed, non-empty names that are
 * unique among a business's active methods, new entries at the end, and at least one active method
 * left. Calls go through futures, whose failures are turned into message strings for comparison,
 * and the outcome is then read back from the database. Two tests start calls without waiting
 * between them, to show that the rules also hold when calls overlap. The last one follows the live
 * list through a subscription.
 */
#include "features/payments/data/payment_method_repository_impl.h"

#include "core/database/daos/payment_method_dao.h"
#include "features/catalogue_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class PaymentMethodRepositoryTest : public CatalogueTest {
protected:
    // Each call builds a new repository over the same database. Whatever keeps overlapping calls
    // apart therefore cannot rest on the members of one repository object.
    PaymentMethodRepositoryImpl repository() { return PaymentMethodRepositoryImpl(*db); }

    QList<PaymentMethodEntity> active() { return repository().listActiveForBusiness(businessId).result(); }
    QStringList activeNames() {
        QStringList names;
        for (const PaymentMethodEntity& method : active())
            names.append(method.name);
        return names;
    }
    // The message of the failure a finished future holds, or empty on success.
    template <typename T>
    QString failureOf(QFuture<T> future) {
        // Waiting on a QFuture rethrows the exception stored in it. A DataFailure becomes its
        // message, while another exception type leaves this helper and fails the test. T is
        // deduced, so the same helper takes the void future of a delete and the qint64 future of a
        // create.
        try {
            future.waitForFinished();
        } catch (const DataFailure& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(PaymentMethodRepositoryTest, CreateTrimsAndKeepsActiveNamesUniqueIgnoringCase) {
    EXPECT_EQ(failureOf(repository().create(businessId, QStringLiteral("  Cash  "))), "");
    EXPECT_EQ(failureOf(repository().create(businessId, QStringLiteral("CASH"))),
              "A payment method with this name already exists");
    // Spaces and a tab trim down to nothing, so this counts as a missing name and not as a new
    // one.
    EXPECT_EQ(failureOf(repository().create(businessId, QStringLiteral(" \t "))), "Name is required");
    EXPECT_EQ(activeNames(), QStringList{"Cash"});

    // Another business, or a deleted method, does not block the name.
    const QString otherBusiness = insertBusiness(QStringLiteral("Other"));
    EXPECT_EQ(failureOf(repository().create(otherBusiness, QStringLiteral("cash"))), "");
    // Card has to exist before Cash is deleted, since the last active method cannot be removed.
    // Cash was created first, so it is the one first() returns.
    repository().create(businessId, QStringLiteral("Card")).waitForFinished();
    repository().softDelete(businessId, active().first().id).waitForFinished();
    EXPECT_EQ(failureOf(repository().create(businessId, QStringLiteral("cash"))), "");
    EXPECT_EQ(activeNames(), (QStringList{"Card", "cash"}));
}

TEST_F(PaymentMethodRepositoryTest, CreateGoesToTheEndOfTheActiveList) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    repository().create(businessId, QStringLiteral("Voucher")).waitForFinished();
    // Positions count from 0, so after the two defaults the third method gets 2.
    EXPECT_EQ(active().last().sortOrder, 2);

    // A business whose methods are all deleted starts again at 0.
    const QString otherBusiness = insertBusiness(QStringLiteral("Other"));
    // The row is inserted directly, already deleted, because softDelete would refuse to remove a
    // business's sole active method. Its position 7 makes a mistake visible: counting on from
    // deleted rows would give New 8 instead of 0.
    auto old = PaymentMethodsCompanion::insert(otherBusiness, QStringLiteral("Old"));
    old.sortOrder = qint64(7);
    old.deletedAt = std::optional<QDateTime>(clock.now());
    db->paymentMethods().insert(old).waitForFinished();
    repository().create(otherBusiness, QStringLiteral("New")).waitForFinished();
    EXPECT_EQ(repository().listActiveForBusiness(otherBusiness).result().value(0).sortOrder, 0);
}

TEST_F(PaymentMethodRepositoryTest, UpdateExcludesTheMethodItselfFromTheNameTest) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    // Clears the sync state left by seeding, so the "pending" checked at the end must come from
    // the update.
    markAllSynced(QStringLiteral("payment_methods"));
    PaymentMethodEntity cash = active().value(0);

    cash.name = QStringLiteral(" CASH ");
    // Ignoring case, "CASH" matches the stored "Cash", so this passes only because the row being
    // updated is left out of the comparison.
    EXPECT_EQ(failureOf(repository().update(cash)), "");
    cash.name = QStringLiteral("card");
    EXPECT_EQ(failureOf(repository().update(cash)), "A payment method with this name already exists");
    cash.name = QString();
    EXPECT_EQ(failureOf(repository().update(cash)), "Name is required");

    const std::optional<PaymentMethod> row = db->async(&PaymentMethodDao::getById, cash.id).result();
    // The stored name is the trimmed one from the first update; the two refused updates wrote
    // nothing over it.
    EXPECT_EQ(row->name, "CASH");
    EXPECT_EQ(row->sortOrder, 0);
    EXPECT_EQ(row->syncStatus, "pending");
}

TEST_F(PaymentMethodRepositoryTest, UpdateOfAnotherBusinessesMethodChangesNothing) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    PaymentMethodEntity foreign = active().value(0);
    // The entity now pairs the id of one business's method with the id of another business. No row
    // matches both, and the update ends without a failure.
    foreign.businessId = insertBusiness(QStringLiteral("Other"));
    foreign.name = QStringLiteral("Taken");
    EXPECT_EQ(failureOf(repository().update(foreign)), "");
    EXPECT_EQ(activeNames(), QStringList({QStringLiteral("Cash"), QStringLiteral("Card")}));
    // The method has not been moved to the other business either.
    EXPECT_TRUE(repository().listActiveForBusiness(foreign.businessId).result().isEmpty());
}

TEST_F(PaymentMethodRepositoryTest, SoftDeleteKeepsAtLeastOneActiveMethod) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    const QList<PaymentMethodEntity> methods = active();

    repository().softDelete(businessId, methods[0].id).waitForFinished();
    EXPECT_EQ(activeNames(), QStringList{"Card"});
    EXPECT_EQ(failureOf(repository().softDelete(businessId, methods[1].id)),
              "Keep at least one payment method");
    // The count comes first, even for an id that is already deleted.
    EXPECT_EQ(failureOf(repository().softDelete(businessId, methods[0].id)),
              "Keep at least one payment method");
    EXPECT_EQ(activeNames(), QStringList{"Card"});
}

TEST_F(PaymentMethodRepositoryTest, SoftDeleteIgnoresAMethodOfAnotherBusinessOrAnUnknownId) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    const QString otherBusiness = insertBusiness(QStringLiteral("Other"));
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, otherBusiness).waitForFinished();
    const QString foreignId = repository().listActiveForBusiness(otherBusiness).result().value(0).id;

    // Two methods are active here, so the minimum count is met and the call gets as far as the id.
    // With one active method it would fail with the "Keep at least one" message instead.
    EXPECT_EQ(failureOf(repository().softDelete(businessId, foreignId)), "");
    EXPECT_EQ(failureOf(repository().softDelete(businessId, QStringLiteral("missing"))), "");
    EXPECT_EQ(repository().listActiveForBusiness(otherBusiness).result().size(), 2);
    EXPECT_EQ(active().size(), 2);
}

// Calls that overlap on the worker must not slip between each other's test
// and write.
TEST_F(PaymentMethodRepositoryTest, OverlappingDeletesLeaveOneMethod) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    const QList<PaymentMethodEntity> methods = active();

    // The second delete is started without waiting for the first. If both counted two active
    // methods before either wrote, both would pass the test and none would remain.
    QFuture<void> first = repository().softDelete(businessId, methods[0].id);
    QFuture<void> second = repository().softDelete(businessId, methods[1].id);
    const QStringList failures{failureOf(first), failureOf(second)};

    EXPECT_EQ(active().size(), 1);
    // Exactly one call must be refused, whichever it is.
    EXPECT_EQ(failures.count("Keep at least one payment method"), 1);
}

TEST_F(PaymentMethodRepositoryTest, OverlappingCreatesOfOneNameAddItOnce) {
    QFuture<qint64> first = repository().create(businessId, QStringLiteral("Voucher"));
    QFuture<qint64> second = repository().create(businessId, QStringLiteral("voucher"));
    const QStringList failures{failureOf(first), failureOf(second)};

    // The capitalised spelling also pins the order: the call started first is the one that gets
    // the name.
    EXPECT_EQ(activeNames(), QStringList{"Voucher"});
    EXPECT_EQ(failures.count("A payment method with this name already exists"), 1);
}

TEST_F(PaymentMethodRepositoryTest, LiveListIsMappedInSortOrder) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    // The context and the receiver's storage are declared before the subscription. Locals are
    // destroyed in reverse order, so both outlive it.
    QObject context;
    Emissions<QList<PaymentMethodEntity>> emissions;
    const LiveSubscription subscription =
        repository().watchActiveForBusiness(businessId, &context, emissions.receiver());
    // The current list arrives by itself, before any change is made. ASSERT stops the test here if
    // it does not, as the lines below index into the emissions.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    ASSERT_EQ(emissions.values[0].size(), 2);
    EXPECT_EQ(emissions.values[0][0].name, "Cash");
    EXPECT_EQ(emissions.values[0][0].businessId, businessId);
    EXPECT_FALSE(emissions.values[0][0].deletedAt.has_value());
    EXPECT_EQ(emissions.values[0][1].name, "Card");

    repository().create(businessId, QStringLiteral("Voucher")).waitForFinished();
    // One create is expected to bring one further emission, with the new method at its end.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(emissions.values[1].last().name, "Voucher");
}

} // namespace
