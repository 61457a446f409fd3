#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/businesses.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The businesses kept on this device. Every operation has a worker form
// (taking the connection, for use inside a caller's transaction) and an
// asynchronous form.
class BusinessDao {
public:
    explicit BusinessDao(AppDatabase& db)
        : m_db(db) {}

    QFuture<std::optional<BusinessesData>> getById(const QString& id) const;
    std::optional<BusinessesData> getById(SqlConnection& c, const QString& id) const;

    // Every row, in the order the database returns them.
    QFuture<QList<BusinessesData>> all() const;
    QList<BusinessesData> all(SqlConnection& c) const;
    LiveQuerySubscription watchAll(QObject* context, RowsCallback<BusinessesData> onData,
                                   ErrorCallback onError = {}) const;

    // Inserts with the change-set's id, or a new one; returns the id used.
    QFuture<QString> insertBusiness(const BusinessesCompanion& companion) const;
    QString insertBusiness(SqlConnection& c, const BusinessesCompanion& companion) const;

    // Writes the columns the change-set carries to the row with its id;
    // returns the number of rows changed.
    QFuture<int> updateBusiness(const BusinessesCompanion& companion) const;
    int updateBusiness(SqlConnection& c, const BusinessesCompanion& companion) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
