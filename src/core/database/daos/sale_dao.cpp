#include "core/database/daos/sale_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_dao.h"
#include "core/database/database_errors.h"
#include "core/database/sale_numbering.h"
#include "core/utils/money_bounds.h"
#include "core/utils/money_units.h"
#include "core/utils/uuid.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cmath>

// The sale-writing transactions. Every check runs before the first write, and
// each operation is one transaction, so a failure leaves nothing behind.

namespace quorvane {

namespace {

const QString kOpen = QStringLiteral("open");
const QString kClosed = QStringLiteral("closed");
const QString kCredit = QStringLiteral("credit");
const QString kPaid = QStringLiteral("paid");
const QString kPartial = QStringLiteral("partial");
const QString kUnpaid = QStringLiteral("unpaid");
const QString kPending = QStringLiteral("pending");
const QString kNewItem = QStringLiteral("new");
const QString kPosSale = QStringLiteral("pos_sale");
const QString kSaleRefund = QStringLiteral("sale_refund");

const QString kQuantityBelowOne = QStringLiteral("Item quantity must be greater than zero");
const QString kPaymentAmountsNotPositive = QStringLiteral("Payment amounts must be greater than zero");
const QString kPaymentMethodNameRequired = QStringLiteral("Payment method name required");
const QString kAmountNotFinite = QStringLiteral("Amounts must be finite numbers");
const QString kAmountOutOfRange = QStringLiteral("Amount is out of range");
const QString kQuantityOutOfRange = QStringLiteral("Quantity is out of range");
const QString kOrderNotFound = QStringLiteral("Order not found");
const QString kSaleNotFound = QStringLiteral("Sale not found");
const QString kOrderItemNotFound = QStringLiteral("Order item not found");
const QString kClosedOrdersCannotBeEdited = QStringLiteral("Closed orders cannot be edited");
const QString kStaffNotActive = QStringLiteral("Staff member is not active in this business");
const QString kManagersOnly = QStringLiteral("Only an administrator or a manager can do this");
const QString kKitchenCannotAddItems = QStringLiteral("Kitchen staff cannot add items to an order");
const QString kKitchenCannotTakeOrders = QStringLiteral("Kitchen staff cannot change or close an order");
const QString kOthersOrder = QStringLiteral("Waiters can only change or close their own orders");

bool movesStock(const Product& product) {
    return product.tracksStock && !product.isService;
}

// A sum that does not fit is refused: a clamped or wrapped figure would be
// stored as if it were real.
qint64 checkedSum(qint64 a, qint64 b, const QString& outOfRange) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw InvalidArgumentException(outOfRange);
    return sum;
}

// Hundredths written with exactly two decimals, without a detour through double.
QString hundredthsText(qint64 minor) {
    const bool negative = minor < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(minor) : quint64(minor);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

QString amountText(double amount) {
    return QString::number(amount, 'f', 2);
}

// An amount computed from checked inputs; not finite means it overflowed.
void requireInRange(double amount) {
    if (!fitsMinorUnits(amount)) throw InvalidArgumentException(kAmountOutOfRange);
}

void requireAmounts(std::initializer_list<double> amounts) {
    for (const double amount : amounts) {
        if (!std::isfinite(amount)) throw InvalidArgumentException(kAmountNotFinite);
        requireInRange(amount);
    }
}

// One line per product, in the order of first appearance: quantities add up
// and the later line's unit price wins.
QList<SaleLineDraft> mergeLines(const QList<SaleLineDraft>& lines) {
    QList<SaleLineDraft> merged;
    QHash<QString, qsizetype> positions;
    for (const SaleLineDraft& line : lines) {
        const auto found = positions.constFind(line.productId);
        if (found == positions.cend()) {
            positions.insert(line.productId, merged.size());
            merged.append(line);
            continue;
        }
        SaleLineDraft& kept = merged[*found];
        kept = SaleLineDraft{line.productId, checkedSum(kept.quantity, line.quantity, kQuantityOutOfRange),
                             line.unitPrice};
    }
    return merged;
}

// A merged line below one unit would put a negative or empty item on the sale
// and move stock the wrong way.
void requireSellableLines(const QList<SaleLineDraft>& lines) {
    for (const SaleLineDraft& line : lines) {
        if (line.quantity < 1) throw InvalidArgumentException(kQuantityBelowOne);
        if (line.quantity > kMaxQuantity) throw InvalidArgumentException(kQuantityOutOfRange);
        requireAmounts({line.unitPrice});
        requireInRange(double(line.quantity) * line.unitPrice);
    }
}

// Unit price in hundredths times the quantity, as the cart and the receipt
// show it.
qint64 lineTotalHundredths(double unitPrice, qint64 quantity) {
    qint64 total = 0;
    if (__builtin_mul_overflow(toMinorUnits(unitPrice), quantity, &total))
        throw InvalidArgumentException(kAmountOutOfRange);
    return total;
}

// The goods of a sale in hundredths with the lines added. A line or a sum past
// its bound is refused: its figures would not read back to the hundredth.
qint64 boundedGoods(qint64 goods, const QList<SaleLineDraft>& lines) {
    for (const SaleLineDraft& line : lines) {
        const std::optional<qint64> sum = addBoundedLine(goods, line.unitPrice, line.quantity);
        if (!sum) throw InvalidArgumentException(kAmountOutOfRange);
        goods = *sum;
    }
    return goods;
}

// Checks names and amounts of the parts and sums them in hundredths.
qint64 checkedPaymentHundredths(const QList<PaymentSplitDraft>& parts) {
    qint64 sum = 0;
    for (const PaymentSplitDraft& part : parts) {
        if (part.methodName.trimmed().isEmpty()) throw InvalidArgumentException(kPaymentMethodNameRequired);
        if (!std::isfinite(part.amount) || part.amount <= 0)
            throw InvalidArgumentException(kPaymentAmountsNotPositive);
        requireInRange(part.amount);
        sum = checkedSum(sum, toMinorUnits(part.amount), kAmountOutOfRange);
    }
    return sum;
}

void validatePaymentSplits(const QList<PaymentSplitDraft>& parts, double total) {
    if (parts.isEmpty())
        throw InvalidArgumentException(QStringLiteral("At least one payment split is required"));
    const qint64 sum = checkedPaymentHundredths(parts);
    const qint64 expected = toMinorUnits(total);
    if (sum != expected) {
        throw InvalidArgumentException(QStringLiteral("Payment total (%1) must equal sale total (%2)")
                                           .arg(hundredthsText(sum), hundredthsText(expected)));
    }
}

QString paymentMethodSummary(const QList<PaymentSplitDraft>& parts) {
    if (parts.isEmpty()) return QStringLiteral(""); // empty, not null: the column is required
    if (parts.size() == 1) return parts.first().methodName.trimmed();
    QStringList texts;
    for (const PaymentSplitDraft& part : parts)
        texts.append(part.methodName.trimmed() + QLatin1Char(' ') + amountText(part.amount));
    return texts.join(QStringLiteral(" \u00B7 "));
}

// The product of a line, which must belong to the business.
Product productOfBusiness(SqlConnection& connection, AppDatabase& database, const QString& businessId,
                          const QString& productId) {
    auto product = database.products().selectOne(connection, QStringLiteral("id = ?"), {productId});
    if (!product || product->businessId != businessId)
        throw StateException(QStringLiteral("Invalid product ") + productId);
    return *product;
}

qint64 stockAfter(const Product& product, qint64 delta) {
    return checkedSum(product.stockQty, delta, kQuantityOutOfRange);
}

// The products of the lines, read with one statement, by id.
QHash<QString, Product> productsByIds(SqlConnection& connection, AppDatabase& database,
                                      const QList<SaleLineDraft>& lines) {
    QVariantList ids;
    ids.reserve(lines.size());
    for (const SaleLineDraft& line : lines)
        ids.append(line.productId);
    const QString where = QStringLiteral("id IN (") +
                          QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                          QLatin1Char(')');
    QHash<QString, Product> products;
    for (Product& product : database.products().select(connection, where, ids))
        products.insert(product.id, std::move(product));
    return products;
}

// A line's product among those read at once; one of another business is as
// good as missing.
const Product& productOfLine(const QHash<QString, Product>& products, const QString& businessId,
                             const QString& productId) {
    const auto found = products.constFind(productId);
    if (found == products.cend() || found->businessId != businessId)
        throw StateException(QStringLiteral("Invalid product ") + productId);
    return *found;
}

void requireStock(const Product& product, qint64 requested) {
    if (movesStock(product) && requested > product.stockQty)
        throw InsufficientStockException(product.name, product.stockQty, requested);
}

// Moves a product's stock by delta from the level read earlier in the same
// transaction, with the one movement row that records it.
void moveStock(SqlConnection& connection, AppDatabase& database, const QString& businessId,
               const Product& product, qint64 delta, const QString& reasonCode, const QString& note,
               const QDateTime& now, const std::optional<QString>& userId,
               const std::optional<QString>& movementId = std::nullopt) {
    // Only the stock: updated_at dates the product's own details, which the
    // sync engine compares between terminals.
    ProductsCompanion stock;
    stock.stockQty = stockAfter(product, delta);
    database.products().write(connection, stock, QStringLiteral("id = ?"), {product.id});

    auto movement = StockAdjustmentsCompanion::insert(businessId, product.id, delta, reasonCode, now);
    if (movementId) movement.id = *movementId;
    movement.note = std::optional<QString>(note);
    movement.userId = userId;
    database.stockAdjustments().insert(connection, movement);
}

void insertItem(SqlConnection& connection, AppDatabase& database, const QString& saleId,
                const SaleLineDraft& line, const QString& itemStatus) {
    auto item =
        SaleItemsCompanion::insert(saleId, line.productId, line.quantity, line.unitPrice,
                                   fromMinorUnits(lineTotalHundredths(line.unitPrice, line.quantity)));
    item.itemStatus = itemStatus;
    database.saleItems().insert(connection, item);
}

void insertPaymentSplit(SqlConnection& connection, AppDatabase& database, const QString& saleId,
                        const QString& methodName, double amount) {
    database.salePaymentSplits().insert(connection,
                                        SalePaymentSplitsCompanion::insert(saleId, methodName, amount));
}

std::optional<Sale> saleById(SqlConnection& connection, AppDatabase& database, const QString& saleId) {
    return database.sales().selectOne(connection, QStringLiteral("id = ?"), {saleId});
}

// Hundredths, refusing a sum past what an amount can hold.
qint64 itemsSubtotal(SqlConnection& c, AppDatabase& database, const QString& saleId) {
    qint64 subtotal = 0;
    for (const SaleItem& item : database.saleItems().select(c, QStringLiteral("sale_id = ?"), {saleId})) {
        qint64 lineTotal = 0;
        if (__builtin_mul_overflow(toMinorUnits(item.price), item.quantity, &lineTotal))
            throw InvalidArgumentException(kAmountOutOfRange);
        subtotal = checkedSum(subtotal, lineTotal, kAmountOutOfRange);
    }
    return subtotal;
}

// An order's stored items, held to the bounds of new lines.
void requireItemsWithinBound(SqlConnection& c, AppDatabase& database, const QString& saleId) {
    QList<SaleLineDraft> lines;
    for (const SaleItem& item : database.saleItems().select(c, QStringLiteral("sale_id = ?"), {saleId}))
        lines.append(SaleLineDraft{item.productId, item.quantity, item.price});
    boundedGoods(0, lines);
}

// The sale, when it exists and belongs to the business.
std::optional<Sale> saleOfBusiness(SqlConnection& connection, AppDatabase& database,
                                   const QString& businessId, const QString& saleId) {
    auto sale = saleById(connection, database, saleId);
    if (!sale || sale->businessId != businessId) return std::nullopt;
    return sale;
}

Sale openOrderOfBusiness(SqlConnection& connection, AppDatabase& database, const QString& businessId,
                         const QString& saleId, const QString& notOpenMessage) {
    auto order = saleOfBusiness(connection, database, businessId, saleId);
    if (!order) throw StateException(kOrderNotFound);
    if (order->orderStatus != kOpen) throw StateException(notOpenMessage);
    return *order;
}

SaleItem itemOfOrder(SqlConnection& connection, AppDatabase& database, const QString& itemId,
                     const QString& saleId) {
    auto item = database.saleItems().selectOne(connection, QStringLiteral("id = ? AND sale_id = ?"),
                                               {itemId, saleId});
    if (!item) throw StateException(kOrderItemNotFound);
    return *item;
}

qint64 discountHundredths(const BusinessesData& business, const Sale& order, qint64 subtotal) {
    if (!business.discountEnabled) return 0;
    qint64 discount = 0;
    if (business.discountMode == QLatin1String("fixed")) {
        discount = toMinorUnits(business.discountValue);
    } else if (business.discountMode == QLatin1String("percent")) {
        const double percent =
            std::isfinite(business.discountValue) ? std::clamp(business.discountValue, 0.0, 100.0) : 0.0;
        discount = percentOfMinorUnits(subtotal, percent);
    } else {
        // The cashier's own discount stays as it was given.
        discount = toMinorUnits(order.discountAmount);
    }
    return std::max<qint64>(0, std::min(discount, subtotal));
}

// A sale's amounts as its items and the business's settings make them, in
// hundredths.
struct ItemAmounts {
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 serviceCharge = 0;
    qint64 tax = 0;
    qint64 finalAmount = 0;

    bool sameAs(const Sale& sale) const {
        return toMinorUnits(sale.totalAmount) == subtotal && toMinorUnits(sale.discountAmount) == discount &&
               toMinorUnits(sale.serviceChargeAmount) == serviceCharge &&
               toMinorUnits(sale.taxAmount) == tax && toMinorUnits(sale.finalAmount) == finalAmount;
    }
    // The amounts, to be sent again.
    SalesCompanion companion() const {
        SalesCompanion amounts;
        amounts.totalAmount = fromMinorUnits(subtotal);
        amounts.discountAmount = fromMinorUnits(discount);
        amounts.serviceChargeAmount = fromMinorUnits(serviceCharge);
        amounts.taxAmount = fromMinorUnits(tax);
        amounts.finalAmount = fromMinorUnits(finalAmount);
        amounts.syncStatus = kPending;
        return amounts;
    }
};

ItemAmounts amountsOfItems(SqlConnection& c, AppDatabase& database, const Sale& sale) {
    const auto business = database.businesses().selectOne(c, QStringLiteral("id = ?"), {sale.businessId});
    if (!business) throw StateException(QStringLiteral("Business not found"));
    ItemAmounts amounts;
    amounts.subtotal = itemsSubtotal(c, database, sale.id);
    amounts.discount = discountHundredths(*business, sale, amounts.subtotal);
    amounts.serviceCharge =
        percentOfMinorUnits(amounts.subtotal - amounts.discount, business->serviceChargePercent);
    const qint64 taxBase =
        checkedSum(amounts.subtotal - amounts.discount, amounts.serviceCharge, kAmountOutOfRange);
    amounts.tax = percentOfMinorUnits(taxBase, business->taxPercent);
    amounts.finalAmount = checkedSum(taxBase, amounts.tax, kAmountOutOfRange);
    return amounts;
}

// The percentage an amount was charged at on a base. A cent or two fits many
// rates (0.08 on 1.00 is 7.5 % as well as 8 %), so the business's present
// rate stands whenever it gives the amount back; otherwise the shortest
// decimal that does. A base of nothing tells none.
double percentChargedOn(qint64 base, qint64 charged, double present) {
    if (base <= 0 || percentOfMinorUnits(base, present) == charged) return present;
    const double exact = double(charged) * 100.0 / double(base);
    for (double scale = 1; scale <= 10000; scale *= 10) {
        const double percent = std::round(exact * scale) / scale;
        if (percentOfMinorUnits(base, percent) == charged) return percent;
    }
    return exact;
}

// A closed sale's amounts as its items make them at what it was closed with:
// the discount it was given, and the service and tax rates its own amounts
// tell. Items added elsewhere after it was paid are charged as the rest of
// it was, and the part already paid is not charged again at settings
// changed since.
ItemAmounts amountsAtRatesOf(SqlConnection& c, AppDatabase& database, const Sale& sale) {
    const auto business = database.businesses().selectOne(c, QStringLiteral("id = ?"), {sale.businessId});
    if (!business) throw StateException(QStringLiteral("Business not found"));
    const qint64 closedNet = toMinorUnits(sale.totalAmount) - toMinorUnits(sale.discountAmount);
    const qint64 closedService = toMinorUnits(sale.serviceChargeAmount);
    ItemAmounts amounts;
    amounts.subtotal = itemsSubtotal(c, database, sale.id);
    amounts.discount = std::max<qint64>(0, std::min(toMinorUnits(sale.discountAmount), amounts.subtotal));
    const qint64 net = amounts.subtotal - amounts.discount;
    amounts.serviceCharge =
        percentOfMinorUnits(net, percentChargedOn(closedNet, closedService, business->serviceChargePercent));
    const qint64 taxBase = checkedSum(net, amounts.serviceCharge, kAmountOutOfRange);
    amounts.tax =
        percentOfMinorUnits(taxBase, percentChargedOn(closedNet + closedService, toMinorUnits(sale.taxAmount),
                                                      business->taxPercent));
    amounts.finalAmount = checkedSum(taxBase, amounts.tax, kAmountOutOfRange);
    return amounts;
}

} // namespace

SaleDao::SaleDao(AppDatabase& database)
    : m_database(database) {}

QString SaleDao::completeSale(SqlConnection& connection, const QString& businessId,
                              bool blockSaleWhenOutOfStock, const QString& itemStatus,
                              const QList<SaleLineDraft>& lines, const QList<PaymentSplitDraft>& payments,
                              double discountAmount, double serviceChargeAmount, double taxAmount,
                              const std::optional<QString>& userId,
                              const CompleteSaleOptions& options) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const QList<SaleLineDraft> merged = mergeLines(lines);
        if (merged.isEmpty()) throw InvalidArgumentException(QStringLiteral("Cart is empty"));
        requireSellableLines(merged);
        requireAmounts({discountAmount, serviceChargeAmount, taxAmount, options.paidAmount});
        const bool openOrder = options.orderStatus == kOpen;

