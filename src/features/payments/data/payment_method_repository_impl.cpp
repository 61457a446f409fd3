/*
 * Reads and changes the payment methods of a business on top of the database and its DAO. Reads
 * map rows to entities, either once or as a live subscription. Each change runs as one transaction
 * whose checks throw DataFailure before anything is written, and callers see that through the
 * returned future.
 */
#include "features/payments/data/payment_method_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/payment_method_dao.h"
#include "features/payments/data/payment_method_mapper.h"

#include <algorithm>

namespace quorvane {

namespace {

// The repository interface quotes these three texts in its contract, so a change here has to be
// made there too.
const QString kNameRequired = QStringLiteral("Name is required");
const QString kDuplicateName = QStringLiteral("A payment method with this name already exists");
const QString kKeepOne = QStringLiteral("Keep at least one payment method");

// Returns the trimmed name so that the duplicate test and the stored value use the same text: "
// Cash " becomes "Cash", and a name of spaces only throws.
QString requireName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw DataFailure(kNameRequired);
    return trimmed;
}

} // namespace

LiveSubscription
PaymentMethodRepositoryImpl::watchActiveForBusiness(const QString& businessId, QObject* context,
                                                    DataCallback<QList<PaymentMethodEntity>> onData,
                                                    ErrorCallback onError) {
    return m_db.paymentMethods().watch<PaymentMethodEntity>(PaymentMethodDao::activeForBusiness(businessId),
                                                            &PaymentMethodMapper::toEntity, context,
                                                            std::move(onData), std::move(onError));
}

QFuture<QList<PaymentMethodEntity>>
PaymentMethodRepositoryImpl::listActiveForBusiness(const QString& businessId) {
    const PaymentMethodDao* dao = &m_db.paymentMethodDao();
    // The work holds its own copy of the id, since the caller's reference may be gone before it
    // runs.
    return m_db.read([dao, businessId](SqlConnection& c) {
        return PaymentMethodMapper::toEntities(dao->listActiveForBusiness(c, businessId));
    });
}

// The name test and the write of each operation below run in one
// transaction, so two overlapping calls cannot together break the rules.

QFuture<qint64> PaymentMethodRepositoryImpl::create(const QString& businessId, const QString& name) {
    const PaymentMethodDao* dao = &m_db.paymentMethodDao();
    return m_db.transaction([dao, businessId, name](SqlConnection& c) {
        const QString trimmed = requireName(name);
        if (dao->hasActiveNameCaseInsensitive(c, businessId, trimmed)) throw DataFailure(kDuplicateName);
        // Starting at -1 gives the first method order 0; with orders 0, 1 and 4 the new one gets
        // 5, so gaps are left alone.
        qint64 highest = -1;
        for (const PaymentMethod& method : dao->listActiveForBusiness(c, businessId))
            highest = std::max(highest, method.sortOrder);
        auto companion = PaymentMethodsCompanion::insert(businessId, trimmed);
        companion.sortOrder = highest + 1;
        return dao->insertPaymentMethod(c, companion);
    });
}

QFuture<void> PaymentMethodRepositoryImpl::update(const PaymentMethodEntity& entity) {
    const PaymentMethodDao* dao = &m_db.paymentMethodDao();
    return m_db.transaction([dao, entity](SqlConnection& c) {
        const QString trimmed = requireName(entity.name);
        // Passing the method's own id keeps it out of the test, so changing only the case of its
        // name is allowed.
        if (dao->hasActiveNameCaseInsensitive(c, entity.businessId, trimmed, entity.id))
            throw DataFailure(kDuplicateName);
        // A method of another business is not this one's to change.
        const std::optional<PaymentMethod> row = dao->getById(c, entity.id);
        if (!row || row->businessId != entity.businessId) return;
        PaymentMethodsCompanion companion = PaymentMethodsCompanion::insert(entity.businessId, trimmed);
        companion.id = entity.id;
        // The order and deletion time are written from the entity passed in, not from the row just
        // read.
        companion.sortOrder = entity.sortOrder;
        companion.deletedAt = entity.deletedAt;
        dao->updatePaymentMethod(c, companion);
    });
}

QFuture<void> PaymentMethodRepositoryImpl::softDelete(const QString& businessId, const QString& id) {
    const PaymentMethodDao* dao = &m_db.paymentMethodDao();
    return m_db.transaction([dao, businessId, id](SqlConnection& c) {
        // Counted first, whichever id is asked for.
        if (dao->countActiveForBusiness(c, businessId) <= 1) throw DataFailure(kKeepOne);
        // An unknown, foreign or already deleted id is a quiet no-op from here, but with one
        // active method left even such an id has failed above.
        const std::optional<PaymentMethod> row = dao->getById(c, id);
        if (!row || row->businessId != businessId || row->deletedAt) return;
        dao->softDeleteById(c, id);
    });
}

} // namespace quorvane
