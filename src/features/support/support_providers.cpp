/*
 * Defines how a scope builds its support client. The client gets the function that reads the
 * server address, not an address already read at this point.
 */
#include "features/support/support_providers.h"

#include "core/state/app_scope.h"
#include "core/sync/sync_server_url.h"
#include "features/support/data/support_feedback_client.h"

namespace quorvane {

const ProviderDef<SupportClient> supportClientProvider{
    "supportClientProvider", [](AppScope& scope) -> std::shared_ptr<SupportClient> {
        return std::make_shared<HttpSupportClient>(scope.preferenceStore(), scope.scheduler(),
                                                   &readSyncServerUrl);
    }};

} // namespace quorvane
