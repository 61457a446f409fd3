#include "core/database/secondary_indexes.h"

#include "core/database/sql/sql_connection.h"

namespace quorvane {

namespace {
// Written as the sync bookkeeping's reads write it, or SQLite cannot use the index.
constexpr const char* kWaiting = "sync_status IN ('pending', 'failed')";
} // namespace

const QList<SecondaryIndex>& secondaryIndexes() {
    static const QList<SecondaryIndex> indexes{
        {"idx_sale_items_sale_id", "sale_items", "sale_id"},
        {"idx_sale_payment_splits_sale_id", "sale_payment_splits", "sale_id"},
        // The stock histories read the newest movements of a window; the id
        // settles movements of one second alike on every terminal.
        {"idx_stock_adjustments_business_id_created_at_id", "stock_adjustments",
         "business_id, created_at, id"},
        {"idx_stock_adjustments_product_id_created_at_id", "stock_adjustments", "product_id, created_at, id"},
        {"idx_sales_business_id_order_status_created_at_id", "sales",
         "business_id, order_status, created_at, id"},
        {"idx_sales_business_id_order_status_payment_status", "sales",
         "business_id, order_status, payment_status"},
        // The catalogue in the order the shop made it, without sorting.
        {"idx_products_business_id_created_at_id", "products", "business_id, created_at, id"},
        {"idx_categories_business_id_created_at_id", "categories", "business_id, created_at, id"},
        // A sale's business by its id without reading its row: for the waiting
        // items and payment splits, which know only their sale.
        {"idx_sales_id_business_id", "sales", "id, business_id"},
        // Windows over the newest sales and their items, such as the kitchen history.
        {"idx_sales_business_id_created_at", "sales", "business_id, created_at"},
        // Only the few items still in the kitchen: the rest of the history is
        // completed and stays out of it.
        {"idx_sale_items_kitchen_open", "sale_items", "sale_id", "item_status <> 'completed'"},
        // Only the rows waiting to be sent, in the order they go, so a page of
        // them and their count cost the same with a year of history behind
        // them. The status is kept to count the failed ones from the index.
        {"idx_business_devices_waiting", "business_devices", "business_id, id, sync_status", kWaiting},
        {"idx_payment_methods_waiting", "payment_methods", "business_id, id, sync_status", kWaiting},
        {"idx_categories_waiting", "categories", "business_id, id, sync_status", kWaiting},
        {"idx_restaurant_tables_waiting", "restaurant_tables", "business_id, id, sync_status", kWaiting},
        {"idx_products_waiting", "products", "business_id, id, sync_status", kWaiting},
        {"idx_staff_users_waiting", "staff_users", "business_id, id, sync_status", kWaiting},
        {"idx_customers_waiting", "customers", "business_id, id, sync_status", kWaiting},
        {"idx_sales_waiting", "sales", "business_id, id, sync_status", kWaiting},
        {"idx_sale_payment_splits_waiting", "sale_payment_splits", "sale_id, id, sync_status", kWaiting},
        {"idx_sale_items_waiting", "sale_items", "sale_id, id, sync_status", kWaiting},
        {"idx_stock_adjustments_waiting", "stock_adjustments", "business_id, id, sync_status", kWaiting},
        {"idx_expenses_waiting", "expenses", "business_id, id, sync_status", kWaiting},
        {"idx_sync_tombstones_waiting", "sync_tombstones", "business_id, id, sync_status", kWaiting},
    };
    return indexes;
}

namespace {

// Indexes older stores have that another one now serves: each costs pages in
// every sale that writes its table.
constexpr const char* kRetiredIndexes[] = {
    // Every look-up by product alone uses the one on (product_id, created_at, id).
    "idx_stock_adjustments_product_id",
    // Without the id, lists ordered by time and id sorted each second's rows.
    "idx_stock_adjustments_business_id_created_at",
    "idx_stock_adjustments_product_id_created_at",
    "idx_sales_business_id_order_status_created_at",
};

} // namespace

void ensureSecondaryIndexes(SqlConnection& connection) {
    for (const char* name : kRetiredIndexes)
        connection.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name)));
    for (const SecondaryIndex& index : secondaryIndexes()) {
        // A store that lost a table still opens; the index waits for it.
        if (!connection.selectOne(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {QString::fromLatin1(index.table)}))
            continue;
        QString sql =
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.columns));
        if (index.where) sql += QStringLiteral(" WHERE ") + QLatin1String(index.where);
        connection.execute(sql);
    }
}

} // namespace quorvane
