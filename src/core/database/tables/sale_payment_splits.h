/*
 * Declares the parts of a payment, so that one sale can have several rows here, each with a method
 * name and an amount. insert() takes what such a row needs; the id and the sync status come from
 * the column list.
 */
#pragma once

#include "core/database/sql/table.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace quorvane {

struct SalePaymentSplit {
    QString id;
    QString saleId;
    QString methodName;
    // As a double it is subject to binary rounding: parts of 0.1 and 0.2 do not add up to exactly
    // 0.3, so compare a sum with a tolerance.
    double amount = 0.0;
    QString syncStatus;

    QUORVANE_ROW_RECORD(SalePaymentSplit)
};

struct SalePaymentSplitsCompanion {
    Value<QString> id;
    Value<QString> saleId;
    Value<QString> methodName;
    Value<double> amount;
    Value<QString> syncStatus;
    Value<qint64> rowid;

    // The insert form: the required columns; set the optional entries on the result.
    static SalePaymentSplitsCompanion insert(QString saleId, QString methodName, double amount) {
        SalePaymentSplitsCompanion companion;
        companion.saleId = std::move(saleId);
        companion.methodName = std::move(methodName);
        companion.amount = std::move(amount);
        return companion;
    }

    QUORVANE_COMPANION_RECORD(SalePaymentSplitsCompanion)
};

struct SalePaymentSplits {
    using Row = SalePaymentSplit;
    using Companion = SalePaymentSplitsCompanion;
    static constexpr const char* sqlName = "sale_payment_splits";
    static constexpr const char* rowName = "SalePaymentSplit";
    static constexpr const char* companionName = "SalePaymentSplitsCompanion";
    static constexpr const char* primaryKey = "id";
    // No unique constraint, so a sale may have two splits with the same method.
    static constexpr std::array<const char*, 0> constraints{};
};

using SalePaymentSplitsTable = TableObject<SalePaymentSplits>;
extern template class TableObject<SalePaymentSplits>;

} // namespace quorvane
