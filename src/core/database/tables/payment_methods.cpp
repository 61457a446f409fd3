#include "core/database/tables/payment_methods.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(PaymentMethods)

} // namespace quorvane
