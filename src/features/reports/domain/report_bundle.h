#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// One business report: every figure the report screen, its cards and charts
// and both exports show, built once per load. Money is in hundredths of the
// business currency so that sums are exact; only margins and per-unit or
// per-sale averages are doubles, in currency units.

// A closed sale as the report's rows hold it. Its items and payment parts
// are the runs of the rows' items and payment parts that start at firstItem
// and firstSplit.
struct ReportSale {
    QString id;
    qint64 createdAt = 0;   // seconds since the epoch, as stored
    qint64 finalAmount = 0; // hundredths
    QString paymentMethod;
    std::optional<QString> userId;
    qsizetype firstItem = 0;
    qsizetype itemCount = 0;
    qsizetype firstSplit = 0;
    qsizetype splitCount = 0;
};

// One stock movement as the report sees it.
struct AdjustmentSnapshot {
    int product = -1;         // position in the report's products, -1 when not on file
    qint64 quantityDelta = 0; // above 0 adds stock
    QString reasonCode;
};

struct ExpenseCategoryRow {
    QString category; // as stored: letter case tells categories apart
    qint64 total = 0;
};

// A best or worst seller.
struct TopProductRow {
    QString name;
    qint64 quantity = 0;
    qint64 revenue = 0;
};

struct MonthlyTrendRow {
    QString month; // "yyyy-MM" in local time
    int saleCount = 0;
    qint64 revenue = 0;
    qint64 profit = 0; // revenue minus the estimated cost of the month's items
};

struct PeakHourRow {
    QString hour; // "00:00" to "23:00"
    int saleCount = 0;
    qint64 revenue = 0;
};

struct PaymentMethodRow {
    QString method;
    int count = 0; // payment parts, so a split sale counts once per part
    qint64 amount = 0;
};

struct StaffPerformanceRow {
    QString name;
    qint64 revenue = 0;
    int saleCount = 0;
    double averageSale = 0;
};

struct CategoryPerformanceRow {
    QString name;
    qint64 revenue = 0;
    qint64 quantity = 0;
};

struct ProductProfitabilityRow {
    QString name;
    qint64 quantity = 0;
    double profitPerUnit = 0;
    qint64 totalProfit = 0;
};

struct InventoryMovementRow {
    QString name;
    // The signed sum per reason, in reportReasonCodes() order, always all of them.
    QList<qint64> byReason;
    qint64 closingStock = 0;
    qint64 volume = 0;
};

struct LowStockRow {
    QString name;
    qint64 stockQty = 0;
    qint64 threshold = 0;
};

struct ReportBundle {
    int saleCount = 0;
    qint64 revenue = 0;
    qint64 estimatedCost = 0;
    qint64 grossProfit = 0;
    qint64 expenses = 0;
    qint64 netProfit = 0;
    QList<ExpenseCategoryRow> expensesByCategory;        // total descending
    QList<TopProductRow> topProducts;                    // at most 10, quantity descending
    QList<TopProductRow> worstProducts;                  // at most 10, quantity then revenue ascending
    QList<MonthlyTrendRow> monthlyTrends;                // month ascending, all months
    QList<PeakHourRow> peakHours;                        // at most 8, sale count descending
    QList<PaymentMethodRow> paymentMethods;              // amount descending
    QList<StaffPerformanceRow> staffPerformance;         // revenue descending
    QList<CategoryPerformanceRow> categoryPerformance;   // revenue descending
    QList<ProductProfitabilityRow> productProfitability; // at most 10, total profit descending
    QList<InventoryMovementRow> inventoryMovements;      // volume descending
    QList<LowStockRow> lowStock;                         // stock ascending
    qint64 lowStockThreshold = 0;
};

// The stock reasons in the order every report lists them: stock in first.
const QStringList& reportReasonCodes();

} // namespace quorvane

// A year of trade moves most of a catalogue: its rows grow the list without
// being copied one by one.
Q_DECLARE_TYPEINFO(quorvane::InventoryMovementRow, Q_RELOCATABLE_TYPE);
