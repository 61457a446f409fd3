/*
 * Maps each known stock reason code to its text in the given translations by comparing the code
 * with the constants one after another; the comparison is exact, so letter case and blanks count.
 */
#include "features/inventory/presentation/stock_adjustment_reason_localization.h"

#include "features/inventory/domain/stock_adjustment_reasons.h"

namespace quorvane {

QString localizedStockAdjustmentReason(const AppLocalizations& texts, const QString& code) {
    using R = StockAdjustmentReasons;
    if (code == R::purchase) return texts.reasonPurchaseDelivery();
    if (code == R::customerReturn) return texts.reasonCustomerReturn();
    if (code == R::saleRefund) return texts.reasonSaleRefund();
    if (code == R::receivedOther) return texts.reasonOtherReceipt();
    if (code == R::initialStock) return texts.reasonInitialStock();
    if (code == R::correctionAdd) return texts.reasonCorrectionAdd();
    if (code == R::posSale) return texts.reasonPosSale();
    if (code == R::expired) return texts.reasonExpired();
    if (code == R::damaged) return texts.reasonDamagedWaste();
    if (code == R::theft) return texts.reasonTheftLoss();
    if (code == R::soldOffline) return texts.reasonSoldOutsidePos();
    if (code == R::disposed) return texts.reasonDisposedStock();
    if (code == R::correctionRemove) return texts.reasonCorrectionRemove();
    // Reached by codes that match none of the constants above. Only the code is passed on, not the
    // texts, so this label does not depend on the translations handed in.
    return R::label(code);
}

} // namespace quorvane
