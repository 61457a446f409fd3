#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvane {

// Money a business spent outside its sales. Immutable by convention.
struct ExpenseEntity {
    QString id;
    QString businessId;
    QString category; // free text
    double amount = 0;
    QDateTime expenseDate; // when it was incurred, chosen by the user
    std::optional<QString> note;
    std::optional<QString> paymentMethod; // the method's name at the time
    std::optional<QString> userId;        // who recorded it
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> deletedAt;

    // Lets a live list skip a row rewritten with the same values.
    bool operator==(const ExpenseEntity&) const = default;
};

} // namespace quorvane
