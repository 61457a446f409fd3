#include "features/reports/domain/report_aggregation.h"

#include "core/utils/money_units.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace quorvane {

namespace {

constexpr int kReasonCount = 13;
constexpr int kTopLimit = 10;
constexpr int kPeakHourLimit = 8;

const QString kUncategorizedKey = QStringLiteral("__uncategorized__");
const QString kUnassignedKey = QStringLiteral("__unassigned__");

// Accumulators keyed by text that remember the order keys were first met in,
// so rows with equal sort keys come out in that order.
template <typename Value>
class OrderedTally {
public:
    Value& operator[](const QString& key) { return m_values[slot(key)]; }
    // The position of key, added when new; stays valid while the tally grows.
    int slot(const QString& key) {
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) return *it;
        m_index.insert(key, int(m_keys.size()));
        m_keys.append(key);
        m_values.append(Value{});
        return int(m_values.size() - 1);
    }
    Value& at(int slot) { return m_values[slot]; }
    const Value* find(const QString& key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_values[*it];
    }
    qsizetype size() const { return m_keys.size(); }
    const QString& keyAt(qsizetype i) const { return m_keys[i]; }
    const Value& valueAt(qsizetype i) const { return m_values[i]; }

private:
    QHash<QString, int> m_index;
    QList<QString> m_keys;
    QList<Value> m_values;
};

struct Trend {
    int count = 0;
    qint64 revenue = 0;
    qint64 cost = 0;
};

struct Tally {
    int count = 0;
    qint64 amount = 0;
};

struct ProductTally {
    qint64 units = 0;
    qint64 revenue = 0;
    qint64 profit = 0;
};

struct CategoryTally {
    qint64 revenue = 0;
    qint64 units = 0;
};

struct Movement {
    qint64 net = 0;
    qint64 sold = 0;
    qint64 restocked = 0;
    qint64 damaged = 0;
    qint64 other = 0;
    std::array<qint64, kReasonCount> byReason{};
};

int reasonIndex(const QString& code) {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        const QStringList& codes = reportReasonCodes();
        for (int i = 0; i < codes.size(); ++i)
            map.insert(codes[i], i);
        return map;
    }();
    return index.value(code, -1);
}

enum class ReasonKind { sale, restock, damaged, other };

// The kind of each known reason, by its place in reportReasonCodes(), so a
// movement is classified by one lookup. Opening stock is not a restock.
ReasonKind reasonKind(int index) {
    static const std::array<ReasonKind, kReasonCount> kinds = [] {
        std::array<ReasonKind, kReasonCount> table;
        table.fill(ReasonKind::other);
        const QStringList& codes = reportReasonCodes();
        for (int i = 0; i < kReasonCount; ++i) {
            const QString& code = codes[i];
            if (code == QLatin1String("pos_sale") || code == QLatin1String("sold_offline"))
                table[i] = ReasonKind::sale;
            else if (code == QLatin1String("damaged"))
                table[i] = ReasonKind::damaged;
            else if (code == QLatin1String("purchase") || code == QLatin1String("customer_return") ||
                     code == QLatin1String("sale_refund") || code == QLatin1String("received_other") ||
                     code == QLatin1String("correction_add"))
                table[i] = ReasonKind::restock;
        }
        return table;
    }();
    return index < 0 ? ReasonKind::other : kinds[index];
}

QString fallbackName(const ReportLabels& labels, const QString& id) {
    return labels.unknown + QStringLiteral(" (") + id + QLatin1Char(')');
}

QString monthKey(const QDate& date) {
    return QString::asprintf("%04d-%02d", date.year(), date.month());
}

QString hourKey(int hour) {
    return QString::asprintf("%02d:00", hour);
}

