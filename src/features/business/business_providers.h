#pragma once

#include "core/providers/database_providers.h"
#include "features/business/business_selection.h"
#include "features/business/domain/business_entity.h"
#include "features/business/domain/business_repository.h"

#include <QString>

#include <optional>

namespace quorvane {

extern const RepositoryDef<BusinessRepository> businessRepositoryProvider;

// The live list of every business and the effective business drawn from it
// and the user's pick; disposed when nothing holds them.
extern const ProviderDef<AutoDisposeProvider<BusinessList>> businessesStreamProvider;
extern const ProviderDef<AutoDisposeProvider<std::optional<QString>>> effectiveBusinessIdProvider;
extern const ProviderDef<AutoDisposeProvider<std::optional<BusinessEntity>>> effectiveBusinessProvider;

} // namespace quorvane
