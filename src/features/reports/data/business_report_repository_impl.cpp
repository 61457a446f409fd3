#include "features/reports/data/business_report_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/expense_dao.h"
#include "core/database/daos/product_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "features/categories/data/category_mapper.h"
#include "features/expenses/data/expense_mapper.h"
#include "features/products/data/product_mapper.h"
#include "features/sales/data/sale_mapper.h"
#include "features/staff/data/staff_row_mapping.h"

namespace quorvane {

namespace {

bool inPeriod(const QDateTime& time, const SaleListFilter& filter) {
    return (!filter.from || time >= *filter.from) && (!filter.to || time < *filter.to);
}

} // namespace

QFuture<ReportRows> BusinessReportRepositoryImpl::loadReportRows(const QString& businessId,
                                                                 const SaleListFilter& filter) {
    AppDatabase* db = &m_database;
    return m_database.read([db, businessId, filter](SqlConnection& c) {
        SaleQueryFilter conditions;
        conditions.from = filter.from;
        conditions.to = filter.to;
        conditions.refunded = filter.refunded;
        const SaleDaoQueries& sales = db->saleDaoQueries();

        ReportRows rows;
        rows.sales = mapAll<SaleMapper>(sales.listSalesFiltered(c, businessId, conditions));
        rows.itemsBySale.reserve(rows.sales.size());
        for (const SaleItem& item : sales.itemsOfSalesFiltered(c, businessId, conditions))
            rows.itemsBySale[item.saleId].append(SaleItemDataMapper::toEntity(item));
        for (const SalePaymentSplit& split : sales.paymentSplitsOfSalesFiltered(c, businessId, conditions))
            rows.splitsBySale[split.saleId].append(SalePaymentSplitMapper::toEntity(split));

        for (const Product& row : db->productDao().listByBusiness(c, businessId))
            rows.products.append(ProductMapper::toEntity(row));
        for (const Category& row : db->categoryDao().listByBusiness(c, businessId))
            rows.categories.append(CategoryMapper::toEntity(row));
        for (const StaffUser& row : db->staffDao().listByBusiness(c, businessId))
            rows.staff.append(StaffRowMapping::toEntity(row));
        // Expenses count by the day they were incurred, not when they were written down.
        for (const Expense& row : db->expenseDao().listByBusiness(c, businessId))
            if (inPeriod(row.expenseDate, filter)) rows.expenses.append(ExpenseMapper::toEntity(row));
        const TableQuery movements =
            StockAdjustmentDao::inWindow(businessId, std::nullopt, filter.from, filter.to, -1);
        for (const StockAdjustment& row : db->stockAdjustments().select(c, movements))
            rows.adjustments.append({row.productId, row.quantityDelta, row.reasonCode});
        return rows;
    });
}

} // namespace quorvane
