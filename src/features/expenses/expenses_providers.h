#pragma once

#include "core/providers/database_providers.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/expenses/domain/expense_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<ExpenseRepository> expenseRepositoryProvider;

// Not deleted, newest expense date first.
extern const FamilyDef<QString, QList<ExpenseEntity>> expensesForBusinessProvider;
// Goes up with every change of the expenses (ExpenseRepository::watchExpenseChanges).
extern const FamilyDef<QString, quint64> expenseChangesForBusinessProvider;

} // namespace quorvane
