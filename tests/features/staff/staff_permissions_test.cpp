/*
 * Checks which staff role may use which capability, and that a role counts only inside the
 * member's own business. A table of cases feeds one parameterized test, which builds an optional
 * member from the role and business of the row and compares the answer of staffMay with the
 * expected one. A second, smaller test covers staffHasRole, which takes a list of accepted roles
 * where staffMay takes a capability.
 */
#include "features/staff/domain/staff_permissions.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// One row: who asks, which business is open and the expected answer. The name becomes part of the
// generated test name, so it has to be unique in the table and hold just letters, digits and
// underscores.
struct PermissionCase {
    const char* name;
    std::optional<StaffRole> role; // none: nobody signed in
    // Read only when role is set.
    const char* staffBusiness;
    // nullopt means no business is in use; even an admin of shop-1 is then refused.
    std::optional<QString> businessInUse;
    StaffCapability capability;
    bool allowed;
};

// Has to stand above kCases, whose rows copy it while the file's globals are initialised in order.
const QString kShop = QStringLiteral("shop-1");

const PermissionCase kCases[] = {
    {"AdminManagesSettings", StaffRole::admin, "shop-1", kShop, StaffCapability::manageBusinessSettings,
     true},
    {"ManagerMayNotManageSettings", StaffRole::manager, "shop-1", kShop,
     StaffCapability::manageBusinessSettings, false},
    {"ManagerMayNotManageStaff", StaffRole::manager, "shop-1", kShop, StaffCapability::manageStaff, false},
    {"AdminManagesPaymentMethods", StaffRole::admin, "shop-1", kShop, StaffCapability::managePaymentMethods,
     true},
    {"ManagerRefunds", StaffRole::manager, "shop-1", kShop, StaffCapability::refundSales, true},
    {"ManagerEditsOpenOrders", StaffRole::manager, "shop-1", kShop, StaffCapability::editOpenOrders, true},
    {"CashierMayNotRefund", StaffRole::cashier, "shop-1", kShop, StaffCapability::refundSales, false},
    {"ManagerManagesProducts", StaffRole::manager, "shop-1", kShop, StaffCapability::manageProducts, true},
    {"CashierMayNotManageProducts", StaffRole::cashier, "shop-1", kShop, StaffCapability::manageProducts,
     false},
    {"WaiterMayNotAdjustStock", StaffRole::waiter, "shop-1", kShop, StaffCapability::adjustStock, false},
    {"KitchenMayNotManageExpenses", StaffRole::kitchen, "shop-1", kShop, StaffCapability::manageExpenses,
     false},
    {"CashierSeesOnlyOwnSales", StaffRole::cashier, "shop-1", kShop, StaffCapability::viewAllSales, false},
    {"WaiterSeesOnlyOwnSales", StaffRole::waiter, "shop-1", kShop, StaffCapability::viewAllSales, false},
    {"ManagerSeesAllSales", StaffRole::manager, "shop-1", kShop, StaffCapability::viewAllSales, true},
    // The role is right but the member belongs to another business.
    {"AdminOfOtherBusinessRefused", StaffRole::admin, "shop-2", kShop,
     StaffCapability::manageBusinessSettings, false},
    {"AdminWithoutBusinessInUseRefused", StaffRole::admin, "shop-1", std::nullopt,
     StaffCapability::manageStaff, false},
    {"AdminWithEmptyBusinessIdRefused", StaffRole::admin, "", QString(), StaffCapability::manageStaff, false},
    {"NobodySignedInRefused", std::nullopt, "", kShop, StaffCapability::viewStockHistory, false},
};

class StaffPermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(StaffPermissions, AllowsOnlyTheRoleInItsOwnBusiness) {
    const PermissionCase& c = GetParam();
    std::optional<StaffEntity> staff;
    // Without a role staff stays nullopt, which is how the signed-out case reaches staffMay.
    if (c.role)
        staff = StaffEntity{QStringLiteral("s1"), QString::fromUtf8(c.staffBusiness), QStringLiteral("Ana"),
                            *c.role, true};
    EXPECT_EQ(staffMay(staff, c.businessInUse, c.capability), c.allowed);
}

// With the prefix left empty a case is named
// StaffPermissions.AllowsOnlyTheRoleInItsOwnBusiness/ManagerRefunds.
INSTANTIATE_TEST_SUITE_P(, StaffPermissions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StaffRoleCheck, NeedsTheRoleAndTheBusinessInUse) {
    const StaffEntity waiter{QStringLiteral("w1"), kShop, QStringLiteral("Wes"), StaffRole::waiter, true};
    EXPECT_TRUE(staffHasRole(waiter, kShop, {StaffRole::cashier, StaffRole::waiter}));
    EXPECT_FALSE(staffHasRole(waiter, kShop, {StaffRole::admin, StaffRole::manager}));
    // The role is in the list here, so only the business can cause the refusal.
    EXPECT_FALSE(staffHasRole(waiter, QStringLiteral("shop-2"), {StaffRole::waiter}));
    EXPECT_FALSE(staffHasRole(std::nullopt, kShop, {StaffRole::waiter}));
}

} // namespace
} // namespace quorvane::test
