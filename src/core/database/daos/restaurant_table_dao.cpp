/*
 * Keeps the dining tables of a business: lists the active ones, seeds the defaults, and adds,
 * numbers, renames and switches off tables. Switching off only clears is_active, and the other
 * methods build on the row that remains: seeding counts it as existing, numbering skips past its
 * number, and inserting a table of the same name revives it under its old id. Changes to a stored
 * row also set its sync status to "pending".
 */
#include "core/database/daos/restaurant_table_dao.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {

// Used by both the watch and the list, each binding the business id to the one placeholder; a
// change to the clause has to fit both.
const QString kActiveOfBusiness = QStringLiteral("business_id = ? AND is_active = 1");
const QString kByNumberThenName = QStringLiteral("table_number ASC, name ASC");

} // namespace

LiveQuerySubscription RestaurantTableDao::watchActiveByBusiness(const QString& businessId, QObject* context,
                                                                RowsCallback<RestaurantTable> onData,
                                                                ErrorCallback onError) const {
    return m_db.restaurantTables().watch(kActiveOfBusiness, {businessId}, kByNumberThenName, context,
                                         std::move(onData), std::move(onError));
}

QList<RestaurantTable> RestaurantTableDao::listActiveByBusiness(SqlConnection& c,
                                                                const QString& businessId) const {
    return m_db.restaurantTables().select(c, activeOfBusiness(businessId));
}

TableQuery RestaurantTableDao::activeOfBusiness(const QString& businessId) {
    return {kActiveOfBusiness, {businessId}, kByNumberThenName, -1};
}

void RestaurantTableDao::seedDefaultsForBusiness(SqlConnection& c, const QString& businessId) const {
    // One transaction: the table screen and the sale screen's picker both seed,
    // and two interleaved seeds would both try to add "Takeaway".
    c.transaction([&](SqlConnection& t) {
        // Reads inactive tables too, so defaults that staff switched off are not brought back.
        const QList<RestaurantTable> existing =
            m_db.restaurantTables().select(t, QStringLiteral("business_id = ?"), {businessId});
        const bool hasTakeaway =
            std::any_of(existing.cbegin(), existing.cend(), [](const RestaurantTable& table) {
                // Either sign is enough: a renamed table 0 still counts, and so does " TAKEAWAY "
                // under another number.
                return table.tableNumber == 0 || table.name.trimmed().toLower() == QLatin1String("takeaway");
            });
        const QDateTime now = m_db.clock().now();
        if (!hasTakeaway) {
            auto takeaway = RestaurantTablesCompanion::insert(businessId, QStringLiteral("Takeaway"), 0, now);
            takeaway.capacity = qint64(1);
            insertRestaurantTable(t, takeaway);
        }
        // Tests the list read before Takeaway was added. Reading it again here would find that
        // row, and a new business would never get its two tables.
        if (existing.isEmpty()) {
            for (qint64 number : {1, 2}) {
                insertRestaurantTable(
                    t, RestaurantTablesCompanion::insert(businessId, QStringLiteral("Table %1").arg(number),
                                                         number, now));
            }
        }
    });
}

QString RestaurantTableDao::insertRestaurantTable(SqlConnection& c,
                                                  const RestaurantTablesCompanion& companion) const {
    // Without both a business and a name there is nothing to look up, and the change-set goes
    // straight to the insert.
    if (companion.businessId.present() && companion.name.present()) {
        const std::optional<RestaurantTable> sameName =
            m_db.restaurantTables().selectOne(c, QStringLiteral("business_id = ? AND name = ?"),
                                              {companion.businessId.value(), companion.name.value()});
        if (sameName && !sameName->isActive) {
            // Only the number, the active flag and the sync status change. The change-set's own id
            // and capacity are not used, so callers must go on with the returned id.
            RestaurantTablesCompanion revive;
            if (companion.tableNumber.present()) revive.tableNumber = companion.tableNumber.value();
            revive.isActive = true;
            revive.syncStatus = QStringLiteral("pending");
            m_db.restaurantTables().write(c, revive, QStringLiteral("id = ?"), {sameName->id});
            return sameName->id;
        }
    }
    RestaurantTablesCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.restaurantTables().insert(c, withId);
    return withId.id.value();
}

qint64 RestaurantTableDao::nextTableNumber(SqlConnection& c, const QString& businessId) const {
    const auto row =
        c.selectOne(QStringLiteral("SELECT max(table_number) FROM restaurant_tables WHERE business_id = ?"),
                    {businessId});
    // max() over no rows still yields a row, holding NULL, so a row alone does not show that a
    // table exists. With tables 0, 1 and 2 the result is 3; with only Takeaway at 0 it is 1.
    const QVariant highest = row ? row->value(0) : QVariant();
    return highest.isValid() ? highest.toLongLong() + 1 : 1;
}

void RestaurantTableDao::renameRestaurantTable(SqlConnection& c, const QString& id,
                                               const QString& name) const {
    RestaurantTablesCompanion change;
    change.name = name;
    change.syncStatus = QStringLiteral("pending");
    // The result is not looked at, so an id that matches no table goes unreported.
    m_db.restaurantTables().write(c, change, QStringLiteral("id = ?"), {id});
}

void RestaurantTableDao::deactivateRestaurantTable(SqlConnection& c, const QString& id) const {
    RestaurantTablesCompanion change;
    // Name and number stay on the row, which lets insertRestaurantTable find it again by name.
    change.isActive = false;
    change.syncStatus = QStringLiteral("pending");
    m_db.restaurantTables().write(c, change, QStringLiteral("id = ?"), {id});
}

} // namespace quorvane
