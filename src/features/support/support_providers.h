#pragma once

#include "core/state/provider_def.h"

namespace quorvane {

class SupportClient;

// The support endpoint's client over the cloud server's address.
extern const ProviderDef<SupportClient> supportClientProvider;

} // namespace quorvane
