/*
 * Fills database files with an invented shop history for benchmarks to run on. For each edition
 * asked for, the business, staff and device are set up through the program's own code, then
 * EditionWriter inserts the catalogue and the history as raw SQL in one transaction, and a
 * restaurant finally gets open orders through the real sale transaction. EditionWriter's choices
 * come from one seeded generator, so adding, removing or moving a draw changes all the data that
 * follows it. cachedYearStore wraps this and reuses a store written earlier the same day.
 */
#include "year_store.h"

#include "core/config/app_config.h"
#include "core/database/app_database.h"
#include "core/database/daos/sale_dao.h"
#include "core/database/daos/staff_dao.h"
#include "core/database/sale_numbering.h"
#include "core/providers/app_locale_preference_notifier.h"
#include "core/utils/pin_hash.h"
#include "core/utils/uuid.h"
#include "features/business/data/business_repository_impl.h"
#include "platform/linux/json_preference_store.h"
#include "support/raw_sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QUuid>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace quorvane::bench {

namespace {

// Ids in the program's own form (UUID v4 text), drawn from the seeded
// generator so that two stores written with the same options are the same.
class Ids {
public:
    // Keeps a reference to a generator shared with its owner, so it must not outlive it, and each
    // id moves the owner's later draws on by two.
    explicit Ids(std::mt19937_64& random)
        : m_random(random) {}
    // Big-endian writes give the same bytes on any machine for the same draws. The two masks then
    // set the bits that mark a random UUID: a byte 6 of 0xAB becomes 0x4B, and a byte 8 of 0xFF
    // becomes 0xBF.
    QByteArray next() {
        QByteArray bytes(16, Qt::Uninitialized);
        qToBigEndian(quint64(m_random()), bytes.data());
        qToBigEndian(quint64(m_random()), bytes.data() + 8);
        bytes[6] = char((bytes[6] & 0x0F) | 0x40); // version 4
        bytes[8] = char((bytes[8] & 0x3F) | 0x80); // variant 10
        return QUuid::fromRfc4122(bytes).toByteArray(QUuid::WithoutBraces);
    }

private:
    std::mt19937_64& m_random;
};

constexpr const char* kNouns[] = {"Tea",    "Coffee", "Bread",  "Milk",   "Apple",  "Rice",  "Soap",
                                  "Juice",  "Pasta",  "Cheese", "Butter", "Sugar",  "Flour", "Honey",
                                  "Olive",  "Tomato", "Onion",  "Lemon",  "Cookie", "Water", "Salt",
                                  "Pepper", "Yogurt", "Cereal", "Candle", "Towel",  "Sponge"};
constexpr const char* kKinds[] = {"Classic", "Organic", "Fresh", "Large", "Small", "Family", "Premium",
                                  "Light",   "Spicy",   "Sweet", "Dark",  "Mild",  "Extra",  "Mini"};
constexpr const char* kCategoryWords[] = {"Drinks", "Bakery", "Dairy", "Fruit",    "Pantry", "Cleaning",
                                          "Snacks", "Frozen", "Meat",  "Seafood",  "Sweets", "Breakfast",
                                          "Coffee", "Tea",    "Spice", "Personal", "Home",   "Garden"};
constexpr const char* kIcons[] = {"restaurant", "dinner",  "lunch", "fast_food", "drinks",    "coffee",
                                  "bakery",     "dessert", "cake",  "noodles",   "breakfast", "seafood"};
constexpr const char* kFirstNames[] = {"Amina", "Ben",   "Chloe", "Dario", "Elif", "Farid", "Greta", "Hugo",
                                       "Ines",  "Jonas", "Kemal", "Lina",  "Marc", "Nadia", "Omar",  "Paula"};
constexpr const char* kLastNames[] = {"Haddad", "Keller", "Moreau", "Santos", "Weber", "Rossi",
                                      "Nasser", "Schmid", "Duarte", "Lopez",  "Klein", "Bakr"};
constexpr const char* kExpenseCategories[] = {"Rent",      "Utilities", "Salaries",    "Inventory & Supplies",
                                              "Transport", "Marketing", "Maintenance", "Other"};
// Adjustments that add stock draw their reason from this list and those that take it away from the
// next one, so a code has to sit in the list that fits its sign.
constexpr const char* kStockInReasons[] = {"purchase", "customer_return", "received_other", "correction_add"};
constexpr const char* kStockOutReasons[] = {"expired", "damaged", "theft", "disposed", "correction_remove"};

// The array length is deduced, and the remainder wraps any number into it: with the 18 category
// words, 18 gives the first word again.
template <size_t N>
const char* pick(const char* const (&words)[N], quint64 value) {
    return words[value % N];
}

// Three parallel lists: one index means the same product in each. writeCatalogue appends to all
// three together, and sales and adjustments look products up by that index.
struct Catalogue {
    std::vector<QByteArray> productIds;
    std::vector<qint64> prices; // hundredths
    std::vector<bool> movesStock;
};

// Ids are kept as UTF-8 bytes, ready for the raw statements. The order of staffIds carries
// meaning: the first is the admin, the first two sign adjustments and expenses, and
// writeOpenOrders takes the fourth.
struct Business {
    QString id;
    QByteArray idBytes;
    QByteArray deviceId;
    QByteArray deviceCode;
    std::vector<QByteArray> staffIds; // as kYearStoreStaff, those of the edition
    QByteArray walkInId;
};

// Runs inside a transaction that the caller opens and ends. writeCatalogue has to be called before
// writeHistory, because sales and adjustments pick from the products it remembers.
class EditionWriter {
public:
    // The options and the business are held by reference and must outlive the writer. The
    // restaurant's seed is one higher, so the two editions do not get the same data.
    EditionWriter(const YearStoreOptions& options, bool restaurant, sqlite3* db, const Business& business,
                  qint64 now)
        : m_options(options)
        , m_restaurant(restaurant)
        , m_db(db)
        , m_business(business)
        , m_now(now)
        , m_random(options.seed + (restaurant ? 1 : 0))
        , m_ids(m_random) {}

