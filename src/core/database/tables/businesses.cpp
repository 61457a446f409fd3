/*
 * Maps the businesses table, the parent that devices, categories, customers, expenses, payment
 * methods and products point to through business_id. Each entry pairs an SQL name and a camelCase
 * name with a row field and a companion entry. The columns with no default, no generated id and no
 * optional field are name and created_at, the same two that insert() asks for.
 */
#include "core/database/tables/businesses.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

// A field renamed in the header must be renamed here too, since each entry takes its address; the
// SQL name can stay as it is.
template <>
struct TableColumns<Businesses> {
    using Row = Businesses::Row;
    using Companion = Businesses::Companion;
    // These defaults belong to the schema and differ from the initialisers in BusinessesData:
    // block_sale_when_out_of_stock defaults to true and min_stock_quantity_alert to 10, where the
    // struct starts at false and 0. discount_value uses col::money although its field is a double
    // like the two percentages, which use col::real, so the field type alone does not settle the
    // column kind. sync_code takes its default from the header's constant.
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

QUORVANE_DEFINE_TABLE(Businesses)

} // namespace quorvane
