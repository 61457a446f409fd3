/*
 * Defines the provider through which a scope gets the business report repository; the factory at
 * its end builds the implementation over an app database.
 */
#include "features/reports/reports_providers.h"

#include "features/reports/data/business_report_repository_impl.h"

namespace quorvane {

const RepositoryDef<BusinessReportRepository> businessReportRepositoryProvider{
    "businessReportRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, businessReportRepositoryProvider,
                              [](AppDatabase& db) { return new BusinessReportRepositoryImpl(db); });
    }};

} // namespace quorvane
