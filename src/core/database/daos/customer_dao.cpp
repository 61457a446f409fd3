#include "core/database/daos/customer_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_clauses.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {

// The id keeps equal names in one order on every terminal; rowid is only
// this database's insertion order.
const QString kWalkInFirst = QStringLiteral("is_walk_in DESC, name ASC, id ASC");

} // namespace

TableQuery CustomerDao::ofBusiness(const QString& businessId) {
    return {dao_clauses::ofBusiness, {businessId}, kWalkInFirst, -1};
}

std::optional<Customer> CustomerDao::getWalkInForBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.customers().selectOne(c, QStringLiteral("business_id = ? AND is_walk_in = 1"), {businessId});
}

void CustomerDao::seedWalkInForBusiness(SqlConnection& c, const QString& businessId) const {
    if (getWalkInForBusiness(c, businessId)) return;
    CustomersCompanion walkIn =
        CustomersCompanion::insert(businessId, kWalkInCustomerName, m_db.clock().now());
    walkIn.isWalkIn = true;
    walkIn.syncStatus = QStringLiteral("pending");
    insertCustomer(c, walkIn);
}

std::optional<Customer> CustomerDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.customers().selectOne(c, QStringLiteral("id = ?"), {id});
}

QString CustomerDao::insertCustomer(SqlConnection& c, const CustomersCompanion& companion) const {
    CustomersCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.customers().insert(c, withId);
    return withId.id.value();
}

bool CustomerDao::updateCustomer(SqlConnection& c, const CustomersCompanion& companion) const {
    return m_db.customers().replace(c, companion);
}

int CustomerDao::deleteCustomer(SqlConnection& c, const QString& id) const {
    // One transaction (a savepoint inside the caller's), so no sale keeps a
    // customer that is gone when the delete fails.
    return c.transaction([&](SqlConnection& t) {
        // Foreign keys are off, so the declared ON DELETE SET NULL of the sales is
        // done here; through the table object, so the sales become pending too.
        SalesCompanion noCustomer;
        noCustomer.customerId = std::optional<QString>();
        m_db.sales().write(t, noCustomer, QStringLiteral("customer_id = ?"), {id});
        const int deleted = t.execute(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
        if (deleted > 0) t.markTableChanged(m_db.customers().aliasName());
        return deleted;
    });
}

} // namespace quorvane
