#pragma once

#include "features/sales/receipt/receipt_data.h"

namespace quorvane::test {

// English captions as the receipt prints them.
ReceiptLabels englishReceiptLabels();

// A two-line cash sale in USD with discount, service charge, tax, a cashier,
// a two-line address and a phone number; fixed local date Mar 5, 2026 14:07.
ReceiptData sampleReceipt();

} // namespace quorvane::test
