#pragma once

#include "features/staff/domain/staff_entity.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

namespace quorvane {

// What a screen may let the signed-in member do. Each maps to the roles that
// may do it; every screen asks here instead of comparing roles itself.
enum class StaffCapability {
    manageBusinessSettings,
    managePaymentMethods,
    manageStaff,
    manageExpenses,
    adjustStock,
    manageProducts, // prices, availability, deletions of products and categories
    viewStockHistory,
    refundSales,
    editOpenOrders,
    viewAllSales, // cashiers and waiters see only their own sales in some lists
};

QList<StaffRole> rolesAllowedTo(StaffCapability capability);

// True only when a member is signed in, belongs to the business in use and
// has one of the roles. A member of another business (a stale session after
// a business switch) is refused whatever the role; so is any member while no
// business is in use.
bool staffHasRole(const std::optional<StaffEntity>& staff, const std::optional<QString>& businessId,
                  std::initializer_list<StaffRole> roles);

bool staffMay(const std::optional<StaffEntity>& staff, const std::optional<QString>& businessId,
              StaffCapability capability);

} // namespace quorvane
