/*
 * Declares the expense repository that works on the application's database. It holds nothing but a
 * reference to that database, so its methods can be called in any order and a new instance needs
 * no setup.
 */
#pragma once

#include "features/expenses/domain/expense_repository.h"

namespace quorvane {

// The forward declaration is enough for a reference, and spares users of this header the
// database's own includes.
class AppDatabase;

class ExpenseRepositoryImpl : public ExpenseRepository {
public:
    explicit ExpenseRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                     DataCallback<QList<ExpenseEntity>> onData,
                                     ErrorCallback onError = {}) override;
    QFuture<QList<ExpenseEntity>> listByBusinessBetween(const QString& businessId, const QDateTime& from,
                                                        const QDateTime& to) override;
    LiveSubscription watchExpenseChanges(const QString& businessId, QObject* context,
                                         DataCallback<quint64> onChange, ErrorCallback onError = {}) override;
    QFuture<QString> create(const QString& businessId, const QString& category, double amount,
                            const QDateTime& expenseDate, const std::optional<QString>& note,
                            const std::optional<QString>& paymentMethod,
                            const std::optional<QString>& userId) override;
    QFuture<void> update(const ExpenseEntity& entity) override;
    QFuture<void> softDelete(const QString& businessId, const QString& id) override;

private:
    // Not owned: the database must outlive the repository.
    AppDatabase& m_db;
};

} // namespace quorvane
