#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct PaymentMethod {
    QString id;
    QString businessId;
    QString name;
    qint64 sortOrder = 0;
    std::optional<QDateTime> deletedAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(PaymentMethod)
};

struct PaymentMethodsCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> name;
    Value<qint64> sortOrder;
    Value<std::optional<QDateTime>> deletedAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static PaymentMethodsCompanion insert(QString businessId, QString name) {
        PaymentMethodsCompanion companion;
        companion.businessId = std::move(businessId);
        companion.name = std::move(name);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(PaymentMethodsCompanion)
};

struct PaymentMethods {
    using Row = PaymentMethod;
    using Companion = PaymentMethodsCompanion;
    static constexpr const char* sqlName = "payment_methods";
    static constexpr const char* rowName = "PaymentMethod";
    static constexpr const char* companionName = "PaymentMethodsCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("name", "name", &Row::name, &Companion::name),
        col::integer("sort_order", "sortOrder", &Row::sortOrder, &Companion::sortOrder)
            .withDefault(sqlDefault::integer(0)),
        col::dateTime("deleted_at", "deletedAt", &Row::deletedAt, &Companion::deletedAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

using PaymentMethodsTable = TableObject<PaymentMethods>;

} // namespace quorvane
