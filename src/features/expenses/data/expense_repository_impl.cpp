/*
 * Reads and writes expenses through the database's expense DAO. Watches return a subscription,
 * while one-time reads and writes are jobs that work on the connection the database hands them and
 * answer through a future. Create and update run the same input check inside their job before they
 * touch a row. Update and delete also load the stored row first and compare its business, so an id
 * alone is not enough to change an expense.
 */
#include "features/expenses/data/expense_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/expense_dao.h"
#include "core/utils/money_units.h"
#include "core/utils/uuid.h"
#include "features/expenses/data/expense_mapper.h"

#include <memory>

namespace quorvane {

namespace {

// Returns the trimmed category. The amount is judged in the hundredths it is
// stored in, so 0.004 counts as zero, and NaN is refused too.
QString checkExpense(const QString& category, double amount) {
    const QString trimmed = category.trimmed();
    if (trimmed.isEmpty()) throw DataFailure(QStringLiteral("Category is required"));
    // Every comparison with NaN is false, so the negated form sends NaN to the throw where amount
    // <= 0 would let it by. It also stands first, so toMinorUnits is never given NaN or a negative
    // amount.
    if (!(amount > 0) || toMinorUnits(amount) <= 0)
        throw DataFailure(QStringLiteral("Amount must be greater than zero"));
    return trimmed;
}

} // namespace

LiveSubscription ExpenseRepositoryImpl::watchByBusiness(const QString& businessId, QObject* context,
                                                        DataCallback<QList<ExpenseEntity>> onData,
                                                        ErrorCallback onError) {
    return m_db.expenses().watch<ExpenseEntity>(ExpenseDao::ofBusiness(businessId), &ExpenseMapper::toEntity,
                                                context, std::move(onData), std::move(onError));
}

QFuture<QList<ExpenseEntity>> ExpenseRepositoryImpl::listByBusinessBetween(const QString& businessId,
                                                                           const QDateTime& from,
                                                                           const QDateTime& to) {
    // The job captures the database and not this repository, so it can still run once the
    // repository is gone. The database itself has to outlive the job.
    AppDatabase* db = &m_db;
    return m_db.read([db, query = ExpenseDao::ofBusinessBetween(businessId, from, to)](SqlConnection& c) {
        return ExpenseMapper::toEntities(db->expenses().select(c, query));
    });
}

LiveSubscription ExpenseRepositoryImpl::watchExpenseChanges(const QString&, QObject* context,
                                                            DataCallback<quint64> onChange,
                                                            ErrorCallback onError) {
    // Runs of one watch never overlap, so the count needs no lock.
    auto count = std::make_shared<quint64>(0);
    // Every watch starts its own count, which lives as long as the callback that shares it. Counts
    // of two watches can't be compared; only a change within one watch means something.
    return m_db.watchChanges<quint64>(
        {m_db.expenses().aliasName()},
        [count](SqlConnection&, const TableChanges* changes) {
            // A run without a change set reports the count as it stands, and one with changes adds
            // 1 first. An initial run followed by two changes thus reports 0, 1, 2.
            return std::optional<quint64>(changes ? ++*count : *count);
        },
        context, std::move(onChange), std::move(onError));
}

QFuture<QString> ExpenseRepositoryImpl::create(const QString& businessId, const QString& category,
                                               double amount, const QDateTime& expenseDate,
                                               const std::optional<QString>& note,
                                               const std::optional<QString>& paymentMethod,
                                               const std::optional<QString>& userId) {
    AppDatabase* db = &m_db;
    return m_db.run(
        [db, businessId, category, amount, expenseDate, note, paymentMethod, userId](SqlConnection& c) {
            const QString trimmedCategory = checkExpense(category, amount);
            // Read once and used for both stamps, so a new expense has equal creation and update
            // times.
            const QDateTime now = db->clock().now();
            auto companion =
                ExpensesCompanion::insert(businessId, trimmedCategory, amount, expenseDate, now, now);
            companion.id = generateUuid();
            // A missing note and one of spaces only both end up as no note, while " taxi " is
            // stored as "taxi".
            std::optional<QString> storedNote;
            if (note && !note->trimmed().isEmpty()) storedNote = note->trimmed();
            companion.note = storedNote;
            companion.paymentMethod = paymentMethod;
            companion.userId = userId;
            db->expenseDao().insertExpense(c, companion);
            // The id was generated above and not by the database, so it can be returned without
            // reading the row back.
            return companion.id.value();
        });
}

QFuture<void> ExpenseRepositoryImpl::update(const ExpenseEntity& entity) {
    AppDatabase* db = &m_db;
    return m_db.run([db, entity](SqlConnection& c) {
        // Checked before the lookup, so a blank category or a zero amount throws even if the
        // expense doesn't exist.
        const QString trimmedCategory = checkExpense(entity.category, entity.amount);
        // An expense of another business is not this one's to change.
        const std::optional<Expense> row = db->expenseDao().getById(c, entity.id);
        // A missing row or one of another business ends the job with no write and no error.
        if (!row || row->businessId != entity.businessId) return;
        // Only the update time is set here. Creation time, user and deletion mark are written as
        // the entity has them, so a caller must start from the stored expense and not from an
        // empty entity.
        auto companion = ExpensesCompanion::insert(entity.businessId, trimmedCategory, entity.amount,
                                                   entity.expenseDate, entity.createdAt, db->clock().now());
        companion.id = entity.id;
        companion.note = entity.note; // as given: the dialog has trimmed it
        companion.paymentMethod = entity.paymentMethod;
        companion.userId = entity.userId;
        companion.deletedAt = entity.deletedAt;
        db->expenseDao().updateExpense(c, companion);
    });
}

QFuture<void> ExpenseRepositoryImpl::softDelete(const QString& businessId, const QString& id) {
    const ExpenseDao* dao = &m_db.expenseDao();
    // Lookup and delete share one transaction, so the row that was checked is the row that gets
    // marked.
    return m_db.transaction([dao, businessId, id](SqlConnection& c) {
        const std::optional<Expense> row = dao->getById(c, id);
        // An expense that is already deleted stops here too, so a repeated delete does not mark it
        // a second time.
        if (!row || row->businessId != businessId || row->deletedAt) return;
        dao->softDeleteById(c, id);
    });
}

} // namespace quorvane
