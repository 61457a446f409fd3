#include "features/inventory/data/stock_adjustment_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "features/inventory/data/stock_adjustment_mapper.h"

namespace quorvane {

namespace {

QList<StockAdjustmentEntity> toEntities(const QList<StockAdjustment>& rows) {
    QList<StockAdjustmentEntity> entities;
    entities.reserve(rows.size());
    for (const StockAdjustment& row : rows)
        entities.append(StockAdjustmentRowMapping::toEntity(row));
    return entities;
}

} // namespace

LiveSubscription
StockAdjustmentRepositoryImpl::watchForBusiness(const QString& businessId, QObject* context,
                                                std::function<void(QList<StockAdjustmentEntity>)> onData,
                                                std::function<void(std::exception_ptr)> onError) {
    const StockAdjustmentDao* dao = &m_db.stockAdjustmentDao();
    return m_db.watch(
        {m_db.stockAdjustments().aliasName()},
        [dao, businessId](SqlConnection& c) { return toEntities(dao->listByBusiness(c, businessId)); },
        context, std::move(onData), std::move(onError));
}

LiveSubscription
StockAdjustmentRepositoryImpl::watchForProduct(const QString& businessId, const QString& productId,
                                               QObject* context,
                                               std::function<void(QList<StockAdjustmentEntity>)> onData,
                                               std::function<void(std::exception_ptr)> onError) {
    const StockAdjustmentDao* dao = &m_db.stockAdjustmentDao();
    return m_db.watch(
        {m_db.stockAdjustments().aliasName()},
        [dao, businessId, productId](SqlConnection& c) {
            return toEntities(dao->listByProduct(c, businessId, productId));
        },
        context, std::move(onData), std::move(onError));
}

QFuture<void> StockAdjustmentRepositoryImpl::apply(const QString& businessId, const QString& productId,
                                                   qint64 quantityDelta, const QString& reasonCode,
                                                   const std::optional<QString>& note,
                                                   const std::optional<QString>& userId) {
    return m_db.stockAdjustmentDao().applyAdjustment(businessId, productId, quantityDelta, reasonCode, note,
                                                     userId);
}

} // namespace quorvane
