/*
 * Stores and reads businesses through the database's DAOs, turning entities into companions on the
 * way in and rows into entities on the way out. Both ways of creating a business go through
 * insertWithDefaults and then add staff inside the same transaction. Both updates share
 * updateFormOf and differ in whether the rest of the business's rows are marked too. Work is
 * handed to the database and its result comes back as a future.
 */
#include "features/business/data/business_repository_impl.h"

#include "core/config/fallback_owner_pin.h"
#include "core/database/app_database.h"
#include "core/database/daos/business_dao.h"
#include "core/database/daos/category_dao.h"
#include "core/database/daos/customer_dao.h"
#include "core/database/daos/payment_method_dao.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/seed.h"
#include "core/utils/pin_hash.h"
#include "core/utils/sync_codes.h"
#include "core/utils/uuid.h"
#include "features/business/data/businesses_data_mapper.h"
#include "features/staff/data/staff_row_mapping.h"

namespace quorvane {

namespace {

// Only a missing code is replaced: an entity holding "X" keeps "X", and even an empty text is
// kept.
QString syncCodeOf(const BusinessEntity& business) {
    return business.syncCode ? *business.syncCode : generateSyncCode();
}

// The insert form of a new business. Its id comes from the insert and the
// recovery columns start empty, whatever the entity holds.
BusinessesCompanion insertFormOf(const BusinessEntity& business) {
    // updateFormOf builds on this form, so a column left out here is missing from updates as well
    // unless it is added there.
    BusinessesCompanion companion = BusinessesCompanion::insert(business.name, business.createdAt);
    companion.logo = business.logo;
    companion.phone = business.phone;
    companion.address = business.address;
    companion.currency = business.currency;
    companion.blockSaleWhenOutOfStock = business.blockSaleWhenOutOfStock;
    companion.allowCreditSales = business.allowCreditSales;
    companion.discountEnabled = business.discountEnabled;
    companion.discountMode = business.discountMode;
    companion.discountValue = business.discountValue;
    companion.taxPercent = business.taxPercent;
    companion.serviceChargePercent = business.serviceChargePercent;
    companion.minStockQuantityAlert = business.minStockQuantityAlert;
    companion.syncEnabled = business.syncEnabled;
    companion.syncCode = syncCodeOf(business);
    return companion;
}

// Every column of the row, the recovery columns included; the row goes out
// with the next push.
BusinessesCompanion updateFormOf(const BusinessEntity& business) {
    // This also brings in syncCodeOf, so an entity without a code gets a newly generated one on
    // update. Pass an entity read from its row to keep the stored code.
    BusinessesCompanion companion = insertFormOf(business);
    companion.id = business.id;
    companion.recoveryCodeHash = business.recoveryCodeHash;
    companion.recoveryCodeAcknowledgedAt = business.recoveryCodeAcknowledgedAt;
    companion.syncStatus = QStringLiteral("pending");
    return companion;
}

} // namespace

LiveSubscription BusinessRepositoryImpl::watchAll(QObject* context,
                                                  DataCallback<QList<BusinessEntity>> onData,
                                                  ErrorCallback onError) const {
    return m_db.businesses().watch<BusinessEntity>(BusinessDao::everyBusiness(),
                                                   &BusinessesDataMapper::toEntity, context,
                                                   std::move(onData), std::move(onError));
}

QFuture<QList<BusinessEntity>> BusinessRepositoryImpl::listAll() const {
    // The lambda captures the database rather than this, so a pending read depends on the database
    // staying alive and not on the repository object.
    return m_db.read(
        [&db = m_db](SqlConnection& c) { return BusinessesDataMapper::toEntities(db.businessDao().all(c)); });
}

QFuture<std::optional<BusinessEntity>> BusinessRepositoryImpl::getById(const QString& id) const {
    return m_db.read([&db = m_db, id](SqlConnection& c) -> std::optional<BusinessEntity> {
        const std::optional<BusinessesData> row = db.businessDao().getById(c, id);
        // An unknown id is an ordinary empty result, not a failed future.
        if (!row) return std::nullopt;
        return BusinessesDataMapper::toEntity(*row);
    });
}

// Opens no transaction of its own, so callers must already be inside one for the row and its
// defaults to stand or fall together. The row goes in first because the defaults need its id.
QString BusinessRepositoryImpl::insertWithDefaults(SqlConnection& c, const BusinessEntity& business) const {
    const QString id = m_db.businessDao().insertBusiness(c, insertFormOf(business));
    m_db.paymentMethodDao().seedDefaultsForBusiness(c, id);
    ensureDefaultGeneralCategory(c, id);
    m_db.customerDao().seedWalkInForBusiness(c, id);
    return id;
}

void BusinessRepositoryImpl::ensureDefaultGeneralCategory(SqlConnection& c, const QString& businessId) const {
    for (const Category& category : m_db.categoryDao().listByBusiness(c, businessId)) {
        // Outer blanks and case are ignored, so an existing " GENERAL " counts and no second
        // category is added.
        if (category.name.trimmed().toLower() == QLatin1String("general")) return;
    }
    m_db.categoryDao().insertCategory(
        c, CategoriesCompanion::insert(businessId, QStringLiteral("General"), m_db.clock().now()));
}

QFuture<QString> BusinessRepositoryImpl::create(const BusinessEntity& business) const {
    // One transaction, so that a failure leaves no half-made business behind
    // for the next start to hand an owner account with the default PIN.
    return m_db.transaction([this, business](SqlConnection& c) {
        // The new row is already in the table when the businesses are counted below. With none
        // before, the count is 1 and no account is made; with one before, it is 2 and the fallback
        // staff step runs.
        const QString id = insertWithDefaults(c, business);
        // The only business gets its administrator from onboarding.
        if (m_db.businessDao().all(c).size() > 1)
            ensureFallbackStaffForBusinessIfNeeded(c, m_db, id, false, fallbackOwnerPin());
        return id;
    });
}

QFuture<FirstBusinessSetupResult>
BusinessRepositoryImpl::createFirstBusinessWithAdmin(const QString& adminName, const BusinessEntity& business,
                                                     const QString& pin) const {
    // The arguments are copied because the work may run after the caller's references are gone.
    // The lambda also uses this, so the repository must live until the future finishes. The caller
    // decides that this is the first business; no count is taken here.
    return m_db.transaction([this, adminName, business, pin](SqlConnection& c) {
        const QString id = insertWithDefaults(c, business);
        // The same salt goes into the hash and into the row, since a later PIN check needs both. A
        // new one for each account gives equal PINs different hashes.
        const QString salt = generateUuid();
        const QString staffId = m_db.staffDao().insertStaff(
            c, StaffUsersCompanion::insert(id, adminName.trimmed(), staffRoleName(StaffRole::admin), salt,
                                           hashPin(pin, salt), m_db.clock().now()));
        const std::optional<StaffUser> admin = m_db.staffDao().getById(c, staffId);
        // Throwing inside the transaction fails the whole setup, so the business and its defaults
        // are not kept without an administrator.
        if (!admin) throw StateException(QStringLiteral("Could not load created admin account."));
        return FirstBusinessSetupResult{id, StaffRowMapping::toEntity(*admin)};
    });
}

QFuture<void> BusinessRepositoryImpl::update(const BusinessEntity& business) const {
    // Built before the work is queued, so the write uses the entity as it was at the call.
    const BusinessesCompanion companion = updateFormOf(business);
    return m_db.run(
        [&db = m_db, companion](SqlConnection& c) { db.businessDao().updateBusiness(c, companion); });
}

QFuture<void> BusinessRepositoryImpl::updateMarkingTreePending(const BusinessEntity& business) const {
    const BusinessesCompanion companion = updateFormOf(business);
    return m_db.transaction([&db = m_db, companion, id = business.id](SqlConnection& c) {
        // The form marks the business row itself as pending; the next call does so for the tree
        // under the given id.
        db.businessDao().updateBusiness(c, companion);
        db.syncDao().markBusinessTreePending(c, id);
    });
}

} // namespace quorvane
