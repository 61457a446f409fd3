/*
 * Models a customer of one business as a complete row and as a change-set, joined by Customers,
 * whose two aliases let generic table code find both. The contact fields are optional in the row
 * and doubly optional in the companion.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct Customer {
    QString id;
    QString businessId;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> note;
    bool isWalkIn = false;
    QDateTime createdAt;
    // Holds the text form of SyncStatus. In a default-constructed row it is a null string, which
    // syncStatusFromText() turns into std::nullopt, not into pending.
    QString syncStatus;

    QUORVANE_ROW_RECORD(Customer)
};

struct CustomersCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> name;
    // Leave this absent to keep the stored phone number; assign std::nullopt to clear it.
    Value<std::optional<QString>> phone;
    Value<std::optional<QString>> email;
    Value<std::optional<QString>> note;
    Value<bool> isWalkIn;
    Value<QDateTime> createdAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static CustomersCompanion insert(QString businessId, QString name, QDateTime createdAt) {
        CustomersCompanion companion;
        companion.businessId = std::move(businessId);
        companion.name = std::move(name);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(CustomersCompanion)
};

struct Customers {
    using Row = Customer;
    using Companion = CustomersCompanion;
    static constexpr const char* sqlName = "customers";
    static constexpr const char* rowName = "Customer";
    static constexpr const char* companionName = "CustomersCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
};

using CustomersTable = TableObject<Customers>;
extern template class TableObject<Customers>;

} // namespace quorvane
