/*
 * Adds up a business report in one pass over sales, items, payments and stock movements, then
 * turns the sums into ranked rows. Callers feed a ReportTally: addSale hands back a handle that
 * addItem needs to book an item's cost to the sale's month, while addPayments and addMovement
 * stand on their own. finish comes last, looks up names and works out shares, rankings and profit
 * from the shared State. buildReportBundle drives that same path from rows already in memory. Sums
 * are kept as whole minor units, so adding them loses nothing to rounding.
 */
#include "features/reports/domain/report_aggregation.h"

#include "core/utils/money_units.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace quorvane {

namespace {

// Must equal the length of reportReasonCodes(): the tables of this size are filled by indexing
// that list up to this count, so a new code needs both changed together.
constexpr int kReasonCount = 13;
constexpr int kTopLimit = 10;
constexpr int kPeakHourLimit = 8;

// These two stand in for a missing category or seller among real ids in the same tallies. finish
// compares keys with them to put in the label, so both sides must use the same constants.
const QString kUncategorizedKey = QStringLiteral("__uncategorized__");
const QString kUnassignedKey = QStringLiteral("__unassigned__");

// Accumulators keyed by text that remember the order keys were first met in,
// so rows with equal sort keys come out in that order.
template <typename Value>
class OrderedTally {
public:
    // The reference holds until the next new key, as an append may move the values; keep the slot
    // number instead when more keys may follow.
    Value& operator[](const QString& key) { return m_values[slot(key)]; }
    // The position of key, added when new; stays valid while the tally grows.
    int slot(const QString& key) {
        // Sales in a row mostly share their method and seller.
        if (m_last >= 0 && m_keys[m_last] == key) return m_last;
        const auto it = m_index.constFind(key);
        // Also moves m_last, so a run of equal keys after this one skips the hash lookup.
        if (it != m_index.constEnd()) return m_last = *it;
        m_index.insert(key, int(m_keys.size()));
        m_keys.append(key);
        m_values.append(Value{});
        return m_last = int(m_values.size() - 1);
    }
    // Unchecked: the slot must have come from slot() on this same tally.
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
    int m_last = -1;
};

// The hourly entries leave cost at 0, as items are booked to a sale's month and not to its hour.
struct Trend {
    int count = 0;
    qint64 revenue = 0;
    qint64 cost = 0;
};

struct Tally {
    int count = 0;
    qint64 amount = 0;
};

// Profit is revenue less quantity times unit cost, so it goes negative for goods sold below cost.
struct ProductTally {
    qint64 units = 0;
    qint64 revenue = 0;
    qint64 profit = 0;
};

struct CategoryTally {
    qint64 revenue = 0;
    qint64 units = 0;
};

// sold, restocked and damaged are held as positive amounts, while net, other and byReason keep
// their sign. addMovement puts a delta in exactly one of the four kinds, so net always equals
// restocked + other - sold - damaged.
struct Movement {
    qint64 net = 0;
    qint64 sold = 0;
    qint64 restocked = 0;
    qint64 damaged = 0;
    qint64 other = 0;
    std::array<qint64, kReasonCount> byReason{};
};

// Gives -1 for a code not in the list, which addMovement takes as a movement of unknown reason.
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
    // Negative means unknown and counts as other. The upper end is not checked here, so
    // addMovement turns an index past the table into -1 first.
    return index < 0 ? ReasonKind::other : kinds[index];
}

QString fallbackName(const ReportLabels& labels, const QString& id) {
    return labels.unknown + QStringLiteral(" (") + id + QLatin1Char(')');
}

// Division rounding down for a positive b, where plain C++ division rounds towards zero. For times
// before 1970 that matters: -1 / 900 is 0, but here the remainder of -1 makes it -1, the quarter
// hour that really holds that second.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Months as year * 12 + month - 1, so they sort as their keys do.
int monthIndex(const QDate& date) {
    // March 2024 gives 2024 * 12 + 3 - 1 = 24290.
    return date.year() * 12 + date.month() - 1;
}

