#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/businesses.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The businesses kept on this device. Worker forms only, taking the connection;
// AppDatabase::async runs them on the database thread.
class BusinessDao {
public:
    explicit BusinessDao(AppDatabase& db)
        : m_db(db) {}

    std::optional<BusinessesData> getById(SqlConnection& c, const QString& id) const;

    // Every row, in the order the database returns them.
    QList<BusinessesData> all(SqlConnection& c) const;
    // The same list, for a live watch.
    static TableQuery everyBusiness();

    // Inserts with the change-set's id, or a new one; returns the id used.
    QString insertBusiness(SqlConnection& c, const BusinessesCompanion& companion) const;

    // Writes the columns the change-set carries to the row with its id;
    // returns the number of rows changed.
    int updateBusiness(SqlConnection& c, const BusinessesCompanion& companion) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
