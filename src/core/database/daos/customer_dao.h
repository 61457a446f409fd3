#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/customers.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

inline const QString kWalkInCustomerName = QStringLiteral("Walk-In Customer");

// The customers of each business. Worker forms only, taking the connection;
// AppDatabase::async runs them on the database thread.
class CustomerDao {
public:
    explicit CustomerDao(AppDatabase& db)
        : m_db(db) {}

    // The walk-in customer first, then by name in binary order.
    static TableQuery ofBusiness(const QString& businessId);

    std::optional<Customer> getWalkInForBusiness(SqlConnection& c, const QString& businessId) const;

    // Adds "Walk-In Customer" unless the business has a walk-in customer.
    void seedWalkInForBusiness(SqlConnection& c, const QString& businessId) const;

    std::optional<Customer> getById(SqlConnection& c, const QString& id) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QString insertCustomer(SqlConnection& c, const CustomersCompanion& companion) const;

    // Whole-row replacement by id.
    bool updateCustomer(SqlConnection& c, const CustomersCompanion& companion) const;

    // Also clears the customer from its sales; returns the number of rows deleted.
    int deleteCustomer(SqlConnection& c, const QString& id) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
