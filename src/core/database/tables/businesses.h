#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

// The pairing code a business holds until one is made.
inline constexpr const char kPlaceholderSyncCode[] = "000000";

struct BusinessesData {
    QString id;
    QString name;
    std::optional<QString> logo;
    std::optional<QString> phone;
    std::optional<QString> address;
    QString currency;
    bool blockSaleWhenOutOfStock = false;
    bool discountEnabled = false;
    bool allowCreditSales = false;
    QString discountMode;
    double discountValue = 0.0;
    double taxPercent = 0.0;
    double serviceChargePercent = 0.0;
    qint64 minStockQuantityAlert = 0;
    bool syncEnabled = false;
    QString syncCode;
    std::optional<QString> recoveryCodeHash;
    std::optional<QDateTime> recoveryCodeAcknowledgedAt;
    QString syncStatus;
    QDateTime createdAt;

    QUORVANE_ROW_RECORD(BusinessesData)
};

struct BusinessesCompanion {
    Value<QString> id;
    Value<QString> name;
    Value<std::optional<QString>> logo;
    Value<std::optional<QString>> phone;
    Value<std::optional<QString>> address;
    Value<QString> currency;
    Value<bool> blockSaleWhenOutOfStock;
    Value<bool> discountEnabled;
    Value<bool> allowCreditSales;
    Value<QString> discountMode;
    Value<double> discountValue;
    Value<double> taxPercent;
    Value<double> serviceChargePercent;
    Value<qint64> minStockQuantityAlert;
    Value<bool> syncEnabled;
    Value<QString> syncCode;
    Value<std::optional<QString>> recoveryCodeHash;
    Value<std::optional<QDateTime>> recoveryCodeAcknowledgedAt;
    Value<QString> syncStatus;
    Value<QDateTime> createdAt;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static BusinessesCompanion insert(QString name, QDateTime createdAt) {
        BusinessesCompanion companion;
        companion.name = std::move(name);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(BusinessesCompanion)
};

struct Businesses {
    using Row = BusinessesData;
    using Companion = BusinessesCompanion;
    static constexpr const char* sqlName = "businesses";
    static constexpr const char* rowName = "BusinessesData";
    static constexpr const char* companionName = "BusinessesCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("name", "name", &Row::name, &Companion::name),
        col::text("logo", "logo", &Row::logo, &Companion::logo),
        col::text("phone", "phone", &Row::phone, &Companion::phone),
        col::text("address", "address", &Row::address, &Companion::address),
        col::text("currency", "currency", &Row::currency, &Companion::currency)
            .withDefault(sqlDefault::text("USD")),
        col::boolean("block_sale_when_out_of_stock", "blockSaleWhenOutOfStock", &Row::blockSaleWhenOutOfStock,
                     &Companion::blockSaleWhenOutOfStock)
            .withDefault(sqlDefault::boolean(true)),
        col::boolean("discount_enabled", "discountEnabled", &Row::discountEnabled,
                     &Companion::discountEnabled)
            .withDefault(sqlDefault::boolean(false)),
        col::boolean("allow_credit_sales", "allowCreditSales", &Row::allowCreditSales,
                     &Companion::allowCreditSales)
            .withDefault(sqlDefault::boolean(false)),
        col::text("discount_mode", "discountMode", &Row::discountMode, &Companion::discountMode)
            .withDefault(sqlDefault::text("seller")),
        col::money("discount_value", "discountValue", &Row::discountValue, &Companion::discountValue)
            .withDefault(sqlDefault::integer(0)),
        col::real("tax_percent", "taxPercent", &Row::taxPercent, &Companion::taxPercent)
            .withDefault(sqlDefault::real(0.0)),
        col::real("service_charge_percent", "serviceChargePercent", &Row::serviceChargePercent,
                  &Companion::serviceChargePercent)
            .withDefault(sqlDefault::real(0.0)),
        col::integer("min_stock_quantity_alert", "minStockQuantityAlert", &Row::minStockQuantityAlert,
                     &Companion::minStockQuantityAlert)
            .withDefault(sqlDefault::integer(10)),
        col::boolean("sync_enabled", "syncEnabled", &Row::syncEnabled, &Companion::syncEnabled)
            .withDefault(sqlDefault::boolean(false)),
        col::text("sync_code", "syncCode", &Row::syncCode, &Companion::syncCode)
            .withDefault(sqlDefault::text(kPlaceholderSyncCode))
            .redacted(),
        col::text("recovery_code_hash", "recoveryCodeHash", &Row::recoveryCodeHash,
                  &Companion::recoveryCodeHash)
            .redacted(),
        col::dateTime("recovery_code_acknowledged_at", "recoveryCodeAcknowledgedAt",
                      &Row::recoveryCodeAcknowledgedAt, &Companion::recoveryCodeAcknowledgedAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
    };
};

using BusinessesTable = TableObject<Businesses>;

} // namespace quorvane