        const QHash<QString, Product> products = productsByIds(c, db, merged);
        for (const SaleLineDraft& line : merged) {
            const Product& product = productOfLine(products, businessId, line.productId);
            if (blockSaleWhenOutOfStock) requireStock(product, line.quantity);
            if (movesStock(product)) stockAfter(product, -line.quantity);
        }

        const qint64 subtotalMinor = boundedGoods(0, merged);
        const double subtotal = fromMinorUnits(subtotalMinor);
        requireInRange(subtotal);
        const double finalAmount = subtotal - discountAmount + serviceChargeAmount + taxAmount;
        requireInRange(finalAmount);

        if (!openOrder) validatePaymentSplits(payments, finalAmount);
        const QString paymentMethod = openOrder ? QStringLiteral("Pending") : paymentMethodSummary(payments);

        const BusinessDevice device = sale_numbering::ensureDefaultDeviceForBusiness(
            c, db.businessDevices(), db.preferenceStore(), db.clock().now(), businessId);
        const sale_numbering::SaleNumber number = sale_numbering::nextFreeSaleNumber(c, businessId, device);
        const qint64 sequence = number.sequence;
        const QString& saleNumber = number.text;

        // Paid and balance in hundredths, so that they add up to the final
        // amount as stored.
        const bool credit = options.saleType == kCredit;
        const qint64 finalMinor = toMinorUnits(finalAmount);
        qint64 paidMinor = finalMinor;
        if (openOrder) {
            paidMinor = 0;
        } else if (credit) {
            paidMinor = toMinorUnits(std::max(0.0, std::min(options.paidAmount, finalAmount)));
        }
        const qint64 balanceMinor = finalMinor - paidMinor;
        QString paymentStatus = kPaid;
        if (openOrder) {
            paymentStatus = kUnpaid;
        } else if (credit && paidMinor < finalMinor) {
            paymentStatus = paidMinor > 0 ? kPartial : kUnpaid;
        }

