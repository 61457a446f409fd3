/*
 * Models a payment method that a business offers, as a complete row, a change-set and the
 * description that binds them to the payment_methods table. Rows carry a sort position and an
 * optional deletion time.
 */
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
    // rowid stands apart from the other entries: neither PaymentMethod nor the column list has a
    // counterpart for it.
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static PaymentMethodsCompanion insert(QString businessId, QString name) {
        // Takes no timestamp, unlike the insert() of the other tables here, because this table has
        // no created_at column.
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
    // Names may repeat within a business, since no table-wide constraint forbids it.
    static constexpr std::array<const char*, 0> constraints{};
};

using PaymentMethodsTable = TableObject<PaymentMethods>;
extern template class TableObject<PaymentMethods>;

} // namespace quorvane
