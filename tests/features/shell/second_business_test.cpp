/*
 * Tries six operations in an owner's second business as four members, and checks that the owner's
 * account there may do each while the others may not. The fixture's operation methods build the
 * screen's controller or editor for the member and business the session holds, and return whether
 * the member was let through. Each member signs in on the first business before the second is
 * selected, and the session must settle there before an operation runs. The other tests move the
 * owner between the businesses, with and without a PIN change.
 */
#include "features/shell/presentation/auth_shell_session.h"

#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "features/auth/auth_providers.h"
#include "features/business/presentation/business_settings_controller.h"
#include "features/categories/categories_providers.h"
#include "features/customers/customers_providers.h"
#include "features/customers/presentation/customer_editor.h"
#include "features/expenses/expenses_providers.h"
#include "features/expenses/presentation/expense_editor.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/payment_method_editor.h"
#include "features/products/presentation/product_form_controller.h"
#include "features/products/products_providers.h"
#include "features/sales/sales_providers.h"
#include "features/staff/presentation/staff_management_controller.h"
#include "support/app_scope_fixture.h"
#include "support/task_outcome.h"
#include "support/wait.h"

#include <qcoro/qcorotask.h>

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

AppLocalizations english() {
    return AppLocalizations(AppLanguage::en);
}

// Two businesses of one owner: the second added later, so it holds a copy of
// the owner's account. The shell's session follows the business in use; each
// operation runs as its screen runs it, for the member that session holds.
class SecondBusinessTest : public AppScopeTest {
public:
    void SetUp() override {
        // The first business has to exist before the second, which takes its copy of the owner's
        // account from there. The session comes last, as it reads the signed-in member and the
        // business in use from the scope.
        first = addBusiness(QStringLiteral("Corner Shop"), QStringLiteral("Ada"), QStringLiteral("1234"));
        second = addShop(QStringLiteral("Cafe Blue"));
        session = std::make_unique<AuthShellSession>(scope[authSessionProvider],
                                                     scope[effectiveBusinessIdProvider]);
    }
    void TearDown() override { session.reset(); }

    // Signs the member in on the first business, then makes the second the
    // one in use; asking for it again waits for the session to settle there.
    void useSecondBusinessAs(const StaffEntity& member) {
        // In the table test the previous case left the second business selected. Without this step
        // the member would sign in there and the move to the second business would be no switch.
        scope[selectedBusinessIdProvider].set(first.businessId);
        scope[authSessionProvider].login(member);
        scope[selectedBusinessIdProvider].set(second.id);
        // ASSERT_TRUE returns from the enclosing function, so this helper and settle() have to
        // return void. The matching id alone does not show that the member has been resolved,
        // hence the settle() after it.
        ASSERT_TRUE(waitUntil([&] { return session->effectiveBusinessId() == second.id; }));
        settle();
    }
    void settle() { ASSERT_FALSE(finish(scope[authSessionProvider].useBusiness(businessId())).failure); }
    std::optional<StaffEntity> staff() const { return session->currentStaff(); }
    QString businessId() const { return session->effectiveBusinessId().value_or(QString()); }

