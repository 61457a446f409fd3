/*
 * Maps the customers table to Customer and its companion, with each customer tied to a business
 * and removed along with it.
 */
#include "core/database/tables/customers.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<Customers> {
    using Row = Customers::Row;
    using Companion = Customers::Companion;
    // phone, email and note carry no default because their fields are std::optional, so a customer
    // without them holds NULL. is_walk_in is a plain bool and so has a default of false, which
    // lets insert() leave it absent.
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

QUORVANE_DEFINE_TABLE(Customers)

} // namespace quorvane
