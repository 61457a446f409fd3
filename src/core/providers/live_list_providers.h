#pragma once

#include "core/state/live_source.h"
#include "features/categories/domain/category_entity.h"
#include "features/customers/domain/customer_entity.h"
#include "features/dashboard/domain/dashboard_stats.h"
#include "features/expenses/domain/expense_entity.h"
#include "features/inventory/domain/stock_adjustment_entity.h"
#include "features/payments/domain/payment_method_entity.h"
#include "features/products/domain/product_entity.h"
#include "features/sales/domain/sale_entity.h"
#include "features/staff/domain/staff_entity.h"

#include <QList>
#include <QString>

namespace quorvane {

class AppScope;

// The live lists of one business's records, each keyed by the business id
// (stockAdjustmentsForProductProvider by the product id, within the effective
// business). Two holders of one key share one database watch; the watch
// stops with the last holder and starts again over a rebuilt repository.
class LiveListProviders {
public:
    explicit LiveListProviders(AppScope& scope);
    LiveListProviders(const LiveListProviders&) = delete;
    LiveListProviders& operator=(const LiveListProviders&) = delete;

    // Active staff, by display name.
    Family<QString, QList<StaffEntity>> staffForBusinessProvider;
    Family<QString, QList<CategoryEntity>> categoriesForBusinessProvider;
    Family<QString, QList<ProductEntity>> productsForBusinessProvider;
    // The walk-in customer first, then by name.
    Family<QString, QList<CustomerEntity>> customersForBusinessProvider;
    // Not deleted, newest expense date first.
    Family<QString, QList<ExpenseEntity>> expensesForBusinessProvider;
    // Closed sales only.
    Family<QString, QList<SaleEntity>> salesForBusinessProvider;
    // The newest 200, newest first.
    Family<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForBusinessProvider;
    // The newest 500 of the product in the effective business; one empty list without one.
    Family<QString, QList<StockAdjustmentEntity>> stockAdjustmentsForProductProvider;
    // Not deleted, by sort order.
    Family<QString, QList<PaymentMethodEntity>> activePaymentMethodsForBusinessProvider;
    Family<QString, DashboardStats> dashboardStatsProvider;
};

} // namespace quorvane
