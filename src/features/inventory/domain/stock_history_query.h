#pragma once

#include "features/inventory/domain/stock_adjustment_entity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <compare>
#include <optional>

namespace quorvane {

// A time window over stock movements: start inclusive, end exclusive; an
// absent bound leaves that side open.
struct StockHistoryWindow {
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;

    bool operator==(const StockHistoryWindow&) const = default;
};

// The movements of a business, or of one of its products, inside a window.
struct StockHistoryQuery {
    // How many of the newest movements one history holds.
    static constexpr int businessCap = 200;
    static constexpr int productCap = 500;

    QString businessId;
    std::optional<QString> productId;
    StockHistoryWindow window;
    // Fewer rows than the cap, when only a few are wanted; 0: the cap.
    int limit = 0;

    int cap() const { return limit > 0 ? limit : productId ? productCap : businessCap; }
    bool operator==(const StockHistoryQuery&) const = default;
    bool operator<(const StockHistoryQuery& other) const;
};

QString describeArgument(const StockHistoryQuery& query);

// The newest movements of a window, newest first, at most the query's cap;
// capped is set when the window holds older ones that were left out.
struct StockHistoryPage {
    QList<StockAdjustmentEntity> rows;
    bool capped = false;

    // Rows read with one beyond the cap, turned into a page.
    static StockHistoryPage fromRows(QList<StockAdjustmentEntity> rows, int cap);
};

// One product's share of a manual adjustment over several products.
struct StockMovementDraft {
    QString productId;
    qint64 quantityDelta = 0;
};

} // namespace quorvane
