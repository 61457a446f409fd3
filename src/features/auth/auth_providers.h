#pragma once

#include "core/state/provider_def.h"
#include "features/auth/auth_session_notifier.h"

namespace quorvane {

// Who is signed in on this terminal.
extern const ProviderDef<AuthSessionNotifier> authSessionProvider;

} // namespace quorvane
