/*
 * Decides what a signed-in member may do from two facts: the member's business must be the one in
 * use, and the role must be on the list for the capability. Both public checks go through
 * belongsToBusiness first, which also proves that the optional member holds a value before its
 * role is read.
 */
#include "features/staff/domain/staff_permissions.h"

namespace quorvane {

namespace {
bool belongsToBusiness(const std::optional<StaffEntity>& staff, const std::optional<QString>& businessId) {
    // The order matters: both optionals are tested before they are dereferenced. An empty business
    // id matches nobody, even a member whose own id is empty.
    return staff && businessId && !businessId->isEmpty() && staff->businessId == *businessId;
}
} // namespace

QList<StaffRole> rolesAllowedTo(StaffCapability capability) {
    switch (capability) {
    case StaffCapability::manageBusinessSettings:
    case StaffCapability::managePaymentMethods:
    case StaffCapability::manageStaff:
        return {StaffRole::admin};
    case StaffCapability::manageExpenses:
    case StaffCapability::adjustStock:
    case StaffCapability::manageProducts:
    case StaffCapability::viewStockHistory:
    case StaffCapability::refundSales:
    case StaffCapability::editOpenOrders:
        return {StaffRole::admin, StaffRole::manager};
    case StaffCapability::viewAllSales:
        return {StaffRole::admin, StaffRole::manager, StaffRole::kitchen};
    }
    // A value outside the enum gets no roles, so staffMay refuses it.
    return {};
}

bool staffHasRole(const std::optional<StaffEntity>& staff, const std::optional<QString>& businessId,
                  std::initializer_list<StaffRole> roles) {
    if (!belongsToBusiness(staff, businessId)) return false;
    for (const StaffRole role : roles) {
        if (staff->role == role) return true;
    }
    return false;
}

bool staffMay(const std::optional<StaffEntity>& staff, const std::optional<QString>& businessId,
              StaffCapability capability) {
    return belongsToBusiness(staff, businessId) && rolesAllowedTo(capability).contains(staff->role);
}

} // namespace quorvane