// The local month key and hour of sale times. Converting to local time is
// slow (the system zone is read under a lock), and a zone's offset only
// changes on a quarter hour, so each quarter hour is converted once.
class LocalSlots {
public:
    struct Slot {
        QString month;
        int hour = 0;
    };
    const Slot& of(const QDateTime& time) {
        const qint64 quarter = floorDiv(time.toMSecsSinceEpoch(), 900'000);
        auto it = m_slots.constFind(quarter);
        if (it == m_slots.constEnd()) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(quarter * 900'000, Qt::LocalTime);
            it = m_slots.insert(quarter, {monthKey(local.date()), std::clamp(local.time().hour(), 0, 23)});
        }
        return *it;
    }

private:
    static qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b < 0 ? 1 : 0); }
    QHash<qint64, Slot> m_slots;
};

template <typename Row, typename Less>
void sortAndCut(QList<Row>& rows, Less less, qsizetype limit = -1) {
    std::stable_sort(rows.begin(), rows.end(), less);
    if (limit >= 0 && rows.size() > limit) rows.resize(limit);
}

} // namespace

const QStringList& reportReasonCodes() {
    static const QStringList codes{
        QStringLiteral("purchase"),          QStringLiteral("customer_return"),
        QStringLiteral("sale_refund"),       QStringLiteral("received_other"),
        QStringLiteral("initial_stock"),     QStringLiteral("correction_add"),
        QStringLiteral("pos_sale"),          QStringLiteral("expired"),
        QStringLiteral("damaged"),           QStringLiteral("theft"),
        QStringLiteral("sold_offline"),      QStringLiteral("disposed"),
        QStringLiteral("correction_remove"),
    };
    return codes;
}

const QHash<QString, int>& ReportProductIndex::of(const QList<ReportProduct>& products) {
    bool same = m_ids.size() == products.size();
    for (qsizetype i = 0; same && i < products.size(); ++i)
        same = m_ids[i] == products[i].id;
    if (same) return m_index;
    m_ids.clear();
    m_ids.reserve(products.size());
    m_index.clear();
    m_index.reserve(products.size());
    for (qsizetype i = 0; i < products.size(); ++i) {
        m_ids.append(products[i].id);
        m_index.insert(products[i].id, int(i));
    }
    return m_index;
}

