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
    QString syncStatus;

    QUORVANE_ROW_RECORD(Customer)
};

struct CustomersCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> name;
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
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("name", "name", &Row::name, &Companion::name),
        col::text("phone", "phone", &Row::phone, &Companion::phone),
        col::text("email", "email", &Row::email, &Companion::email),
        col::text("note", "note", &Row::note, &Companion::note),
        col::boolean("is_walk_in", "isWalkIn", &Row::isWalkIn, &Companion::isWalkIn)
            .withDefault(sqlDefault::boolean(false)),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

using CustomersTable = TableObject<Customers>;

} // namespace quorvane
