#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/restaurant_tables.h"

#include <QList>
#include <QString>

namespace quorvane {

class AppDatabase;

// The dining tables of each business. Tables are switched off, never deleted,
// so orders that name a removed table keep their text. Worker forms only,
// taking the connection; AppDatabase::async runs them on the database thread.
class RestaurantTableDao {
public:
    explicit RestaurantTableDao(AppDatabase& db)
        : m_db(db) {}

    // Active tables by number, then name.
    LiveQuerySubscription watchActiveByBusiness(const QString& businessId, QObject* context,
                                                RowsCallback<RestaurantTable> onData,
                                                ErrorCallback onError = {}) const;
    QList<RestaurantTable> listActiveByBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery activeOfBusiness(const QString& businessId);

    // The takeaway table (number 0) unless one exists, and Table 1 and
    // Table 2 for a business that never had a table.
    void seedDefaultsForBusiness(SqlConnection& c, const QString& businessId) const;

    // Brings back an inactive table of the same business and name with the
    // change-set's number, or inserts; returns the id. A name an active table
    // already has fails on the unique constraint.
    QString insertRestaurantTable(SqlConnection& c, const RestaurantTablesCompanion& companion) const;

    // One above the highest number of the business, inactive tables included.
    qint64 nextTableNumber(SqlConnection& c, const QString& businessId) const;

    void renameRestaurantTable(SqlConnection& c, const QString& id, const QString& name) const;
    void deactivateRestaurantTable(SqlConnection& c, const QString& id) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
