/*
 * Runs the payment method DAO against a real database file and checks seeding, the active list,
 * soft deletion, replacement, name lookup and the live list. Tests put rows in with addMethod,
 * which writes through the table object, then call the DAO through db->async, which supplies the
 * connection that the DAO methods take first. Raw SQL serves to count soft-deleted rows as well
 * and to force a starting state.
 */
#include "core/database/daos/payment_method_dao.h"

#include "core/database/database_fixture.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

class PaymentMethodDaoTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        businessId = insertBusiness();
    }

    // The id is chosen here, so it can be returned without reading the row back.
    QString addMethod(const QString& business, const QString& name, qint64 sortOrder, bool deleted = false) {
        const QString id = generateUuid();
        auto companion = PaymentMethodsCompanion::insert(business, name);
        companion.id = id;
        companion.sortOrder = sortOrder;
        if (deleted) companion.deletedAt = std::optional<QDateTime>(clock.now());
        db->paymentMethods().insert(companion).waitForFinished();
        return id;
    }

    QStringList activeNames(const QString& business) {
        QStringList names;
        // result() returns the list by value, so the loop keeps it alive although the future is a
        // temporary.
        for (const PaymentMethod& method :
             db->async(&PaymentMethodDao::listActiveForBusiness, business).result())
            names.append(method.name);
        return names;
    }

    PaymentMethodDao& dao() { return db->paymentMethodDao(); }

    QString businessId;
};

TEST_F(PaymentMethodDaoTest, SeedGivesCashThenCardToABusinessWithoutMethods) {
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();
    // The second run has to notice the rows of the first: the list must hold two methods, not
    // four.
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();

    const QList<PaymentMethod> methods =
        db->async(&PaymentMethodDao::listActiveForBusiness, businessId).result();
    ASSERT_EQ(methods.size(), 2);
    EXPECT_EQ(methods[0].name, "Cash");
    EXPECT_EQ(methods[0].sortOrder, 0);
    EXPECT_EQ(methods[1].name, "Card");
    EXPECT_EQ(methods[1].sortOrder, 1);
    for (const PaymentMethod& method : methods) {
        EXPECT_EQ(method.syncStatus, "pending");
        // 32 hexadecimal digits and 4 hyphens: a UUID written without braces.
        EXPECT_EQ(method.id.size(), 36);
        EXPECT_FALSE(method.deletedAt.has_value());
    }
}

TEST_F(PaymentMethodDaoTest, SeedLeavesABusinessWhoseMethodsWereAllDeletedWithoutAny) {
    addMethod(businessId, QStringLiteral("Cash"), 0, true);
    db->async(&PaymentMethodDao::seedDefaultsForBusiness, businessId).waitForFinished();

    EXPECT_EQ(db->async(&PaymentMethodDao::countActiveForBusiness, businessId).result(), 0);
    // This count includes soft-deleted rows, so 1 means the deleted Cash is still there and
    // nothing was seeded beside it.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM payment_methods")).toInt(), 1);
}

TEST_F(PaymentMethodDaoTest, SeedInsideACallersTransactionRollsBackWithIt) {
    EXPECT_THROW(db->transaction([&](SqlConnection& c) {
                       // Passing c makes the seeding part of this transaction, so the exception
                       // thrown after it must undo the seeded rows as well: 0 remain, not 2.
                       dao().seedDefaultsForBusiness(c, businessId);
                       throw StateException(QStringLiteral("later step failed"));
                   }).waitForFinished(),
                 StateException);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM payment_methods")).toInt(), 0);
}

TEST_F(PaymentMethodDaoTest, ListsOnlyTheActiveMethodsOfTheBusinessBySortOrder) {
    // Neither insertion order (Voucher, Cash, Card) nor name order (Card, Cash, Voucher) gives the
    // expected list; the sort orders 0, 2, 5 do.
    addMethod(businessId, QStringLiteral("Voucher"), 5);
    addMethod(businessId, QStringLiteral("Cash"), 0);
    addMethod(businessId, QStringLiteral("Cheque"), 1, true);
    addMethod(businessId, QStringLiteral("Card"), 2);
    addMethod(insertBusiness(QStringLiteral("Other")), QStringLiteral("Mobile"), 1);

    EXPECT_EQ(activeNames(businessId), (QStringList{"Cash", "Card", "Voucher"}));
    EXPECT_EQ(db->async(&PaymentMethodDao::countActiveForBusiness, businessId).result(), 3);
}

