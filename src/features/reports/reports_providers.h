/*
 * Declares the provider that gives other code the business report repository by its interface.
 */
#pragma once

#include "core/providers/database_providers.h"
#include "features/reports/domain/business_report_repository.h"

namespace quorvane {

extern const RepositoryDef<BusinessReportRepository> businessReportRepositoryProvider;

} // namespace quorvane