    qint64 rows() const { return m_rows; }

    void writeCatalogue() {
        RawStatement category(m_db, "INSERT INTO categories (id, business_id, name, icon_name, created_at) "
                                    "VALUES (?, ?, ?, ?, ?)");
        std::vector<QByteArray> categoryIds;
        for (int i = 0; i < m_options.categories; ++i) {
            const QByteArray id = m_ids.next();
            // The first 18 categories carry the bare word and later ones add their number, so
            // names stay distinct: category 0 is Drinks and category 18 is Drinks 18.
            const QByteArray name =
                QByteArray(pick(kCategoryWords, quint64(i))) +
                (i < int(std::size(kCategoryWords)) ? QByteArray() : " " + QByteArray::number(i));
            category.text(1, id)
                .text(2, m_business.idBytes)
                .text(3, name)
                .text(4, pick(kIcons, quint64(i)))
                .integer(5, yearStart() - 86'400)
                .run();
            categoryIds.push_back(id);
            ++m_rows;
        }
        RawStatement product(m_db,
                             "INSERT INTO products (id, business_id, name, description, price, cost_price, "
                             "stock_qty, sku, barcode, category_id, is_service, tracks_stock, created_at, "
                             "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // One draw per product feeds several choices through different shifts of r, so price,
        // stock, name and category cost a single step of the generator.
        for (int i = 0; i < m_options.products; ++i) {
            const QByteArray id = m_ids.next();
            const quint64 r = m_random();
            // Hundredths from 50 to 9,999, that is 0.50 to 99.99.
            const qint64 price = 50 + qint64(r % 9'950);
            // Products 49, 99, 149 and so on are services. They get no stock, and movesStock keeps
            // them out of the stock movements later.
            const bool service = i % 50 == 49;
            // Every twentieth product runs low, so the low-stock lists have rows.
            const qint64 stock = service ? 0 : (i % 20 == 0 ? qint64(r % 8) : 40 + qint64((r >> 16) % 400));
            const QByteArray name = QByteArray(pick(kNouns, r >> 8)) + ' ' + pick(kKinds, r >> 24) + ' ' +
                                    QByteArray::number(i + 1);
            // The cost is 60 percent of the price, cut to whole hundredths: 999 gives 599.
            // Creation is dated one day before the history begins, so no sale is older than its
            // product.
            product.text(1, id)
                .text(2, m_business.idBytes)
                .text(3, name)
                .text(4, "Stocked since the opening")
                .integer(5, price)
                .integer(6, price * 6 / 10)
                .integer(7, stock)
                .text(8, "SKU-" + QByteArray::number(100'000 + i))
                .text(9, QByteArray::number(2'000'000'000'000LL + i))
                .text(10,
                      categoryIds.empty() ? QByteArray() : categoryIds[size_t(r >> 40) % categoryIds.size()])
                .integer(11, service ? 1 : 0)
                .integer(12, service ? 0 : 1)
                .integer(13, yearStart() - 86'400)
                .integer(14, yearStart() - 86'400)
                .run();
            m_catalogue.productIds.push_back(id);
            m_catalogue.prices.push_back(price);
            m_catalogue.movesStock.push_back(!service);
            ++m_rows;
        }
        if (m_restaurant) {
            RawStatement table(m_db, "INSERT INTO restaurant_tables (id, business_id, name, table_number, "
                                     "capacity, created_at) VALUES (?, ?, ?, ?, ?, ?)");
            // Tables count from 1, and their capacities repeat as 4, 6, 8, 2.
            for (int i = 1; i <= m_options.restaurantTables; ++i) {
                table.text(1, m_ids.next())
                    .text(2, m_business.idBytes)
                    .text(3, "Table " + QByteArray::number(i))
                    .integer(4, i)
                    .integer(5, 2 + (i % 4) * 2)
                    .integer(6, yearStart() - 86'400)
                    .run();
                ++m_rows;
            }
        }
    }

    // Customers come first because sales pick from the ids they leave behind. The order also fixes
    // which draws each step gets, so swapping two steps changes the data of both.
    void writeHistory() {
        writeCustomers();
        writeSales();
        writeAdjustments();
        writeExpenses();
    }

private:
    // Counts back in days of 86,400 seconds from the single now given to the writer, so all dates
    // in one store share the same base.
    qint64 yearStart() const { return m_now - qint64(m_options.days) * 86'400; }

    void writeCustomers() {
        RawStatement customer(m_db,
                              "INSERT INTO customers (id, business_id, name, phone, email, note, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < m_options.customers; ++i) {
            const QByteArray id = m_ids.next();
            const quint64 r = m_random();
            const QByteArray name = QByteArray(pick(kFirstNames, r)) + ' ' + pick(kLastNames, r >> 8) + ' ' +
                                    QByteArray::number(i + 1);
            customer.text(1, id)
                .text(2, m_business.idBytes)
                .text(3, name)
                .text(4, "+1 555 " + QByteArray::number(1'000'000 + i))
                .text(5, "customer" + QByteArray::number(i + 1) + "@example.com");
            if (i % 7 == 0) {
                customer.text(6, "Regular");
            } else {
                customer.null(6);
            }
            // The remainder keeps the date between the start of the history and now.
            customer.integer(7, yearStart() + qint64(r >> 32) % (qint64(m_options.days) * 86'400)).run();
            m_customerIds.push_back(id);
            ++m_rows;
        }
    }

    // Sale times of one day, sorted: opening hours 8:00 to 21:00 local time,
    // busier at lunch and in the evening; today's stop before now.
    std::vector<qint64> saleTimesOfDay(const QDate& day, int count) {
        const qint64 opening = QDateTime(day, QTime(8, 0)).toSecsSinceEpoch();
        qint64 closing = QDateTime(day, QTime(21, 0)).toSecsSinceEpoch();
        qint64 from = opening;
        // Today ends a minute before now. If that falls before opening, say at 7:30, the day
        // starts at midnight instead, and the span of at least 1 covers the minute after midnight,
        // when even that leaves nothing.
        if (closing > m_now - 60) closing = m_now - 60;
        if (closing <= from) from = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
        const qint64 span = std::max<qint64>(1, closing - from);
        std::vector<qint64> times;
        times.reserve(size_t(count));
        // Positions are fractions of the span. Over the full 13 hours 0.35 lies near 12:33 and 0.8
        // near 18:24. The standard leaves the algorithm of these distributions to the library, so
        // equal seeds give equal times only with the same library.
        std::normal_distribution<double> lunch(0.35, 0.12);
        std::normal_distribution<double> evening(0.8, 0.1);
        std::uniform_real_distribution<double> flat(0, 1);
        for (int i = 0; i < count; ++i) {
            // Four sales in ten gather around lunch, three around the evening, and three fall
            // anywhere in the day.
            const double shape = flat(m_random);
            double at = shape < 0.4 ? lunch(m_random) : shape < 0.7 ? evening(m_random) : flat(m_random);
            // A normal distribution has tails beyond the day, so they are pulled in; staying under
            // 1 keeps the time before closing.
            at = std::clamp(at, 0.0, 0.999);
            times.push_back(from + qint64(at * double(span)));
        }
        // Sale numbers are handed out in this order, so sorting makes them rise with time.
        std::sort(times.begin(), times.end());
        return times;
    }

    void writeSales() {
        // The discount and the order status are literals in the SQL, so parameter numbers do not
        // match column positions: the fourth parameter is the service charge, though it is the
        // fifth column.
        RawStatement sale(
            m_db, "INSERT INTO sales (id, business_id, total_amount, discount_amount, service_charge_amount, "
                  "tax_amount, final_amount, payment_method, created_at, user_id, device_id, device_code, "
                  "device_sequence, sale_number, refunded_at, customer_id, sale_type, paid_amount, "
                  "balance_amount, payment_status, order_status, table_name, table_number) "
                  "VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'closed', ?, ?)");
        RawStatement item(m_db, "INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, "
                                "item_status) VALUES (?, ?, ?, ?, ?, ?, 'completed')");
        RawStatement split(m_db, "INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) "
                                 "VALUES (?, ?, ?, ?)");
        RawStatement movement(m_db,
                              "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, "
                              "reason_code, note, created_at, user_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

        // Who sells: cashiers and the owner at the counter, waiters too in a restaurant.
        std::vector<QByteArray> sellers;
        // Index i has to mean the same person in both lists. That holds while kYearStoreStaff
        // starts with the admin and keeps its restaurant-only members at the end, since onboard
        // leaves those out for retail.
        for (size_t i = 0; i < m_business.staffIds.size(); ++i) {
            const QByteArray role = kYearStoreStaff[i].role;
            if (role != "kitchen") sellers.push_back(m_business.staffIds[i]);
        }
        // A tenth of the customers owe: a few sales of theirs on credit.
        const size_t owing = m_customerIds.size() / 10;
        // These rates repeat the percentages that onboard stores on the business, so change them
        // together or the sales will not agree with its settings.
        const int taxPercent = 5;
        const int servicePercent = m_restaurant ? 10 : 0;

        qint64 sequence = 0;
        int written = 0;
        const QDate today = QDateTime::fromSecsSinceEpoch(m_now).date();
        for (int d = 0; d < m_options.days && written < m_options.sales; ++d) {
            // Spread evenly up to today, so a small store has recent sales too.
            const qint64 sales = m_options.sales;
            // The difference of two running totals, so the days add up to exactly the sales asked
            // for. Ten sales over four days have totals of 2, 5, 7 and 10, which gives 2, 3, 2 and
            // 3.
            const int count = int((d + 1) * sales / m_options.days - d * sales / m_options.days);
            const QDate day = today.addDays(-(m_options.days - 1 - d));
            for (const qint64 at : saleTimesOfDay(day, count)) {
                ++written;
                ++sequence;
                const QByteArray saleId = m_ids.next();
                // The sequence is padded to five digits, so 42 ends in 00042; beyond 99,999 it
                // simply grows longer.
                const QByteArray saleNumber =
                    "QV-" + m_business.deviceCode + '-' + QByteArray::number(sequence).rightJustified(5, '0');
                const quint64 r = m_random();

                struct Line {
                    size_t product;
                    qint64 quantity;
                };
                std::vector<Line> lines;
                qint64 subtotal = 0;
                // There must be at least as many products as items per sale: a product already
                // chosen moves on to the next free one, and with none free the search would not
                // end.
                for (int i = 0; i < m_options.itemsPerSale; ++i) {
                    size_t product = size_t(m_random() % m_catalogue.productIds.size());
                    // A line per product, as the sale transaction merges them.
                    while (std::any_of(lines.begin(), lines.end(),
                                       [&](const Line& l) { return l.product == product; }))
                        product = (product + 1) % m_catalogue.productIds.size();
                    const qint64 quantity = 1 + qint64(m_random() % 3);
                    lines.push_back({product, quantity});
                    subtotal += m_catalogue.prices[product] * quantity;
                }
                // Adding 50 before dividing rounds half a hundredth up. For a subtotal of 1250 the
                // tax is (6250 + 50) / 100 = 63, and a restaurant's service is 125, so the total
                // is 1438. Both are taken from the subtotal, so service is not taxed.
                const qint64 service = (subtotal * servicePercent + 50) / 100;
                const qint64 tax = (subtotal * taxPercent + 50) / 100;
                const qint64 final = subtotal + service + tax;

                // About one sale in 150. Method, customer, seller, refund and table take other
                // bits of the same draw.
                const bool credit = owing > 0 && r % 150 == 0;
                const QByteArray method = (r >> 8) % 5 < 3 ? "Cash" : "Card";
                // The walk-in customer unless something else applies: credit sales go to the owing
                // tenth, and about a fifth of the others to any named customer.
                QByteArray customer = m_business.walkInId;
                if (credit) {
                    customer = m_customerIds[size_t(r >> 20) % owing];
                } else if ((r >> 12) % 5 == 0 && !m_customerIds.empty()) {
                    customer = m_customerIds[size_t(r >> 20) % m_customerIds.size()];
                }
                qint64 paid = final;
                QByteArray paymentStatus = "paid";
                QByteArray summary = method;
                if (credit) {
                    // Half of the credit sales pay nothing and the rest pay half. An odd total
                    // leaves the extra hundredth in the balance, since that is worked out as total
                    // minus paid: 1439 gives 719 paid and 720 owed.
                    paid = (r >> 30) % 2 == 0 ? 0 : final / 2;
                    paymentStatus = paid > 0 ? "partial" : "unpaid";
                    // A part payment reads like Cash 7.19 · Credit 7.19; the escaped bytes are the
                    // UTF-8 form of the middle dot.
                    summary = paid > 0 ? method + ' ' + QByteArray::number(double(paid) / 100, 'f', 2) +
                                             " \xC2\xB7 Credit " +
                                             QByteArray::number(double(final - paid) / 100, 'f', 2)
                                       : QByteArray("Credit"); // as a sale wholly on credit stores it
                }
                // One sale in fifty was refunded a little later, never one on credit.
                const bool refunded = !credit && (r >> 40) % 50 == 0 && at + 600 < m_now;
                const QByteArray seller = sellers[size_t(r >> 44) % sellers.size()];

                sale.text(1, saleId)
                    .text(2, m_business.idBytes)
                    .integer(3, subtotal)
                    .integer(4, service)
                    .integer(5, tax)
                    .integer(6, final)
                    .text(7, summary)
                    .integer(8, at)
                    .text(9, seller)
                    .text(10, m_business.deviceId)
                    .text(11, m_business.deviceCode)
                    .integer(12, sequence)
                    .text(13, saleNumber);
                // The refund falls ten minutes after the sale. The condition above has checked
                // that this moment is already past, so no refund lies in the future.
                if (refunded) {
                    sale.integer(14, at + 600);
                } else {
                    sale.null(14);
                }
                // sale_type tells credit from paid at once, so a sale settled by card also gets
                // cash here.
                sale.text(15, customer)
                    .text(16, credit ? "credit" : "cash")
                    .integer(17, paid)
                    .integer(18, final - paid)
                    .text(19, paymentStatus);
                // Seven in ten restaurant sales belong to a table and the rest have none. The max
                // avoids a remainder by zero when no tables were asked for.
                if (m_restaurant && (r >> 50) % 10 < 7) {
                    const qint64 table = 1 + qint64(r >> 54) % std::max(1, m_options.restaurantTables);
                    sale.text(20, "Table " + QByteArray::number(table)).integer(21, table);
                } else {
                    sale.null(20).null(21);
                }
                sale.run();
                ++m_rows;
                // A sale wholly on credit has no payment, so it gets no split row.
                if (paid > 0) {
                    split.text(1, m_ids.next()).text(2, saleId).text(3, method).integer(4, paid).run();
                    ++m_rows;
                }
                const QByteArray saleNote = "Sale #" + saleNumber;
                const QByteArray refundNote = "Refund sale #" + saleNumber;
                for (const Line& line : lines) {
                    const QByteArray& productId = m_catalogue.productIds[line.product];
                    const qint64 price = m_catalogue.prices[line.product];
                    item.text(1, m_ids.next())
                        .text(2, saleId)
                        .text(3, productId)
                        .integer(4, line.quantity)
                        .integer(5, price)
                        .integer(6, price * line.quantity)
                        .run();
                    ++m_rows;
                    // A service has its sale line but no stock movement.
                    if (!m_catalogue.movesStock[line.product]) continue;
                    movement.text(1, m_ids.next())
                        .text(2, m_business.idBytes)
                        .text(3, productId)
                        .integer(4, -line.quantity)
                        .text(5, "pos_sale")
                        .text(6, saleNote)
                        .integer(7, at)
                        .text(8, seller)
                        .run();
                    ++m_rows;
                    // Puts back the same quantity with the opposite sign, so the two movements of
                    // a refunded line cancel out. The admin signs it, not the seller.
                    if (refunded) {
                        movement.text(1, m_ids.next())
                            .text(2, m_business.idBytes)
                            .text(3, productId)
                            .integer(4, line.quantity)
                            .text(5, "sale_refund")
                            .text(6, refundNote)
                            .integer(7, at + 600)
                            .text(8, m_business.staffIds.front())
                            .run();
                        ++m_rows;
                    }
                }
            }
        }
    }

    void writeAdjustments() {
        RawStatement movement(m_db,
                              "INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, "
                              "reason_code, note, created_at, user_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        const qint64 span = qint64(m_options.days) * 86'400;
        for (int i = 0; i < m_options.manualAdjustments; ++i) {
            const quint64 r = m_random();
            size_t product = size_t(r % m_catalogue.productIds.size());
            // Moves on from a service to the next product with stock, for instance from 49 to 50.
            // At least one product must track stock, or this would not end.
            while (!m_catalogue.movesStock[product])
                product = (product + 1) % m_catalogue.productIds.size();
            // Two in three adjustments add 10 to 99 pieces; the others take away 1 to 5.
            const bool in = (r >> 20) % 3 != 0;
            const qint64 quantity = in ? 10 + qint64(r >> 24) % 90 : -(1 + qint64(r >> 24) % 5);
            movement.text(1, m_ids.next())
                .text(2, m_business.idBytes)
                .text(3, m_catalogue.productIds[product])
                .integer(4, quantity)
                .text(5, in ? pick(kStockInReasons, r >> 32) : pick(kStockOutReasons, r >> 32));
            if (i % 3 == 0) {
                movement.text(6, "Counted at closing");
            } else {
                movement.null(6);
            }
            movement.integer(7, yearStart() + qint64(r >> 36) % span)
                .text(8, m_business.staffIds[size_t(r >> 60) % 2]) // the owner or the manager
                .run();
            ++m_rows;
        }
    }

    void writeExpenses() {
        RawStatement expense(m_db,
                             "INSERT INTO expenses (id, business_id, category, amount, note, expense_date, "
                             "payment_method, user_id, created_at, updated_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const qint64 span = qint64(m_options.days) * 86'400;
        // Dates are drawn and sorted before the rest, so the rows go in by date. The other choices
        // come from fresh draws in the second loop.
        std::vector<qint64> dates;
        for (int i = 0; i < m_options.expenses; ++i)
            dates.push_back(yearStart() + qint64(m_random() % quint64(span)));
        std::sort(dates.begin(), dates.end());
        for (const qint64 at : dates) {
            const quint64 r = m_random();
            // Amounts run from 500 to 50,499 hundredths, that is 5.00 to 504.99.
            expense.text(1, m_ids.next())
                .text(2, m_business.idBytes)
                .text(3, pick(kExpenseCategories, r))
                .integer(4, 500 + qint64(r >> 8) % 50'000);
            if (r % 4 == 0) {
                expense.null(5);
            } else {
                expense.text(5, "Paid for the week of " +
                                    QDateTime::fromSecsSinceEpoch(at).date().toString(Qt::ISODate).toUtf8());
            }
            expense.integer(6, at)
                .text(7, (r >> 30) % 2 ? "Cash" : "Card")
                .text(8, m_business.staffIds[size_t(r >> 40) % 2])
                .integer(9, at)
                .integer(10, at)
                .run();
            ++m_rows;
        }
    }

    const YearStoreOptions& m_options;
    bool m_restaurant;
    sqlite3* m_db;
    const Business& m_business;
    qint64 m_now;
    // Has to be declared before m_ids, which holds a reference to it, and is the source of both
    // the ids and the other choices.
    std::mt19937_64 m_random;
    Ids m_ids;
    Catalogue m_catalogue;
    std::vector<QByteArray> m_customerIds;
    qint64 m_rows = 0;
};

// The two side files go as well, because SQLite would take a -wal left by the old store for part
// of the new database. Files that do not exist are simply passed over.
void removeDatabaseFiles(const QString& path) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// Onboarding as the program does it, then the staff and the numbering device.
Business onboard(AppDatabase& db, bool restaurant, qint64 now, const YearStoreOptions& options) {
    BusinessEntity entity;
    entity.name = QString::fromUtf8(kYearStoreBusinessName);
    entity.currency = QStringLiteral("USD");
    entity.phone = QStringLiteral("+1 555 0100");
    entity.address = QStringLiteral("1 Market Street");
    entity.allowCreditSales = true;
    entity.taxPercent = 5;
    entity.serviceChargePercent = restaurant ? 10 : 0;
    entity.minStockQuantityAlert = 10;
    // Two days before the history begins, which puts the business one day ahead of its catalogue.
    entity.createdAt = QDateTime::fromSecsSinceEpoch(now - qint64(options.days + 2) * 86'400);
    // Blocks until the business exists, since its id and its admin are needed for all that
    // follows.
    const FirstBusinessSetupResult created =
        BusinessRepositoryImpl(db)
            .createFirstBusinessWithAdmin(QString::fromUtf8(kYearStoreOwner), entity,
                                          QString::fromUtf8(kYearStorePin))
            .result();

    Business business;
    business.id = created.businessId;
    business.idBytes = created.businessId.toUtf8();
    business.staffIds.push_back(created.admin.id.toUtf8());
    db.transaction([&](SqlConnection& c) {
          for (const YearStoreStaff& member : kYearStoreStaff) {
              // The admin came with the business and is already first in staffIds; adding the
              // member again would shift the indexes.
              if (QLatin1String(member.role) == QLatin1String("admin")) continue;
              if (member.restaurantOnly && !restaurant) continue;
              // Each member gets a salt of their own, so equal PINs do not give equal hashes. The
              // salt is stored with the hash, which cannot be checked without it.
              const QString salt = generateUuid();
              business.staffIds.push_back(
                  db.staffDao()
                      .insertStaff(c, StaffUsersCompanion::insert(
                                          business.id, QString::fromUtf8(member.name),
                                          QString::fromUtf8(member.role), salt,
                                          hashPin(QString::fromUtf8(member.pin), salt), db.clock().now()))
                      .toUtf8());
          }
          // Sales are stamped with this device's id and code, and the code is part of each sale
          // number. The call uses the preference store, so that has to be set on the database
          // before onboard runs.
          const BusinessDevice device = sale_numbering::ensureDefaultDeviceForBusiness(
              c, db.businessDevices(), db.preferenceStore(), db.clock().now(), business.id);
          business.deviceId = device.id.toUtf8();
          business.deviceCode = device.deviceCode.toUtf8();
          // The walk-in customer is looked up and not created here; without such a row walkInId
          // stays empty.
          const auto walkIn =
              c.selectOne(QStringLiteral("SELECT id FROM customers WHERE business_id = ? AND is_walk_in = 1"),
                          {business.id});
          if (walkIn) business.walkInId = walkIn->value(0).toString().toUtf8();
      }).waitForFinished();
    return business;
}

// Orders at the tables now, sent through the program's own sale transaction,
// with their items spread over every kitchen status.
qint64 writeOpenOrders(AppDatabase& db, const Business& business, const YearStoreOptions& options) {
    const QList<SqlRow> products =
        db.customSelect(
              QStringLiteral("SELECT id, price FROM products WHERE business_id = ? AND is_service = 0 "
                             "ORDER BY rowid LIMIT 400"),
              {business.id})
            .result();
    if (products.isEmpty()) return 0;
    static const char* const kStatuses[] = {"new", "preparing", "ready", "completed"};
    // The fourth staff member exists only when the restaurant's own staff were added, so this may
    // be called for that edition alone, as writeEdition does.
    const QString waiter = QString::fromUtf8(business.staffIds[3]);
    qint64 rows = 0;
    for (int order = 0; order < options.openOrders; ++order) {
        QList<SaleLineDraft> lines;
        double subtotal = 0;
        for (int i = 0; i < 4; ++i) {
            // Steps through the list without random draws: order 0 takes products 0, 13, 26 and
            // 39, and order 1 takes 7, 20, 33 and 46, wrapping at the end.
            const SqlRow& product = products.at((order * 7 + i * 13) % products.size());
            const double price = double(product.value(1).toLongLong()) / 100;
            lines.append({product.value(0).toString(), 1 + (order + i) % 2, price});
            subtotal += price * double(1 + (order + i) % 2);
        }
        const qint64 table = 1 + order % std::max(1, options.restaurantTables);
        CompleteSaleOptions sale;
        sale.orderStatus = QStringLiteral("open");
        sale.tableName = QStringLiteral("Table %1").arg(table);
        sale.tableNumber = table;
        // Amounts are decimal here and rounded to hundredths: a subtotal of 12.50 gives 125 / 100
        // = 1.25 for service and 63 / 100 = 0.63 for tax. The payment list is empty because an
        // open order has not been paid.
        const QString saleId =
            db.async(&SaleDao::completeSale, business.id, false, QStringLiteral("new"), lines,
                     QList<PaymentSplitDraft>(), 0.0, std::round(subtotal * 10) / 100,
                     std::round(subtotal * 5) / 100, std::optional<QString>(waiter), sale)
                .result();
        // Line i of an order gets status (order + i) % 4, so each order of four lines shows all
        // four statuses, and the first line starts one status later with each order.
        db.run([saleId, order](SqlConnection& c) {
              const QList<SqlRow> items = c.select(
                  QStringLiteral("SELECT id FROM sale_items WHERE sale_id = ? ORDER BY rowid"), {saleId});
              for (int i = 0; i < items.size(); ++i)
                  c.execute(QStringLiteral("UPDATE sale_items SET item_status = ? WHERE id = ?"),
                            {QString::fromLatin1(kStatuses[(order + i) % 4]), items.at(i).value(0)});
          }).waitForFinished();
        // Counts one sale and two rows for each of its four lines, nine per order. This is worked
        // out and not read back from the database.
        rows += 1 + 4 * 2;
    }
    return rows;
}

qint64 writeEdition(const YearStoreOptions& options, const AppConfig& config, PreferenceStore& preferences,
                    qint64 now) {
    const bool restaurant = config.flavor == AppFlavor::restaurant;
    const QString documents = options.dataDir + QStringLiteral("/documents");
    QDir().mkpath(documents);
    // The old database goes before the new one is opened, so onboarding starts on an empty file.
    removeDatabaseFiles(documents + QLatin1Char('/') + config.databaseName + QStringLiteral(".sqlite"));

    AppDatabase db(config, Clock::system(), documents);
    db.setPreferenceStore(&preferences);
    const Business business = onboard(db, restaurant, now, options);
    qint64 rows = 0;
    db.run([&](SqlConnection& c) {
          // The raw handle belongs to this very connection, so the writer's statements fall inside
          // the transaction begun on it below.
          sqlite3* handle = c.handle();
          // Written once and checkpointed below; nothing to lose on a crash here.
          rawExec(handle, "PRAGMA synchronous = OFF");
          // A negative cache size is in KiB, so this is 512 MiB for the bulk insert, and the
          // smaller size is set again afterwards. SQLite does not let synchronous change inside a
          // transaction, which is why the settings stand outside BEGIN and COMMIT.
          rawExec(handle, "PRAGMA cache_size = -524288");
          rawExec(handle, "BEGIN");
          try {
              EditionWriter writer(options, restaurant, handle, business, now);
              writer.writeCatalogue();
              if (options.history) writer.writeHistory();
              rawExec(handle, "COMMIT");
              rows = writer.rows();
          } catch (...) {
              // Undoes the partly written store and passes the error on, so an edition is never
              // kept half filled.
              rawExec(handle, "ROLLBACK");
              throw;
          }
          rawExec(handle, "PRAGMA synchronous = FULL");
          rawExec(handle, "PRAGMA cache_size = -2000");
      }).waitForFinished();
    if (restaurant && options.history) rows += writeOpenOrders(db, business, options);
    // Moves everything from the write-ahead log into the main file and empties the log, so
    // benchmarks do not start with a long log to read.
    db.run([](SqlConnection& c) {
          rawExec(c.handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
      }).waitForFinished();
    return rows;
}

} // namespace

YearStoreSummary writeYearStore(const YearStoreOptions& options) {
    // An empty folder name would turn the paths below into ones at the root of the file system.
    if (options.dataDir.isEmpty()) throw std::invalid_argument("no data folder given");
    QElapsedTimer timer;
    timer.start();
    QDir().mkpath(options.dataDir);
    JsonPreferenceStore preferences(options.dataDir + QStringLiteral("/preferences.json"));
    // A language that is already stored is kept; English is only the first value.
    if (!preferences.value(AppLocalePreferenceNotifier::kKey))
        preferences.setString(AppLocalePreferenceNotifier::kKey, QStringLiteral("en"));
    // Read once, so that both editions cover the same period even if the first takes long to
    // write.
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    YearStoreSummary summary;
    QList<AppConfig> editions;
    if (options.retail) editions.append(AppConfig::retail());
    if (options.restaurant) editions.append(AppConfig::restaurant());
    for (const AppConfig& config : editions) {
        summary.rows += writeEdition(options, config, preferences, now);
        // Builds the same path as writeEdition does, so the two have to change together.
        summary.databaseFiles.append(options.dataDir + QStringLiteral("/documents/") + config.databaseName +
                                     QStringLiteral(".sqlite"));
    }
    summary.seconds = double(timer.nsecsElapsed()) / 1e9;
    return summary;
}

QString cachedYearStore(bool history, int products) {
    QString root = qEnvironmentVariable("QUORVANE_BENCH_STORES");
    if (root.isEmpty()) root = QDir::current().filePath(QStringLiteral("bench-stores"));
    YearStoreOptions options;
    // Compared before the next line overwrites the default; a store of another size gets a folder
    // of its own.
    const bool yearCatalogue = products == options.products;
    options.products = products;
    // The stamp names what the store holds and the day it was written for,
    // since its sales end on the day it was made.
    const QString stamp = QStringLiteral("v2 %1 %2 %3 %4")
                              .arg(history ? QStringLiteral("year") : QStringLiteral("products"))
                              .arg(options.products)
                              .arg(options.sales)
                              .arg(QDate::currentDate().toString(Qt::ISODate));
    options.dataDir = root + (history ? QStringLiteral("/year") : QStringLiteral("/products-only"));
    if (!yearCatalogue) options.dataDir += QStringLiteral("-%1").arg(products);
    options.history = history;
    QFile stampFile(options.dataDir + QStringLiteral("/store-stamp"));
    if (stampFile.open(QIODevice::ReadOnly) && QString::fromUtf8(stampFile.readAll()) == stamp)
        return options.dataDir;
    stampFile.close();
    // Clears the whole folder, the old stamp included, so nothing of a stale or half-written store
    // remains.
    QDir(options.dataDir).removeRecursively();
    writeYearStore(options);
    // The stamp is written last. If writing the store fails or is interrupted, no stamp exists and
    // the next call starts over.
    if (!stampFile.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the store stamp");
    stampFile.write(stamp.toUtf8());
    return options.dataDir;
}

} // namespace quorvane::bench
