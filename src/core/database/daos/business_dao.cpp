/*
 * Reads, inserts and updates the rows of the businesses table on a connection the caller passes
 * in. The one-time read of all rows and the query for a live watch share one sort clause, so both
 * give the same order.
 */
#include "core/database/daos/business_dao.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {
// Insertion order made explicit, so "the first business" cannot change
// between runs with the query plan.
const QString kInsertionOrder = QStringLiteral("rowid");
} // namespace

std::optional<BusinessesData> BusinessDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.businesses().selectOne(c, QStringLiteral("id = ?"), {id});
}

QList<BusinessesData> BusinessDao::all(SqlConnection& c) const {
    return m_db.businesses().select(c, {}, {}, kInsertionOrder);
}

TableQuery BusinessDao::everyBusiness() {
    return {{}, {}, kInsertionOrder, -1};
}

QString BusinessDao::insertBusiness(SqlConnection& c, const BusinessesCompanion& companion) const {
    BusinessesCompanion withId = companion;
    // The id is filled in on a copy because the change-set is const; the caller learns it from the
    // return value.
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.businesses().insert(c, withId);
    return withId.id.value();
}

int BusinessDao::updateBusiness(SqlConnection& c, const BusinessesCompanion& companion) const {
    // Without an id the WHERE clause below would have no row to aim at.
    if (!companion.id.present())
        throw InvalidArgumentException(QStringLiteral("BusinessesCompanion.id must be set"));
    return m_db.businesses().write(c, companion, QStringLiteral("id = ?"), {companion.id.value()});
}

} // namespace quorvane
