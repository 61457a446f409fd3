/*
 * Lists the columns of staff_users with their members, defaults and foreign key, and defines the
 * table from that list.
 */
#include "core/database/tables/staff_users.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<StaffUsers> {
    using Row = StaffUsers::Row;
    using Companion = StaffUsers::Companion;
    // The PIN salt and hash are the two columns marked redacted(); keep the mark when an entry is
    // moved or renamed. A user inserted without isActive is active, and deleting the business
    // deletes its users.
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("display_name", "displayName", &Row::displayName, &Companion::displayName),
        col::text("role", "role", &Row::role, &Companion::role),
        col::text("pin_salt", "pinSalt", &Row::pinSalt, &Companion::pinSalt).redacted(),
        col::text("pin_hash", "pinHash", &Row::pinHash, &Companion::pinHash).redacted(),
        col::boolean("is_active", "isActive", &Row::isActive, &Companion::isActive)
            .withDefault(sqlDefault::boolean(true)),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

// Has to follow the specialization above, which it relies on for the columns.
QUORVANE_DEFINE_TABLE(StaffUsers)

} // namespace quorvane
