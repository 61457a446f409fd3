#include "features/reports/data/business_report_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/expense_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "features/categories/data/category_mapper.h"
#include "features/expenses/data/expense_mapper.h"
#include "features/sales/data/sale_mapper.h"
#include "features/staff/data/staff_row_mapping.h"

namespace quorvane {

namespace {

bool inPeriod(const QDateTime& time, const SaleListFilter& filter) {
    return (!filter.from || time >= *filter.from) && (!filter.to || time < *filter.to);
}

const char kReportProductsTag = 0;
const char kReportMovementsTag = 0;

// A column read as the table's own reader reads it, NULL refused where the
// table refuses it.
template <ColumnKind K>
typename KindType<K>::type required(const SqlStatement& statement, int column, const char* table,
                                    const char* name) {
    if (statement.isNull(column)) detail::throwNullInNotNullColumn(QString::fromLatin1(table), name);
    return detail::readSqlValue<K>(statement, column);
}

// Every product of the business with only the columns the figures use: the
// whole row costs two date conversions and six texts a product, which on a
// large catalogue outweighs the period's sales.
QList<ReportProduct> readReportProducts(SqlConnection& c, const QString& businessId) {
    SqlStatement statement = c.prepared({&kReportProductsTag, 0, 0, -1, {}, {}, {}}, [] {
        return QStringLiteral("SELECT id, name, category_id, cost_price, stock_qty, is_service, tracks_stock "
                              "FROM products WHERE business_id = ?1");
    });
    statement.bind(1, businessId);
    QList<ReportProduct> products;
    while (statement.next()) {
        ReportProduct product;
        product.id = required<ColumnKind::text>(statement, 0, "products", "id");
        product.name = required<ColumnKind::text>(statement, 1, "products", "name");
        if (!statement.isNull(2)) product.categoryId = detail::readSqlValue<ColumnKind::text>(statement, 2);
        product.costPrice = required<ColumnKind::money>(statement, 3, "products", "cost_price");
        product.stockQty = required<ColumnKind::integer>(statement, 4, "products", "stock_qty");
        product.isService = required<ColumnKind::boolean>(statement, 5, "products", "is_service");
        product.tracksStock = required<ColumnKind::boolean>(statement, 6, "products", "tracks_stock");
        products.append(std::move(product));
    }
    return products;
}

// The period's stock movements in the order the movement list keeps, with
// only what the figures use.
QList<AdjustmentSnapshot> readReportMovements(SqlConnection& c, const QString& businessId,
                                              const SaleListFilter& filter) {
    const TableQuery query =
        StockAdjustmentDao::inWindow(businessId, std::nullopt, filter.from, filter.to, -1);
    SqlStatement statement =
        c.prepared({&kReportMovementsTag, 0, 0, -1, {}, query.where, query.orderBy}, [&] {
            return QStringLiteral(
                       "SELECT product_id, quantity_delta, reason_code FROM stock_adjustments WHERE ") +
                   query.where + QStringLiteral(" ORDER BY ") +
                   detail::ListOrder::parse(query.orderBy).orderBySql();
        });
    int index = 1;
    for (const QVariant& value : query.params)
        statement.bind(index++, value);
    QList<AdjustmentSnapshot> movements;
    while (statement.next()) {
        movements.append({required<ColumnKind::text>(statement, 0, "stock_adjustments", "product_id"),
                          required<ColumnKind::integer>(statement, 1, "stock_adjustments", "quantity_delta"),
                          required<ColumnKind::text>(statement, 2, "stock_adjustments", "reason_code")});
    }
    return movements;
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

        rows.products = readReportProducts(c, businessId);
        for (const Category& row : db->categoryDao().listByBusiness(c, businessId))
            rows.categories.append(CategoryMapper::toEntity(row));
        for (const StaffUser& row : db->staffDao().listByBusiness(c, businessId))
            rows.staff.append(StaffRowMapping::toEntity(row));
        // Expenses count by the day they were incurred, not when they were written down.
        for (const Expense& row : db->expenseDao().listByBusiness(c, businessId))
            if (inPeriod(row.expenseDate, filter)) rows.expenses.append(ExpenseMapper::toEntity(row));
        rows.adjustments = readReportMovements(c, businessId, filter);
        return rows;
    });
}

} // namespace quorvane
