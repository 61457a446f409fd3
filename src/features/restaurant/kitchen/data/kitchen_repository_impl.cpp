/*
 * Reads a business's kitchen items from the sale item, sale, product and staff tables and moves
 * their status forward. One query description serves the live window and the one-off list, and
 * readItem decodes the rows of both, so the select list and the reader must stay in step. A status
 * change is one database job that reads the stored status, compares ranks and then writes.
 */
#include "features/restaurant/kitchen/data/kitchen_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/sql/live_window.h"

namespace quorvane {

namespace {

const QString kItemNotFound = QStringLiteral("Kitchen item not found");
const QString kBackwards = QStringLiteral("Kitchen status cannot move backwards");

// Keeps SQL NULL apart from an empty text; tableLabel depends on the difference.
std::optional<QString> optionalText(const SqlStatement& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.text(column);
}

// The table's name wins even when empty; takeaway is table number 0.
std::optional<QString> tableLabel(const SqlStatement& row, int name, int number) {
    if (auto label = optionalText(row, name)) return label;
    // The number 0 is not NULL, so it passes and reads "Table 0"; a row with neither name nor
    // number has no label.
    if (row.isNull(number)) return std::nullopt;
    return QStringLiteral("Table ") + QString::number(row.integer(number));
}

// Reads eleven columns from first onwards in the order of kitchenQuery's select list. A column
// added or moved there must be added or moved here too.
KitchenOrderItem readItem(const SqlStatement& row, int first) {
    KitchenOrderItem item;
    item.itemId = row.text(first);
    item.saleId = row.text(first + 1);
    item.quantity = row.integer(first + 2);
    item.status = KitchenItemStatus::normalize(optionalText(row, first + 3));
    item.saleNumber = row.text(first + 4);
    item.tableLabel = tableLabel(row, first + 5, first + 6);
    // The column holds whole seconds since the epoch, and the result is in local time.
    item.createdAt = QDateTime::fromSecsSinceEpoch(row.integer(first + 7));
    item.senderUserId = optionalText(row, first + 8);
    item.productName = row.text(first + 9);
    item.senderName = optionalText(row, first + 10);
    return item;
}

// The queue is a few open orders: it is found through the index of items
// not yet completed, then their sales. The history is most of the store: it
// is walked from the newest sale down, a window at a time.
WindowQuery kitchenQuery(const QString& businessId, bool completed, int historyPage) {
    // The ON condition makes both joins return the same rows; CROSS JOIN goes with the queue's
    // path from items to sales.
    const QString sales = completed ? QStringLiteral("INNER JOIN") : QStringLiteral("CROSS JOIN");
    // An item whose staff row is gone stays in the list, but one without its product row drops
    // out. Ordering by sale id after the time keeps the items of two sales from the same second
    // apart, and the item id fixes the order within a sale.
    return WindowQuery{
        QStringLiteral("sale_items"),
        QStringLiteral("i"),
        {{QStringLiteral("sales"), QStringLiteral("s"), sales, QStringLiteral("s.id = i.sale_id"), true},
         {QStringLiteral("products"), QStringLiteral("p"), QStringLiteral("INNER JOIN"),
          QStringLiteral("p.id = i.product_id"), false},
         {QStringLiteral("staff_users"), QStringLiteral("u"), QStringLiteral("LEFT OUTER JOIN"),
          QStringLiteral("u.id = s.user_id"), false}},
        QStringLiteral("i.id, i.sale_id, i.quantity, i.item_status, s.sale_number, s.table_name, "
                       "s.table_number, s.created_at, s.user_id, p.name, u.display_name"),
        completed ? QStringLiteral("s.business_id = ? AND i.item_status = 'completed'")
                  // A refunded bill is cancelled: nothing of it is to be made.
                  : QStringLiteral("s.business_id = ? AND i.item_status <> 'completed' AND "
                                   "s.refunded_at IS NULL"),
        {businessId},
        completed ? QStringLiteral("s.created_at DESC, s.id DESC, i.id ASC")
                  : QStringLiteral("s.created_at ASC, s.id ASC, i.id ASC"),
        completed ? historyPage : -1};
}

} // namespace

QList<KitchenOrderItem> KitchenRepositoryImpl::listItems(SqlConnection& connection, const QString& businessId,
                                                         bool completed) {
    const detail::WindowCore query(kitchenQuery(businessId, completed, -1));
    SqlStatement statement = query.listStatement(connection, 0, -1);
    QList<KitchenOrderItem> items;
    while (statement.next())
        items.append(readItem(statement, query.keysOf(statement).firstColumn));
    return items;
}

LiveSubscription KitchenRepositoryImpl::watchItems(const QString& businessId, bool completed,
                                                   QObject* context,
                                                   DataCallback<WindowedList<KitchenOrderItem>> onData,
                                                   ErrorCallback onError) {
    return watchWindow<KitchenOrderItem>(m_database, kitchenQuery(businessId, completed, m_historyPage),
                                         readItem, context, std::move(onData), std::move(onError));
}

QFuture<void> KitchenRepositoryImpl::updateItemStatus(const QString& businessId, const QString& itemId,
                                                      const QString& status) {
    // An unknown text has rank 3, the same as "completed", so without this check a misspelt status
    // would pass the forward test below and be stored as it is.
    if (!KitchenItemStatus::isKnown(status)) {
        // The failure travels in the future instead of being thrown from this call, so a caller
        // handles it like one raised in the database job.
        QPromise<void> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(InvalidArgumentException(
            QStringLiteral("Invalid argument (status): Unsupported kitchen status: \"%1\"").arg(status))));
        promise.finish();
        return promise.future();
    }
    // The job captures the table handle and the texts by value, so it does not rely on this call's
    // arguments still existing.
    return m_database.run([items = m_database.saleItems(), businessId, itemId, status](SqlConnection& c) {
        // The join to sales ties the item to the business: an id that belongs to another business
        // counts as not found.
        const std::optional<SqlRow> found = c.selectOne(
            QStringLiteral("SELECT i.item_status FROM sale_items i INNER JOIN sales s ON s.id = i.sale_id "
                           "WHERE i.id = ? AND s.business_id = ?"),
            {itemId, businessId});
        if (!found) throw StateException(kItemNotFound);
        const int current = KitchenItemStatus::rank(KitchenItemStatus::normalize(found->value(0).toString()));
        const int wanted = KitchenItemStatus::rank(status);
        // "new" to "ready" is 2 against 0 and goes on to the write; "ready" to "preparing" is 1
        // against 2 and throws.
        if (wanted < current) throw StateException(kBackwards);
        if (wanted == current) return;
        SaleItemsCompanion change;
        change.itemStatus = status;
        // The sync mark goes into the same write as the status, so neither is stored without the
        // other.
        change.syncStatus = QStringLiteral("pending");
        items.write(c, change, QStringLiteral("id = ?"), {itemId});
    });
}

} // namespace quorvane
