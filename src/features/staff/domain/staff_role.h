#pragma once

#include <QString>

namespace quorvane {

// What a staff member may do; stored in staff_users.role by its name.
enum class StaffRole { admin, manager, cashier, waiter, kitchen };

inline QString staffRoleName(StaffRole role) {
    switch (role) {
    case StaffRole::admin:
        return QStringLiteral("admin");
    case StaffRole::manager:
        return QStringLiteral("manager");
    case StaffRole::cashier:
        return QStringLiteral("cashier");
    case StaffRole::waiter:
        return QStringLiteral("waiter");
    case StaffRole::kitchen:
        return QStringLiteral("kitchen");
    }
    return QStringLiteral("cashier");
}

} // namespace quorvane