        const QDateTime now = db.clock().now();
        const QString saleId = generateUuid();
        auto sale = SalesCompanion::insert(businessId, subtotal, finalAmount, paymentMethod, now, device.id,
                                           device.deviceCode, sequence, saleNumber);
        sale.id = saleId;
        sale.discountAmount = discountAmount;
        sale.serviceChargeAmount = serviceChargeAmount;
        sale.taxAmount = taxAmount;
        sale.userId = userId;
        sale.customerId = options.customerId;
        sale.saleType = options.saleType;
        sale.paidAmount = fromMinorUnits(paidMinor);
        sale.balanceAmount = fromMinorUnits(balanceMinor);
        sale.paymentStatus = paymentStatus;
        sale.orderStatus = options.orderStatus;
        sale.diningTableName = options.tableName;
        sale.diningTableNumber = options.tableNumber;
        db.sales().insert(c, sale);

        for (const PaymentSplitDraft& part : payments) {
            // The credit part only makes the parts add up; what was really
            // received is the paid amount. A method the business happens to
            // call "Credit" is money received like any other.
            if (credit && part.isCredit) continue;
            insertPaymentSplit(c, db, saleId, part.methodName.trimmed(), part.amount);
        }

        const QString note = QStringLiteral("Sale #") + saleNumber;
        for (const SaleLineDraft& line : merged) {
            insertItem(c, db, saleId, line, itemStatus);
            const Product& product = *products.constFind(line.productId);
            if (movesStock(product))
                moveStock(c, db, businessId, product, -line.quantity, kPosSale, note, now, userId);
        }
        return saleId;
    });
}

