/*
 * Builds the session notifier from the scope's preference store and clock, plus a function that
 * fetches the staff repository when called.
 */
#include "features/auth/auth_providers.h"

#include "core/state/app_scope.h"
#include "features/staff/staff_providers.h"

namespace quorvane {

const ProviderDef<AuthSessionNotifier> authSessionProvider{"authSessionProvider", [](AppScope& scope) {
                                                               // Taken by reference and captured below, so each
                                                               // call reads the provider afresh; the provider must
                                                               // outlive the notifier.
                                                               auto& staff = scope[staffRepositoryProvider];
                                                               return std::make_shared<AuthSessionNotifier>(
                                                                   scope.preferenceStore(), scope.clock(),
                                                                   [&staff] { return staff.read(); });
                                                           }};

} // namespace quorvane
