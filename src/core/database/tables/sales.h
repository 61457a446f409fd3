/*
 * Declares the head record of a sale: its amounts, its payment and order state, the device that
 * made it, and optional links to a staff user, a customer and a dining table. Sale is the row,
 * SalesCompanion the set of values for a write, and Sales the tag that leads TableObject to both.
 * Items and payment splits are kept in tables of their own that refer to the id here.
 */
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
    // The schema does not tie the amounts to one another, so whoever writes a sale must pass a
    // final amount that agrees with total, discount, service charge and tax.
    double finalAmount = 0.0;
    QString paymentMethod;
    QDateTime createdAt;
    // Becomes NULL when the staff user is deleted, so readers must cope with a sale that has no
    // user.
    std::optional<QString> userId;
    QString deviceId;
    QString deviceCode;
    // Counts within one device of one business; see the unique constraints on Sales.
    qint64 deviceSequence = 0;
    QString saleNumber;
    // Has no default and is not set by insert(), so a new sale has NULL here unless the caller
    // fills it.
    std::optional<QDateTime> refundedAt;
    std::optional<QString> customerId;
    QString saleType;
    double paidAmount = 0.0;
    double balanceAmount = 0.0;
    QString paymentStatus;
    QString orderStatus;
    // Name and number are stored in the sale without a foreign key to restaurant_tables, so
    // renaming or deleting a dining table leaves them as they were.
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
        // Paid and balance amounts are not among the parameters; unless the caller sets them on
        // the result, both are stored as 0.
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
    // Device A of a business can use sequence 7 once, and device B can use 7 too, but their sale
    // numbers must still differ within that business. A repeated insert of the same sale therefore
    // fails, even with a new id.
    static constexpr std::array<const char*, 2> constraints{"UNIQUE(business_id, device_id, device_sequence)",
                                                            "UNIQUE(business_id, sale_number)"};
};

using SalesTable = TableObject<Sales>;
extern template class TableObject<Sales>;

} // namespace quorvane