void SaleDao::addItemsToOpenOrder(SqlConnection& connection, bool blockSaleWhenOutOfStock,
                                  const QString& businessId, const QList<SaleLineDraft>& lines,
                                  const QString& saleId, const std::optional<QString>& userId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const Sale order = openOrderOfBusiness(c, db, businessId, saleId,
                                               QStringLiteral("Only open orders can receive more items"));
        const QList<SaleLineDraft> merged = mergeLines(lines);
        if (merged.isEmpty()) throw InvalidArgumentException(QStringLiteral("No items selected"));
        const QDateTime now = db.clock().now();
        const QString note = QStringLiteral("Added to order #") + order.saleNumber;
        // One read for every line: merged lines name each product once, so no
        // line's stock move changes another's row.
        const QHash<QString, Product> products = productsByIds(c, db, merged);
        for (const SaleLineDraft& line : merged) {
            requireSellableLines({line});
            const Product& product = productOfLine(products, businessId, line.productId);
            if (!product.isAvailable)
                throw StateException(product.name + QStringLiteral(" is no longer available"));
            if (blockSaleWhenOutOfStock) requireStock(product, line.quantity);
            insertItem(c, db, order.id, line, kNewItem);
            if (movesStock(product))
                moveStock(c, db, businessId, product, -line.quantity, kPosSale, note, now, userId);
        }
        requireItemsWithinBound(c, db, order.id);
        reconcileOpenOrderTotals(c, db, businessId, order.id);
    });
}

