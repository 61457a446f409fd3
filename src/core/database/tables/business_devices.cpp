#include "core/database/tables/business_devices.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(BusinessDevices)

} // namespace quorvane
