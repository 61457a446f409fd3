/*
 * Lists, writes and soft-deletes expenses; one shared condition keeps deleted rows out of the
 * lists, while a lookup by id still finds them. An update that carries an id and a date, and every
 * soft deletion, first takes its date from editDateAfterHeld. That reads the stored updated_at on
 * the same connection, so it must run before the row is written.
 */
#include "core/database/daos/expense_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/edit_dates.h"

namespace quorvane {

namespace {

const QString kLiveOfBusiness = QStringLiteral("business_id = ? AND deleted_at IS NULL");
// Expenses of one date newest entered first, then by id: one order on every
// terminal, where rowid is only this database's insertion order.
const QString kNewestDateFirst = QStringLiteral("expense_date DESC, created_at DESC, id DESC");

// Dates are stored in whole seconds: a bound between two seconds moves up to
// the next, so "at or after" and "before" keep their meaning.
qint64 storedBound(const QDateTime& time) {
    // Rounds up: 1500 ms gives 2 and 2000 ms stays 2. Before 1970 the remainder is negative and
    // the division already cuts towards zero, so -1500 ms gives -1, also the next second up.
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms / 1000 + (ms % 1000 > 0 ? 1 : 0);
}

} // namespace

LiveQuerySubscription ExpenseDao::watchByBusiness(const QString& businessId, QObject* context,
                                                  RowsCallback<Expense> onData, ErrorCallback onError) const {
    return m_db.expenses().watch(kLiveOfBusiness, {businessId}, kNewestDateFirst, context, std::move(onData),
                                 std::move(onError));
}

QList<Expense> ExpenseDao::listByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.expenses().select(c, ofBusiness(businessId));
}

TableQuery ExpenseDao::ofBusiness(const QString& businessId) {
    return {kLiveOfBusiness, {businessId}, kNewestDateFirst, -1};
}

TableQuery ExpenseDao::ofBusinessBetween(const QString& businessId, const QDateTime& from,
                                         const QDateTime& to) {
    // Both bounds round the same way, so adjoining ranges neither overlap nor leave a gap: an end
    // and a start of 1500 ms both become 2.
    return {kLiveOfBusiness + QStringLiteral(" AND expense_date >= ? AND expense_date < ?"),
            {businessId, QVariant::fromValue(storedBound(from)), QVariant::fromValue(storedBound(to))},
            kNewestDateFirst,
            -1};
}

std::optional<Expense> ExpenseDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.expenses().selectOne(c, QStringLiteral("id = ?"), {id});
}

qint64 ExpenseDao::insertExpense(SqlConnection& c, const ExpensesCompanion& companion) const {
    return m_db.expenses().insert(c, companion);
}

bool ExpenseDao::updateExpense(SqlConnection& c, const ExpensesCompanion& companion) const {
    // With no id there is no held row to compare with, and with no updatedAt no date to move.
    if (!companion.id.present() || !companion.updatedAt.present())
        return m_db.expenses().replace(c, companion);
    ExpensesCompanion dated = companion;
    dated.updatedAt =
        editDateAfterHeld(c, m_db.expenses().sqlName(), companion.id.value(), companion.updatedAt.value());
    return m_db.expenses().replace(c, dated);
}

int ExpenseDao::softDeleteById(SqlConnection& c, const QString& id) const {
    // For an id that is not in the table this is just the clock's time, and the write below
    // matches no row.
    const QDateTime now = editDateAfterHeld(c, m_db.expenses().sqlName(), id, m_db.clock().now());
    ExpensesCompanion change;
    change.updatedAt = now;
    change.deletedAt = std::optional<QDateTime>(now);
    return m_db.expenses().write(c, change, QStringLiteral("id = ?"), {id});
}

} // namespace quorvane
