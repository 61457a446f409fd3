#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"

#include "core/database/app_database.h"

namespace quorvane {

namespace {

const QString kItemNotFound = QStringLiteral("Kitchen item not found");
const QString kBackwards = QStringLiteral("Kitchen status cannot move backwards");

const QString kQueueSql = QStringLiteral(
    "SELECT i.id, i.sale_id, i.quantity, i.item_status, s.sale_number, s.table_name, s.table_number, "
    "s.created_at, s.user_id, p.name, u.display_name "
    "FROM sale_items i "
    "INNER JOIN sales s ON s.id = i.sale_id "
    "INNER JOIN products p ON p.id = i.product_id "
    "LEFT OUTER JOIN staff_users u ON u.id = s.user_id "
    "WHERE s.business_id = ? AND %1 "
    "ORDER BY s.created_at %2, s.id %2, i.id ASC");

std::optional<QString> optionalText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

// The table's name wins even when empty; takeaway is table number 0.
std::optional<QString> tableLabel(const QVariant& name, const QVariant& number) {
    if (auto label = optionalText(name)) return label;
    if (!number.isValid() || number.isNull()) return std::nullopt;
    return QStringLiteral("Table ") + QString::number(number.toLongLong());
}

} // namespace

QList<KitchenOrderItem> KitchenRepositoryImpl::listItems(SqlConnection& connection, const QString& businessId,
                                                         bool completed) {
    const QString sql = kQueueSql.arg(completed ? QStringLiteral("i.item_status = 'completed'")
                                                : QStringLiteral("NOT (i.item_status = 'completed')"),
                                      completed ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    QList<KitchenOrderItem> items;
    const QList<SqlRow> rows = connection.select(sql, {businessId});
    items.reserve(rows.size());
    for (const SqlRow& row : rows) {
        KitchenOrderItem item;
        item.itemId = row.value(0).toString();
        item.saleId = row.value(1).toString();
        item.quantity = row.value(2).toLongLong();
        item.status = KitchenItemStatus::normalize(row.value(3).toString());
        item.saleNumber = row.value(4).toString();
        item.tableLabel = tableLabel(row.value(5), row.value(6));
        item.createdAt = QDateTime::fromSecsSinceEpoch(row.value(7).toLongLong());
        item.senderUserId = optionalText(row.value(8));
        item.productName = row.value(9).toString();
        item.senderName = optionalText(row.value(10));
        items.append(std::move(item));
    }
    return items;
}

LiveSubscription KitchenRepositoryImpl::watchItems(const QString& businessId, bool completed,
                                                   QObject* context,
                                                   DataCallback<QList<KitchenOrderItem>> onData,
                                                   ErrorCallback onError) {
    return m_database.watch(
        {m_database.saleItems().aliasName(), m_database.sales().aliasName(),
         m_database.products().aliasName(), m_database.staffUsers().aliasName()},
        [businessId, completed](SqlConnection& c) { return listItems(c, businessId, completed); }, context,
        std::move(onData), std::move(onError));
}

QFuture<void> KitchenRepositoryImpl::updateItemStatus(const QString& businessId, const QString& itemId,
                                                      const QString& status) {
    if (!KitchenItemStatus::isKnown(status)) {
        QPromise<void> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(InvalidArgumentException(
            QStringLiteral("Invalid argument (status): Unsupported kitchen status: \"%1\"").arg(status))));
        promise.finish();
        return promise.future();
    }
    return m_database.run([items = m_database.saleItems(), businessId, itemId, status](SqlConnection& c) {
        const std::optional<SqlRow> found = c.selectOne(
            QStringLiteral("SELECT i.item_status FROM sale_items i INNER JOIN sales s ON s.id = i.sale_id "
                           "WHERE i.id = ? AND s.business_id = ?"),
            {itemId, businessId});
        if (!found) throw StateException(kItemNotFound);
        const int current = KitchenItemStatus::rank(KitchenItemStatus::normalize(found->value(0).toString()));
        const int wanted = KitchenItemStatus::rank(status);
        if (wanted < current) throw StateException(kBackwards);
        if (wanted == current) return;
        SaleItemsCompanion change;
        change.itemStatus = status;
        change.syncStatus = QStringLiteral("pending");
        items.write(c, change, QStringLiteral("id = ?"), {itemId});
    });
}

} // namespace quorvane
