/*
 * Runs ExpenseRepositoryImpl against the fixture's database and checks what it refuses, what it
 * stores and what its readers and live watches return. Writes go through the repository's futures,
 * which the tests wait for before reading the row back through ExpenseDao or raw SQL. Time comes
 * from the fixture clock, so a test advances it between two writes to tell their stamps apart.
 * Marking rows as synced beforehand shows that a later change sets them back to pending.
 */
#include "features/expenses/data/expense_repository_impl.h"

#include "core/database/daos/expense_dao.h"
#include "features/catalogue_fixture.h"
#include "features/expenses/data/expense_mapper.h"

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ExpenseRepositoryTest : public CatalogueTest {
protected:
    ExpenseRepositoryImpl repository() { return ExpenseRepositoryImpl(*db); }

    // Blocks until the insert is done and returns the new id. Payment method and user are fixed,
    // so tests can check them as "Cash" and "staff-1".
    QString create(const QString& category, double amount, const QDateTime& date,
                   const std::optional<QString>& note = std::nullopt) {
        return repository()
            .create(businessId, category, amount, date, note, QStringLiteral("Cash"),
                    QStringLiteral("staff-1"))
            .result();
    }
    // The row must exist, because the result is dereferenced unchecked. Soft-deleted rows are
    // found too, which the delete test relies on.
    Expense row(const QString& id) { return *db->async(&ExpenseDao::getById, id).result(); }
};

// An empty error means the input is accepted. The name becomes part of the test's name, so it must
// be unique and made of letters and digits.
struct ValidationCase {
    const char* name;
    const char* category;
    double amount;
    const char* error;
};

class ExpenseValidation : public ExpenseRepositoryTest,
                          public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ExpenseValidation, CreateAndUpdateRefuseTheSameInputs) {
    const ValidationCase& c = GetParam();
    // A valid expense comes first, so that update has a row to act on and a refusal can be seen to
    // leave it alone.
    const QString existing = create(QStringLiteral("Rent"), 100, clock.now());
    // Generic, so the same helper takes the futures of both create and update. waitForFinished
    // rethrows the exception held in the future; an empty string means there was no failure.
    const auto failureOf = [](auto future) -> QString {
        try {
            future.waitForFinished();
        } catch (const DataFailure& e) {
            return e.message();
        }
        return {};
    };

    EXPECT_EQ(failureOf(repository().create(businessId, QString::fromUtf8(c.category), c.amount, clock.now(),
                                            std::nullopt, std::nullopt, std::nullopt)),
              c.error);
    // Starting from the stored row leaves category and amount as the only differences, so a
    // refusal must come from one of them.
    ExpenseEntity changed = ExpenseMapper::toEntity(row(existing));
    changed.category = QString::fromUtf8(c.category);
    changed.amount = c.amount;
    EXPECT_EQ(failureOf(repository().update(changed)), c.error);

    // An accepted create adds a second row, while a refused one leaves the first alone; update
    // adds none in either case.
    const int expected = QString::fromUtf8(c.error).isEmpty() ? 2 : 1;
    EXPECT_EQ(rawValue(QStringLiteral("SELECT count(*) FROM expenses")).toInt(), expected);
    if (expected == 1) {
        EXPECT_EQ(row(existing).category, "Rent");
    }
}

