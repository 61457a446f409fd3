/*
 * Pairs the fields of the domain expense with the like-named fields of the database row, so that
 * one table of pairs gives the repository its toEntity and toEntities conversions.
 */
#pragma once

#include "core/database/sql/row_mapping.h"
#include "core/database/tables/expenses.h"
#include "features/expenses/domain/expense_entity.h"

namespace quorvane {

struct ExpenseMapper : RowMapping<ExpenseMapper, ExpenseEntity, Expense> {
    // Only what is paired here is carried between row and entity, so a new field of ExpenseEntity
    // needs its pair too.
    static constexpr std::tuple fields{
        mapField(&ExpenseEntity::id, &Expense::id),
        mapField(&ExpenseEntity::businessId, &Expense::businessId),
        mapField(&ExpenseEntity::category, &Expense::category),
        mapField(&ExpenseEntity::amount, &Expense::amount),
        mapField(&ExpenseEntity::expenseDate, &Expense::expenseDate),
        mapField(&ExpenseEntity::note, &Expense::note),
        mapField(&ExpenseEntity::paymentMethod, &Expense::paymentMethod),
        mapField(&ExpenseEntity::userId, &Expense::userId),
        mapField(&ExpenseEntity::createdAt, &Expense::createdAt),
        mapField(&ExpenseEntity::updatedAt, &Expense::updatedAt),
        mapField(&ExpenseEntity::deletedAt, &Expense::deletedAt),
    };
};

} // namespace quorvane
