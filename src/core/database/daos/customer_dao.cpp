#include "core/database/daos/customer_dao.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {

const QString kOfBusiness = QStringLiteral("business_id = ?");
const QString kWalkInFirst = QStringLiteral("is_walk_in DESC, name ASC, rowid ASC");

} // namespace

LiveQuerySubscription CustomerDao::watchByBusiness(const QString& businessId, QObject* context,
                                                   RowsCallback<Customer> onData,
                                                   ErrorCallback onError) const {
    return m_db.customers().watch(kOfBusiness, {businessId}, kWalkInFirst, context, std::move(onData),
                                  std::move(onError));
}

QFuture<std::optional<Customer>> CustomerDao::getWalkInForBusiness(const QString& businessId) const {
    return m_db.run([this, businessId](SqlConnection& c) { return getWalkInForBusiness(c, businessId); });
}

std::optional<Customer> CustomerDao::getWalkInForBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.customers().selectOne(c, QStringLiteral("business_id = ? AND is_walk_in = 1"), {businessId});
}

QFuture<void> CustomerDao::seedWalkInForBusiness(const QString& businessId) const {
    return m_db.run([this, businessId](SqlConnection& c) { seedWalkInForBusiness(c, businessId); });
}

void CustomerDao::seedWalkInForBusiness(SqlConnection& c, const QString& businessId) const {
    if (getWalkInForBusiness(c, businessId)) return;
    CustomersCompanion walkIn =
        CustomersCompanion::insert(businessId, kWalkInCustomerName, m_db.clock().now());
    walkIn.isWalkIn = true;
    walkIn.syncStatus = QStringLiteral("pending");
    insertCustomer(c, walkIn);
}

QFuture<std::optional<Customer>> CustomerDao::getById(const QString& id) const {
    return m_db.run([this, id](SqlConnection& c) { return getById(c, id); });
}

std::optional<Customer> CustomerDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.customers().selectOne(c, QStringLiteral("id = ?"), {id});
}

QFuture<QString> CustomerDao::insertCustomer(const CustomersCompanion& companion) const {
    return m_db.run([this, companion](SqlConnection& c) { return insertCustomer(c, companion); });
}

QString CustomerDao::insertCustomer(SqlConnection& c, const CustomersCompanion& companion) const {
    CustomersCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.customers().insert(c, withId);
    return withId.id.value();
}

QFuture<bool> CustomerDao::updateCustomer(const CustomersCompanion& companion) const {
    return m_db.run([this, companion](SqlConnection& c) { return updateCustomer(c, companion); });
}

bool CustomerDao::updateCustomer(SqlConnection& c, const CustomersCompanion& companion) const {
    return m_db.customers().replace(c, companion);
}

QFuture<int> CustomerDao::deleteCustomer(const QString& id) const {
    return m_db.transaction([this, id](SqlConnection& c) { return deleteCustomer(c, id); });
}

int CustomerDao::deleteCustomer(SqlConnection& c, const QString& id) const {
    // Foreign keys are off, so the declared ON DELETE SET NULL of the sales is
    // done here; through the table object, so the sales become pending too.
    SalesCompanion noCustomer;
    noCustomer.customerId = std::optional<QString>();
    m_db.sales().write(c, noCustomer, QStringLiteral("customer_id = ?"), {id});
    const int deleted = c.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
    if (deleted > 0) c.markTableChanged(m_db.customers().aliasName());
    return deleted;
}

} // namespace quorvane