// 0.01 is the smallest amount that passes, whereas 0.004 is above zero but comes to no whole
// hundredth. NaN compares false with any number, so a bare "amount <= 0" test would let it
// through. The blank category is paired with a zero amount to show which error wins.
const ValidationCase kValidationCases[] = {
    {"Accepted", "Fuel", 0.01, ""},
    {"EmptyCategory", "", 5, "Category is required"},
    {"BlankCategoryIsCheckedBeforeTheAmount", "   ", 0, "Category is required"},
    {"ZeroAmount", "Fuel", 0, "Amount must be greater than zero"},
    {"NegativeAmount", "Fuel", -3, "Amount must be greater than zero"},
    {"BelowOneHundredth", "Fuel", 0.004, "Amount must be greater than zero"},
    {"NotANumber", "Fuel", std::nan(""), "Amount must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(, ExpenseValidation, ::testing::ValuesIn(kValidationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpenseRepositoryTest, CreateTrimsTheCategoryAndStoresABlankNoteAsNone) {
    // The date differs from the clock's time, so a mix-up of expense date and creation time would
    // show.
    const QDateTime date(QDate(2026, 3, 1), QTime(8, 0));
    const QString blankNote = create(QStringLiteral("  Rent "), 45.5, date, QStringLiteral("   "));
    const QString withNote = create(QStringLiteral("Fuel"), 12, date, QStringLiteral("  van  "));

    const Expense first = row(blankNote);
    EXPECT_EQ(first.category, "Rent");
    EXPECT_EQ(first.amount, 45.5);
    // The mapped row gives 45.5 again, so the raw column is read to see the stored form: 45.5 *
    // 100 = 4550.
    EXPECT_EQ(rawValue(QStringLiteral("SELECT amount FROM expenses WHERE id = ?"), {blankNote}).toLongLong(),
              4550);
    EXPECT_FALSE(first.note.has_value());
    EXPECT_EQ(first.expenseDate, date);
    EXPECT_EQ(first.paymentMethod, QStringLiteral("Cash"));
    EXPECT_EQ(first.userId, QStringLiteral("staff-1"));
    EXPECT_EQ(first.createdAt, clock.now());
    EXPECT_EQ(first.updatedAt, clock.now());
    EXPECT_FALSE(first.deletedAt.has_value());
    EXPECT_EQ(first.syncStatus, "pending");
    EXPECT_EQ(row(withNote).note, QStringLiteral("van"));
}

TEST_F(ExpenseRepositoryTest, UpdateStampsTheChangeAndKeepsTheCreationTime) {
    const QString id = create(QStringLiteral("Rent"), 100, clock.now());
    const QDateTime created = clock.now();
    // The new row is pending already; without this step the last check would pass even if update
    // left the status alone.
    markAllSynced(QStringLiteral("expenses"));
    // Three hours separate the two stamps, so createdAt and updatedAt cannot match by chance.
    clock.advance(std::chrono::hours(3));

    ExpenseEntity changed = ExpenseMapper::toEntity(row(id));
    changed.category = QStringLiteral(" Rent March ");
    changed.amount = 120.25;
    // Unlike create, which turns "  van  " into "van", update stores the note with its spaces; the
    // category is trimmed in both.
    changed.note = QStringLiteral(" as typed ");
    repository().update(changed).waitForFinished();

    const Expense stored = row(id);
    EXPECT_EQ(stored.category, "Rent March");
    EXPECT_EQ(stored.amount, 120.25);
    EXPECT_EQ(stored.note, QStringLiteral(" as typed "));
    EXPECT_EQ(stored.createdAt, created);
    EXPECT_EQ(stored.updatedAt, clock.now());
    EXPECT_EQ(stored.syncStatus, "pending");
}

TEST_F(ExpenseRepositoryTest, UpdateOfAnotherBusinessesExpenseChangesNothing) {
    const QString id = create(QStringLiteral("Rent"), 100, clock.now());
    const Expense before = row(id);
    // Same id but another owner. The update must match on both, and it ends without an exception,
    // so a caller cannot tell from the future that no row changed.
    ExpenseEntity foreign = ExpenseMapper::toEntity(before);
    foreign.businessId = insertBusiness(QStringLiteral("Other"));
    foreign.amount = 1;
    repository().update(foreign).waitForFinished();
    EXPECT_EQ(row(id), before);
}

TEST_F(ExpenseRepositoryTest, SoftDeleteHidesTheExpenseAndStampsBothTimesAlike) {
    // Inserted as 2 March, 5 March, 20 February, so neither insertion order nor its reverse gives
    // the expected newest-first list.
    const QString keep = create(QStringLiteral("Fuel"), 10, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    const QString drop = create(QStringLiteral("Rent"), 100, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const QString older = create(QStringLiteral("Ice"), 3, QDateTime(QDate(2026, 2, 20), QTime(9, 0)));
    markAllSynced(QStringLiteral("expenses"));

    // Locals are destroyed in reverse order, so the subscription goes first, while the list it
    // reports into and its context still exist.
    QObject context;
    Emissions<QList<ExpenseEntity>> emissions;
    const LiveSubscription subscription =
        repository().watchByBusiness(businessId, &context, emissions.receiver());
    // The first list arrives without any change being made. Waiting for it here keeps it apart
    // from the one the delete causes.
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    const auto ids = [](const QList<ExpenseEntity>& list) {
        QStringList result;
        for (const ExpenseEntity& e : list)
            result.append(e.id);
        return result;
    };
    EXPECT_EQ(ids(emissions.values[0]), (QStringList{drop, keep, older}));

    clock.advance(std::chrono::minutes(5));
    // The right id with the wrong business must not delete the row.
    repository().softDelete(insertBusiness(QStringLiteral("Other")), drop).waitForFinished();
    EXPECT_FALSE(row(drop).deletedAt.has_value());
    repository().softDelete(businessId, drop).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 2; }));
    EXPECT_EQ(ids(emissions.values[1]), (QStringList{keep, older}));

    // Both stamps must equal the clock's present time, five minutes after creation, and the status
    // must leave synced so the deletion counts as a change.
    const Expense deleted = row(drop);
    EXPECT_EQ(deleted.deletedAt, clock.now());
    EXPECT_EQ(deleted.updatedAt, clock.now());
    EXPECT_EQ(deleted.syncStatus, "pending");

    // Deleting again changes nothing.
    clock.advance(std::chrono::minutes(5));
    // The clock has moved another five minutes, so a second stamping would show up as a later
    // updatedAt.
    repository().softDelete(businessId, drop).waitForFinished();
    EXPECT_EQ(row(drop).updatedAt, deleted.updatedAt);
}

} // namespace

