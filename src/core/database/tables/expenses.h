/*
 * Models money spent by a business. Expense is the complete row, ExpensesCompanion the change-set,
 * and Expenses the description that TableObject works from. expenseDate is kept apart from
 * createdAt, so an expense can be entered on a later day than the one it belongs to.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct Expense {
    QString id;
    QString businessId;
    QString category;
    double amount = 0.0;
    std::optional<QString> note;
    QDateTime expenseDate;
    std::optional<QString> paymentMethod;
    std::optional<QString> userId;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Empty means no deletion time is recorded; the row itself can exist either way.
    std::optional<QDateTime> deletedAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(Expense)
};

struct ExpensesCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> category;
    Value<double> amount;
    Value<std::optional<QString>> note;
    Value<QDateTime> expenseDate;
    Value<std::optional<QString>> paymentMethod;
    Value<std::optional<QString>> userId;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
    // To clear a recorded deletion time, assign std::nullopt; an absent entry would leave the old
    // time in place.
    Value<std::optional<QDateTime>> deletedAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static ExpensesCompanion insert(QString businessId, QString category, double amount,
                                    QDateTime expenseDate, QDateTime createdAt, QDateTime updatedAt) {
        // Neither timestamp column has a default, so the caller supplies both createdAt and
        // updatedAt even for a new row.
        ExpensesCompanion companion;
        companion.businessId = std::move(businessId);
        companion.category = std::move(category);
        // Moving a double is a plain copy. An amount of 0.0 is still marked present, so zero is
        // not mistaken for a missing amount.
        companion.amount = std::move(amount);
        companion.expenseDate = std::move(expenseDate);
        companion.createdAt = std::move(createdAt);
        companion.updatedAt = std::move(updatedAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(ExpensesCompanion)
};

struct Expenses {
    using Row = Expense;
    using Companion = ExpensesCompanion;
    static constexpr const char* sqlName = "expenses";
    static constexpr const char* rowName = "Expense";
    static constexpr const char* companionName = "ExpensesCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
};

using ExpensesTable = TableObject<Expenses>;
extern template class TableObject<Expenses>;

} // namespace quorvane
