/*
 * Maps the sales table: each entry of the tuple joins an SQL column to one member of Sale and one
 * of SalesCompanion, and adds the default or foreign key that belongs to it. Row and companion are
 * thus described by one list, and a column added to just one of the structs does not compile here.
 * The macro at the end defines the table from this list.
 */
#include "core/database/tables/sales.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

// C++ wants an explicit specialization declared before the first use that would instantiate the
// template for Sales, so this has to stay above the macro.
template <>
struct TableColumns<Sales> {
    using Row = Sales::Row;
    using Companion = Sales::Companion;
    // Deleting a business deletes its sales. Deleting a staff user or customer keeps the sale and
    // sets the reference to NULL, which is why userId and customerId are std::optional. A device
    // that has sales cannot be deleted. Entries left out on insert become 0 for the discount,
    // service charge, tax, paid and balance amounts, "cash" for the type, and "paid", "closed" and
    // "pending" for the payment, order and sync status. SQL text must use table_name and
    // table_number, although the members are called diningTableName and diningTableNumber.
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

// Supplies the table that the header declares extern.
QUORVANE_DEFINE_TABLE(Sales)

} // namespace quorvane
