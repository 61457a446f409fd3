/*
 * Maps the payment_methods table to PaymentMethod and its companion, with each method owned by one
 * business.
 */
#include "core/database/tables/payment_methods.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<PaymentMethods> {
    using Row = PaymentMethods::Row;
    using Companion = PaymentMethods::Companion;
    // sort_order defaults to 0 and nothing makes it unique, so methods added without one tie at 0.
    // deleted_at has no default because its optional field lets a row hold NULL.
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

QUORVANE_DEFINE_TABLE(PaymentMethods)

} // namespace quorvane
