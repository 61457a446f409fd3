#pragma once

#include "core/database/tables/expenses.h"
#include "features/expenses/domain/expense_entity.h"

namespace quorvane {

struct ExpenseMapper {
    // The row keeps note before expense_date, the entity the other way round.
    static ExpenseEntity toEntity(const Expense& row) {
        ExpenseEntity entity;
        entity.id = row.id;
        entity.businessId = row.businessId;
        entity.category = row.category;
        entity.amount = row.amount;
        entity.expenseDate = row.expenseDate;
        entity.note = row.note;
        entity.paymentMethod = row.paymentMethod;
        entity.userId = row.userId;
        entity.createdAt = row.createdAt;
        entity.updatedAt = row.updatedAt;
        entity.deletedAt = row.deletedAt;
        return entity;
    }
};

} // namespace quorvane