void SaleDao::updateOpenOrderItemQuantity(SqlConnection& connection, const QString& businessId,
                                          const QString& itemId, qint64 quantity, const QString& saleId,
                                          const std::optional<QString>& userId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        if (quantity < 1) throw InvalidArgumentException(kQuantityBelowOne);
        const Sale order = openOrderOfBusiness(c, db, businessId, saleId, kClosedOrdersCannotBeEdited);
        const SaleItem item = itemOfOrder(c, db, itemId, order.id);
        if (item.quantity == quantity) return;
        const Product product = productOfBusiness(c, db, businessId, item.productId);
        const qint64 difference = quantity - item.quantity;
        // A growing line always needs the stock, whatever the business blocks.
        if (difference > 0) requireStock(product, difference);

        if (difference > 0 && quantity > kMaxQuantity) throw InvalidArgumentException(kQuantityOutOfRange);

        SaleItemsCompanion change;
        change.quantity = quantity;
        change.total = fromMinorUnits(lineTotalHundredths(item.price, quantity));
        requireInRange(change.total.value());
        change.syncStatus = kPending;
        db.syncDao().keepLineQuantityBase(c, item);
        db.saleItems().write(c, change, QStringLiteral("id = ?"), {item.id});
        // Growing only: an order stored past the bound by an older build can
        // still be brought back under it.
        if (difference > 0) requireItemsWithinBound(c, db, order.id);

        if (movesStock(product)) {
            moveStock(c, db, businessId, product, -difference, kPosSale,
                      QStringLiteral("Edited order #") + order.saleNumber, db.clock().now(), userId);
        }
        reconcileOpenOrderTotals(c, db, businessId, order.id);
    });
}