ReportBundle buildReportBundle(const ReportRows& rows, qint64 lowStockThreshold, const ReportLabels& labels,
                               ReportProductIndex* index) {
    // Products are found by id once per item or movement; everything kept
    // per product then sits at the product's position, not behind its id.
    ReportProductIndex ownIndex;
    const QHash<QString, int>& products = (index ? index : &ownIndex)->of(rows.products);
    QHash<QString, QString> categoryNames;
    for (const CategoryEntity& category : rows.categories)
        categoryNames.insert(category.id, category.name);
    QHash<QString, QString> staffNames;
    for (const StaffEntity& member : rows.staff)
        staffNames.insert(member.id, member.displayName);

    ReportBundle bundle;
    LocalSlots zone;
    OrderedTally<Trend> months;
    std::array<Trend, 24> hours{};
    // Products sold, in the order first met; a product not on file counts
    // under its id.
    struct SoldProduct {
        int product = -1;
        QString unknownId;
        ProductTally tally;
    };
    QList<SoldProduct> sold;
    std::vector<int> soldSlot(rows.products.size(), -1);
    std::vector<int> categorySlot(rows.products.size(), -1);
    QHash<QString, int> unknownSold;
    OrderedTally<CategoryTally> categories;
    OrderedTally<Tally> payments;
    OrderedTally<Tally> staff;

    for (const SaleEntity& sale : rows.sales) {
        const qint64 amount = toMinorUnits(sale.finalAmount);
        const LocalSlots::Slot& local = zone.of(sale.createdAt);
        Trend& month = months[local.month];
        month.count += 1;
        month.revenue += amount;
        Trend& hour = hours[local.hour];
        hour.count += 1;
        hour.revenue += amount;

        const auto items = rows.itemsBySale.constFind(sale.id);
        if (items != rows.itemsBySale.constEnd()) {
            for (const SaleItemEntity& item : *items) {
                const qint64 total = toMinorUnits(item.total);
                const int index = products.value(item.productId, -1);
                const ReportProduct* product = index < 0 ? nullptr : &rows.products[index];
                int slot = -1;
                if (index >= 0) {
                    slot = soldSlot[index];
                    if (slot < 0) {
                        slot = soldSlot[index] = int(sold.size());
                        sold.append({index, {}, {}});
                    }
                } else if (const auto known = unknownSold.constFind(item.productId);
                           known != unknownSold.constEnd()) {
                    slot = *known;
                } else {
                    slot = int(sold.size());
                    unknownSold.insert(item.productId, slot);
                    sold.append({-1, item.productId, {}});
                }
                ProductTally& tally = sold[slot].tally;
                tally.units += item.quantity;
                tally.revenue += total;
                int categoryIndex = index < 0 ? -1 : categorySlot[index];
                if (categoryIndex < 0) {
                    categoryIndex = categories.slot(product && product->categoryId ? *product->categoryId
                                                                                   : kUncategorizedKey);
                    if (index >= 0) categorySlot[index] = categoryIndex;
                }
                CategoryTally& category = categories.at(categoryIndex);
                category.revenue += total;
                category.units += item.quantity;
                const qint64 lineCost = product ? item.quantity * toMinorUnits(product->costPrice) : 0;
                tally.profit += total - lineCost;
                month.cost += lineCost;
                bundle.estimatedCost += lineCost;
            }
        }
        bundle.revenue += amount;

        const auto splits = rows.splitsBySale.constFind(sale.id);
        if (splits == rows.splitsBySale.constEnd() || splits->isEmpty()) {
            Tally& method = payments[sale.paymentMethod];
            method.count += 1;
            method.amount += amount;
        } else {
            for (const SalePaymentSplitEntity& split : *splits) {
                Tally& method = payments[split.methodName];
                method.count += 1;
                method.amount += toMinorUnits(split.amount);
            }
        }

        Tally& member = staff[sale.userId.value_or(kUnassignedKey)];
        member.count += 1;
        member.amount += amount;
    }
    bundle.saleCount = int(rows.sales.size());

    for (const SoldProduct& entry : sold) {
        const ProductTally& tally = entry.tally;
        const QString name =
            entry.product < 0 ? fallbackName(labels, entry.unknownId) : rows.products[entry.product].name;
        bundle.topProducts.append({name, tally.units, tally.revenue});
        bundle.productProfitability.append(
            {name, tally.units, tally.units == 0 ? 0.0 : fromMinorUnits(tally.profit) / double(tally.units),
             tally.profit});
    }
    bundle.worstProducts = bundle.topProducts;
    sortAndCut(
        bundle.topProducts, [](const auto& a, const auto& b) { return a.quantity > b.quantity; }, kTopLimit);
    sortAndCut(
        bundle.worstProducts,
        [](const auto& a, const auto& b) {
            return a.quantity != b.quantity ? a.quantity < b.quantity : a.revenue < b.revenue;
        },
        kTopLimit);
    sortAndCut(
        bundle.productProfitability,
        [](const auto& a, const auto& b) { return a.totalProfit > b.totalProfit; }, kTopLimit);

    for (qsizetype i = 0; i < months.size(); ++i) {
        const Trend& trend = months.valueAt(i);
        bundle.monthlyTrends.append(
            {months.keyAt(i), trend.count, trend.revenue, trend.revenue - trend.cost});
    }
    sortAndCut(bundle.monthlyTrends, [](const auto& a, const auto& b) { return a.month < b.month; });

    for (int h = 0; h < 24; ++h)
        if (hours[h].count > 0) bundle.peakHours.append({hourKey(h), hours[h].count, hours[h].revenue});
    sortAndCut(
        bundle.peakHours, [](const auto& a, const auto& b) { return a.saleCount > b.saleCount; },
        kPeakHourLimit);

    for (qsizetype i = 0; i < payments.size(); ++i)
        bundle.paymentMethods.append(
            {payments.keyAt(i), payments.valueAt(i).count, payments.valueAt(i).amount});
    sortAndCut(bundle.paymentMethods, [](const auto& a, const auto& b) { return a.amount > b.amount; });

    for (qsizetype i = 0; i < staff.size(); ++i) {
        const QString& key = staff.keyAt(i);
        const Tally& tally = staff.valueAt(i);
        QString name;
        if (key == kUnassignedKey)
            name = labels.unassigned;
        else
            name = staffNames.contains(key) ? staffNames.value(key) : fallbackName(labels, key);
        bundle.staffPerformance.append({name, tally.amount, tally.count,
                                        tally.count == 0 ? 0.0 : fromMinorUnits(tally.amount) / tally.count});
    }
    sortAndCut(bundle.staffPerformance, [](const auto& a, const auto& b) { return a.revenue > b.revenue; });

    for (qsizetype i = 0; i < categories.size(); ++i) {
        const QString& key = categories.keyAt(i);
        QString name;
        if (key == kUncategorizedKey)
            name = labels.uncategorized;
        else
            name = categoryNames.contains(key) ? categoryNames.value(key) : fallbackName(labels, key);
        bundle.categoryPerformance.append({name, categories.valueAt(i).revenue, categories.valueAt(i).units});
    }
    sortAndCut(bundle.categoryPerformance,
               [](const auto& a, const auto& b) { return a.revenue > b.revenue; });

    // Movements of products no longer on file show nowhere.
    std::vector<int> movementSlot(rows.products.size(), -1);
    QList<Movement> movements;
    for (const AdjustmentSnapshot& adjustment : rows.adjustments) {
        const int product = products.value(adjustment.productId, -1);
        if (product < 0) continue;
        const qint64 d = adjustment.quantityDelta;
        int& slot = movementSlot[product];
        if (slot < 0) {
            slot = int(movements.size());
            movements.append(Movement{});
        }
        Movement& movement = movements[slot];
        movement.net += d;
        const int index = reasonIndex(adjustment.reasonCode);
        if (index >= 0) movement.byReason[index] += d;
        const ReasonKind kind = reasonKind(index);
        if (kind == ReasonKind::sale && d < 0)
            movement.sold += -d;
        else if (kind == ReasonKind::damaged && d < 0)
            movement.damaged += -d;
        else if (kind == ReasonKind::restock && d > 0)
            movement.restocked += d;
        else
            movement.other += d;
    }
    for (qsizetype i = 0; i < rows.products.size(); ++i) {
        if (movementSlot[i] < 0) continue;
        const ReportProduct& product = rows.products[i];
        const Movement& m = movements[movementSlot[i]];
        if (m.sold <= 0 && m.restocked <= 0 && m.damaged <= 0 && m.other == 0) continue;
        const qint64 opening = product.stockQty - m.net;
        InventoryMovementRow row;
        row.name = product.name;
        row.byReason = QList<qint64>(m.byReason.begin(), m.byReason.end());
        row.closingStock = opening + m.restocked + m.other - m.sold - m.damaged;
        row.volume = m.sold + m.restocked + m.damaged + std::llabs(m.other);
        bundle.inventoryMovements.append(std::move(row));
    }
    sortAndCut(bundle.inventoryMovements, [](const auto& a, const auto& b) { return a.volume > b.volume; });

    for (const ReportProduct& product : rows.products)
        if (product.tracksStock && !product.isService && product.stockQty < lowStockThreshold)
            bundle.lowStock.append({product.name, product.stockQty, lowStockThreshold});
    sortAndCut(bundle.lowStock, [](const auto& a, const auto& b) { return a.stockQty < b.stockQty; });

    OrderedTally<qint64> expenseCategories;
    for (const ExpenseEntity& expense : rows.expenses) {
        const qint64 amount = toMinorUnits(expense.amount);
        bundle.expenses += amount;
        expenseCategories[expense.category] += amount;
    }
    for (qsizetype i = 0; i < expenseCategories.size(); ++i)
        bundle.expensesByCategory.append({expenseCategories.keyAt(i), expenseCategories.valueAt(i)});
    sortAndCut(bundle.expensesByCategory, [](const auto& a, const auto& b) { return a.total > b.total; });

    bundle.grossProfit = bundle.revenue - bundle.estimatedCost;
    bundle.netProfit = bundle.revenue - bundle.estimatedCost - bundle.expenses;
    bundle.lowStockThreshold = lowStockThreshold;
    bundle.sales = rows.sales;
    return bundle;
}

} // namespace quorvane
