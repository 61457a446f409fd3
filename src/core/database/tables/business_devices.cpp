/*
 * Binds each business_devices column to a row field and to the companion entry of the same name,
 * under one SQL name and one camelCase name.
 */
#include "core/database/tables/business_devices.h"

#include "core/database/sql/table_impl.h"

namespace quorvane {

template <>
struct TableColumns<BusinessDevices> {
    using Row = BusinessDevices::Row;
    using Companion = BusinessDevices::Companion;
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("business_id", "businessId", &Row::businessId, &Companion::businessId)
            .withConstraint("REFERENCES businesses (id) ON DELETE CASCADE"),
        col::text("device_code", "deviceCode", &Row::deviceCode, &Companion::deviceCode),
        col::dateTime("created_at", "createdAt", &Row::createdAt, &Companion::createdAt),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

// Keep this below the specialisation: C++ wants it declared before any use that would instantiate
// the primary template.
QUORVANE_DEFINE_TABLE(BusinessDevices)

} // namespace quorvane
