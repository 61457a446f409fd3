#include "core/database/daos/business_dao.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {
// Insertion order made explicit, so "the first business" cannot change
// between runs with the query plan.
const QString kInsertionOrder = QStringLiteral("rowid");
} // namespace

QFuture<std::optional<BusinessesData>> BusinessDao::getById(const QString& id) const {
    return m_db.run([this, id](SqlConnection& c) { return getById(c, id); });
}

std::optional<BusinessesData> BusinessDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.businesses().selectOne(c, QStringLiteral("id = ?"), {id});
}

QFuture<QList<BusinessesData>> BusinessDao::all() const {
    return m_db.run([this](SqlConnection& c) { return all(c); });
}

QList<BusinessesData> BusinessDao::all(SqlConnection& c) const {
    return m_db.businesses().select(c, {}, {}, kInsertionOrder);
}

LiveQuerySubscription BusinessDao::watchAll(QObject* context, RowsCallback<BusinessesData> onData,
                                            ErrorCallback onError) const {
    return m_db.businesses().watch({}, {}, kInsertionOrder, context, std::move(onData), std::move(onError));
}

QFuture<QString> BusinessDao::insertBusiness(const BusinessesCompanion& companion) const {
    return m_db.run([this, companion](SqlConnection& c) { return insertBusiness(c, companion); });
}

QString BusinessDao::insertBusiness(SqlConnection& c, const BusinessesCompanion& companion) const {
    BusinessesCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.businesses().insert(c, withId);
    return withId.id.value();
}

QFuture<int> BusinessDao::updateBusiness(const BusinessesCompanion& companion) const {
    return m_db.run([this, companion](SqlConnection& c) { return updateBusiness(c, companion); });
}

int BusinessDao::updateBusiness(SqlConnection& c, const BusinessesCompanion& companion) const {
    if (!companion.id.present())
        throw InvalidArgumentException(QStringLiteral("BusinessesCompanion.id must be set"));
    return m_db.businesses().write(c, companion, QStringLiteral("id = ?"), {companion.id.value()});
}

} // namespace quorvane
