#pragma once

#include "core/state/live_source.h"
#include "features/sales/domain/sale_entity.h"
#include "features/sales/domain/sale_list_filter.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

// Reading sales back: lists, open orders, one sale with its items and
// payment parts, and the payment transaction lines. No read checks that a
// sale belongs to a given business; callers that must compare businessId.
// Watches deliver at once and after each change, on the context's thread.
class SalesReadRepository {
public:
    virtual ~SalesReadRepository() = default;

    // The closed sales, in no defined order.
    virtual LiveSubscription watchSalesForBusiness(const QString& businessId, QObject* context,
                                                   DataCallback<QList<SaleEntity>> onData,
                                                   ErrorCallback onError = {}) = 0;
    // A number that goes up with each committed change of the sales table:
    // for a screen that only needs to know when to read its own page again,
    // without holding every sale of a year in memory. Delivers 0 at once.
    virtual LiveSubscription watchSalesChanges(const QString& businessId, QObject* context,
                                               DataCallback<quint64> onChange,
                                               ErrorCallback onError = {}) = 0;
    // The open orders, newest first.
    virtual LiveSubscription watchOpenOrdersForBusiness(const QString& businessId, QObject* context,
                                                        DataCallback<QList<SaleEntity>> onData,
                                                        ErrorCallback onError = {}) = 0;
    virtual LiveSubscription watchItemsForSale(const QString& saleId, QObject* context,
                                               DataCallback<QList<SaleItemEntity>> onData,
                                               ErrorCallback onError = {}) = 0;
    // One sale as stored: delivered at once, then again only when its row,
    // its items or its payment parts changed. Each check reads that sale's
    // rows alone, however long the history.
    virtual LiveSubscription watchSale(const QString& saleId, QObject* context,
                                       DataCallback<SaleSnapshot> onData, ErrorCallback onError = {}) = 0;

    virtual QFuture<std::optional<SaleEntity>> getSaleById(const QString& saleId) = 0;
    virtual QFuture<QList<SaleItemEntity>> getItemsForSale(const QString& saleId) = 0;
    // By payment part id.
    virtual QFuture<QList<SalePaymentSplitEntity>> getPaymentSplitsForSale(const QString& saleId) = 0;

    // Closed sales, newest first.
    virtual QFuture<QList<SaleEntity>> listSalesFiltered(const QString& businessId,
                                                         const SaleListFilter& filter) = 0;
    // One line per payment part, newest sale first.
    virtual QFuture<QList<PaymentTransactionLineEntity>>
    listPaymentTransactionLines(const QString& businessId, const SaleListFilter& filter) = 0;
};

} // namespace quorvane