    // As in the four writing operations below, staff() goes in as a callback, so the member is
    // looked up when asked for and not when the controller is built. Nothing is written here.
    bool businessSettings() {
        BusinessSettingsController::Dependencies deps;
        deps.currentStaff = [this] { return staff(); };
        return BusinessSettingsController(std::move(deps), second, english()).mayManage();
    }
    // The business id, unlike the member, is read once while the editor is built, so the session
    // must already be on the second business. waitFor runs an event loop until the coroutine ends
    // and returns its result.
    bool paymentMethods() {
        auto& repository = scope[paymentMethodRepositoryProvider];
        PaymentMethodEditor editor(
            {[&repository] { return repository.read(); }, [this] { return staff(); }, businessId()},
            english());
        return QCoro::waitFor(editor.add(QStringLiteral("Voucher")));
    }
    bool customers() {
        auto& repository = scope[customerRepositoryProvider];
        CustomerEditor editor({[&repository] { return repository.read(); }, [this] { return staff(); },
                               [this] { return clock.now(); }, businessId()},
                              english());
        return QCoro::waitFor(editor.save(
            CustomerForm{.name = QStringLiteral("Nia"), .phone = {}, .email = {}, .note = {}}, std::nullopt));
    }
    bool expenses() {
        auto& repository = scope[expenseRepositoryProvider];
        ExpenseEditor editor(
            {[&repository] { return repository.read(); }, [this] { return staff(); }, businessId()},
            english());
        ExpenseForm form = expenseFormFor(std::nullopt, clock.now());
        form.category = QStringLiteral("Rent");
        form.amountText = QStringLiteral("40");
        return QCoro::waitFor(editor.save(form, std::nullopt));
    }
    bool products() {
        ProductFormController controller({scope[productRepositoryProvider].read(),
                                          scope[categoryRepositoryProvider].read(), clock,
                                          [this] { return staff(); }, businessId()},
                                         english());
        ProductFormInput input;
        input.name = QStringLiteral("Flat white");
        input.priceText = QStringLiteral("3.50");
        return QCoro::waitFor(controller.save(input, std::nullopt));
    }
    // The page the controller picks is the answer: only Page::staff counts as allowed, so the
    // notice page for a member who is not an administrator gives false.
    bool staffList() {
        StaffManagementController controller(scope[staffRepositoryProvider],
                                             scope[allStaffForBusinessProvider], *session);
        return controller.page() == StaffManagementController::Page::staff;
    }
    // A cash sale of one new product; the sale's id.
    QString sell() {
        ProductEntity tea;
        tea.businessId = businessId();
        tea.name = QStringLiteral("Tea");
        tea.price = 2;
        tea.createdAt = tea.updatedAt = clock.now();
        const QString teaId = scope[productRepositoryProvider].read()->create(tea).result();
        // The line's 2 and 1 multiply to 2, the amount paid in cash. The user id is that of the
        // session's member at this moment, or none when nobody is signed in.
        SaleDraft draft{.businessId = businessId(),
                        .lines = {CartLine{teaId, tea.name, 2, 1}},
                        .payments = {{QStringLiteral("Cash"), 2}},
                        .saleType = QStringLiteral("cash"),
                        .userId = staff() ? std::optional(staff()->id) : std::nullopt};
        return scope[salesRepositoryProvider].read()->completeSale(draft).result();
    }

    FirstBusinessSetupResult first;
    BusinessEntity second;
    std::unique_ptr<AuthShellSession> session;
};

struct OperationCase {
    const char* name;
    bool (SecondBusinessTest::*run)();
};

const OperationCase kOperations[] = {
    {"business settings", &SecondBusinessTest::businessSettings},
    {"payment methods", &SecondBusinessTest::paymentMethods},
    {"customers", &SecondBusinessTest::customers},
    {"expenses", &SecondBusinessTest::expenses},
    {"products", &SecondBusinessTest::products},
    {"staff", &SecondBusinessTest::staffList},
};

// The member comes from a function because the account can be created only inside a running test,
// once SetUp has made the first business.
struct MemberCase {
    const char* who;
    // Who signs in on the first business.
    std::function<StaffEntity(SecondBusinessTest&)> member;
    bool mayWorkInSecond;
};

const MemberCase kMembers[] = {
    {"the owner", [](SecondBusinessTest& t) { return t.first.admin; }, true},
    {"a cashier of the first business",
     [](SecondBusinessTest& t) {
         return t.addStaff(t.first.businessId, QStringLiteral("Cy"), QStringLiteral("5555"));
     },
     false},
    {"a manager of the first business",
     [](SecondBusinessTest& t) {
         return t.addStaff(t.first.businessId, QStringLiteral("Mo"), QStringLiteral("6666"),
                           StaffRole::manager);
     },
     false},
    // Only the earliest administrator was copied into the second business.
    {"a later administrator of the first business",
     [](SecondBusinessTest& t) {
         return t.addStaff(t.first.businessId, QStringLiteral("Al"), QStringLiteral("7777"),
                           StaffRole::admin);
     },
     false},
};

} // namespace

