/*
 * Describes a device code held by a business in three forms: BusinessDevice is a complete row, the
 * companion is a partial change-set, and BusinessDevices is the compile-time description that
 * TableObject is instantiated with. Writers start from insert() or an empty companion, set further
 * entries, and leave the rest absent.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct BusinessDevice {
    QString id;
    QString businessId;
    QString deviceCode;
    QDateTime createdAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(BusinessDevice)
};

struct BusinessDevicesCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> deviceCode;
    Value<QDateTime> createdAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static BusinessDevicesCompanion insert(QString businessId, QString deviceCode, QDateTime createdAt) {
        BusinessDevicesCompanion companion;
        companion.businessId = std::move(businessId);
        companion.deviceCode = std::move(deviceCode);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(BusinessDevicesCompanion)
};

struct BusinessDevices {
    using Row = BusinessDevice;
    using Companion = BusinessDevicesCompanion;
    static constexpr const char* sqlName = "business_devices";
    static constexpr const char* rowName = "BusinessDevice";
    static constexpr const char* companionName = "BusinessDevicesCompanion";
    static constexpr const char* primaryKey = "id";
    // The pair is unique, not the code alone: code D1 may stand under two businesses, but a second
    // D1 under the same business breaks the constraint.
    static constexpr std::array<const char*, 1> constraints{"UNIQUE(business_id, device_code)"};
};

using BusinessDevicesTable = TableObject<BusinessDevices>;
extern template class TableObject<BusinessDevices>;

} // namespace quorvane
