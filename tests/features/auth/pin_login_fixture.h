#pragma once

#include "core/database/app_database.h"
#include "core/providers/database_providers.h"
#include "support/scoped_data_dir.h"
#include "core/providers/selected_business_id.h"
#include "core/state/app_scope.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/staff/domain/staff_repository.h"
#include "features/staff/staff_providers.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

// A real scope over a fresh database, with businesses and staff made through
// the repositories so that their PINs are hashed as in production.
template <typename Base>
class PinLoginFixtureBase : public Base {
protected:
    explicit PinLoginFixtureBase(const AppConfig& config = AppConfig::retail())
        : scope(config, AppScope::Services{&clock, &scheduler, &store, &windowManager}) {}

    BusinessEntity addBusiness(const QString& name) {
        BusinessEntity business;
        business.name = name;
        business.currency = QStringLiteral("USD");
        business.createdAt = clock.now();
        const auto repository = scope[businessRepositoryProvider].read();
        const QString id = repository->create(business).result();
        return repository->getById(id).result().value();
    }

    StaffEntity addStaff(const BusinessEntity& business, const QString& name, const QString& pin,
                         StaffRole role = StaffRole::cashier) {
        return scope[staffRepositoryProvider].read()->create(business.id, name, pin, role).result();
    }

    void disable(const StaffEntity& staff) {
        scope[staffRepositoryProvider].read()->setActive(staff.businessId, false, staff.id).waitForFinished();
    }

    // Every account of the business, the one made with it included.
    void disableAllStaffOf(const BusinessEntity& business) {
        scope[databaseProvider]
            .read()
            ->customStatement(QStringLiteral("UPDATE staff_users SET is_active = 0 WHERE business_id = ?"),
                              {business.id})
            .waitForFinished();
    }

    // PIN checks fail from here on.
    void breakStaffTable() {
        scope[databaseProvider]
            .read()
            ->customStatement(QStringLiteral("ALTER TABLE staff_users RENAME TO staff_users_gone"))
            .waitForFinished();
    }

    // Keeps the database worker busy until released, so that a PIN check
    // started meanwhile is still running when the test looks.
    class DatabaseHold {
    public:
        explicit DatabaseHold(AppDatabase& db)
            : m_gate(std::make_shared<QSemaphore>()) {
            m_done = db.run([gate = m_gate](SqlConnection&) { gate->acquire(); });
        }
        ~DatabaseHold() { release(); }
        void release() {
            if (m_released) return;
            m_released = true;
            m_gate->release();
            m_done.waitForFinished();
        }

    private:
        std::shared_ptr<QSemaphore> m_gate;
        QFuture<void> m_done;
        bool m_released = false;
    };
    std::unique_ptr<DatabaseHold> holdDatabase() {
        return std::make_unique<DatabaseHold>(*scope[databaseProvider].read());
    }

    // Runs the retries of failed live lists until done holds.
    template <typename Predicate>
    bool retryUntil(Predicate done) {
        return waitUntil([&] {
            scheduler.advance(std::chrono::seconds(7));
            return done();
        });
    }

    const std::optional<StaffEntity>& signedIn() { return scope[authSessionProvider].currentStaff(); }

    ScopedDataDir dataDir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    AppScope scope;
};

using PinLoginFixture = PinLoginFixtureBase<::testing::Test>;

} // namespace quorvane::test
