#include "features/reports/data/business_report_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/expense_dao.h"
#include "core/database/daos/sale_dao_queries.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/daos/stock_adjustment_dao.h"
#include "core/utils/money_units.h"
#include "features/categories/data/category_mapper.h"
#include "features/expenses/data/expense_mapper.h"
#include "features/staff/data/staff_row_mapping.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane {

namespace {

bool inPeriod(const QDateTime& time, const SaleListFilter& filter) {
    return (!filter.from || time >= *filter.from) && (!filter.to || time < *filter.to);
}

const char kReportProductsTag = 0;
const char kReportMovementsTag = 0;
const char kReportSalesTag = 0;
const char kReportSplitsTag = 0;
const char kTallySalesTag = 0;
const char kTallyItemsTag = 0;
const char kTallySplitsTag = 0;
const char kSalesRowsTag = 0;
const char kProductRowsTag = 0;
const char kTallyMovementsTag = 0;

// A column read as the table's own reader reads it, NULL refused where the
// table refuses it.
template <ColumnKind K>
typename KindType<K>::type required(const SqlStatement& statement, int column, const char* table,
                                    const char* name) {
    if (statement.isNull(column)) detail::throwNullInNotNullColumn(QString::fromLatin1(table), name);
    return detail::readSqlValue<K>(statement, column);
}

// The same for a column stored as an integer (money in hundredths, times in
// seconds, flags), with one look at its type in the usual case.
qint64 requiredInteger(const SqlStatement& statement, int column, const char* table, const char* name) {
    if (statement.isInteger(column)) return statement.integer(column);
    return required<ColumnKind::integer>(statement, column, table, name);
}

QString requiredText(const SqlStatement& statement, int column, const char* table, const char* name) {
    if (statement.isText(column)) return statement.text(column);
    return required<ColumnKind::text>(statement, column, table, name);
}

// The stored bytes of a text column that must hold one.
QByteArrayView requiredBytes(const SqlStatement& statement, int column, const char* table, const char* name) {
    if (statement.isNull(column)) detail::throwNullInNotNullColumn(QString::fromLatin1(table), name);
    return statement.textView(column);
}

// Each row's position by its id as stored, so items and movements find their
// product and sale from the row's bytes: no text made, no allocation per id.
// Ids sit end to end in one buffer, positions in an open-addressed table.
class IdPositions {
public:
    // Room for count ids of about bytesEach: growing the buffer of a large
    // catalogue copied it again and again, each time into fresh pages.
    void reserve(size_t count, size_t bytesEach) {
        m_starts.reserve(count + 1);
        m_bytes.reserve(count * bytesEach);
    }
    void add(QByteArrayView id) {
        m_starts.push_back(qsizetype(m_bytes.size()));
        m_bytes.append(id.data(), size_t(id.size()));
    }
    // After the last add.
    void index() {
        m_starts.push_back(qsizetype(m_bytes.size()));
        const size_t count = m_starts.size() - 1;
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        m_mask = size - 1;
        m_table.assign(size, -1);
        for (size_t position = 0; position < count; ++position) {
            size_t slot = qHash(idAt(position)) & m_mask;
            while (m_table[slot] >= 0)
                slot = (slot + 1) & m_mask;
            m_table[slot] = int(position);
        }
    }
    int of(QByteArrayView id) const {
        if (m_table.empty()) return -1;
        for (size_t slot = qHash(id) & m_mask;; slot = (slot + 1) & m_mask) {
            const int position = m_table[slot];
            if (position < 0 || idAt(size_t(position)) == id) return position;
        }
    }

private:
    QByteArrayView idAt(size_t position) const {
        return QByteArrayView(m_bytes.data() + m_starts[position],
                              m_starts[position + 1] - m_starts[position]);
    }