void SaleDao::removeOpenOrderItem(SqlConnection& connection, const QString& businessId, const QString& itemId,
                                  const QString& saleId, const std::optional<QString>& userId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const Sale order = openOrderOfBusiness(c, db, businessId, saleId, kClosedOrdersCannotBeEdited);
        const SaleItem item = itemOfOrder(c, db, itemId, order.id);
        const auto count =
            c.selectOne(QStringLiteral("SELECT COUNT(id) FROM sale_items WHERE sale_id = ?"), {order.id});
        if (!count || count->value(0).toLongLong() < 2)
            throw StateException(QStringLiteral("The last item cannot be removed from an open order"));
        const Product product = productOfBusiness(c, db, businessId, item.productId);
        const QDateTime now = db.clock().now();
        if (movesStock(product)) {
            moveStock(c, db, businessId, product, item.quantity, kPosSale,
                      QStringLiteral("Removed from order #") + order.saleNumber, now, userId);
        }
        db.syncDao().queueSyncDeleteTombstone(c, businessId, item.id, db.saleItems().sqlName(), now);
        c.execute(QStringLiteral("DELETE FROM sale_items WHERE id = ?"), {item.id});
        c.markTableChanged(db.saleItems().sqlName());
        reconcileOpenOrderTotals(c, db, businessId, order.id);
    });
}

void SaleDao::closeOpenOrder(SqlConnection& connection, const QString& businessId,
                             const QList<PaymentSplitDraft>& payments, const QString& saleId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        auto order = saleOfBusiness(c, db, businessId, saleId);
        if (!order) throw StateException(kOrderNotFound);
        if (order->orderStatus != kOpen) throw StateException(QStringLiteral("Order is already closed"));
        // An order discounted to nothing has nothing to pay, and a part must
        // be above zero.
        const bool nothingToPay = toMinorUnits(order->finalAmount) == 0 && payments.isEmpty();
        if (!nothingToPay) validatePaymentSplits(payments, order->finalAmount);
        for (const PaymentSplitDraft& part : payments)
            insertPaymentSplit(c, db, order->id, part.methodName.trimmed(), part.amount);

        SalesCompanion close;
        close.paymentMethod = paymentMethodSummary(payments);
        close.paidAmount = order->finalAmount;
        close.balanceAmount = 0.0;
        close.paymentStatus = kPaid;
        close.orderStatus = kClosed;
        close.syncStatus = kPending;
        db.sales().write(c, close, QStringLiteral("id = ?"), {order->id});
    });
}

bool SaleDao::reconcileOpenOrderTotals(SqlConnection& connection, const QString& businessId,
                                       const QString& saleId) const {
    return reconcileOpenOrderTotals(connection, m_database, businessId, saleId);
}

bool SaleDao::reconcileOpenOrderTotals(SqlConnection& connection, AppDatabase& database,
                                       const QString& businessId, const QString& saleId) {
    // The read and the write must not be split by another writer.
    return connection.transaction([&](SqlConnection& c) {
        const auto order = saleOfBusiness(c, database, businessId, saleId);
        if (!order || order->orderStatus != kOpen) return false;
        const ItemAmounts amounts = amountsOfItems(c, database, *order);
        if (amounts.sameAs(*order) && toMinorUnits(order->balanceAmount) == amounts.finalAmount) return false;
        SalesCompanion write = amounts.companion();
        write.balanceAmount = fromMinorUnits(amounts.finalAmount);
        database.sales().write(c, write, QStringLiteral("id = ?"), {order->id});
        return true;
    });
}

