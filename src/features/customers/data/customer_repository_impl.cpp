/*
 * Stores customers in the local database and turns rows back into entities. Reads and writes are
 * handed to the database as jobs that report through futures, while the watch delivers lists
 * through callbacks. Created and updated rows are marked as pending, and a deletion leaves a
 * tombstone for the sync. Updates and deletions first compare the stored row's business with the
 * one named.
 */
#include "features/customers/data/customer_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/customer_dao.h"
#include "core/database/daos/sync_dao.h"
#include "features/customers/data/customer_mapper.h"

namespace quorvane {

namespace {

const QString kPending = QStringLiteral("pending");

// A row that exists under another business than the one named.
bool isForeign(const std::optional<Customer>& row, const QString& businessId) {
    // A missing row does not count as foreign, so callers carry on in that case.
    return row && row->businessId != businessId;
}

} // namespace

LiveSubscription CustomerRepositoryImpl::watchByBusiness(const QString& businessId, QObject* context,
                                                         DataCallback<QList<CustomerEntity>> onData,
                                                         ErrorCallback onError) const {
    return m_db.customers().watch<CustomerEntity>(CustomerDao::ofBusiness(businessId),
                                                  &CustomerMapper::toEntity, context, std::move(onData),
                                                  std::move(onError));
}

QFuture<std::optional<CustomerEntity>> CustomerRepositoryImpl::getById(const QString& customerId) const {
    // The id is captured by value because the job may run after this method has returned; the
    // database is captured by reference and must still exist then.
    return m_db.read([&db = m_db, customerId](SqlConnection& c) -> std::optional<CustomerEntity> {
        const std::optional<Customer> row = db.customerDao().getById(c, customerId);
        if (!row) return std::nullopt;
        return CustomerMapper::toEntity(*row);
    });
}

QFuture<QString> CustomerRepositoryImpl::create(const CustomerEntity& customer) const {
    // No id is set, unlike in update(): the future's string is what insertCustomer returns.
    CustomersCompanion companion =
        CustomersCompanion::insert(customer.businessId, customer.name, customer.createdAt);
    companion.phone = customer.phone;
    companion.email = customer.email;
    companion.note = customer.note;
    companion.isWalkIn = customer.isWalkIn;
    companion.syncStatus = kPending;
    return m_db.async(&CustomerDao::insertCustomer, companion);
}

QFuture<void> CustomerRepositoryImpl::update(const CustomerEntity& customer) const {
    return m_db.run([&db = m_db, customer](SqlConnection& c) {
        // Read and replace in one job: nothing can move the row in between.
        if (isForeign(db.customerDao().getById(c, customer.id), customer.businessId)) return;
        // Built from the whole entity, so callers pass a complete customer and not just the
        // changed fields.
        CustomersCompanion companion =
            CustomersCompanion::insert(customer.businessId, customer.name, customer.createdAt);
        companion.id = customer.id;
        companion.phone = customer.phone;
        companion.email = customer.email;
        companion.note = customer.note;
        companion.isWalkIn = customer.isWalkIn;
        // Marks the row again, as an edit makes any earlier synced state out of date.
        companion.syncStatus = kPending;
        db.customerDao().updateCustomer(c, companion);
    });
}

QFuture<void> CustomerRepositoryImpl::deleteCustomer(const QString& businessId,
                                                     const QString& customerId) const {
    return m_db.transaction([&db = m_db, businessId, customerId](SqlConnection& c) {
        // A customer of another business is not this business's to delete,
        // here or on the server.
        if (isForeign(db.customerDao().getById(c, customerId), businessId)) return;
        // Shares the transaction with the deletion, so a failure in either step leaves neither a
        // tombstone without its deletion nor a deletion the server never hears of.
        db.syncDao().queueSyncDeleteTombstone(c, businessId, customerId, QStringLiteral("customers"));
        db.customerDao().deleteCustomer(c, customerId);
    });
}

} // namespace quorvane
