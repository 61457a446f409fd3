#pragma once

#include "core/config/app_config.h"

namespace quorvane {

// The start-up sequence: crash log, guarded zone, error hooks, window,
// full-screen restore, then the user interface for the given edition.
void bootstrapQuorvane(const AppConfig& config = AppConfig::restaurant());

} // namespace quorvane