bool SaleDao::reconcilePulledSaleTotals(SqlConnection& connection, const QString& businessId,
                                        const QString& saleId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const auto sale = saleOfBusiness(c, db, businessId, saleId);
        if (!sale) return false;
        const bool itemsMoved = itemsSubtotal(c, db, sale->id) != toMinorUnits(sale->totalAmount);
        if (sale->orderStatus == kOpen)
            return itemsMoved && reconcileOpenOrderTotals(c, db, businessId, saleId);
        // No sale is closed without items: its items have not arrived yet.
        const bool repriced =
            itemsMoved &&
            c.selectOne(QStringLiteral("SELECT 1 FROM sale_items WHERE sale_id = ? LIMIT 1"), {sale->id});
        SalesCompanion write;
        qint64 finalAmount = toMinorUnits(sale->finalAmount);
        if (repriced) {
            // Items added, changed or removed on another terminal while this
            // one closed the order: the sale comes to what its items do.
            const ItemAmounts amounts = amountsAtRatesOf(c, db, *sale);
            write = amounts.companion();
            finalAmount = amounts.finalAmount;
        }
        // Money taken stays taken: a part that arrived counts as paid even
        // where the version of the row that was kept had not seen it.
        qint64 parts = 0;
        for (const SalePaymentSplit& part :
             db.salePaymentSplits().select(c, QStringLiteral("sale_id = ?"), {sale->id}))
            parts = checkedSum(parts, toMinorUnits(part.amount), kAmountOutOfRange);
        const qint64 storedPaid = toMinorUnits(sale->paidAmount);
        const qint64 storedBalance = toMinorUnits(sale->balanceAmount);
        const qint64 paid = std::max(storedPaid, parts);
        // The rest of new items is owed, on credit like any sale paid in
        // part, so staff see and collect it; otherwise a balance only
        // shrinks here, so a row an older build stored without its figures
        // is never shown owing.
        qint64 balance = std::max<qint64>(0, finalAmount - paid);
        if (!repriced) balance = std::min(balance, storedBalance);
        const QString status = balance == 0 ? kPaid : paid > 0 ? kPartial : kUnpaid;
        if (!repriced && paid == storedPaid && balance == storedBalance && status == sale->paymentStatus)
            return false;
        write.paidAmount = fromMinorUnits(paid);
        write.balanceAmount = fromMinorUnits(balance);
        write.paymentStatus = status;
        write.syncStatus = kPending;
        if (repriced && balance > 0) write.saleType = kCredit;
        db.sales().write(c, write, QStringLiteral("id = ?"), {sale->id});
        return true;
    });
}

bool SaleDao::settleOverpaidSale(SqlConnection& connection, const QString& businessId,
                                 const QString& saleId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const auto sale = saleOfBusiness(c, db, businessId, saleId);
        if (!sale || sale->orderStatus != kClosed) return false;
        // Ordered by what every terminal holds alike, not by local arrival.
        const QList<SalePaymentSplit> parts = db.salePaymentSplits().select(
            c, QStringLiteral("sale_id = ?"), {sale->id}, QStringLiteral("method_name, amount, id"));
        qint64 sum = 0;
        QList<PaymentSplitDraft> drafts;
        for (const SalePaymentSplit& part : parts) {
            sum = checkedSum(sum, toMinorUnits(part.amount), kAmountOutOfRange);
            drafts.append({part.methodName, part.amount});
        }
        // Parts that only reach the total are a balance paid off whose sale
        // row has not arrived yet: that row brings the figures.
        const qint64 total = toMinorUnits(sale->finalAmount);
        if (sum <= total) return false;
        const QString methods = paymentMethodSummary(drafts);
        if (sum == toMinorUnits(sale->paidAmount) && toMinorUnits(sale->balanceAmount) == 0 &&
            sale->paymentStatus == kPaid && sale->paymentMethod == methods)
            return false;
        SalesCompanion paid;
        paid.paymentMethod = methods;
        paid.paidAmount = fromMinorUnits(sum);
        paid.balanceAmount = 0.0;
        paid.paymentStatus = kPaid;
        paid.syncStatus = kPending;
        db.sales().write(c, paid, QStringLiteral("id = ?"), {sale->id});
        return true;
    });
}

