/*
 * Gives history queries an order and a readable text, and turns the rows read for them into a
 * capped page.
 */
#include "features/inventory/domain/stock_history_query.h"

#include <tuple>

namespace quorvane {

namespace {

// Families key on this; an absent bound sorts before any time.
auto keyOf(const StockHistoryQuery& q) {
    // Bounds compare as instants, so the same moment written in two time zones makes one key.
    const auto ms = [](const std::optional<QDateTime>& t) {
        return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
    };
    // has_value keeps a query for the whole business apart from one whose product id is empty, as
    // both give an empty string before it.
    return std::make_tuple(q.businessId, q.productId.value_or(QString()), q.productId.has_value(),
                           ms(q.window.start), ms(q.window.end), q.limit);
}

QString describeTime(const std::optional<QDateTime>& time) {
    return time ? time->toString(Qt::ISODate) : QStringLiteral("open");
}

} // namespace

bool StockHistoryQuery::operator<(const StockHistoryQuery& other) const {
    return keyOf(*this) < keyOf(other);
}

QString describeArgument(const StockHistoryQuery& query) {
    return query.businessId + QLatin1Char('/') + query.productId.value_or(QStringLiteral("*")) +
           QLatin1Char('/') + describeTime(query.window.start) + QLatin1Char('/') +
           describeTime(query.window.end) +
           (query.limit > 0 ? QLatin1Char('/') + QString::number(query.limit) : QString());
}

StockHistoryPage StockHistoryPage::fromRows(QList<StockAdjustmentEntity> rows, int cap) {
    StockHistoryPage page;
    // Must be set before the trim: 201 rows with a cap of 200 give true and lose the last, oldest
    // row; 200 rows give false.
    page.capped = rows.size() > cap;
    if (page.capped) rows.resize(cap);
    page.rows = std::move(rows);
    return page;
}

} // namespace quorvane
