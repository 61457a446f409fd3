/*
 * Answers questions about sales in two ways: live watches tied to the tables they name, and
 * one-time reads that return a future. In both, a query from SaleDaoQueries runs on a connection
 * the database provides, and the rows are mapped to entities before they leave the database code.
 * The lambdas hold their ids, conditions and query object by value, because they may run after the
 * calling method has returned. Two watches also keep state between runs behind a shared pointer: a
 * change count and the last snapshot.
 */
#include "features/sales/data/sales_read_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/sale_dao_queries.h"
#include "features/sales/data/sale_mapper.h"

namespace quorvane {

namespace {

// Returns by value so that each lambda can own its query object in its capture instead of pointing
// at a local of a finished method.
SaleDaoQueries queries(AppDatabase& database) {
    return SaleDaoQueries(database);
}

} // namespace

// The payment method is left out on purpose of the mapping: a filter that sets one does not narrow
// a sales list.
SaleQueryFilter SalesReadRepositoryImpl::saleListConditions(const SaleListFilter& filter) {
    SaleQueryFilter conditions;
    conditions.from = filter.from;
    conditions.to = filter.to;
    conditions.userId = filter.userId;
    conditions.refunded = filter.refunded;
    // An absent list and an empty list end up the same here, and both mean any payment status.
    conditions.paymentStatuses = filter.paymentStatuses.value_or(QStringList());
    conditions.customerId = filter.customerId;
    return conditions;
}

// Payment statuses and customer are not copied. A filter with a customer set therefore still lists
// the lines of other customers that meet the remaining conditions.
SaleQueryFilter SalesReadRepositoryImpl::transactionLineConditions(const SaleListFilter& filter) {
    SaleQueryFilter conditions;
    conditions.from = filter.from;
    conditions.to = filter.to;
    conditions.paymentMethod = filter.paymentMethod;
    conditions.userId = filter.userId;
    conditions.refunded = filter.refunded;
    return conditions;
}

LiveSubscription SalesReadRepositoryImpl::watchSalesForBusiness(const QString& businessId, QObject* context,
                                                                DataCallback<QList<SaleEntity>> onData,
                                                                ErrorCallback onError) {
    return m_database.sales().watch<SaleEntity>(SaleDaoQueries::closedOfBusiness(businessId),
                                                &SaleMapper::toEntity, context, std::move(onData),
                                                std::move(onError));
}

// The business id is unused, so a change to the sales of one business also signals watchers of
// another. Treat the number as a cue to reload, not as a count of changed sales.
LiveSubscription SalesReadRepositoryImpl::watchSalesChanges(const QString&, QObject* context,
                                                            DataCallback<quint64> onChange,
                                                            ErrorCallback onError) {
    // Runs of one watch never overlap, so the count needs no lock.
    auto count = std::make_shared<quint64>(0);
    return m_database.watchChanges<quint64>(
        {m_database.sales().aliasName()},
        [count](SqlConnection&, const TableChanges* changes) {
            // A run without a change set repeats the current count, and a run with one adds 1
            // however many rows it covers. An initial run followed by two changes gives 0, 1, 2.
            return std::optional<quint64>(changes ? ++*count : *count);
        },
        context, std::move(onChange), std::move(onError));
}

LiveSubscription SalesReadRepositoryImpl::watchOpenOrdersForBusiness(const QString& businessId,
                                                                     QObject* context,
                                                                     DataCallback<QList<SaleEntity>> onData,
                                                                     ErrorCallback onError) {
    return m_database.sales().watch<SaleEntity>(SaleDaoQueries::openOfBusiness(businessId),
                                                &SaleMapper::toEntity, context, std::move(onData),
                                                std::move(onError));
}

LiveSubscription SalesReadRepositoryImpl::watchItemsForSale(const QString& saleId, QObject* context,
                                                            DataCallback<QList<SaleItemEntity>> onData,
                                                            ErrorCallback onError) {
    // Only the item table is named, so this watch does not depend on writes to the sale row or its
    // payment parts.
    return m_database.watch(
        {m_database.saleItems().aliasName()},
        [q = queries(m_database), saleId](SqlConnection& c) {
            return SaleItemDataMapper::toEntities(q.itemsForSale(c, saleId));
        },
        context, std::move(onData), std::move(onError));
}

LiveSubscription SalesReadRepositoryImpl::watchSale(const QString& saleId, QObject* context,
                                                    DataCallback<SaleSnapshot> onData,
                                                    ErrorCallback onError) {
    // Runs of one watch never overlap, so the last snapshot needs no lock.
    auto last = std::make_shared<std::optional<SaleSnapshot>>();
    // The snapshot is built from three tables, so all three must be named. Leaving one out would
    // let that part go stale until another table changes.
    return m_database.watchChanges<SaleSnapshot>(
        {m_database.sales().aliasName(), m_database.saleItems().aliasName(),
         m_database.salePaymentSplits().aliasName()},
        [q = queries(m_database), saleId, last](SqlConnection& c,
                                                const TableChanges*) -> std::optional<SaleSnapshot> {
            // Starts without a sale, and a missing row leaves it that way. A deleted sale is thus
            // reported as a snapshot with no sale, not as an error.
            SaleSnapshot now;
            if (const std::optional<Sale> row = q.getById(c, saleId)) now.sale = SaleMapper::toEntity(*row);
            now.items = SaleItemDataMapper::toEntities(q.itemsForSale(c, saleId));
            now.splits = SalePaymentSplitMapper::toEntities(q.paymentSplitsForSale(c, saleId));
            // On the first run the stored optional is empty and equals no snapshot, so a result
            // goes out even for an unknown id. Later runs return no value when nothing in the
            // snapshot differs.
            if (*last == now) return std::nullopt;
            *last = now;
            return now;
        },
        context, std::move(onData), std::move(onError));
}

QFuture<std::optional<SaleEntity>> SalesReadRepositoryImpl::getSaleById(const QString& saleId) {
    return m_database.read([q = queries(m_database), saleId](SqlConnection& c) -> std::optional<SaleEntity> {
        const std::optional<Sale> row = q.getById(c, saleId);
        // An unknown id is a normal result: the future finishes with an empty optional.
        if (!row) return std::nullopt;
        return SaleMapper::toEntity(*row);
    });
}

QFuture<QList<SaleItemEntity>> SalesReadRepositoryImpl::getItemsForSale(const QString& saleId) {
    return m_database.read([q = queries(m_database), saleId](SqlConnection& c) {
        return SaleItemDataMapper::toEntities(q.itemsForSale(c, saleId));
    });
}

QFuture<QList<SalePaymentSplitEntity>>
SalesReadRepositoryImpl::getPaymentSplitsForSale(const QString& saleId) {
    return m_database.read([q = queries(m_database), saleId](SqlConnection& c) {
        return SalePaymentSplitMapper::toEntities(q.paymentSplitsForSale(c, saleId));
    });
}

QFuture<QList<SaleEntity>> SalesReadRepositoryImpl::listSalesFiltered(const QString& businessId,
                                                                      const SaleListFilter& filter) {
    // The filter is turned into conditions while the caller's reference is still valid; the lambda
    // keeps only the finished copy.
    return m_database.read(
        [q = queries(m_database), businessId, conditions = saleListConditions(filter)](SqlConnection& c) {
            return SaleMapper::toEntities(q.listSalesFiltered(c, businessId, conditions));
        });
}

QFuture<QList<PaymentTransactionLineEntity>>
SalesReadRepositoryImpl::listPaymentTransactionLines(const QString& businessId,
                                                     const SaleListFilter& filter) {
    // Uses the transaction conditions, which carry the payment method. Each result stands for one
    // payment part, so a sale paid in several parts can appear more than once.
    return m_database.read([q = queries(m_database), businessId,
                            conditions = transactionLineConditions(filter)](SqlConnection& c) {
        return mapAll<PaymentTransactionLineMapper>(q.listPaymentTransactionLines(c, businessId, conditions));
    });
}

} // namespace quorvane
