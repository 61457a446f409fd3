#pragma once

#include "core/state/live_source.h"
#include "features/expenses/domain/expense_entity.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

class ExpenseRepository {
public:
    virtual ~ExpenseRepository() = default;

    // Live expenses of the business, newest expense date first.
    virtual LiveSubscription watchByBusiness(const QString& businessId, QObject* context,
                                             DataCallback<QList<ExpenseEntity>> onData,
                                             ErrorCallback onError = {}) = 0;
    // The live expenses of the business with from <= expense date < to,
    // newest expense date first, read once.
    virtual QFuture<QList<ExpenseEntity>>
    listByBusinessBetween(const QString& businessId, const QDateTime& from, const QDateTime& to) = 0;
    // A count that goes up with every committed change of the expenses (of
    // any business): for a screen that reloads its own period on a change
    // without holding every expense.
    virtual LiveSubscription watchExpenseChanges(const QString& businessId, QObject* context,
                                                 DataCallback<quint64> onChange,
                                                 ErrorCallback onError = {}) = 0;
    // Fails with DataFailure "Category is required" or "Amount must be
    // greater than zero"; a blank note is stored as none. Returns the new id.
    virtual QFuture<QString> create(const QString& businessId, const QString& category, double amount,
                                    const QDateTime& expenseDate, const std::optional<QString>& note,
                                    const std::optional<QString>& paymentMethod,
                                    const std::optional<QString>& userId) = 0;
    // Same checks; stamps the update time.
    virtual QFuture<void> update(const ExpenseEntity& entity) = 0;
    // Only a live expense of that business; anything else does nothing.
    virtual QFuture<void> softDelete(const QString& businessId, const QString& id) = 0;
};

} // namespace quorvane