// Undoes monthIndex: 24290 / 12 is 2024 with 2 left over, and adding 1 gives "2024-03". The year
// is padded to four digits so the text sorts by date too.
QString monthKey(int month) {
    return QString::asprintf("%04d-%02d", int(floorDiv(month, 12)),
                             int(month - floorDiv(month, 12) * 12) + 1);
}

QString hourKey(int hour) {
    return QString::asprintf("%02d:00", hour);
}

// The local month and hour of stored times. Converting to local time is slow
// (the system zone is read under a lock), so a local day whose offset holds
// from its first second to its last is converted once and its hours counted
// from the offset; a day the offset changes on is converted per quarter
// hour, the step every zone's offsets change on.
class LocalSlots {
public:
    struct Slot {
        int month = 0;
        int hour = 0;
    };
    Slot of(qint64 seconds) {
        // The cached range includes m_from but not m_to. Both start at 0, an empty range, so the
        // first call always enters.
        if (seconds < m_from || seconds >= m_to) enter(seconds);
        if (!m_wholeDay) return {m_month, m_hour};
        // With one offset all day, the seconds since local midnight give the hour directly, from 0
        // to 23.
        return {m_month, int((seconds - m_from) / 3600)};
    }

private:
    static int offsetAt(qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).offsetFromUtc();
    }
    void enter(qint64 seconds) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
        const int offset = local.offsetFromUtc();
        // Shifts to local clock time, rounds down to midnight and shifts back. With seconds 100000
        // and offset 3600, 103600 rounds down to 86400 and the day starts at 82800; of() then
        // gives 17200 / 3600 = hour 4.
        const qint64 dayStart = floorDiv(seconds + offset, 86'400) * 86'400 - offset;
        if (offsetAt(dayStart) == offset && offsetAt(dayStart + 86'399) == offset) {
            m_from = dayStart;
            m_to = dayStart + 86'400;
            m_wholeDay = true;
            m_month = monthIndex(local.date());
            return;
        }
        // Month and hour are both fixed for these 900 seconds, so of() returns them as stored
        // instead of counting from m_from.
        const qint64 quarter = floorDiv(seconds, 900) * 900;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(quarter, Qt::LocalTime);
        m_from = quarter;
        m_to = quarter + 900;
        m_wholeDay = false;
        m_month = monthIndex(start.date());
        // The hour indexes a 24-entry array in addSale, and QTime gives -1 for an invalid time, so
        // it is forced into range.
        m_hour = std::clamp(start.time().hour(), 0, 23);
    }

    qint64 m_from = 0;
    qint64 m_to = 0;
    bool m_wholeDay = false;
    int m_month = 0;
    int m_hour = 0;
};

// Sorting is stable, so rows that compare equal keep the order they were appended in. A negative
// limit keeps all rows.
template <typename Row, typename Less>
void sortAndCut(QList<Row>& rows, Less less, qsizetype limit = -1) {
    std::stable_sort(rows.begin(), rows.end(), less);
    if (limit >= 0 && rows.size() > limit) rows.resize(limit);
}

} // namespace

// The order is part of the contract: a code's position is its reason index, and also its place in
// each inventory row's byReason list. Moving a code shifts both.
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

// Matches raw UTF-8 bytes against codes encoded once, so a caller holding bytes need not build a
// QString per row. Gives the same index as the list position, or -1 when unknown.
int reportReasonIndex(QByteArrayView utf8) {
    static const std::array<QByteArray, kReasonCount> codes = [] {
        std::array<QByteArray, kReasonCount> bytes;
        const QStringList& list = reportReasonCodes();
        for (int i = 0; i < kReasonCount; ++i)
            bytes[i] = list[i].toUtf8();
        return bytes;
    }();
    for (int i = 0; i < kReasonCount; ++i)
        if (codes[i] == utf8) return i;
    return -1;
}

// Everything added so far. The vectors sized by the product list hold one entry per product
// position, with -1 in a slot vector meaning not met yet; the slots point into the denser sold,
// categories and movements.
struct ReportTally::State {
    explicit State(const QList<ReportProduct>& list)
        : products(list)
        , soldSlot(size_t(list.size()), -1)
        , categorySlot(size_t(list.size()), -1)
        , unitCost(size_t(list.size()), 0)
        , movementSlot(size_t(list.size()), -1) {
        // Room for every product at once, which only takes the pages a
        // period's products fill: growing these copied a year's tallies
        // again and again, each time into fresh pages.
        sold.reserve(size_t(list.size()));
        movements.reserve(size_t(list.size()));
    }

