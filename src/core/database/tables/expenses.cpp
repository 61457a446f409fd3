/*
 * Maps the expenses table to Expense and its companion. Two foreign keys shape what a deletion
 * does: an expense goes with its business but outlives the user it names.
 */
#include "core/database/tables/expenses.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<Expenses> {
    using Row = Expenses::Row;
    using Companion = Expenses::Companion;
    // ON DELETE SET NULL needs user_id to accept NULL, which is why its field is a std::optional;
    // making it a plain QString would clash with that rule. payment_method is free text with no
    // REFERENCES clause, so the schema neither checks it against payment_methods nor changes it
    // when a method goes.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("category", "category", &Row::category, &Companion::category),
        col::money("amount", "amount", &Row::amount, &Companion::amount),
        col::text("note", "note", &Row::note, &Companion::note),
        col::dateTime("expense_date", "expenseDate", &Row::expenseDate, &Companion::expenseDate),
        col::text("payment_method", "paymentMethod", &Row::paymentMethod, &Companion::paymentMethod),
        col::text("user_id", "userId", &Row::userId, &Companion::userId)
            .withConstraint("REFERENCES staff_users (id) ON DELETE SET NULL"),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::dateTime("updated_at", "updatedAt", &Row::updatedAt, &Companion::updatedAt),
        col::dateTime("deleted_at", "deletedAt", &Row::deletedAt, &Companion::deletedAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(Expenses)

} // namespace quorvane
