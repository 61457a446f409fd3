#pragma once

#include "core/state/provider_def.h"

namespace quorvane {

class SupportClient;

// The support endpoint's client; until the online services provide one, a
// stand-in that reports no server address and sends nothing.
extern const ProviderDef<SupportClient> supportClientProvider;

} // namespace quorvane
