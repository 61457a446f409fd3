#pragma once

#include "core/database/daos/dao_callbacks.h"
#include "core/database/sql/database_executor.h"
#include "core/database/tables/payment_methods.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

class AppDatabase;

// The payment methods of each business. Deletion is soft: the row keeps its
// place in the table with deleted_at set and drops out of every list.
// Worker forms only, taking the connection; AppDatabase::async runs them on
// the database thread.
class PaymentMethodDao {
public:
    explicit PaymentMethodDao(AppDatabase& db)
        : m_db(db) {}

    // Active methods of the business, lowest sort order first.
    LiveQuerySubscription watchActiveForBusiness(const QString& businessId, QObject* context,
                                                 RowsCallback<PaymentMethod> onData,
                                                 ErrorCallback onError = {}) const;
    QList<PaymentMethod> listActiveForBusiness(SqlConnection& c, const QString& businessId) const;
    static TableQuery activeForBusiness(const QString& businessId);

    qint64 countActiveForBusiness(SqlConnection& c, const QString& businessId) const;

    // Soft-deleted or not.
    std::optional<PaymentMethod> getById(SqlConnection& c, const QString& id) const;

    // Returns SQLite's row number of the new row, not its id.
    qint64 insertPaymentMethod(SqlConnection& c, const PaymentMethodsCompanion& companion) const;

    // Whole-row replacement by id; sync_status goes back to "pending".
    bool updatePaymentMethod(SqlConnection& c, const PaymentMethodsCompanion& companion) const;

    // Sets deleted_at to now and nothing else; returns the rows changed.
    int softDeleteById(SqlConnection& c, const QString& id) const;

    // Whether an active method of the business other than excludeId has the
    // name, both compared trimmed and in lower case.
    bool hasActiveNameCaseInsensitive(SqlConnection& c, const QString& businessId, const QString& name,
                                      const std::optional<QString>& excludeId = std::nullopt) const;

    // "Cash" and "Card" for a business that never had a payment method; a
    // business whose methods were all deleted gets none back.
    void seedDefaultsForBusiness(SqlConnection& c, const QString& businessId) const;

private:
    AppDatabase& m_db;
};

} // namespace quorvane
