#pragma once

#include "core/providers/auth_session_notifier.h"
#include "core/state/provider_def.h"

namespace quorvane {

// Who is signed in on this terminal.
extern const ProviderDef<AuthSessionNotifier> authSessionProvider;

} // namespace quorvane
