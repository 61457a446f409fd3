/*
 * Declares the staff accounts of a business: name, role, salt and hash of the PIN, and whether the
 * account is active. The row and companion structs carry the same columns, and StaffUsers connects
 * them to the SQL table. Other tables refer to the id declared here.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct StaffUser {
    QString id;
    QString businessId;
    QString displayName;
    QString role;
    QString pinSalt;
    // Expected to be computed already: nothing here hashes a PIN or checks that the hash belongs
    // to pinSalt, so the two must be written together.
    QString pinHash;
    // False is the start value in C++, while the column default is true.
    bool isActive = false;
    QDateTime createdAt;
    QString syncStatus;

    QUORVANE_ROW_RECORD(StaffUser)
};

struct StaffUsersCompanion {
    Value<QString> id;
    Value<QString> businessId;
    Value<QString> displayName;
    Value<QString> role;
    Value<QString> pinSalt;
    Value<QString> pinHash;
    Value<bool> isActive;
    Value<QDateTime> createdAt;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static StaffUsersCompanion insert(QString businessId, QString displayName, QString role, QString pinSalt,
                                      QString pinHash, QDateTime createdAt) {
        // The first five parameters are all QString, so the compiler does not notice two swapped
        // arguments, such as salt and hash.
        StaffUsersCompanion companion;
        companion.businessId = std::move(businessId);
        companion.displayName = std::move(displayName);
        companion.role = std::move(role);
        companion.pinSalt = std::move(pinSalt);
        companion.pinHash = std::move(pinHash);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(StaffUsersCompanion)
};

struct StaffUsers {
    using Row = StaffUser;
    using Companion = StaffUsersCompanion;
    static constexpr const char* sqlName = "staff_users";
    static constexpr const char* rowName = "StaffUser";
    static constexpr const char* companionName = "StaffUsersCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
};

using StaffUsersTable = TableObject<StaffUsers>;
extern template class TableObject<StaffUsers>;

} // namespace quorvane
