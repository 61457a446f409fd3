#include "core/database/tables/sale_payment_splits.h"

namespace quorvane {

QUORVANE_DEFINE_RECORDS(SalePaymentSplits)

} // namespace quorvane