// The period's expenses read by the database must be the ones a filter of
// the whole list kept: from its first second, before its end, live ones of
// this business only, newest first.
TEST_F(ExpenseRepositoryTest, ThePeriodHoldsItsFirstSecondButNotItsEnd) {
    // The period runs from 10 March 00:00:00 up to, but not including, 11 March 00:00:00. "Last"
    // is at 23:59:59 and belongs to it, while "End" falls on the bound and does not.
    const QDateTime from(QDate(2026, 3, 10), QTime(0, 0));
    const QDateTime to = from.addDays(1);
    const QString first = create(QStringLiteral("First"), 1, from);
    const QString last = create(QStringLiteral("Last"), 1, to.addSecs(-1));
    create(QStringLiteral("Before"), 1, from.addSecs(-1));
    create(QStringLiteral("End"), 1, to);
    // This one and the other business's expense lie inside the period, so their times are not what
    // keeps them out.
    const QString dropped = create(QStringLiteral("Dropped"), 1, from.addSecs(60));
    repository().softDelete(businessId, dropped).waitForFinished();
    const QString otherBusiness = insertBusiness(QStringLiteral("Other"));
    repository()
        .create(otherBusiness, QStringLiteral("Other"), 1, from.addSecs(60), std::nullopt, std::nullopt,
                std::nullopt)
        .waitForFinished();

    const auto ids = [&](const QDateTime& a, const QDateTime& b) {
        QStringList result;
        for (const ExpenseEntity& e : repository().listByBusinessBetween(businessId, a, b).result())
            result.append(e.id);
        return result;
    };
    EXPECT_EQ(ids(from, to), (QStringList{last, first}));
    // Bounds between two seconds: "Before" is before a bound 1 ms earlier
    // than the day, "Last" before an end 1 ms later than the day.
    EXPECT_EQ(ids(from.addMSecs(-1), to.addMSecs(-999)), (QStringList{last, first}));
    // The two are "Last" and "End": "First" at 00:00:00.000 lies before the later start, and "End"
    // now lies before the later end.
    EXPECT_EQ(ids(from.addMSecs(1), to.addMSecs(1)).size(), 2) << "the first second gone, the end come";
    // The next day starts on the bound the previous one left out, so "End" falls in exactly one of
    // two adjoining periods.
    EXPECT_EQ(ids(to, to.addDays(1)).size(), 1);
    EXPECT_TRUE(ids(from.addDays(5), from.addDays(6)).isEmpty());
}

TEST_F(ExpenseRepositoryTest, TheChangeCountStartsAtZeroAndGoesUpWithEachChange) {
    QObject context;
    Emissions<quint64> emissions;
    const LiveSubscription subscription =
        repository().watchExpenseChanges(businessId, &context, emissions.receiver());
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() == 1; }));
    EXPECT_EQ(emissions.values[0], 0u);
    const QString id = create(QStringLiteral("Rent"), 100, clock.now());
    // The count must be seen at 1 before the next write. Otherwise the delete could take it to 2
    // first and this wait for a last value of 1 would fail.
    ASSERT_TRUE(waitUntil([&] { return !emissions.values.isEmpty() && emissions.values.last() == 1u; }));
    // A soft delete counts as a change like an insert does, taking the count from 1 to 2.
    repository().softDelete(businessId, id).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return emissions.values.last() == 2u; }));
}
