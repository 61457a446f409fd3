/*
 * Lists recorded stock movements and applies manual changes to a product's stock. Each listing is
 * described once as a TableQuery, which the one-shot read and the watch both run, so their
 * condition, order and limit cannot drift apart. A manual change passes through applyAdjustment,
 * which checks the product, inserts the movement and writes the new stock in one transaction;
 * applyAdjustments wraps a batch of these in an outer one. recordOpeningStock only inserts
 * movements and relies on the product rows already holding the quantity.
 */
#include "core/database/daos/stock_adjustment_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_clauses.h"

namespace quorvane {

namespace {

const QString kOfProduct = QStringLiteral("business_id = ? AND product_id = ?");

// Stored times are whole seconds: a row at second s lies at or after a bound
// t when s >= ceil(t), and before t when s < ceil(t).
qint64 boundSeconds(const QDateTime& time) {
    // Rounds up for times after 1970: 1500 ms gives 2 and 2000 ms stays 2. Before 1970 the
    // division already cuts towards zero, which is upwards, so -1500 ms gives -1 and the remainder
    // of -500 adds nothing.
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms / 1000 + (ms % 1000 > 0 ? 1 : 0);
}

} // namespace

LiveQuerySubscription StockAdjustmentDao::watchByBusiness(const QString& businessId, QObject* context,
                                                          RowsCallback<StockAdjustment> onData,
                                                          ErrorCallback onError) const {
    return m_db.stockAdjustments().watch<StockAdjustment>(
        ofBusiness(businessId), [](const StockAdjustment& row) { return row; }, context, std::move(onData),
        std::move(onError));
}

QList<StockAdjustment> StockAdjustmentDao::listByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.stockAdjustments().select(c, ofBusiness(businessId));
}

// The limit is part of the query, so a list and a watch of the same business both stop at
// businessHistoryLimit rows.
TableQuery StockAdjustmentDao::ofBusiness(const QString& businessId) {
    return {dao_clauses::ofBusiness, {businessId}, dao_clauses::newestFirst, businessHistoryLimit};
}

LiveQuerySubscription StockAdjustmentDao::watchByProduct(const QString& businessId, const QString& productId,
                                                         QObject* context,
                                                         RowsCallback<StockAdjustment> onData,
                                                         ErrorCallback onError) const {
    return m_db.stockAdjustments().watch<StockAdjustment>(
        ofProduct(businessId, productId), [](const StockAdjustment& row) { return row; }, context,
        std::move(onData), std::move(onError));
}

QList<StockAdjustment> StockAdjustmentDao::listByProduct(SqlConnection& c, const QString& businessId,
                                                         const QString& productId) const {
    return m_db.stockAdjustments().select(c, ofProduct(businessId, productId));
}

TableQuery StockAdjustmentDao::ofProduct(const QString& businessId, const QString& productId) {
    return {kOfProduct, {businessId, productId}, dao_clauses::newestFirst, productHistoryLimit};
}

TableQuery StockAdjustmentDao::inWindow(const QString& businessId, const std::optional<QString>& productId,
                                        const std::optional<QDateTime>& start,
                                        const std::optional<QDateTime>& end, int limit) {
    // Starts with the business value alone; kOfProduct has a second placeholder, so the product id
    // has to follow before a time bound is added. A product "p1" with a start at 1500 ms gives the
    // values business, "p1", 2.
    TableQuery query{
        productId ? kOfProduct : dao_clauses::ofBusiness, {businessId}, dao_clauses::newestFirst, limit};
    if (productId) query.params << *productId;
    if (start) {
        query.where += QStringLiteral(" AND created_at >= ?");
        query.params << QVariant::fromValue(boundSeconds(*start));
    }
    // Rounding the end up as well keeps a row at second 1 inside a window ending at 1500 ms, since
    // 1 < 2.
    if (end) {
        query.where += QStringLiteral(" AND created_at < ?");
        query.params << QVariant::fromValue(boundSeconds(*end));
    }
    return query;
}

