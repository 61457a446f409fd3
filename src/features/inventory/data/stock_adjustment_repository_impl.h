/*
 * Implements the stock movement repository over the app database, with a reference to it as its
 * only state. Live subscriptions keep delivering lists and pages, while the single read and both
 * writes answer through a future.
 */
#pragma once

#include "features/inventory/domain/stock_adjustment_repository.h"

namespace quorvane {

class AppDatabase;

class StockAdjustmentRepositoryImpl : public StockAdjustmentRepository {
public:
    // The database is not owned: it must outlive this object and the reads started through it.
    explicit StockAdjustmentRepositoryImpl(AppDatabase& db)
        : m_db(db) {}

    // Default arguments follow the static type of the call, so those in this class must stay equal
    // to the interface's; otherwise the same call would behave differently through each type.
    LiveSubscription watchForBusiness(const QString& businessId, QObject* context,
                                      DataCallback<QList<StockAdjustmentEntity>> onData,
                                      ErrorCallback onError = {}) override;
    LiveSubscription watchForProduct(const QString& businessId, const QString& productId, QObject* context,
                                     DataCallback<QList<StockAdjustmentEntity>> onData,
                                     ErrorCallback onError = {}) override;
    LiveSubscription watchHistory(const StockHistoryQuery& query, QObject* context,
                                  DataCallback<StockHistoryPage> onData, ErrorCallback onError = {}) override;
    QFuture<StockHistoryPage> listHistory(const StockHistoryQuery& query) override;
    QFuture<void> apply(const QString& businessId, const QString& productId, qint64 quantityDelta,
                        const QString& reasonCode, const std::optional<QString>& note,
                        const std::optional<QString>& userId = std::nullopt) override;
    QFuture<void> applyAll(const QString& businessId, const QList<StockMovementDraft>& movements,
                           const QString& reasonCode, const std::optional<QString>& note,
                           const std::optional<QString>& userId) override;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