    // Callers pass a position in the product list, and anything outside it, such as -1, means the
    // product is not on file.
    bool onFile(int product) const { return product >= 0 && product < products.size(); }

    // Months as year * 12 + month - 1, each with its figures.
    struct MonthTrend {
        int month = 0;
        Trend trend;
    };
    // Products sold, in the order first met; a product not on file counts
    // under its id. Everything kept per product sits at its position.
    struct SoldProduct {
        // When this is -1, unknownId names the product; otherwise unknownId stays empty.
        int product = -1;
        QString unknownId;
        ProductTally tally;
    };

    // Held by reference and not copied: the list must outlive the tally and keep its length and
    // order, since positions in it are stored throughout.
    const QList<ReportProduct>& products;
    LocalSlots zone;
    // A sale's handle is its month's place here: its items' cost goes there.
    std::vector<MonthTrend> months;
    int lastMonth = -1;
    std::array<Trend, 24> hours{};
    int saleCount = 0;
    qint64 revenue = 0;
    qint64 estimatedCost = 0;
    std::vector<SoldProduct> sold;
    std::vector<int> soldSlot;
    // This and unitCost are filled at a product's first sale, so they mean something only once its
    // soldSlot is 0 or more.
    std::vector<int> categorySlot;
    std::vector<qint64> unitCost;
    QHash<QString, int> unknownSold;
    OrderedTally<CategoryTally> categories;
    OrderedTally<Tally> payments;
    OrderedTally<Tally> staff;
    std::vector<int> movementSlot;
    std::vector<Movement> movements;
};

ReportTally::ReportTally(const QList<ReportProduct>& products)
    : d(std::make_unique<State>(products)) {}

// Defined here, where State is complete, because deleting it through a unique_ptr needs the full
// type.
ReportTally::~ReportTally() = default;

// Returns the position of the sale's month in months, to be passed to addItem for that sale's
// items. It stays valid because months are appended and never reordered while adding.
int ReportTally::addSale(qint64 createdAt, qint64 finalAmount, const std::optional<QString>& userId) {
    State& s = *d;
    const LocalSlots::Slot local = s.zone.of(createdAt);
    // Sales mostly come in time order, so a sale's month is nearly always the last one's.
    if (s.lastMonth < 0 || s.months[size_t(s.lastMonth)].month != local.month) {
        // Months stand in the order first met, not by date, so a change of month needs a search; a
        // period has few enough for a linear one.
        const auto known = std::find_if(s.months.begin(), s.months.end(),
                                        [&](const State::MonthTrend& m) { return m.month == local.month; });
        if (known == s.months.end()) {
            s.lastMonth = int(s.months.size());
            s.months.push_back({local.month, {}});
        } else {
            s.lastMonth = int(known - s.months.begin());
        }
    }
    Trend& month = s.months[size_t(s.lastMonth)].trend;
    month.count += 1;
    month.revenue += finalAmount;
    Trend& hour = s.hours[local.hour];
    hour.count += 1;
    hour.revenue += finalAmount;
    s.revenue += finalAmount;
    s.saleCount += 1;
    // A sale without a user id is counted under the unassigned key, so the staff rows still add up
    // to the total revenue.
    Tally& member = s.staff.at(s.staff.slot(userId ? *userId : kUnassignedKey));
    member.count += 1;
    member.amount += finalAmount;
    return s.lastMonth;
}

