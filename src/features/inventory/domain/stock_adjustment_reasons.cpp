/*
 * Defines the stored reason codes, groups them by direction and gives each an English label. The
 * lists are built from the constants during static initialization, which runs from top to bottom
 * in this file, so the constants must stay above them. The label table repeats the codes as
 * literals and does not depend on that order. A new code needs a constant, a place in one of the
 * two direction lists and a label.
 */
#include "features/inventory/domain/stock_adjustment_reasons.h"

#include <QHash>

namespace quorvane {

// Rows keep these strings, so changing one would leave older rows with a code that no list or
// label knows.
const QString StockAdjustmentReasons::purchase = QStringLiteral("purchase");
const QString StockAdjustmentReasons::customerReturn = QStringLiteral("customer_return");
const QString StockAdjustmentReasons::saleRefund = QStringLiteral("sale_refund");
const QString StockAdjustmentReasons::receivedOther = QStringLiteral("received_other");
const QString StockAdjustmentReasons::initialStock = QStringLiteral("initial_stock");
const QString StockAdjustmentReasons::correctionAdd = QStringLiteral("correction_add");
const QString StockAdjustmentReasons::posSale = QStringLiteral("pos_sale");
const QString StockAdjustmentReasons::expired = QStringLiteral("expired");
const QString StockAdjustmentReasons::damaged = QStringLiteral("damaged");
const QString StockAdjustmentReasons::theft = QStringLiteral("theft");
const QString StockAdjustmentReasons::soldOffline = QStringLiteral("sold_offline");
const QString StockAdjustmentReasons::disposed = QStringLiteral("disposed");
const QString StockAdjustmentReasons::correctionRemove = QStringLiteral("correction_remove");

// Each code belongs to exactly one of the two direction lists, since allCodes joins them without
// removing duplicates.
const QStringList StockAdjustmentReasons::stockInCodes{
    purchase, customerReturn, saleRefund, receivedOther, initialStock, correctionAdd,
};
const QStringList StockAdjustmentReasons::stockOutCodes{
    posSale, expired, damaged, theft, soldOffline, disposed, correctionRemove,
};
// Must follow both lists, whatever the order of declaration in the header: the 6 codes in and 7
// codes out are copied here, giving 13 with the incoming ones first.
const QStringList StockAdjustmentReasons::allCodes = stockInCodes + stockOutCodes;

QString StockAdjustmentReasons::label(const QString& code) {
    // Built once, on the first call, and shared by later ones.
    static const QHash<QString, QString> labels{
        {QStringLiteral("purchase"), QStringLiteral("Purchase / delivery")},
        {QStringLiteral("customer_return"), QStringLiteral("Customer return")},
        {QStringLiteral("sale_refund"), QStringLiteral("Sale refund")},
        {QStringLiteral("received_other"), QStringLiteral("Other receipt")},
        {QStringLiteral("initial_stock"), QStringLiteral("Opening stock (new product)")},
        {QStringLiteral("correction_add"), QStringLiteral("Count correction (add)")},
        {QStringLiteral("pos_sale"), QStringLiteral("POS sale")},
        {QStringLiteral("expired"), QStringLiteral("Expired")},
        {QStringLiteral("damaged"), QStringLiteral("Damaged / waste")},
        {QStringLiteral("theft"), QStringLiteral("Theft / loss")},
        {QStringLiteral("sold_offline"), QStringLiteral("Sold outside POS")},
        {QStringLiteral("disposed"), QStringLiteral("Disposed / deleted stock")},
        {QStringLiteral("correction_remove"), QStringLiteral("Count correction (remove)")},
    };
    // The second argument is the fallback: "theft" gives "Theft / loss", while an unlisted
    // "recount" comes back as "recount".
    return labels.value(code, code);
}

} // namespace quorvane
