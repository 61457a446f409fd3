#pragma once

#include "core/state/live_source.h"
#include "features/inventory/domain/stock_adjustment_entity.h"
#include "features/inventory/domain/stock_history_query.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

class StockAdjustmentRepository {
public:
    virtual ~StockAdjustmentRepository() = default;

    // The newest 200 movements of the business, newest first.
    virtual LiveSubscription watchForBusiness(const QString& businessId, QObject* context,
                                              DataCallback<QList<StockAdjustmentEntity>> onData,
                                              ErrorCallback onError = {}) = 0;
    // The newest 500 movements of one product, newest first.
    virtual LiveSubscription watchForProduct(const QString& businessId, const QString& productId,
                                             QObject* context,
                                             DataCallback<QList<StockAdjustmentEntity>> onData,
                                             ErrorCallback onError = {}) = 0;
    // The newest movements of the query's window, at most its cap, newest
    // first, read again after every change of the movements.
    virtual LiveSubscription watchHistory(const StockHistoryQuery& query, QObject* context,
                                          DataCallback<StockHistoryPage> onData,
                                          ErrorCallback onError = {}) = 0;
    // The same, read once.
    virtual QFuture<StockHistoryPage> listHistory(const StockHistoryQuery& query) = 0;
    // Moves the stock and records why, in one transaction.
    virtual QFuture<void> apply(const QString& businessId, const QString& productId, qint64 quantityDelta,
                                const QString& reasonCode, const std::optional<QString>& note,
                                const std::optional<QString>& userId = std::nullopt) = 0;
    // Several products with one reason and note: all of them or none.
    virtual QFuture<void> applyAll(const QString& businessId, const QList<StockMovementDraft>& movements,
                                   const QString& reasonCode, const std::optional<QString>& note,
                                   const std::optional<QString>& userId) = 0;
};

} // namespace quorvane