// Books one line under its product, its category and its sale's month. With quantity 3, unit cost
// 250 and total 1000, the line cost is 750, so revenue grows by 1000 and profit by 250.
void ReportTally::addItem(int sale, int product, const QString& unknownId, qint64 quantity, qint64 total) {
    State& s = *d;
    int slot = -1;
    int categoryIndex = -1;
    qint64 cost = 0;
    if (s.onFile(product)) {
        slot = s.soldSlot[product];
        // First sale of this product: its category slot and cost in minor units are worked out
        // once and reused for its later lines.
        if (slot < 0) {
            const ReportProduct& entry = s.products[product];
            slot = s.soldSlot[product] = int(s.sold.size());
            s.sold.push_back({product, {}, {}});
            s.categorySlot[product] =
                s.categories.slot(entry.categoryId ? *entry.categoryId : kUncategorizedKey);
            s.unitCost[product] = toMinorUnits(entry.costPrice);
        }
        categoryIndex = s.categorySlot[product];
        cost = s.unitCost[product];
    } else {
        // Lines with the same unknown id share one entry. No cost is known for them, so cost stays
        // 0 and their whole total counts as profit.
        if (const auto known = s.unknownSold.constFind(unknownId); known != s.unknownSold.constEnd()) {
            slot = *known;
        } else {
            slot = int(s.sold.size());
            s.unknownSold.insert(unknownId, slot);
            s.sold.push_back({-1, unknownId, {}});
        }
        categoryIndex = s.categories.slot(kUncategorizedKey);
    }
    // Taken only after the push_back calls above, which may move the entries: the reserved room
    // covers products on file, not unknown ones.
    ProductTally& tally = s.sold[slot].tally;
    tally.units += quantity;
    tally.revenue += total;
    CategoryTally& category = s.categories.at(categoryIndex);
    category.revenue += total;
    category.units += quantity;
    const qint64 lineCost = quantity * cost;
    tally.profit += total - lineCost;
    // A handle out of range leaves the month's cost alone, but the line still counts in the
    // product, category and overall sums.
    if (sale >= 0 && size_t(sale) < s.months.size()) s.months[size_t(sale)].trend.cost += lineCost;
    s.estimatedCost += lineCost;
}

// The count lets a caller add several payments of one method in a single call, with amount as
// their sum.
void ReportTally::addPayments(const QString& method, int count, qint64 amount) {
    Tally& tally = d->payments.at(d->payments.slot(method));
    tally.count += count;
    tally.amount += amount;
}

// Unlike addItem, this drops products not on file, since an inventory row needs the product's name
// and stock.
void ReportTally::addMovement(int product, qint64 delta, int reason) {
    State& s = *d;
    if (!s.onFile(product)) return;
    // A reference on purpose: assigning to it below records the new slot for later movements.
    // movementSlot itself never grows, so it stays valid.
    int& slot = s.movementSlot[product];
    if (slot < 0) {
        slot = int(s.movements.size());
        s.movements.emplace_back();
    }
    Movement& movement = s.movements[size_t(slot)];
    movement.net += delta;
    if (reason >= 0 && reason < kReasonCount) movement.byReason[size_t(reason)] += delta;
    const ReasonKind kind = reasonKind(reason >= 0 && reason < kReasonCount ? reason : -1);
    // The sign must fit the kind, or the delta falls to other with its sign kept. A pos_sale of -2
    // adds 2 to sold, while one of +2 adds 2 to other and leaves sold alone.
    if (kind == ReasonKind::sale && delta < 0)
        movement.sold += -delta;
    else if (kind == ReasonKind::damaged && delta < 0)
        movement.damaged += -delta;
    else if (kind == ReasonKind::restock && delta > 0)
        movement.restocked += delta;
    else
        movement.other += delta;
}

