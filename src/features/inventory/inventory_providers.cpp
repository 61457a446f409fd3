/*
 * Wires the stock movement repository into the app scope and builds the live families that read
 * from it. Each family turns its key into a watch call on the repository and passes on the context
 * and callbacks of its sink, so data and errors flow straight back to the family. The families
 * differ in where the business comes from: the key itself, the effective business, or a field of
 * the history query.
 */
#include "features/inventory/inventory_providers.h"

#include "features/business/business_providers.h"
#include "features/inventory/data/stock_adjustment_repository_impl.h"

namespace quorvane {

// The factory names its own definition, which works because it runs only when a scope asks for it,
// not while the constant is being built.
const RepositoryDef<StockAdjustmentRepository> stockAdjustmentRepositoryProvider{
    "stockAdjustmentRepositoryProvider", [](AppScope& scope) {
        return repositoryOver(scope, stockAdjustmentRepositoryProvider,
                              [](AppDatabase& db) { return new StockAdjustmentRepositoryImpl(db); });
    }};

// The key is the business id, passed on unchanged, so this family does not follow the effective
// business.
const FamilyDef<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForBusinessProvider{
    "stockAdjustmentsForBusinessProvider", [](AppScope& scope) {
        return liveListOver(scope, stockAdjustmentsForBusinessProvider, stockAdjustmentRepositoryProvider,
                            [](auto& r, const QString& id, const auto& sink) {
                                return r.watchForBusiness(id, sink.context(), sink.dataCallback(),
                                                          sink.errorCallback());
                            });
    }};

const FamilyDef<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForProductProvider{
    "stockAdjustmentsForProductProvider", [](AppScope& scope) {
        auto& repository = scope[stockAdjustmentRepositoryProvider];
        // The key is only a product id. The business is added by withinEffectiveBusiness, which is
        // why this family is put together by hand instead of through liveListOver.
        return std::make_shared<Family<QString, QList<StockAdjustmentEntity>>>(
            QString::fromLatin1(stockAdjustmentsForProductProvider.name()),
            withinEffectiveBusiness<StockAdjustmentEntity>(
                scope[effectiveBusinessIdProvider],
                [&repository](const QString& businessId, const QString& productId,
                              LiveSink<QList<StockAdjustmentEntity>> sink) {
                    return watchOver<QList<StockAdjustmentEntity>>(
                        repository, sink, [&](StockAdjustmentRepository& r, const auto& s) {
                            return r.watchForProduct(businessId, productId, s.context(), s.dataCallback(),
                                                     s.errorCallback());
                        });
                }),
            scope.scheduler());
    }};

// The query names its own business, so the effective one plays no part. Its bounds belong to the
// key to the millisecond: a caller that rebuilds a window from the current time asks for a new
// entry each time, so bounds should be kept steady between reads.
const FamilyDef<StockHistoryQuery, StockHistoryPage> stockHistoryProvider{
    "stockHistoryProvider", [](AppScope& scope) {
        auto& repository = scope[stockAdjustmentRepositoryProvider];
        return std::make_shared<Family<StockHistoryQuery, StockHistoryPage>>(
            QString::fromLatin1(stockHistoryProvider.name()),
            [&repository](const StockHistoryQuery& query, LiveSink<StockHistoryPage> sink) {
                return watchOver<StockHistoryPage>(
                    repository, sink, [&](StockAdjustmentRepository& r, const auto& s) {
                        return r.watchHistory(query, s.context(), s.dataCallback(), s.errorCallback());
                    });
            },
            scope.scheduler());
    }};

} // namespace quorvane
