#include "features/inventory/data/stock_adjustment_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "features/inventory/data/stock_adjustment_mapper.h"

namespace quorvane {

LiveSubscription
StockAdjustmentRepositoryImpl::watchForBusiness(const QString& businessId, QObject* context,
                                                DataCallback<QList<StockAdjustmentEntity>> onData,
                                                ErrorCallback onError) {
    return m_db.stockAdjustments().watch<StockAdjustmentEntity>(StockAdjustmentDao::ofBusiness(businessId),
                                                                &StockAdjustmentRowMapping::toEntity, context,
                                                                std::move(onData), std::move(onError));
}

LiveSubscription StockAdjustmentRepositoryImpl::watchForProduct(
    const QString& businessId, const QString& productId, QObject* context,
    DataCallback<QList<StockAdjustmentEntity>> onData, ErrorCallback onError) {
    return m_db.stockAdjustments().watch<StockAdjustmentEntity>(
        StockAdjustmentDao::ofProduct(businessId, productId), &StockAdjustmentRowMapping::toEntity, context,
        std::move(onData), std::move(onError));
}

QFuture<void> StockAdjustmentRepositoryImpl::apply(const QString& businessId, const QString& productId,
                                                   qint64 quantityDelta, const QString& reasonCode,
                                                   const std::optional<QString>& note,
                                                   const std::optional<QString>& userId) {
    return m_db.async(&StockAdjustmentDao::applyAdjustment, businessId, productId, quantityDelta, reasonCode,
                      note, userId);
}

} // namespace quorvane