// Reads the sums without changing them. Ids with no match in the given lists get the unknown label
// with the id in brackets, so their figures still show.
ReportBundle ReportTally::finish(const QList<CategoryEntity>& categoryList,
                                 const QList<StaffEntity>& staffList, const QList<ExpenseEntity>& expenseList,
                                 qint64 lowStockThreshold, const ReportLabels& labels) {
    State& s = *d;
    const QList<ReportProduct>& products = s.products;
    QHash<QString, QString> categoryNames;
    for (const CategoryEntity& category : categoryList)
        categoryNames.insert(category.id, category.name);
    QHash<QString, QString> staffNames;
    for (const StaffEntity& member : staffList)
        staffNames.insert(member.id, member.displayName);

    ReportBundle bundle;
    bundle.saleCount = s.saleCount;
    bundle.revenue = s.revenue;
    bundle.estimatedCost = s.estimatedCost;

    // Sold products are ranked by their slots and only the few kept get a
    // row and a name; a month can sell most of a large catalogue.
    const std::vector<State::SoldProduct>& sold = s.sold;
    // Slots run in the order products were first sold, so the stable sort below settles ties that
    // way.
    std::vector<int> bySlot(size_t(sold.size()));
    std::iota(bySlot.begin(), bySlot.end(), 0);
    // Ranks a fresh copy on each call, so one ranking's order cannot affect the ties of the next.
    const auto firstTen = [&](auto less) {
        std::vector<int> ranked = bySlot;
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](int a, int b) { return less(sold[a].tally, sold[b].tally); });
        if (ranked.size() > size_t(kTopLimit)) ranked.resize(kTopLimit);
        return ranked;
    };
    const auto nameOf = [&](const State::SoldProduct& entry) {
        return entry.product < 0 ? fallbackName(labels, entry.unknownId) : products[entry.product].name;
    };
    for (int slot : firstTen([](const ProductTally&a, const ProductTally&b) { return a.units > b.units; })) {
        const ProductTally& tally = sold[slot].tally;
        bundle.topProducts.append({nameOf(sold[slot]), tally.units, tally.revenue});
    }
    // Draws on products with at least one line in the period; those with none have no slot and do
    // not appear. Equal units put the lower revenue first.
    for (int slot : firstTen([](const ProductTally&a, const ProductTally&b) {
             return a.units != b.units ? a.units < b.units : a.revenue < b.revenue;
         })) {
        const ProductTally& tally = sold[slot].tally;
        bundle.worstProducts.append({nameOf(sold[slot]), tally.units, tally.revenue});
    }
    for (int slot :
         firstTen([](const ProductTally&a, const ProductTally&b) { return a.profit > b.profit; })) {
        const ProductTally& tally = sold[slot].tally;
        // Units can come to 0, and the per-unit figure is then given as 0 to avoid dividing by it.
        // That figure is converted from minor units, while the total profit beside it is not.
        bundle.productProfitability.append(
            {nameOf(sold[slot]), tally.units,
             tally.units == 0 ? 0.0 : fromMinorUnits(tally.profit) / double(tally.units), tally.profit});
    }

    // Sorted as a copy, because the handles given out by addSale are positions in the original.
    std::vector<State::MonthTrend> months = s.months;
    std::sort(months.begin(), months.end(),
              [](const State::MonthTrend& a, const State::MonthTrend& b) { return a.month < b.month; });
    for (const State::MonthTrend& entry : months) {
        const Trend& trend = entry.trend;
        bundle.monthlyTrends.append(
            {monthKey(entry.month), trend.count, trend.revenue, trend.revenue - trend.cost});
    }

    // Hours without sales get no row. Rows go in by hour, so of two equally busy hours the earlier
    // comes first, also when the list is cut.
    for (int h = 0; h < 24; ++h)
        if (s.hours[h].count > 0) bundle.peakHours.append({hourKey(h), s.hours[h].count, s.hours[h].revenue});
    sortAndCut(
        bundle.peakHours, [](const auto& a, const auto& b) { return a.saleCount > b.saleCount; },
        kPeakHourLimit);

    for (qsizetype i = 0; i < s.payments.size(); ++i)
        bundle.paymentMethods.append(
            {s.payments.keyAt(i), s.payments.valueAt(i).count, s.payments.valueAt(i).amount});
    sortAndCut(bundle.paymentMethods, [](const auto& a, const auto& b) { return a.amount > b.amount; });

    for (qsizetype i = 0; i < s.staff.size(); ++i) {
        const QString& key = s.staff.keyAt(i);
        const Tally& tally = s.staff.valueAt(i);
        QString name;
        if (key == kUnassignedKey)
            name = labels.unassigned;
        else
            name = staffNames.contains(key) ? staffNames.value(key) : fallbackName(labels, key);
        bundle.staffPerformance.append({name, tally.amount, tally.count,
                                        tally.count == 0 ? 0.0 : fromMinorUnits(tally.amount) / tally.count});
    }
    sortAndCut(bundle.staffPerformance, [](const auto& a, const auto& b) { return a.revenue > b.revenue; });

    for (qsizetype i = 0; i < s.categories.size(); ++i) {
        const QString& key = s.categories.keyAt(i);
        QString name;
        if (key == kUncategorizedKey)
            name = labels.uncategorized;
        else
            name = categoryNames.contains(key) ? categoryNames.value(key) : fallbackName(labels, key);
        bundle.categoryPerformance.append(
            {name, s.categories.valueAt(i).revenue, s.categories.valueAt(i).units});
    }
    sortAndCut(bundle.categoryPerformance,
               [](const auto& a, const auto& b) { return a.revenue > b.revenue; });

    bundle.inventoryMovements.reserve(qsizetype(s.movements.size()));
    // Walks the products and not the movements, so rows of equal volume come out in product order.
    for (qsizetype i = 0; i < products.size(); ++i) {
        if (s.movementSlot[size_t(i)] < 0) continue;
        const ReportProduct& product = products[i];
        const Movement& m = s.movements[size_t(s.movementSlot[size_t(i)])];
        // Drops products whose movements leave nothing to show, such as +2 and -2 that both went
        // to other and cancelled out.
        if (m.sold <= 0 && m.restocked <= 0 && m.damaged <= 0 && m.other == 0) continue;
        // With stockQty 20, a sale of 5 and a purchase of 10, net is 5 and opening 15; closing is
        // then 15 + 10 - 5 = 20, back at stockQty, as the four kinds add up to net.
        const qint64 opening = product.stockQty - m.net;
        InventoryMovementRow row;
        row.name = product.name;
        row.byReason = QList<qint64>(m.byReason.begin(), m.byReason.end());
        row.closingStock = opening + m.restocked + m.other - m.sold - m.damaged;
        // other is summed with its sign before this, so +3 and -1 there add 2 to the volume, not
        // 4.
        row.volume = m.sold + m.restocked + m.damaged + std::llabs(m.other);
        bundle.inventoryMovements.append(std::move(row));
    }
    sortAndCut(bundle.inventoryMovements, [](const auto& a, const auto& b) { return a.volume > b.volume; });

    // Strictly below the threshold: stock equal to it is not listed. Services and products that do
    // not track stock are left out whatever their quantity.
    for (const ReportProduct& product : products)
        if (product.tracksStock && !product.isService && product.stockQty < lowStockThreshold)
            bundle.lowStock.append({product.name, product.stockQty, lowStockThreshold});
    sortAndCut(bundle.lowStock, [](const auto& a, const auto& b) { return a.stockQty < b.stockQty; });

    OrderedTally<qint64> expenseCategories;
    for (const ExpenseEntity& expense : expenseList) {
        // Converted before adding, so the category totals add up exactly to bundle.expenses.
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
    return bundle;
}

