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
    static constexpr std::array<const char*, 0> constraints{};
    static constexpr std::tuple columns{
        col::text("id", "id", &Row::id, &Companion::id).generatedUuid(),
        col::text("sale_id", "saleId", &Row::saleId, &Companion::saleId)
            .withConstraint("REFERENCES sales (id) ON DELETE CASCADE"),
        col::text("method_name", "methodName", &Row::methodName, &Companion::methodName),
        col::money("amount", "amount", &Row::amount, &Companion::amount),
        col::text("sync_status", "syncStatus", &Row::syncStatus, &Companion::syncStatus)
            .withDefault(sqlDefault::text("pending")),
    };
};

using SalePaymentSplitsTable = TableObject<SalePaymentSplits>;

} // namespace quorvane