void SaleDao::refundSale(SqlConnection& connection, const QString& businessId, const QString& saleId,
                         const std::optional<QString>& userId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const auto sale = saleOfBusiness(c, db, businessId, saleId);
        if (!sale) throw StateException(kSaleNotFound);
        if (sale->orderStatus != kClosed)
            throw StateException(QStringLiteral("Open orders must be paid and closed, not refunded"));
        if (sale->refundedAt) throw StateException(QStringLiteral("Sale already refunded"));
        const QList<SaleItem> items =
            db.saleItems().select(c, QStringLiteral("sale_id = ?"), {sale->id}, QStringLiteral("rowid"));
        if (items.isEmpty()) throw StateException(QStringLiteral("Sale has no line items"));

        const QDateTime now = db.clock().now();
        const QString note = QStringLiteral("Refund sale #") + sale->saleNumber;
        for (const SaleItem& item : items) {
            // Read per item: two items of one product restock it twice.
            const Product product = productOfBusiness(c, db, businessId, item.productId);
            // Named after the item: the same refund made on two terminals at
            // once is one movement, which each terminal moves its stock by once.
            static const QUuid kRefundMovements(QStringLiteral("{5d0c8c5e-4f43-4a55-9b0a-7f1d2e6a9c31}"));
            const QString movementId =
                QUuid::createUuidV5(kRefundMovements, item.id).toString(QUuid::WithoutBraces);
            if (movesStock(product))
                moveStock(c, db, businessId, product, item.quantity, kSaleRefund, note, now, userId,
                          movementId);
        }
        SalesCompanion refund;
        refund.refundedAt = std::optional<QDateTime>(now);
        db.sales().write(c, refund, QStringLiteral("id = ?"), {sale->id});
    });
}

bool SaleDao::clearBalance(SqlConnection& connection, const QString& businessId,
                           const QList<PaymentSplitDraft>& payments, const QString& saleId) const {
    AppDatabase& db = m_database;
    return connection.transaction([&](SqlConnection& c) {
        const auto sale = saleOfBusiness(c, db, businessId, saleId);
        if (!sale) throw StateException(kSaleNotFound);
        // Paying here would leave the order open and its closing would
        // take the payment a second time.
        if (sale->orderStatus == kOpen)
            throw StateException(QStringLiteral("Open orders are paid when they are closed"));
        const qint64 balance = toMinorUnits(sale->balanceAmount);
        if (balance == 0) return false;
        if (payments.isEmpty())
            throw InvalidArgumentException(QStringLiteral("At least one payment allocation is required"));
        const qint64 sum = checkedPaymentHundredths(payments);
        if (sum != balance) {
            throw InvalidArgumentException(QStringLiteral("Payment total (%1) must equal balance (%2)")
                                               .arg(hundredthsText(sum), amountText(sale->balanceAmount)));
        }
        qint64 stored = 0;
        for (qsizetype i = 0; i < payments.size(); ++i) {
            const PaymentSplitDraft& part = payments.at(i);
            // The last part takes what is left, so the parts meet the balance
            // to the hundredth.
            const qint64 hundredths = i == payments.size() - 1 ? balance - stored : toMinorUnits(part.amount);
            if (hundredths <= 0) throw InvalidArgumentException(kPaymentAmountsNotPositive);
            insertPaymentSplit(c, db, sale->id, part.methodName.trimmed(), fromMinorUnits(hundredths));
            stored += hundredths;
        }
        SalesCompanion paidOff;
        paidOff.paidAmount = sale->finalAmount;
        paidOff.balanceAmount = 0.0;
        paidOff.paymentStatus = kPaid;
        db.sales().write(c, paidOff, QStringLiteral("id = ?"), {sale->id});
        return true;
    });
}

void SaleDao::requireActingStaff(SqlConnection& c, const QString& businessId,
                                 const std::optional<QString>& staffId, SaleActorRule rule,
                                 const QString& saleId) const {
    std::optional<StaffUser> staff;
    if (staffId) staff = m_database.staffUsers().selectOne(c, QStringLiteral("id = ?"), {*staffId});
    if (!staff || !staff->isActive || staff->businessId != businessId) throw StateException(kStaffNotActive);
    // Any role text other than these reads as a cashier.
    const bool manages = staff->role == QLatin1String("admin") || staff->role == QLatin1String("manager");
    switch (rule) {
    case SaleActorRule::anyMember:
        return;
    case SaleActorRule::managerOrAdmin:
        if (!manages) throw StateException(kManagersOnly);
        return;
    case SaleActorRule::notKitchen:
        if (staff->role == QLatin1String("kitchen")) throw StateException(kKitchenCannotAddItems);
        return;
    case SaleActorRule::orderTaker: {
        if (staff->role == QLatin1String("kitchen")) throw StateException(kKitchenCannotTakeOrders);
        if (staff->role != QLatin1String("waiter")) return;
        // A missing order is left to the operation, which names it.
        const auto order = saleOfBusiness(c, m_database, businessId, saleId);
        if (order && order->userId != staff->id) throw StateException(kOthersOrder);
        return;
    }
    }
}

} // namespace quorvane