// Items and payment parts lie in flat lists shared by all sales; each sale names its own run by
// first position and count, and those runs must lie within the lists.
ReportBundle buildReportBundle(const ReportRows& rows, qint64 lowStockThreshold, const ReportLabels& labels) {
    ReportTally tally(rows.products);
    for (const ReportSale& sale : rows.sales) {
        const int handle = tally.addSale(sale.createdAt, sale.finalAmount, sale.userId);
        for (qsizetype i = sale.firstItem, end = sale.firstItem + sale.itemCount; i < end; ++i) {
            const ReportItem& item = rows.items[i];
            tally.addItem(handle, item.product, item.productId, item.quantity, item.total);
        }
        // A sale without parts counts whole under its own method. With parts, only they are
        // counted, so a sale paid in two parts adds two payments and its own method is not read.
        if (sale.splitCount == 0) tally.addPayments(sale.paymentMethod, 1, sale.finalAmount);
        for (qsizetype i = sale.firstSplit, end = sale.firstSplit + sale.splitCount; i < end; ++i)
            tally.addPayments(rows.splits[i].methodName, 1, rows.splits[i].amount);
    }
    for (const AdjustmentSnapshot& adjustment : rows.adjustments)
        tally.addMovement(adjustment.product, adjustment.quantityDelta, reasonIndex(adjustment.reasonCode));
    return tally.finish(rows.categories, rows.staff, rows.expenses, lowStockThreshold, labels);
}

} // namespace quorvane
