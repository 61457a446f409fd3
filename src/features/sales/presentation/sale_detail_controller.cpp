/*
 * Loads one stored sale with its lines, payments, product names and cashier, and answers from that
 * copy what may be done with it. load() and the change watcher both go through read(), which puts
 * the new data in place together and then emits changed(). The actions call the sales repository
 * and then load() again, so what is shown comes from storage and is not worked out here. An action
 * returns its error as text, while a failed read is kept as the load error. A load has to succeed
 * once before the actions do anything and before stored changes are followed.
 */
#include "features/sales/presentation/sale_detail_controller.h"

#include "core/config/app_config.h"
#include "core/diagnostics/guarded_zone.h"
#include "core/state/watched_future.h"
#include "core/utils/money_bounds.h"
#include "features/payments/domain/payment_method_repository.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/products/domain/product_repository.h"
#include "features/sales/domain/sales_repository.h"
#include "features/sales/receipt/receipt_formatter.h"
#include "features/staff/domain/staff_repository.h"
#include "l10n/app_localizations.h"

#include <QPointer>

#include <utility>

namespace quorvane {

namespace {

const QString kOpen = QStringLiteral("open");
const QString kClosed = QStringLiteral("closed");

// With nobody signed in the answer is no, so callers that passed this test can use the staff entry
// without checking it again.
bool managesSales(const std::optional<StaffEntity>& staff) {
    return staff && (staff->role == StaffRole::admin || staff->role == StaffRole::manager);
}

} // namespace

SaleDetailController::SaleDetailController(Dependencies dependencies, QString saleId, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_saleId(std::move(saleId)) {}

QCoro::Task<void> SaleDetailController::load() {
    co_await read(true);
}

// With showBusy the page is told that loading began and the old error is cleared. Without it the
// read stays silent until it finishes, so a change stored elsewhere does not make the page
// flicker.
QCoro::Task<void> SaleDetailController::read(bool showBusy) {
    // The newest read wins. If read 5 is waiting when read 6 starts, read 5 finds the number
    // changed at its next check and leaves without touching the fields.
    const int request = ++m_request;
    QPointer<SaleDetailController> self(this);
    m_reading = true;
    if (showBusy) {
        m_loading = true;
        m_loadError = LoadError::none;
        m_errorText.clear();
        emit changed();
    }
    // Ends the current read, whether it worked or not. The fields are set before changed() goes
    // out, so listeners see the final state. A superseded read must not come here, or it would
    // mark the newer one as done.
    auto finish = [&](LoadError error, QString text = {}) {
        m_loading = false;
        m_loadError = error;
        m_errorText = std::move(text);
        m_reading = false;
        // Sent before a repeat read is started, so listeners hear of this result first.
        emit changed();
        // A change stored while this read ran may have come too late for it.
        if (std::exchange(m_readAgain, false)) spawnGuarded(read(false));
    };
    try {
        const std::optional<QString> businessId = m_deps.businessId();
        std::optional<BusinessEntity> business;
        if (businessId) {
            auto reading = watched(m_deps.businessById(*businessId));
            business = co_await std::move(reading);
        }
        if (!self || request != m_request) co_return;
        if (!businessId || !business) {
            finish(LoadError::noBusiness);
            co_return;
        }
        const auto sales = m_deps.sales();
        auto saleRead = watched(sales->getSaleById(m_saleId));
        const std::optional<SaleEntity> sale = co_await std::move(saleRead);
        if (!self || request != m_request) co_return;
        // Another business's sale is as good as missing, whoever asks.
        if (!sale || sale->businessId != *businessId) {
            finish(LoadError::saleNotFound);
            co_return;
        }
        const std::optional<StaffEntity> staff = m_deps.currentStaff();
        // A waiter sees just the sales under their own id. One of a colleague, or one without a
        // user, is reported as missing, so its existence is not given away.
        if (staff && staff->role == StaffRole::waiter && sale->userId != staff->id) {
            finish(LoadError::saleNotFound);
            co_return;
        }
        auto itemsRead = watched(sales->getItemsForSale(m_saleId));
        QList<SaleItemEntity> items = co_await std::move(itemsRead);
        auto splitsRead = watched(sales->getPaymentSplitsForSale(m_saleId));
        QList<SalePaymentSplitEntity> splits = co_await std::move(splitsRead);
        QHash<QString, std::optional<QString>> names;
        const auto products = m_deps.products();
        for (const SaleItemEntity& item : items) {
            // Several lines can name the same product, and one read serves them. A product that
            // was not found is entered too, without a name, so it is not looked up again.
            if (names.contains(item.productId)) continue;
            auto productRead = watched(products->getById(item.productId));
            const std::optional<ProductEntity> product = co_await std::move(productRead);
            names.insert(item.productId, product ? std::optional(product->name) : std::nullopt);
        }
        // Each repository is held while its read runs: the read may outlive a
        // repository made for the call.
        std::optional<QString> cashier;
        if (sale->userId) {
            const auto staffRepository = m_deps.staff();
            auto memberRead = watched(staffRepository->getById(*sale->userId));
            const std::optional<StaffEntity> member = co_await std::move(memberRead);
            if (member) cashier = member->displayName;
        }
        if (!self || request != m_request) co_return;
        QStringList methods;
        const auto methodRepository = m_deps.paymentMethods();
        auto methodsRead = watched(methodRepository->listActiveForBusiness(*businessId));
        const QList<PaymentMethodEntity> active = co_await std::move(methodsRead);
        for (const PaymentMethodEntity& method : active)
            methods.append(method.name);
        if (!self || request != m_request) co_return;
        // The fields change together, with no wait between them, so nobody sees the lines of one
        // read beside the payments of another.
        m_sale = sale;
        m_items = std::move(items);
        m_splits = std::move(splits);
        m_productNames = std::move(names);
        m_business = business;
        m_cashierName = cashier;
        m_methodNames = methods;
        finish(LoadError::none);
        // Comes after the fields are filled, because onStored() compares what the watcher reports
        // with them.
        follow();
    } catch (...) {
        // An error from an outdated read is dropped, as the newer read reports its own outcome.
        if (!self || request != m_request) co_return;
        finish(LoadError::failed, quorvane::errorText(std::current_exception()));
    }
}

void SaleDetailController::follow() {
    // Each successful read gets here, but one watcher is enough for the controller's life.
    if (m_stored) return;
    QPointer<SaleDetailController> self(this);
    m_stored = m_deps.sales()->watchSale(m_saleId, this, [self](const SaleSnapshot& stored) {
        if (self) self->onStored(stored);
    });
}

void SaleDetailController::onStored(const SaleSnapshot& stored) {
    // A report that equals what was just read brings nothing new. Without this test the watcher's
    // echo of a load would start another full read.
    if (stored.sale == m_sale && stored.items == m_items && stored.splits == m_splits) return;
    // Read again in full rather than patch: a new line may name a product not
    // looked up yet, and a sale gone or moved on is told the way a load tells it.
    // One read at a time, so that an action that waits for its own reload
    // sees that reload's result.
    if (m_reading) {
        // Several changes during one read raise the same flag, so they lead to a single repeat
        // when that read finishes.
        m_readAgain = true;
        return;
    }
    spawnGuarded(read(false));
}

// A product not found and one not looked up both come back without a name, and both are labelled
// with their id.
QString SaleDetailController::productName(const QString& productId, const AppLocalizations& texts) const {
    const std::optional<QString> name = m_productNames.value(productId);
    return name ? *name : texts.productIdLabel(productId);
}

bool SaleDetailController::isOpen() const {
    return m_sale && m_sale->orderStatus == kOpen;
}

bool SaleDetailController::isRefunded() const {
    return m_sale && m_sale->refundedAt.has_value();
}

// Needs an admin or manager and a closed sale that was not refunded before. The staff entry is
// asked for at each call, so the answer follows a change of user without a new load.
bool SaleDetailController::mayRefund() const {
    return m_sale && managesSales(m_deps.currentStaff()) && m_sale->orderStatus == kClosed && !isRefunded();
}

// Wider than mayEditItems(): a waiter may add to an open order, while changing the lines already
// on it takes an admin or manager.
bool SaleDetailController::mayAddItems() const {
    const auto staff = m_deps.currentStaff();
    return isOpen() && staff && staff->role != StaffRole::kitchen;
}

bool SaleDetailController::mayEditItems() const {
    return isOpen() && managesSales(m_deps.currentStaff());
}

bool SaleDetailController::balanceShown() const {
    // A closed sale shows a balance only when it was sold on credit. The small margin hides what
    // rounding leaves behind: 0.004 is not shown, 0.01 is.
    return m_sale && (isOpen() || m_sale->saleType == QLatin1String("credit")) &&
           m_sale->balanceAmount > 0.005;
}

// A refunded credit sale can still show its balance, but no payment is offered for it.
bool SaleDetailController::balancePaymentOffered() const {
    return balanceShown() && !isRefunded();
}

QList<SaleItemGroup> SaleDetailController::displayGroups() const {
    return groupSaleItemsForDisplay(m_items, isOpen());
}

// Gives nothing until a load has brought both the sale and its business. The amounts are the
// stored ones; nothing is recalculated for the receipt.
std::optional<ReceiptData> SaleDetailController::receiptData(const AppLocalizations& texts,
                                                             const AppConfig& config) const {
    if (!m_sale || !m_business) return std::nullopt;
    ReceiptFormatter::Sale sale;
    sale.business = *m_business;
    sale.saleNumber = m_sale->saleNumber;
    sale.date = m_sale->createdAt;
    for (const SaleItemGroup& group : groupSaleItemsForDisplay(m_items))
        sale.lines.append(
            {productName(group.productId(), texts), group.quantity(), group.price(), group.total()});
    sale.discount = m_sale->discountAmount;
    sale.serviceCharge = m_sale->serviceChargeAmount;
    sale.tax = m_sale->taxAmount;
    sale.paymentMethodLabel = localizedPaymentMethodName(texts, m_sale->paymentMethod);
    // Without stored splits the payment lines stay unset and the label of the sale's payment
    // method is what the receipt has.
    if (!m_splits.isEmpty()) {
        QList<ReceiptPaymentLine> lines;
        for (const SalePaymentSplitEntity& split : m_splits)
            lines.append({localizedPaymentMethodName(texts, split.methodName), split.amount});
        sale.paymentLines = lines;
    }
    sale.cashierName = m_cashierName;
    sale.refundedAt = m_sale->refundedAt;
    sale.paidAmount = m_sale->paidAmount;
    sale.balanceDue = m_sale->balanceAmount;
    sale.labels = ReceiptFormatter::localizedLabels(texts, config);
    return ReceiptFormatter::fromSale(sale);
}

// For a sale with id 42 this gives bill_order_42.pdf while the order is open and
// receipt_sale_42.pdf otherwise, also before anything is loaded.
QString SaleDetailController::shareFileName() const {
    return (isOpen() ? QStringLiteral("bill_order_") : QStringLiteral("receipt_sale_")) + m_saleId +
           QStringLiteral(".pdf");
}

QString SaleDetailController::shareSubject() const {
    if (!m_sale || !m_business) return {};
    if (isOpen())
        return QStringLiteral("Bill \u00B7 ") + m_business->name + QStringLiteral(" \u00B7 Order #") +
               m_sale->saleNumber;
    return QStringLiteral("Receipt \u00B7 ") + m_business->name + QStringLiteral(" \u00B7 Sale #") +
           m_sale->saleNumber;
}

QStringList SaleDetailController::balanceMethods() const {
    // Stored as the word itself and shown in the user's language.
    return m_methodNames.isEmpty() ? QStringList{QStringLiteral("cash")} : m_methodNames;
}

// An empty answer means that the refund went through or was not started; a text is the reason it
// failed. The running flag turns away a second call while the first one waits.
QCoro::Task<std::optional<QString>> SaleDetailController::refund() {
    const auto staff = m_deps.currentStaff();
    // A sale refunded elsewhere meanwhile is refused by the repository.
    if (!managesSales(staff) || !m_sale || !m_business || m_refundRunning) co_return std::nullopt;
    QPointer<SaleDetailController> self(this);
    m_refundRunning = true;
    emit changed();
    std::optional<QString> failure;
    try {
        auto refunding = watched(m_deps.sales()->refundSale(m_business->id, m_saleId, staff->id));
        co_await std::move(refunding);
        // A failure of this reload is not returned as a failed refund: read() catches it and keeps
        // it as the load error.
        if (self) co_await load();
    } catch (...) {
        failure = quorvane::errorText(std::current_exception());
    }
    if (!self) co_return failure;
    // Reached after success and failure alike, so the page does not stay locked after an error.
    m_refundRunning = false;
    emit changed();
    co_return failure;
}

// payBalance() neither reads nor sets this flag; it changes only through this call.
void SaleDetailController::setBalanceRunning(bool running) {
    m_balanceRunning = running;
    emit changed();
}

// The outcome has three forms: paid, failed with a text, or neither, when no sale is loaded or the
// repository found nothing to pay.
QCoro::Task<SaleDetailController::BalancePayment>
SaleDetailController::payBalance(QList<SalePaymentSplitInput> parts, bool closeOrder) {
    BalancePayment outcome;
    if (!m_sale || !m_business) co_return outcome;
    const auto staff = m_deps.currentStaff();
    QPointer<SaleDetailController> self(this);
    try {
        // Unlike a refund, a payment does not need a signed-in user; the repository is then given
        // no actor.
        const std::optional<QString> actor = staff ? std::optional(staff->id) : std::nullopt;
        if (closeOrder) {
            auto closing = watched(m_deps.sales()->closeOpenOrder(m_business->id, parts, m_saleId, actor));
            co_await std::move(closing);
            // Closing counts as paid once the call returns without an error, while clearBalance()
            // says itself whether it took a payment.
            outcome.paid = true;
        } else {
            auto paying = watched(m_deps.sales()->clearBalance(m_business->id, parts, m_saleId, actor));
            outcome.paid = co_await std::move(paying);
        }
    } catch (...) {
        outcome.failure = quorvane::errorText(std::current_exception());
    }
    // Also when nothing was paid: the page then shows the balance as paid.
    if (!outcome.failure && self) co_await load();
    co_return outcome;
}

// Asking for the quantity the line already has does nothing, so no write or reload follows. As
// with refund(), an empty answer means success or nothing done.
QCoro::Task<std::optional<QString>> SaleDetailController::changeItemQuantity(SaleItemEntity item,
                                                                             qint64 quantity) {
    const auto staff = m_deps.currentStaff();
    // An order closed elsewhere is left to the repository, which refuses it
    // in its own words.
    if (!managesSales(staff) || !m_sale || !m_business || quantity == item.quantity) co_return std::nullopt;
    QPointer<SaleDetailController> self(this);
    m_itemEditRunning = true;
    emit changed();
    std::optional<QString> failure;
    try {
        auto updating = watched(m_deps.sales()->updateOpenOrderItemQuantity(m_business->id, item.id, quantity,
                                                                            m_saleId, staff->id));
        co_await std::move(updating);
        if (self) co_await load();
    } catch (...) {
        failure = quorvane::errorText(std::current_exception());
    }
    if (!self) co_return failure;
    m_itemEditRunning = false;
    emit changed();
    co_return failure;
}

// Tells before storing whether the order's goods stay within the money bounds with the new
// quantity. Lowering or keeping a quantity passes at once, so a line can be reduced whatever the
// total is.
bool SaleDetailController::quantityFits(const SaleItemEntity& item, qint64 quantity) const {
    if (quantity <= item.quantity) return true;
    std::optional<qint64> goods = 0;
    for (const SaleItemEntity& placed : m_items) {
        // The sum is made anew with the one line replaced. With lines of 10 × 2 and 5 × 4 and the
        // first raised to 3, it adds 10 × 3 and then 5 × 4. No value means the bound was passed,
        // and it has to be tested before the next round uses it.
        goods = addBoundedLine(*goods, placed.price, placed.id == item.id ? quantity : placed.quantity);
        if (!goods) return false;
    }
    return true;
}

// Follows the same course as changeItemQuantity(): raise the flag, store, reload, lower the flag.
// The reload runs before the flag drops, so the page still counts as busy until the new lines are
// in place.
QCoro::Task<std::optional<QString>> SaleDetailController::removeItem(SaleItemEntity item) {
    const auto staff = m_deps.currentStaff();
    if (!m_sale || !m_business || !staff) co_return std::nullopt;
    QPointer<SaleDetailController> self(this);
    m_itemEditRunning = true;
    emit changed();
    std::optional<QString> failure;
    try {
        auto removing =
            watched(m_deps.sales()->removeOpenOrderItem(m_business->id, item.id, m_saleId, staff->id));
        co_await std::move(removing);
        if (self) co_await load();
    } catch (...) {
        failure = quorvane::errorText(std::current_exception());
    }
    // The controller may have been deleted during the wait; the error text lives in the coroutine,
    // so it can still be returned.
    if (!self) co_return failure;
    m_itemEditRunning = false;
    emit changed();
    co_return failure;
}

} // namespace quorvane

#include "moc_sale_detail_controller.cpp"
