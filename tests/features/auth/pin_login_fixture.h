#pragma once

#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "core/providers/selected_business_id.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/staff/domain/staff_repository.h"
#include "features/staff/staff_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

// The sign-in screen over a real database, with businesses and staff made
// through the repositories so that their PINs are hashed as in production.
template <typename Base>
class PinLoginFixtureBase : public AppScopeTestBase<Base> {
protected:
    explicit PinLoginFixtureBase(const AppConfig& config = AppConfig::retail())
        : AppScopeTestBase<Base>(config) {}

    void disable(const StaffEntity& staff) {
        this->scope[staffRepositoryProvider]
            .read()
            ->setActive(staff.businessId, false, staff.id)
            .waitForFinished();
    }

    // Every account of the business, the one made with it included.
    void disableAllStaffOf(const BusinessEntity& business) {
        this->db()
            .customStatement(QStringLiteral("UPDATE staff_users SET is_active = 0 WHERE business_id = ?"),
                             {business.id})
            .waitForFinished();
    }

    // PIN checks fail from here on.
    void breakStaffTable() {
        this->db()
            .customStatement(QStringLiteral("ALTER TABLE staff_users RENAME TO staff_users_gone"))
            .waitForFinished();
    }

    // Runs the retries of failed live lists until done holds.
    template <typename Predicate>
    bool retryUntil(Predicate done) {
        return waitUntil([&] {
            this->scheduler.advance(std::chrono::seconds(7));
            return done();
        });
    }

    const std::optional<StaffEntity>& signedIn() { return this->scope[authSessionProvider].currentStaff(); }
};

using PinLoginFixture = PinLoginFixtureBase<::testing::Test>;

} // namespace quorvane::test