TEST_F(PaymentMethodDaoTest, SoftDeleteStampsNowKeepsTheRowAndMakesItPending) {
    const QString id = addMethod(businessId, QStringLiteral("Card"), 0);
    // Without this, the pending status checked below could simply be left from the insert.
    rawExecute(QStringLiteral("UPDATE payment_methods SET sync_status = 'synced'"));
    clock.set(QDateTime(QDate(2026, 5, 1), QTime(9, 30, 15)));

    // The result is the number of rows changed, so an unknown id gives 0 rather than an error.
    EXPECT_EQ(db->async(&PaymentMethodDao::softDeleteById, id).result(), 1);
    EXPECT_EQ(db->async(&PaymentMethodDao::softDeleteById, QStringLiteral("missing")).result(), 0);

    const std::optional<PaymentMethod> row = db->async(&PaymentMethodDao::getById, id).result();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->deletedAt, clock.now());
    EXPECT_EQ(row->name, "Card");
    EXPECT_EQ(row->syncStatus, "pending");
    EXPECT_TRUE(activeNames(businessId).isEmpty());
}

TEST_F(PaymentMethodDaoTest, ReplacementResetsSyncStatusAndWritesEveryCarriedColumn) {
    const QString id = addMethod(businessId, QStringLiteral("Card"), 3);
    rawExecute(QStringLiteral("UPDATE payment_methods SET sync_status = 'synced'"));

    // syncStatus is not assigned, so the pending seen afterwards comes from updatePaymentMethod
    // itself.
    PaymentMethodsCompanion change;
    change.id = id;
    change.businessId = businessId;
    change.name = QStringLiteral("Credit card");
    change.sortOrder = qint64(1);
    change.deletedAt = std::optional<QDateTime>();
    EXPECT_TRUE(db->async(&PaymentMethodDao::updatePaymentMethod, change).result());

    const PaymentMethod row = *db->async(&PaymentMethodDao::getById, id).result();
    EXPECT_EQ(row.name, "Credit card");
    EXPECT_EQ(row.sortOrder, 1);
    EXPECT_EQ(row.syncStatus, "pending");
}

struct NameCase {
    const char* name;
    const char* asked;
    bool excludeOwnId;
    bool expected;
};

class ActiveNameTest : public PaymentMethodDaoTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ActiveNameTest, ComparesTrimmedAndInLowerCaseAmongActiveMethodsOfTheBusiness) {
    // The stored name has spaces too, so both sides must be trimmed: " Card " and "  cARD\t" both
    // become "card".
    const QString cardId = addMethod(businessId, QStringLiteral(" Card "), 0);
    addMethod(businessId, QStringLiteral("Voucher"), 1, true);
    addMethod(insertBusiness(QStringLiteral("Other")), QStringLiteral("Mobile"), 0);

    const NameCase& c = GetParam();
    // With its own row left out, no other active row here is called Card, so the answer turns to
    // false.
    const std::optional<QString> exclude = c.excludeOwnId ? std::optional<QString>(cardId) : std::nullopt;
    EXPECT_EQ(db->async(&PaymentMethodDao::hasActiveNameCaseInsensitive, businessId,
                        QString::fromUtf8(c.asked), exclude)
                  .result(),
              c.expected);
}

const NameCase kNameCases[] = {
    {"SameName", "Card", false, true},
    {"OtherCaseAndSpaces", "  cARD\t", false, true},
    {"OwnRowExcluded", "CARD", true, false},
    {"DifferentName", "Cards", false, false},
    {"SoftDeletedDoesNotCount", "voucher", false, false},
    {"OtherBusinessDoesNotCount", "Mobile", false, false},
};

INSTANTIATE_TEST_SUITE_P(, ActiveNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaymentMethodDaoTest, LiveListFollowsWritesToTheTable) {
    QObject context;
    // receiver() captures the address of emissions, so emissions is declared before the
    // subscription and destroyed after it.
    Emissions<QList<PaymentMethod>> emissions;
    const LiveQuerySubscription subscription =
        dao().watchActiveForBusiness(businessId, &context, emissions.receiver());
    // The subscription delivers the current list, here empty, without any write. Waiting for each
    // delivery before the next write ties index 1 to the insert and index 2 to the deletion.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    EXPECT_TRUE(emissions.values[0].isEmpty());

    const QString id = addMethod(businessId, QStringLiteral("Cash"), 0);
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(emissions.values[1].size(), 1);

    db->async(&PaymentMethodDao::softDeleteById, id).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 3; }));
    EXPECT_TRUE(emissions.values[2].isEmpty());
}

} // namespace
