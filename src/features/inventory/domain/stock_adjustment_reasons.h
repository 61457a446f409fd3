#pragma once

#include <QString>
#include <QStringList>

namespace quorvane {

// The reason codes of stock movements, stored exactly as written here, with
// their English labels. The direction is a property of the code; the sign of
// the stored quantity is what moves the stock.
struct StockAdjustmentReasons {
    static const QString purchase;
    static const QString customerReturn;
    static const QString saleRefund;
    static const QString receivedOther;
    static const QString initialStock;
    static const QString correctionAdd;
    static const QString posSale;
    static const QString expired;
    static const QString damaged;
    static const QString theft;
    static const QString soldOffline;
    static const QString disposed;
    static const QString correctionRemove;

    static const QStringList allCodes;
    static const QStringList stockInCodes;
    static const QStringList stockOutCodes;

    // The code's label, or the code itself when it is not one of ours.
    static QString label(const QString& code);
};

} // namespace quorvane
