/*
 * Lists the columns of sale_payment_splits and defines the table from them.
 */
#include "core/database/tables/sale_payment_splits.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<SalePaymentSplits> {
    using Row = SalePaymentSplits::Row;
    using Companion = SalePaymentSplits::Companion;
    // Splits go with their sale when it is deleted. The method is stored as plain text with no
    // foreign key, so the schema accepts a name that nothing else defines.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("sale_id", "saleId", &Row::saleId, &Companion::saleId)
            .withConstraint("REFERENCES sales (id) ON DELETE CASCADE"),
        col::text("method_name", "methodName", &Row::methodName, &Companion::methodName),
        col::money("amount", "amount", &Row::amount, &Companion::amount),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

QUORVANE_DEFINE_TABLE(SalePaymentSplits)

} // namespace quorvane