    std::string m_bytes;
    std::vector<qsizetype> m_starts;
    std::vector<int> m_table;
    size_t m_mask = 0;
};

// Ids are UUIDs in their text form.
constexpr size_t kUuidBytes = 36;

// Texts few products share (their category ids), made once each.
class SharedTexts {
public:
    QString of(QByteArrayView bytes) {
        const std::string_view key(bytes.data(), size_t(bytes.size()));
        auto it = m_texts.find(key);
        if (it == m_texts.end())
            it = m_texts.emplace(std::string(key), QString::fromUtf8(bytes.data(), bytes.size())).first;
        return it->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

// The largest row id of a table, 0 when it is empty: a bound on how many
// rows it holds, at the cost of one look at the end of the table.
qint64 largestRowId(SqlConnection& c, const char* tag, const char* table) {
    SqlStatement statement = c.prepared({tag, 0, 0, -1, {}, {}, {}}, [&] {
        return QStringLiteral("SELECT max(rowid) FROM ") + QLatin1String(table);
    });
    return statement.next() && statement.isInteger(0) ? statement.integer(0) : 0;
}

// Every product of the business with only the columns the figures use: the
// whole row costs two date conversions and six texts a product, which on a
// large catalogue outweighs the period's sales.
QList<ReportProduct> readReportProducts(SqlConnection& c, const QString& businessId, IdPositions& positions) {
    // One pass down the table: through the business index every row would be
    // a look-up of its own, in the order of the ids, not of the file.
    SqlStatement statement = c.prepared({&kReportProductsTag, 0, 0, -1, {}, {}, {}}, [] {
        return QStringLiteral("SELECT id, name, category_id, cost_price, stock_qty, is_service, tracks_stock "
                              "FROM products NOT INDEXED WHERE business_id = ?1");
    });
    statement.bind(1, businessId);
    QList<ReportProduct> products;
    // Room for all of them at once, bounded by the largest row id: growing
    // a list of a large catalogue moved it again and again.
    const qint64 bound = std::clamp<qint64>(largestRowId(c, &kProductRowsTag, "products"), 0, 1 << 20);
    products.reserve(qsizetype(bound));
    positions.reserve(size_t(bound), kUuidBytes);
    SharedTexts categories;
    while (statement.next()) {
        ReportProduct product;
        positions.add(requiredBytes(statement, 0, "products", "id"));
        product.name = requiredText(statement, 1, "products", "name");
        if (statement.isText(2))
            product.categoryId = categories.of(statement.textView(2));
        else if (!statement.isNull(2))
            product.categoryId = detail::readSqlValue<ColumnKind::text>(statement, 2);
        product.costPrice = fromMinorUnits(requiredInteger(statement, 3, "products", "cost_price"));
        product.stockQty = requiredInteger(statement, 4, "products", "stock_qty");
        product.isService = requiredInteger(statement, 5, "products", "is_service") != 0;
        product.tracksStock = requiredInteger(statement, 6, "products", "tracks_stock") != 0;
        products.append(std::move(product));
    }
    positions.index();
    return products;
}

// A statement over the sales a filter selects, its values bound.
template <typename BuildSql>
SqlStatement selectOfSales(SqlConnection& c, const char* tag, const QString& businessId,
                           const SaleQueryFilter& filter, BuildSql&& buildSql) {
    QStringList where;
    QVariantList params;
    SaleDaoQueries::closedSalesConditions(businessId, filter, where, params);
    const QString conditions = where.join(QStringLiteral(" AND "));
    SqlStatement statement =
        c.prepared({tag, 0, 0, -1, {}, conditions, {}}, [&] { return buildSql(conditions); });
    int index = 1;
    for (const QVariant& value : params)
        statement.bind(index++, value);
    return statement;
}

// The period's sales, newest first, each with its items, in one pass: a sale's
// own columns are read on its first row only. Equal times are ordered by id,
// as the sales lists order them on every terminal, so that the payment parts'
// read meets the sales in the same order. Gives each sale's row number.
std::vector<qint64> readReportSales(SqlConnection& c, const QString& businessId,
                                    const SaleQueryFilter& filter, const IdPositions& positions,
                                    ReportRows& rows) {
    SqlStatement statement = selectOfSales(c, &kReportSalesTag, businessId, filter, [](const QString& where) {
        return QStringLiteral("SELECT sales.rowid, sales.id, sales.created_at, sales.final_amount, "
                              "sales.payment_method, sales.user_id, sale_items.product_id, "
                              "sale_items.quantity, sale_items.total FROM sales LEFT JOIN sale_items ON "
                              "sale_items.sale_id = sales.id WHERE ") +
               where + QStringLiteral(" ORDER BY sales.created_at DESC, sales.id DESC, sale_items.rowid");
    });
    RepeatedText methods;
    RepeatedText users;
    std::vector<qint64> saleRows;
    while (statement.next()) {
        const qint64 row = statement.integer(0);
        if (saleRows.empty() || row != saleRows.back()) {
            saleRows.push_back(row);
            ReportSale sale;
            sale.id = requiredText(statement, 1, "sales", "id");
            sale.createdAt = requiredInteger(statement, 2, "sales", "created_at");
            sale.finalAmount = requiredInteger(statement, 3, "sales", "final_amount");
            if (statement.isNull(4))
                detail::throwNullInNotNullColumn(QStringLiteral("sales"), "payment_method");
            sale.paymentMethod = methods.read(statement, 4);
            if (!statement.isNull(5)) sale.userId = users.read(statement, 5);
            sale.firstItem = rows.items.size();
            rows.sales.append(std::move(sale));
        }
        if (statement.isNull(6)) continue; // a sale without items
        ReportItem item;
        item.product = positions.of(statement.textView(6));
        if (item.product < 0) item.productId = detail::readSqlValue<ColumnKind::text>(statement, 6);
        item.quantity = requiredInteger(statement, 7, "sale_items", "quantity");
        item.total = requiredInteger(statement, 8, "sale_items", "total");
        rows.items.append(std::move(item));
        rows.sales.last().itemCount += 1;
    }
    return saleRows;
}

// The payment parts of the same sales in the same order, each sale's by id.
void readReportSplits(SqlConnection& c, const QString& businessId, const SaleQueryFilter& filter,
                      const std::vector<qint64>& saleRows, ReportRows& rows) {
    SqlStatement statement =
        selectOfSales(c, &kReportSplitsTag, businessId, filter, [](const QString& where) {
            return QStringLiteral("SELECT sales.rowid, sale_payment_splits.method_name, "
                                  "sale_payment_splits.amount FROM sales JOIN sale_payment_splits ON "
                                  "sale_payment_splits.sale_id = sales.id WHERE ") +
                   where +
                   QStringLiteral(" ORDER BY sales.created_at DESC, sales.id DESC, sale_payment_splits.id");
        });
    RepeatedText methods;
    size_t sale = 0;
    bool started = false;
    while (statement.next()) {
        const qint64 row = statement.integer(0);
        if (!started || row != saleRows[sale]) {
            // Both reads walk the sales in one order, so the sale is ahead.
            if (started) ++sale;
            while (sale < saleRows.size() && saleRows[sale] != row)
                ++sale;
            if (sale == saleRows.size())
                throw std::runtime_error("The report's payment parts do not match its sales");
            started = true;
            rows.sales[qsizetype(sale)].firstSplit = rows.splits.size();
        }
        if (statement.isNull(1))
            detail::throwNullInNotNullColumn(QStringLiteral("sale_payment_splits"), "method_name");
        rows.splits.append(
            {methods.read(statement, 1), requiredInteger(statement, 2, "sale_payment_splits", "amount")});
        rows.sales[qsizetype(sale)].splitCount += 1;
    }
}

// The period's stock movements in the order the movement list keeps, with
// only what the figures use.
QList<AdjustmentSnapshot> readReportMovements(SqlConnection& c, const QString& businessId,
                                              const SaleListFilter& filter, const IdPositions& positions) {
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
    RepeatedText reasons;
    QList<AdjustmentSnapshot> movements;
    while (statement.next()) {
        const int product = positions.of(requiredBytes(statement, 0, "stock_adjustments", "product_id"));
        if (statement.isNull(2))
            detail::throwNullInNotNullColumn(QStringLiteral("stock_adjustments"), "reason_code");
        movements.append({product, requiredInteger(statement, 1, "stock_adjustments", "quantity_delta"),
                          reasons.read(statement, 2)});
    }
    return movements;
}

// A sale of the period as its items and payment parts need it.
struct TalliedSale {
    int handle = 0; // ReportTally's, for its items
    int method = 0; // in TalliedSales::methods
    qint64 finalAmount = 0;
    bool split = false;
};

struct TalliedSales {
    IdPositions ids;
    std::vector<TalliedSale> sales;
    QStringList methods;
};

// The period's sales, added up as they come, in time order, which an index
// gives without sorting: a sale's local month and hour are then nearly
// always the last one's.
TalliedSales tallySales(SqlConnection& c, const QString& businessId, const SaleQueryFilter& filter,
                        ReportTally& tally) {
    SqlStatement statement = selectOfSales(c, &kTallySalesTag, businessId, filter, [](const QString& where) {
        return QStringLiteral("SELECT sales.id, sales.created_at, sales.final_amount, sales.payment_method, "
                              "sales.user_id FROM sales WHERE ") +
               where + QStringLiteral(" ORDER BY sales.created_at");
    });
    TalliedSales tallied;
    RepeatedText users;
    RepeatedText methods;
    QHash<QString, int> methodIndex;
    while (statement.next()) {
        tallied.ids.add(requiredBytes(statement, 0, "sales", "id"));
        std::optional<QString> userId;
        if (!statement.isNull(4)) userId = users.read(statement, 4);
        TalliedSale sale;
        sale.finalAmount = requiredInteger(statement, 2, "sales", "final_amount");
        sale.handle =
            tally.addSale(requiredInteger(statement, 1, "sales", "created_at"), sale.finalAmount, userId);
        if (statement.isNull(3)) detail::throwNullInNotNullColumn(QStringLiteral("sales"), "payment_method");
        const QString method = methods.read(statement, 3);
        const auto known = methodIndex.constFind(method);
        if (known != methodIndex.constEnd()) {
            sale.method = *known;
        } else {
            sale.method = int(tallied.methods.size());
            methodIndex.insert(method, sale.method);
            tallied.methods.append(method);
        }
        tallied.sales.push_back(sale);
    }
    tallied.ids.index();
    return tallied;
}

// Rows of a table keyed by sale (items, payment parts): when the period holds
// a good part of all sales, the whole table is read in file order and the
// rows of other sales are passed over; otherwise only the period's rows are
// looked up through the index on the sale. Either way each row comes with
// its sale's position in the period.
template <typename Row>
void forEachRowOfSales(SqlConnection& c, const char* tag, const QString& columns, const QString& table,
                       const QString& businessId, const SaleQueryFilter& filter, bool wholeTable,
                       const TalliedSales& sales, Row&& row) {
    SqlStatement statement = wholeTable
                                 ? c.prepared({tag, 1, 0, -1, {}, {}, {}},
                                              [&] {
                                                  return QStringLiteral("SELECT sale_id, ") + columns +
                                                         QStringLiteral(" FROM ") + table;
                                              })
                                 : selectOfSales(c, tag, businessId, filter, [&](const QString& where) {
                                       return QStringLiteral("SELECT sale_id, ") + columns +
                                              QStringLiteral(" FROM ") + table +
                                              QStringLiteral(" WHERE sale_id IN (SELECT sales.id FROM sales "
                                                             "WHERE ") +
                                              where + QLatin1Char(')');
                                   });
    while (statement.next()) {
        if (statement.isNull(0)) continue; // belongs to no sale
        const int sale = sales.ids.of(statement.textView(0));
        if (sale >= 0) row(statement, sale);
    }
}

// Whether the period's rows are better read with their whole tables: past
// about an eighth of the sales, the look-ups of their rows, one random page
// each, cost more than reading every page once.
bool readWholeTables(SqlConnection& c, const TalliedSales& sales,
                     BusinessReportRepositoryImpl::ReadPlan plan) {
    using ReadPlan = BusinessReportRepositoryImpl::ReadPlan;
    if (plan != ReadPlan::byShare) return plan == ReadPlan::wholeTables;
    if (sales.sales.empty()) return false;
    return qint64(sales.sales.size()) * 8 >= largestRowId(c, &kSalesRowsTag, "sales");
}

void tallyItems(SqlConnection& c, const QString& businessId, const SaleQueryFilter& filter, bool wholeTable,
                const TalliedSales& sales, const IdPositions& products, ReportTally& tally) {
    const QString noId;
    forEachRowOfSales(
        c, &kTallyItemsTag, QStringLiteral("product_id, quantity, total"), QStringLiteral("sale_items"),
        businessId, filter, wholeTable, sales, [&](const SqlStatement& statement, int sale) {
            const int product = products.of(requiredBytes(statement, 1, "sale_items", "product_id"));
            tally.addItem(sales.sales[size_t(sale)].handle, product,
                          product < 0 ? detail::readSqlValue<ColumnKind::text>(statement, 1) : noId,
                          requiredInteger(statement, 2, "sale_items", "quantity"),
                          requiredInteger(statement, 3, "sale_items", "total"));
        });
}

// A sale paid in parts counts each part under its method, any other sale
// once under its own method.
void tallyPayments(SqlConnection& c, const QString& businessId, const SaleQueryFilter& filter,
                   bool wholeTable, TalliedSales& sales, ReportTally& tally) {
    RepeatedText methods;
    forEachRowOfSales(
        c, &kTallySplitsTag, QStringLiteral("method_name, amount"), QStringLiteral("sale_payment_splits"),
        businessId, filter, wholeTable, sales, [&](const SqlStatement& statement, int sale) {
            if (statement.isNull(1))
                detail::throwNullInNotNullColumn(QStringLiteral("sale_payment_splits"), "method_name");
            sales.sales[size_t(sale)].split = true;
            tally.addPayments(methods.read(statement, 1), 1,
                              requiredInteger(statement, 2, "sale_payment_splits", "amount"));
        });
    // Summed per method first: most sales are paid in one part.
    std::vector<std::pair<int, qint64>> whole(size_t(sales.methods.size()), {0, 0});
    for (const TalliedSale& sale : sales.sales) {
        if (sale.split) continue;
        whole[size_t(sale.method)].first += 1;
        whole[size_t(sale.method)].second += sale.finalAmount;
    }
    for (qsizetype m = 0; m < sales.methods.size(); ++m)
        if (whole[size_t(m)].first > 0)
            tally.addPayments(sales.methods[m], whole[size_t(m)].first, whole[size_t(m)].second);
}

// The period's stock movements, added up as they come: their order changes
// no figure. With most of the sales, most movements are in the period too
// and the table is read down rather than through its time index.
void tallyMovements(SqlConnection& c, const QString& businessId, const SaleListFilter& filter,
                    bool wholeTable, const IdPositions& positions, ReportTally& tally) {
    const TableQuery query =
        StockAdjustmentDao::inWindow(businessId, std::nullopt, filter.from, filter.to, -1);
    SqlStatement statement =
        c.prepared({&kTallyMovementsTag, wholeTable ? 1 : 0, 0, -1, {}, query.where, {}}, [&] {
            return QStringLiteral("SELECT product_id, quantity_delta, reason_code FROM stock_adjustments") +
                   (wholeTable ? QStringLiteral(" NOT INDEXED") : QString()) + QStringLiteral(" WHERE ") +
                   query.where;
        });
    int index = 1;
    for (const QVariant& value : query.params)
        statement.bind(index++, value);
    while (statement.next()) {
        const int product = positions.of(requiredBytes(statement, 0, "stock_adjustments", "product_id"));
        tally.addMovement(product, requiredInteger(statement, 1, "stock_adjustments", "quantity_delta"),
                          reportReasonIndex(requiredBytes(statement, 2, "stock_adjustments", "reason_code")));
    }
}

// The live expenses of the period. Expenses count by the day they were
// incurred, not when they were written down. A closed period is looked up
// by that day rather than every expense read and most passed over.
QList<Expense> periodExpenses(AppDatabase& db, SqlConnection& c, const QString& businessId,
                              const SaleListFilter& filter) {
    QList<Expense> rows =
        filter.from && filter.to
            ? db.expenses().select(c, ExpenseDao::ofBusinessBetween(businessId, *filter.from, *filter.to))
            : db.expenseDao().listByBusiness(c, businessId);
    rows.removeIf([&](const Expense& row) { return !inPeriod(row.expenseDate, filter); });
    return rows;
}

} // namespace

QFuture<ReportBundle> BusinessReportRepositoryImpl::loadReport(const QString& businessId,
                                                               const SaleListFilter& filter,
                                                               qint64 lowStockThreshold,
                                                               const ReportLabels& labels) {
    AppDatabase* db = &m_database;
    const ReadPlan plan = m_plan;
    return m_database.read([db, businessId, filter, lowStockThreshold, labels, plan](SqlConnection& c) {
        SaleQueryFilter conditions;
        conditions.from = filter.from;
        conditions.to = filter.to;
        conditions.refunded = filter.refunded;
        IdPositions positions;
        const QList<ReportProduct> products = readReportProducts(c, businessId, positions);
        ReportTally tally(products);
        TalliedSales sales = tallySales(c, businessId, conditions, tally);
        const bool wholeTables = readWholeTables(c, sales, plan);
        tallyItems(c, businessId, conditions, wholeTables, sales, positions, tally);
        tallyPayments(c, businessId, conditions, wholeTables, sales, tally);
        tallyMovements(c, businessId, filter, wholeTables, positions, tally);
        QList<CategoryEntity> categories;
        for (const Category& row : db->categoryDao().listByBusiness(c, businessId))
            categories.append(CategoryMapper::toEntity(row));
        QList<StaffEntity> staff;
        for (const StaffUser& row : db->staffDao().listByBusiness(c, businessId))
            staff.append(StaffRowMapping::toEntity(row));
        QList<ExpenseEntity> expenses;
        for (const Expense& row : periodExpenses(*db, c, businessId, filter))
            expenses.append(ExpenseMapper::toEntity(row));
        return tally.finish(categories, staff, expenses, lowStockThreshold, labels);
    });
}

QFuture<ReportRows> BusinessReportRepositoryImpl::loadReportRows(const QString& businessId,
                                                                 const SaleListFilter& filter) {
    AppDatabase* db = &m_database;
    return m_database.read([db, businessId, filter](SqlConnection& c) {
        SaleQueryFilter conditions;
        conditions.from = filter.from;
        conditions.to = filter.to;
        conditions.refunded = filter.refunded;
        ReportRows rows;
        IdPositions positions;
        rows.products = readReportProducts(c, businessId, positions);
        const std::vector<qint64> saleRows = readReportSales(c, businessId, conditions, positions, rows);
        readReportSplits(c, businessId, conditions, saleRows, rows);
        for (const Category& row : db->categoryDao().listByBusiness(c, businessId))
            rows.categories.append(CategoryMapper::toEntity(row));
        for (const StaffUser& row : db->staffDao().listByBusiness(c, businessId))
            rows.staff.append(StaffRowMapping::toEntity(row));
        // Expenses count by the day they were incurred, not when they were written down.
        for (const Expense& row : db->expenseDao().listByBusiness(c, businessId))
            if (inPeriod(row.expenseDate, filter)) rows.expenses.append(ExpenseMapper::toEntity(row));
        rows.adjustments = readReportMovements(c, businessId, filter, positions);
        return rows;
    });
}

} // namespace quorvane
