#pragma once

#include "core/diagnostics/crash_logger.h"
#include "core/state/app_scope.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/staff/domain/staff_repository.h"
#include "features/staff/staff_providers.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/scoped_data_dir.h"
#include "support/temp_log_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

// A whole provider scope over a fresh database file, with a fake clock,
// scheduler, preference store and window manager, and its own crash log.
class AppScopeTest : public ::testing::Test {
protected:
    explicit AppScopeTest(AppConfig config = AppConfig::retail())
        : scope(std::make_unique<AppScope>(std::move(config),
                                           AppScope::Services{&clock, &scheduler, &store, &windowManager})) {
        CrashLogger::initialize();
    }
    ~AppScopeTest() override { scope.reset(); }

    // A business with its defaults and an administrator with that PIN.
    FirstBusinessSetupResult addBusiness(const QString& name,
                                         const QString& adminName = QStringLiteral("Ada"),
                                         const QString& pin = QStringLiteral("1234")) {
        BusinessEntity business;
        business.name = name;
        business.currency = QStringLiteral("USD");
        business.createdAt = clock.now();
        return (*scope)[businessRepositoryProvider]
            .read()
            ->createFirstBusinessWithAdmin(adminName, business, pin)
            .result();
    }

    StaffEntity addStaff(const QString& businessId, const QString& name, const QString& pin,
                         StaffRole role = StaffRole::cashier) {
        return (*scope)[staffRepositoryProvider].read()->create(businessId, name, pin, role).result();
    }

    ScopedDataDir dataDir;
    TempLogDir logDir;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;
    FakeWindowManager windowManager;
    std::unique_ptr<AppScope> scope;
};

} // namespace quorvane::test
