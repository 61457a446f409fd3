#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/stock_adjustments.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// Recorded stock movements, and the one transaction that moves stock by hand.
class StockAdjustmentDao {
public:
    static constexpr int businessHistoryLimit = 200;
    static constexpr int productHistoryLimit = 500;

    explicit StockAdjustmentDao(AppDatabase& db)
        : m_db(db) {}

    // The newest 200 movements of the business, newest first.
    LiveQuerySubscription watchByBusiness(const QString& businessId, QObject* context,
                                          RowsCallback<StockAdjustment> onData,
                                          ErrorCallback onError = {}) const;
    QList<StockAdjustment> listByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery ofBusiness(const QString& businessId);
    // The newest 500 movements of one product, newest first.
    LiveQuerySubscription watchByProduct(const QString& businessId, const QString& productId,
                                         QObject* context, RowsCallback<StockAdjustment> onData,
                                         ErrorCallback onError = {}) const;
    QList<StockAdjustment> listByProduct(SqlConnection& c, const QString& businessId,
                                         const QString& productId) const;
    static TableQuery ofProduct(const QString& businessId, const QString& productId);
    // The movements of a business, or of one product when productId is given,
    // created in [start, end) (an absent bound is open), newest first, at
    // most limit of them. Times compare in the stored unit, whole seconds.
    static TableQuery inWindow(const QString& businessId, const std::optional<QString>& productId,
                               const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                               int limit);

    // One movement per entry, all with the same reason, note and user, in one
    // transaction: the first refusal leaves every product as it was.
    struct Movement {
        QString productId;
        qint64 quantityDelta = 0;
    };
    void applyAdjustments(SqlConnection& c, const QString& businessId, const QList<Movement>& movements,
                          const QString& reasonCode, const std::optional<QString>& note,
                          const std::optional<QString>& userId) const;

    // Changes the product's stock by quantityDelta and records the movement,
    // both or neither. Fails with StateException "Product not found" or
    // "Stock is not tracked for this item", InvalidArgumentException "Quantity
    // must not be zero" or "Insufficient stock: have N, cannot remove M".
    void applyAdjustment(SqlConnection& c, const QString& businessId, const QString& productId,
                         qint64 quantityDelta, const QString& reasonCode, const std::optional<QString>& note,
                         const std::optional<QString>& userId = std::nullopt) const;

    // The opening stock of products just inserted holding it: the movements
    // alone, with no read or rewrite of each product, in the caller's
    // transaction. For a bulk insert, where applyAdjustment per product would
    // read and rewrite every row it just wrote.
    void recordOpeningStock(SqlConnection& c, const QString& businessId, const QList<Movement>& movements,
                            const std::optional<QString>& note, const QDateTime& at) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
