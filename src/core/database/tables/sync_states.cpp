#include "core/database/tables/sync_states.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(SyncStates)

} // namespace quorvane
