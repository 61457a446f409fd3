#pragma once

#include "core/state/provider_def.h"

namespace quorvane {

class AnonymousUsageService;
class AppLifecycle;
class SelectedBusinessId;
class SyncService;

// The business the user picked, in memory only.
extern const ProviderDef<SelectedBusinessId> selectedBusinessIdProvider;

// Foreground and background changes of the application.
extern const ProviderDef<AppLifecycle> appLifecycleProvider;

// The one sync engine of the run, created and started on the first read: the
// one the scope's services name, else an engine over the scope's database
// that follows it when it is replaced.
extern const ProviderDef<SyncService> syncServiceProvider;

extern const ProviderDef<AnonymousUsageService> anonymousUsageServiceProvider;

} // namespace quorvane
