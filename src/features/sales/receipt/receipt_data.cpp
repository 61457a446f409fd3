/*
 * Formats receipt amounts in the receipt's own business currency, through formatMoney.
 */
#include "features/sales/receipt/receipt_data.h"

#include "core/utils/money_format.h"

namespace quorvane {

QString ReceiptData::formatCurrency(double amount) const {
    return formatMoney(business.currency, amount);
}

} // namespace quorvane
