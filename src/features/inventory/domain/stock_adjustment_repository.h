#pragma once

#include "core/state/live_source.h"
#include "features/inventory/domain/stock_adjustment_entity.h"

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
    // Moves the stock and records why, in one transaction.
    virtual QFuture<void> apply(const QString& businessId, const QString& productId, qint64 quantityDelta,
                                const QString& reasonCode, const std::optional<QString>& note,
                                const std::optional<QString>& userId = std::nullopt) = 0;
};

} // namespace quorvane
