#include "core/database/daos/product_dao.h"

#include "core/database/app_database.h"
#include "core/utils/uuid.h"

namespace quorvane {

namespace {

const QString kOfBusiness = QStringLiteral("business_id = ?");

} // namespace

LiveQuerySubscription ProductDao::watchByBusiness(const QString& businessId, QObject* context,
                                                  RowsCallback<Product> onData, ErrorCallback onError) const {
    return m_db.products().watch<Product>(
        ofBusiness(businessId), [](const Product& row) { return row; }, context, std::move(onData),
        std::move(onError));
}

QList<Product> ProductDao::listByBusiness(SqlConnection& c, const QString& businessId) const {
    return m_db.products().select(c, ofBusiness(businessId));
}

TableQuery ProductDao::ofBusiness(const QString& businessId) {
    return {kOfBusiness, {businessId}, {}, -1};
}

std::optional<Product> ProductDao::getById(SqlConnection& c, const QString& id) const {
    return m_db.products().selectOne(c, QStringLiteral("id = ?"), {id});
}

QString ProductDao::insertProduct(SqlConnection& c, const ProductsCompanion& companion) const {
    ProductsCompanion withId = companion;
    if (!withId.id.present()) withId.id = generateUuid();
    m_db.products().insert(c, withId);
    return withId.id.value();
}

bool ProductDao::updateProduct(SqlConnection& c, const ProductsCompanion& companion) const {
    if (!companion.id.present()) return false;
    ProductsCompanion columns = companion;
    columns.id = Value<QString>();
    return m_db.products().write(c, columns, QStringLiteral("id = ?"), {companion.id.value()}) > 0;
}

} // namespace quorvane
