/*
 * Holds the identity and settings of a business as a complete row, as a change-set, and as the
 * description that joins the two under one table name. To change one setting, a caller fills just
 * that companion entry; entries left absent leave their columns alone.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

// The pairing code a business holds until one is made.
inline constexpr const char kPlaceholderSyncCode[] = "000000";

struct BusinessesData {
    QString id;
    QString name;
    std::optional<QString> logo;
    std::optional<QString> phone;
    std::optional<QString> address;
    QString currency;
    // The initialiser only gives a default-constructed row a defined value; the schema's own
    // default for this column is true.
    bool blockSaleWhenOutOfStock = false;
    bool discountEnabled = false;
    bool allowCreditSales = false;
    QString discountMode;
    double discountValue = 0.0;
    double taxPercent = 0.0;
    double serviceChargePercent = 0.0;
    qint64 minStockQuantityAlert = 0;
    bool syncEnabled = false;
    QString syncCode;
    std::optional<QString> recoveryCodeHash;
    std::optional<QDateTime> recoveryCodeAcknowledgedAt;
    QString syncStatus;
    QDateTime createdAt;

    QUORVANE_ROW_RECORD(BusinessesData)
};

struct BusinessesCompanion {
    Value<QString> id;
    Value<QString> name;
    // Three states: absent leaves the logo alone, a string replaces it, and std::nullopt means
    // NULL. Assigning {} makes the entry absent, not NULL.
    Value<std::optional<QString>> logo;
    Value<std::optional<QString>> phone;
    Value<std::optional<QString>> address;
    Value<QString> currency;
    Value<bool> blockSaleWhenOutOfStock;
    Value<bool> discountEnabled;
    Value<bool> allowCreditSales;
    Value<QString> discountMode;
    Value<double> discountValue;
    Value<double> taxPercent;
    Value<double> serviceChargePercent;
    Value<qint64> minStockQuantityAlert;
    Value<bool> syncEnabled;
    Value<QString> syncCode;
    Value<std::optional<QString>> recoveryCodeHash;
    Value<std::optional<QDateTime>> recoveryCodeAcknowledgedAt;
    Value<QString> syncStatus;
    Value<QDateTime> createdAt;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static BusinessesCompanion insert(QString name, QDateTime createdAt) {
        // id stays absent because its column is marked as generated, and currency, discountMode
        // and the flags because theirs have defaults.
        BusinessesCompanion companion;
        companion.name = std::move(name);
        companion.createdAt = std::move(createdAt);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(BusinessesCompanion)
};

struct Businesses {
    using Row = BusinessesData;
    using Companion = BusinessesCompanion;
    static constexpr const char* sqlName = "businesses";
    static constexpr const char* rowName = "BusinessesData";
    static constexpr const char* companionName = "BusinessesCompanion";
    static constexpr const char* primaryKey = "id";
    static constexpr std::array<const char*, 0> constraints{};
};

using BusinessesTable = TableObject<Businesses>;
// Including files do not instantiate the class implicitly; they rely on one explicit
// instantiation, which has to exist in a single .cpp.
extern template class TableObject<Businesses>;

} // namespace quorvane
