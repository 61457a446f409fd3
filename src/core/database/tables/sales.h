#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct Sale {
    QString id;
    QString businessId;
    double totalAmount = 0.0;
    double discountAmount = 0.0;
    double serviceChargeAmount = 0.0;
    double taxAmount = 0.0;
    double finalAmount = 0.0;
    QString paymentMethod;
    QDateTime createdAt;
    std::optional<QString> userId;
    QString deviceId;
    QString deviceCode;
    qint64 deviceSequence = 0;
    QString saleNumber;
    std::optional<QDateTime> refundedAt;
    std::optional<QString> customerId;
    QString saleType;
    double paidAmount = 0.0;
    double balanceAmount = 0.0;
    QString paymentStatus;
    QString orderStatus;
    std::optional<QString> diningTableName;
    std::optional<qint64> diningTableNumber;
    QString syncStatus;

    QUORVANE_ROW_RECORD(Sale)
};

struct SalesCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<double> totalAmount;
    Value<double> discountAmount;
    Value<double> serviceChargeAmount;
    Value<double> taxAmount;
    Value<double> finalAmount;
    Value<QString> paymentMethod;
    Value<QDateTime> createdAt;
    Value<std::optional<QString>> userId;
    Value<QString> deviceId;
    Value<QString> deviceCode;
    Value<qint64> deviceSequence;
    Value<QString> saleNumber;
    Value<std::optional<QDateTime>> refundedAt;
    Value<std::optional<QString>> customerId;
    Value<QString> saleType;
    Value<double> paidAmount;
    Value<double> balanceAmount;
    Value<QString> paymentStatus;
    Value<QString> orderStatus;
    Value<std::optional<QString>> diningTableName;
    Value<std::optional<qint64>> diningTableNumber;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static SalesCompanion insert(QString businessId, double totalAmount, double finalAmount,
                                 QString paymentMethod, QDateTime createdAt, QString deviceId,
                                 QString deviceCode, qint64 deviceSequence, QString saleNumber) {
        SalesCompanion companion;
        companion.businessId = std::move(businessId);
        companion.totalAmount = std::move(totalAmount);
        companion.finalAmount = std::move(finalAmount);
        companion.paymentMethod = std::move(paymentMethod);
        companion.createdAt = std::move(createdAt);
        companion.deviceId = std::move(deviceId);
        companion.deviceCode = std::move(deviceCode);
        companion.deviceSequence = std::move(deviceSequence);
        companion.saleNumber = std::move(saleNumber);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(SalesCompanion)
};

struct Sales {
    using Row = Sale;
    using Companion = SalesCompanion;
    static constexpr const char* sqlName = "sales";
    static constexpr const char* rowName = "Sale";
    static constexpr const char* companionName = "SalesCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 2> constraints{"UNIQUE(business_id, device_id, device_sequence)",
                                                            "UNIQUE(business_id, sale_number)"};
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::money("total_amount", "totalAmount", &Row::totalAmount, &Companion::totalAmount),
        col::money("discount_amount", "discountAmount", &Row::discountAmount, &Companion::discountAmount)
            .withDefault(sqlDefault::integer(0)),
        col::money("service_charge_amount", "serviceChargeAmount", &Row::serviceChargeAmount,
                   &Companion::serviceChargeAmount)
            .withDefault(sqlDefault::integer(0)),
        col::money("tax_amount", "taxAmount", &Row::taxAmount, &Companion::taxAmount)
            .withDefault(sqlDefault::integer(0)),
        col::money("final_amount", "finalAmount", &Row::finalAmount, &Companion::finalAmount),
        col::text("payment_method", "paymentMethod", &Row::paymentMethod, &Companion::paymentMethod),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("user_id", "userId", &Row::userId, &Companion::userId)
            .withConstraint("REFERENCES staff_users (id) ON DELETE SET NULL"),
        col::text("device_id", "deviceId", &Row::deviceId, &Companion::deviceId)
            .withConstraint("REFERENCES business_devices (id) ON DELETE RESTRICT"),
        col::text("device_code", "deviceCode", &Row::deviceCode, &Companion::deviceCode),
        col::integer("device_sequence", "deviceSequence", &Row::deviceSequence, &Companion::deviceSequence),
        col::text("sale_number", "saleNumber", &Row::saleNumber, &Companion::saleNumber),
        col::dateTime("refunded_at", "refundedAt", &Row::refundedAt, &Companion::refundedAt),
        col::text("customer_id", "customerId", &Row::customerId, &Companion::customerId)
            .withConstraint("REFERENCES customers (id) ON DELETE SET NULL"),
        col::text("sale_type", "saleType", &Row::saleType, &Companion::saleType)
            .withDefault(sqlDefault::text("cash")),
        col::money("paid_amount", "paidAmount", &Row::paidAmount, &Companion::paidAmount)
            .withDefault(sqlDefault::integer(0)),
        col::money("balance_amount", "balanceAmount", &Row::balanceAmount, &Companion::balanceAmount)
            .withDefault(sqlDefault::integer(0)),
        col::text("payment_status", "paymentStatus", &Row::paymentStatus, &Companion::paymentStatus)
            .withDefault(sqlDefault::text("paid")),
        col::text("order_status", "orderStatus", &Row::orderStatus, &Companion::orderStatus)
            .withDefault(sqlDefault::text("closed")),
        col::text("table_name", "diningTableName", &Row::diningTableName, &Companion::diningTableName),
        col::integer("table_number", "diningTableNumber", &Row::diningTableNumber,
                     &Companion::diningTableNumber),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

using SalesTable = TableObject<Sales>;

} // namespace quorvane
