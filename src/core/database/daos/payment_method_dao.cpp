/*
 * Lists, counts and changes the payment methods of a business, and checks their names for clashes.
 * The live watch, the one-time list and the name check share one condition, so a soft-deleted
 * method drops out of all three and its name can be used again. Seeding the defaults looks at
 * deleted rows as well, and does its check and both inserts inside one transaction.
 */
#include "core/database/daos/payment_method_dao.h"

#include "core/database/app_database.h"

namespace quorvane {

namespace {

const QString kActiveForBusiness = QStringLiteral("business_id = ? AND deleted_at IS NULL");
// Equal sort orders in one order on every terminal.
const QString kBySortOrder = QStringLiteral("sort_order ASC, id ASC");

// Outer spaces and case do not count: " CASH " and "Cash" both become "cash".
QString comparableName(const QString& name) {
    return name.trimmed().toLower();
}

} // namespace

LiveQuerySubscription PaymentMethodDao::watchActiveForBusiness(const QString& businessId, QObject* context,
                                                               RowsCallback<PaymentMethod> onData,
                                                               ErrorCallback onError) const {
    return m_db.paymentMethods().watch(kActiveForBusiness, {businessId}, kBySortOrder, context,
                                       std::move(onData), std::move(onError));
}

QList<PaymentMethod> PaymentMethodDao::listActiveForBusiness(SqlConnection& c,
                                                             const QString& businessId) const {
    return m_db.paymentMethods().select(c, activeForBusiness(businessId));
}

TableQuery PaymentMethodDao::activeForBusiness(const QString& businessId) {
    return {kActiveForBusiness, {businessId}, kBySortOrder, -1};
}

qint64 PaymentMethodDao::countActiveForBusiness(SqlConnection& c, const QString& businessId) const {
    // The condition of kActiveForBusiness is written out again here, so a change to one needs the
    // same change in the other, or the count stops matching the list.
    const auto row = c.selectOne(
        QStringLiteral("SELECT count(*) FROM payment_methods WHERE business_id = ? AND deleted_at IS NULL"),
        {businessId});
    return row ? row->value(0).toLongLong() : 0;
}

std::optional<PaymentMethod> PaymentMethodDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.paymentMethods().selectOne(c, QStringLiteral("id = ?"), {id});
}

qint64 PaymentMethodDao::insertPaymentMethod(SqlConnection& c,
                                             const PaymentMethodsCompanion& companion) const {
    return m_db.paymentMethods().insert(c, companion);
}

bool PaymentMethodDao::updatePaymentMethod(SqlConnection& c, const PaymentMethodsCompanion& companion) const {
    return m_db.paymentMethods().replace(c, companion);
}

int PaymentMethodDao::softDeleteById(SqlConnection& c, const QString& id) const {
    PaymentMethodsCompanion change;
    // The write carries only the columns set on the change-set, so the deleted row keeps its name
    // and sort order.
    change.deletedAt = std::optional<QDateTime>(m_db.clock().now());
    return m_db.paymentMethods().write(c, change, QStringLiteral("id = ?"), {id});
}

bool PaymentMethodDao::hasActiveNameCaseInsensitive(SqlConnection& c, const QString& businessId,
                                                    const QString& name,
                                                    const std::optional<QString>& excludeId) const {
    // SQLite's built-in lower() folds ASCII letters only, while QString::toLower also folds
    // letters such as É; moving this comparison into SQL would miss such clashes.
    const QString target = comparableName(name);
    for (const PaymentMethod& method : listActiveForBusiness(c, businessId)) {
        // Skipping the excluded id lets a method being edited keep its own name without clashing
        // with itself.
        if (excludeId && *excludeId == method.id) continue;
        if (comparableName(method.name) == target) return true;
    }
    return false;
}

void PaymentMethodDao::seedDefaultsForBusiness(SqlConnection& c, const QString& businessId) const {
    // One transaction, so two seeds never both find the business without methods.
    c.transaction([&](SqlConnection& t) {
        // Soft-deleted rows count: an owner who removed every method chose so.
        if (m_db.paymentMethods().selectOne(t, QStringLiteral("business_id = ?"), {businessId})) return;
        // Cash at 0 lists before Card at 1 under the ascending sort order. Both inserts go through
        // t, so they belong to the same transaction as the check above.
        auto cash = PaymentMethodsCompanion::insert(businessId, QStringLiteral("Cash"));
        cash.sortOrder = qint64(0);
        insertPaymentMethod(t, cash);
        auto card = PaymentMethodsCompanion::insert(businessId, QStringLiteral("Card"));
        card.sortOrder = qint64(1);
        insertPaymentMethod(t, card);
    });
}

} // namespace quorvane