TEST_F(SecondBusinessTest, TheOwnerWorksInTheSecondBusinessAndNoOtherMemberGainsRightsThere) {
    for (const MemberCase& member : kMembers) {
        // Called once per member, outside the inner loop; inside it, the same person would be
        // added again for each of the six operations.
        const StaffEntity signedIn = member.member(*this);
        for (const OperationCase& operation : kOperations) {
            SCOPED_TRACE(std::string(member.who) + ": " + operation.name);
            useSecondBusinessAs(signedIn);
            // A member without an account in the second business stays signed in: staff() has a
            // value, but its businessId is not the second's. Being signed in is therefore not
            // enough to be let through.
            ASSERT_TRUE(staff());
            EXPECT_EQ(staff()->businessId == second.id, member.mayWorkInSecond);
            EXPECT_EQ((this->*operation.run)(), member.mayWorkInSecond);
        }
    }
    // ?1 is the same bound id in all four subqueries, so one argument serves them. Business
    // settings and the staff page write nothing and are left out. The owner gives 1 + 1 + 1 + 1 =
    // 4; one write let through for another member would make it 5.
    const QString writtenInSecond = QStringLiteral(
        "SELECT (SELECT count(*) FROM payment_methods WHERE business_id = ?1 AND name = 'Voucher')"
        " + (SELECT count(*) FROM customers WHERE business_id = ?1 AND name = 'Nia')"
        " + (SELECT count(*) FROM expenses WHERE business_id = ?1)"
        " + (SELECT count(*) FROM products WHERE business_id = ?1 AND name = 'Flat white')");
    // Only the owner's four writes, one of each.
    EXPECT_EQ(db().customSelect(writtenInSecond, {second.id}).result().value(0).value(0).toInt(), 4);
}

TEST_F(SecondBusinessTest, TheSessionFollowsTheOwnerBackAndForthAndSurvivesARestart) {
    const StaffEntity owner = first.admin;
    useSecondBusinessAs(owner);
    const StaffEntity copy = staff().value();
    EXPECT_NE(copy.id, owner.id);
    EXPECT_EQ(copy.displayName, owner.displayName);
    EXPECT_EQ(copy.role, StaffRole::admin);
    // Sales there are booked to the owner's account there.
    const QString saleId = sell();
    EXPECT_EQ(db().customSelect("SELECT user_id FROM sales WHERE id = ?", {saleId}).result()[0].value(0),
              copy.id);
    // A restart finds the member of the business last in use.
    EXPECT_EQ(store.getString(AuthSessionNotifier::kBusinessIdKey), second.id);
    EXPECT_EQ(store.getString(AuthSessionNotifier::kStaffIdKey), copy.id);

    scope[selectedBusinessIdProvider].set(first.businessId);
    // The switch may finish after set() has returned, so the test waits for the owner's id, and
    // checks that there is a member before reading it.
    ASSERT_TRUE(waitUntil([&] { return staff() && staff()->id == owner.id; }));
    EXPECT_EQ(store.getString(AuthSessionNotifier::kStaffIdKey), owner.id);
}

TEST_F(SecondBusinessTest, AChangedPinPartsTheTwoAccounts) {
    const StaffEntity owner = first.admin;
    useSecondBusinessAs(owner);
    const StaffEntity copy = staff().value();
    // Only the second business's account gets the new PIN. The change has to be finished before
    // the switch back, whose outcome depends on it.
    scope[staffRepositoryProvider]
        .read()
        ->changePin(second.id, QStringLiteral("9999"), copy.id)
        .waitForFinished();

    scope[selectedBusinessIdProvider].set(first.businessId);
    settle();
    // The first business is in use, but the session still holds the second's account, where in the
    // previous test the owner's own account took over. The refused members of the table test are
    // in the same state.
    EXPECT_EQ(staff()->id, copy.id);
    EXPECT_EQ(businessId(), first.businessId);
}