void StockAdjustmentDao::applyAdjustments(SqlConnection& c, const QString& businessId,
                                          const QList<Movement>& movements, const QString& reasonCode,
                                          const std::optional<QString>& note,
                                          const std::optional<QString>& userId) const {
    // Entries run in list order and each reads the stock the one before it wrote. With 5 in stock,
    // two entries of -3 for one product first leave 2, then fail at -1, and the exception takes
    // the first one back too.
    c.transaction([&](SqlConnection& t) {
        for (const Movement& movement : movements)
            applyAdjustment(t, businessId, movement.productId, movement.quantityDelta, reasonCode, note,
                            userId);
    });
}

void StockAdjustmentDao::applyAdjustment(SqlConnection& c, const QString& businessId,
                                         const QString& productId, qint64 quantityDelta,
                                         const QString& reasonCode, const std::optional<QString>& note,
                                         const std::optional<QString>& userId) const {
    // The movement and the stock, both or neither.
    c.transaction([&](SqlConnection& t) {
        // The stock is read inside the transaction that writes it, so the sum is not built on an
        // outdated value.
        const std::optional<Product> product =
            m_db.products().selectOne(t, QStringLiteral("id = ?"), {productId});
        // A product of another business gets the same answer as a missing one.
        if (!product || product->businessId != businessId)
            throw StateException(QStringLiteral("Product not found"));
        if (!product->tracksStock || product->isService)
            throw StateException(QStringLiteral("Stock is not tracked for this item"));
        if (quantityDelta == 0) throw InvalidArgumentException(QStringLiteral("Quantity must not be zero"));

        // The builtin returns true when the sum does not fit in 64 bits, so a huge quantity is
        // refused instead of wrapping to the other sign.
        qint64 newStock = 0;
        if (__builtin_add_overflow(product->stockQty, quantityDelta, &newStock))
            throw InvalidArgumentException(QStringLiteral("Quantity is out of range"));
        // Only removals are held to the stock on hand: a delivery onto a negative
        // stock (left by sales that may exceed it) is recorded as it is.
        if (quantityDelta < 0 && newStock < 0) {
            // With 3 in stock and a delta of -5 the message says "have 3, cannot remove 5". Going
            // from -4 to -1 by a delivery of 3 does not come here, because the delta is positive.
            throw InvalidArgumentException(
                QStringLiteral("Insufficient stock: have %1, cannot remove %2")
                    .arg(QString::number(product->stockQty),
                         QString::number(quint64(0) - quint64(quantityDelta)))); // no overflow at the minimum
        }

        // The movement is inserted before the stock is written, but the order does not show
        // outside: a failure in either undoes both.
        const QDateTime now = m_db.clock().now();
        auto movement =
            StockAdjustmentsCompanion::insert(businessId, productId, quantityDelta, reasonCode, now);
        movement.note = note;
        movement.userId = userId;
        m_db.stockAdjustments().insert(t, movement);

        // The movement row carries the change to other terminals; the product
        // row itself is not sent again for it.
        ProductsCompanion stock;
        // Only stockQty is set on this companion; the other product fields are not filled in.
        stock.stockQty = newStock;
        m_db.products().write(t, stock, QStringLiteral("id = ?"), {productId});
    });
}

// Neither checks the products nor opens a transaction. An entry that is zero or negative throws
// after earlier rows were inserted, so only the caller's transaction can take those back.
void StockAdjustmentDao::recordOpeningStock(SqlConnection& c, const QString& businessId,
                                            const QList<Movement>& movements,
                                            const std::optional<QString>& note, const QDateTime& at) const {
    const QString reason = QStringLiteral("initial_stock");
    for (const Movement& movement : movements) {
        if (movement.quantityDelta <= 0)
            throw InvalidArgumentException(QStringLiteral("Opening stock must be above zero"));
        // All rows carry the caller's time instead of the clock's, so one bulk insert shares a
        // single created_at.
        auto row = StockAdjustmentsCompanion::insert(businessId, movement.productId, movement.quantityDelta,
                                                     reason, at);
        row.note = note;
        m_db.stockAdjustments().insert(c, row);
    }
}

} // namespace quorvane
