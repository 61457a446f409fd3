/*
 * Reads and writes stock movements through the stock adjustment DAO. The watch methods give the
 * DAO a query and the row mapping, and entities come back through onData. The history methods ask
 * for one row more than the cap and leave it to StockHistoryPage::fromRows to cut it off and mark
 * the page. Writes are handed to the database's async call as a DAO method with its arguments, and
 * callers learn the outcome from the returned future.
 */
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

namespace {

// One row beyond the cap tells whether the window held more.
TableQuery historyQuery(const StockHistoryQuery& query) {
    // With a product and no limit, cap() is 500 and 501 rows are asked for: 501 back means older
    // ones are left out, 500 or fewer means the window is complete.
    return StockAdjustmentDao::inWindow(query.businessId, query.productId, query.window.start,
                                        query.window.end, query.cap() + 1);
}

} // namespace

LiveSubscription StockAdjustmentRepositoryImpl::watchHistory(const StockHistoryQuery& query, QObject* context,
                                                             DataCallback<StockHistoryPage> onData,
                                                             ErrorCallback onError) {
    // Taken out now because the callback runs again on later reads, when the caller's query may be
    // gone.
    const int cap = query.cap();
    return m_db.stockAdjustments().watch<StockAdjustmentEntity>(
        historyQuery(query), &StockAdjustmentRowMapping::toEntity, context,
        [onData = std::move(onData), cap](const QList<StockAdjustmentEntity>& rows) {
            // rows is const here, so fromRows trims its own copy and the delivered list stays
            // whole.
            onData(StockHistoryPage::fromRows(rows, cap));
        },
        std::move(onError));
}

QFuture<StockHistoryPage> StockAdjustmentRepositoryImpl::listHistory(const StockHistoryQuery& query) {
    // The query is copied because the read may run after this call has returned; the database is
    // held by reference and must outlive the read.
    return m_db.read([&db = m_db, query](SqlConnection& c) {
        QList<StockAdjustmentEntity> rows;
        // Uses the connection handed to the read and the same query as watchHistory, so both build
        // the same page from the same data.
        for (const StockAdjustment& row : db.stockAdjustments().select(c, historyQuery(query)))
            rows.append(StockAdjustmentRowMapping::toEntity(row));
        return StockHistoryPage::fromRows(std::move(rows), query.cap());
    });
}

QFuture<void> StockAdjustmentRepositoryImpl::applyAll(const QString& businessId,
                                                      const QList<StockMovementDraft>& movements,
                                                      const QString& reasonCode,
                                                      const std::optional<QString>& note,
                                                      const std::optional<QString>& userId) {
    QList<StockAdjustmentDao::Movement> rows;
    for (const StockMovementDraft& m : movements)
        rows.append({m.productId, m.quantityDelta});
    // All rows go in one DAO call so that they can succeed or fail together; looping over apply
    // would make each product a separate write.
    return m_db.async(&StockAdjustmentDao::applyAdjustments, businessId, rows, reasonCode, note, userId);
}

QFuture<void> StockAdjustmentRepositoryImpl::apply(const QString& businessId, const QString& productId,
                                                   qint64 quantityDelta, const QString& reasonCode,
                                                   const std::optional<QString>& note,
                                                   const std::optional<QString>& userId) {
    // Nothing here derives the sign from the reason code: the caller passes -3 to take three out.
    return m_db.async(&StockAdjustmentDao::applyAdjustment, businessId, productId, quantityDelta, reasonCode,
                      note, userId);
}

} // namespace quorvane
