#pragma once

#include "core/database/app_database.h"
#include "core/diagnostics/crash_logger.h"
#include "core/providers/database_providers.h"
#include "core/state/app_scope.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/staff/domain/staff_repository.h"
#include "features/staff/staff_providers.h"
#include "support/fake_business_repository.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/fake_staff_repository.h"
#include "support/fake_sync_service.h"
#include "support/scoped_data_dir.h"
#include "support/temp_log_dir.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

struct TestScopeOptions {
    // Restores go to the fake sync engine instead of the scope's stand-in.
    bool fakeSync = false;
    // The in-memory business and staff repositories stand in for the database's.
    bool fakeRepositories = false;
};

// A whole provider scope over a fresh data folder, with a fake clock,
// scheduler, preference store and window manager, and its own crash log.
class TestScope {
public:
    explicit TestScope(AppConfig config = AppConfig::retail(), TestScopeOptions options = {})
        : scope(std::move(config), AppScope::Services{&clock, &scheduler, &store, &windowManager,
                                                      options.fakeSync ? &sync : nullptr}) {
        CrashLogger::initialize();
        businesses->staff = staff.get();
        if (options.fakeRepositories) useFakeRepositories();
    }
    TestScope(const TestScope&) = delete;
    TestScope& operator=(const TestScope&) = delete;

    // Before the first read of either repository.
    void useFakeRepositories() {
        scope.overrideWith(businessRepositoryProvider, std::shared_ptr<BusinessRepository>(businesses));
        scope.overrideWith(staffRepositoryProvider, std::shared_ptr<StaffRepository>(staff));
    }

    AppDatabase& db() { return *scope[databaseProvider].read(); }

    // Keeps the database worker busy until released, so that a write
    // started meanwhile is still running when the test looks.
    class DatabaseHold {
    public:
        explicit DatabaseHold(AppDatabase& db)
            : m_gate(std::make_shared<QSemaphore>()) {
            m_done = db.run([gate = m_gate](SqlConnection&) { gate->acquire(); });
        }
        DatabaseHold(const DatabaseHold&) = delete;
        DatabaseHold& operator=(const DatabaseHold&) = delete;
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
    std::unique_ptr<DatabaseHold> holdDatabase() { return std::make_unique<DatabaseHold>(db()); }
    void execute(const QString& sql) { db().customStatement(sql, {}).waitForFinished(); }

    // A first business with its defaults and an administrator with that PIN.
    FirstBusinessSetupResult addBusiness(const QString& name,
                                         const QString& adminName = QStringLiteral("Ada"),
                                         const QString& pin = QStringLiteral("1234")) {
        return scope[businessRepositoryProvider]
            .read()
            ->createFirstBusinessWithAdmin(adminName, newBusiness(name), pin)
            .result();
    }
    // A business made as a further one and read back: beside others it also
    // gets a first staff account, as the repository gives it.
    BusinessEntity addShop(const QString& name) {
        const auto repository = scope[businessRepositoryProvider].read();
        const QString id = repository->create(newBusiness(name)).result();
        return repository->getById(id).result().value();
    }
    StaffEntity addStaff(const QString& businessId, const QString& name, const QString& pin,
                         StaffRole role = StaffRole::cashier) {
        return scope[staffRepositoryProvider].read()->create(businessId, name, pin, role).result();
    }

    ScopedDataDir dataDir;
    TempLogDir logDir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    FakeSyncService sync;
    const std::shared_ptr<FakeStaffRepository> staff = std::make_shared<FakeStaffRepository>();
    const std::shared_ptr<FakeBusinessRepository> businesses = std::make_shared<FakeBusinessRepository>();
    AppScope scope;

private:
    BusinessEntity newBusiness(const QString& name) const {
        BusinessEntity business;
        business.name = name;
        business.currency = QStringLiteral("USD");
        business.createdAt = clock.now();
        return business;
    }
};

// The scope above as a test fixture; Base may be a parameterised test.
template <typename Base = ::testing::Test>
class AppScopeTestBase : public Base, public TestScope {
protected:
    explicit AppScopeTestBase(AppConfig config = AppConfig::retail(), TestScopeOptions options = {})
        : TestScope(std::move(config), options) {}
};

using AppScopeTest = AppScopeTestBase<>;

} // namespace quorvane::test
