/*
 * Defines how a scope obtains the expense repository and the two live values built on it. Both
 * families are keyed by business id and start a watch on the repository, whose results go into the
 * sink. The sink supplies the context and both callbacks, so data and errors take the same way
 * out.
 */
#include "features/expenses/expenses_providers.h"

#include "features/expenses/data/expense_repository_impl.h"

namespace quorvane {

const RepositoryDef<ExpenseRepository> expenseRepositoryProvider{
    "expenseRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, expenseRepositoryProvider,
                              [](AppDatabase& db) { return new ExpenseRepositoryImpl(db); });
    }};

const FamilyDef<QString, QList<ExpenseEntity>> expensesForBusinessProvider{
    "expensesForBusinessProvider", [](AppScope& scope) {
        // The id handed to the lambda is the family's key, so each business has a watch of its
        // own.
        return liveListOver(scope, expensesForBusinessProvider, expenseRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchByBusiness(id, sink.context(), sink.dataCallback(),
                                                         sink.errorCallback());
                            });
    }};

const FamilyDef<QString, quint64> expenseChangesForBusinessProvider{
    "expenseChangesForBusinessProvider", [](AppScope& scope) {
        // The value is a bare count and no list: whoever listens has to load the expenses it needs
        // when the count moves.
        return liveListOver(scope, expenseChangesForBusinessProvider, expenseRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchExpenseChanges(id, sink.context(), sink.dataCallback(),
                                                             sink.errorCallback());
                            });
    }};

} // namespace quorvane
