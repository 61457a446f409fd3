/*
 * Runs two coroutine flows over the cart, one ending in a paid sale and one in an open order. Both
 * copy the cart's state first, store a draft built from that copy and clear the cart once the
 * store call has returned. The sale checks stock before its dialog opens, the order after its
 * table is chosen. They share m_running, so one flow also keeps the other from starting, and their
 * dialogs stay in QPointer members for reuse. The calling widget and this object can go during a
 * wait, so the flows hold both as QPointers.
 */
#include "features/sales/presentation/sale_completion.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/state/app_scope.h"
#include "core/state/next_emission.h"
#include "core/state/watched_future.h"
#include "core/widgets/app_snack_bar.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/customers/customers_providers.h"
#include "features/payments/domain/payment_method_repository.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/products/domain/product_repository.h"
#include "features/products/products_providers.h"
#include "features/restaurant/tables/domain/restaurant_table_repository.h"
#include "features/restaurant/tables/tables_providers.h"
#include "features/sales/domain/sales_repository.h"
#include "features/sales/presentation/checkout_payment_dialog.h"
#include "features/sales/presentation/pos_cart.h"
#include "features/sales/presentation/restaurant_table_picker.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/sales/sales_providers.h"
#include "features/staff/domain/staff_repository.h"
#include "features/staff/staff_providers.h"
#include "l10n/widget_texts.h"

namespace quorvane {

namespace {

// Clears the running flag however the flow ends.
struct RunningFlag {
    explicit RunningFlag(QPointer<SaleCompletion> owner, bool& flag)
        : m_owner(std::move(owner))
        , m_flag(flag) {
        m_flag = true;
    }
    // The flag is a member of the owner, so it may be written only while the owner lives. A flow
    // that outlasts its SaleCompletion skips the write, which would otherwise land in freed
    // memory.
    ~RunningFlag() {
        if (m_owner) m_flag = false;
    }
    QPointer<SaleCompletion> m_owner;
    bool& m_flag;
};

// A flow may end after its screen has closed. The message is then dropped, as there is no widget
// left to show it on.
void showError(const QPointer<QWidget>& context, const QString& message) {
    if (context) AppSnackBar::error(context, message);
}

} // namespace

SaleCompletion::SaleCompletion(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {}

SaleCompletion::~SaleCompletion() {
    // The kept dialogs belong to the window; they leave with their flow, and
    // an open one once it closes, so its sale or order still ends.
    for (QDialog* kept :
         {static_cast<QDialog*>(m_checkout.data()), static_cast<QDialog*>(m_tablePicker.data())}) {
        // The window may have deleted its dialog already; the QPointer then reads null and there
        // is nothing to do.
        if (!kept) continue;
        if (kept->isVisible()) {
            // A flow is still waiting for this signal and reads the dialog when it resumes, so the
            // dialog is deleted later, from the event loop, and not while finished is being
            // emitted.
            connect(kept, &QDialog::finished, kept, &QObject::deleteLater);
        } else {
            delete kept;
        }
    }
}

// The repositories are given as getters that read the scope at each call, so a flow gets the one
// current at that moment. The getters and references point into the scope, which therefore has to
// outlive the SaleCompletion built from them.
SaleCompletion::Dependencies SaleCompletion::dependenciesOf(AppScope& scope) {
    return {scope[posCartProvider],
            [&scope] { return scope[productRepositoryProvider].read(); },
            [&scope] { return scope[paymentMethodRepositoryProvider].read(); },
            [&scope] { return scope[salesRepositoryProvider].read(); },
            [&scope] { return scope[businessRepositoryProvider].read(); },
            [&scope] { return scope[staffRepositoryProvider].read(); },
            [&scope] { return scope[restaurantTableRepositoryProvider].read(); },
            scope[customersForBusinessProvider],
            [&scope] { return scope[customerRepositoryProvider].read(); },
            scope[authSessionProvider],
            scope.appConfigProvider(),
            scope.clock(),
            scope.scheduler(),
            {.preferences = &scope.preferenceStore()}};
}

// Answers false after telling the user why, so callers just stop. The business and lines are taken
// by value because the loop runs across waits, when the caller's own objects may have gone. An
// error thrown by a read is left to the caller's catch.
QCoro::Task<bool> SaleCompletion::stockStillCovers(QWidget* context, BusinessEntity business,
                                                   QList<CartLine> lines) {
    if (!business.blockSaleWhenOutOfStock) co_return true;
    QPointer<QWidget> caller = context;
    const AppLocalizations texts = textsFor(context);
    // Held for the whole loop, so the repository outlives the reads made from it.
    const auto products = m_deps.products();
    for (const CartLine& line : lines) {
        auto read = watched(products->getById(line.productId));
        const std::optional<ProductEntity> product = co_await std::move(read);
        if (!product) {
            showError(caller, texts.productNoLongerAvailable(line.productName));
            co_return false;
        }
        // Services and products without stock tracking have no quantity to run out of, so their
        // stock figure is not looked at.
        if (!product->tracksStock || product->isService) continue;
        // Equal is enough: 5 in stock covers a line of 5, while a line of 6 is refused with both
        // numbers in the message. The first line that falls short ends the check, so one message
        // is shown at a time.
        if (product->stockQty < line.quantity) {
            showError(caller,
                      texts.notEnoughStockForProduct(product->name, product->stockQty, line.quantity));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<void> SaleCompletion::completePosSale(QWidget* context, BusinessEntity business) {
    if (m_running) co_return;
    QPointer<SaleCompletion> self = this;
    // Set before the first wait, so a second press finds the flag up. The object lives in the
    // coroutine's frame and clears the flag on each co_return and after an error.
    RunningFlag running(self, m_running);
    QPointer<QWidget> caller = context;
    // Taken while the widget is surely there; the receipt and the messages need the texts after
    // waits that the widget may not survive.
    const AppLocalizations texts = textsFor(context);
    const std::shared_ptr<PosCart> cart = m_deps.cart.read();
    // Stock check, checkout and draft all work from this one copy, so they agree on lines and
    // amounts even if the cart changes while the flow waits.
    const CartState snapshot = cart->state();
    if (snapshot.lines.isEmpty()) co_return;
    const double discount = snapshot.effectiveDiscount(business);

    try {
        auto stockCheck = stockStillCovers(context, business, snapshot.lines);
        if (!co_await std::move(stockCheck)) co_return;
        if (!self) co_return;

        const auto paymentMethods = m_deps.paymentMethods();
        auto listing = watched(paymentMethods->listActiveForBusiness(business.id));
        const QList<PaymentMethodEntity> active = co_await std::move(listing);
        QStringList methodNames;
        for (const auto& method : active)
            methodNames << method.name;
        // A business with no active payment method can still be paid: the checkout then offers
        // cash and card.
        if (methodNames.isEmpty()) methodNames = {QStringLiteral("cash"), QStringLiteral("card")};
        // From here the widget is needed as well, for the window that owns the dialog and for its
        // language.
        if (!caller || !self) co_return;

        // The watch is kept between sales and replaced only when the business differs, so the
        // customers of one business are not held for another.
        if (!m_customers || m_customersBusiness != business.id) {
            m_customers = m_deps.customers.watch(business.id);
            m_customersBusiness = business.id;
        }
        // The dialog of the last sale serves the next one: building its
        // widgets again took a good part of each sale.
        if (m_checkout &&
            (m_checkout->parentWidget() != caller->window() || m_checkout->businessId() != business.id)) {
            m_checkout->deleteLater();
            // deleteLater() leaves the dialog alive until the event loop runs, so the pointer is
            // cleared by hand. Otherwise the test below would find the old dialog and start the
            // sale in it.
            m_checkout = nullptr;
        }
        if (m_checkout) {
            m_checkout->followLocaleOf(caller);
            m_checkout->startSale(business, methodNames, snapshot);
        } else {
            m_checkout = new CheckoutPaymentDialog(
                business, methodNames, snapshot,
                {m_deps.customers, m_deps.customerRepository, m_deps.clock, m_deps.scheduler},
                caller->window());
            m_checkout->followLocaleOf(caller);
        }
        // Kept after it closes: the result is read then, and the next sale reuses it.
        QPointer<CheckoutPaymentDialog> openDialog = m_checkout;
        // open() returns at once; the flow itself waits on the next line until the dialog is
        // finished.
        openDialog->open();
        co_await nextEmission(openDialog.data(), &QDialog::finished);
        // The dialog belongs to the window and goes with it, so it may no longer exist when the
        // wait ends.
        if (!openDialog) co_return;
        const std::optional<CheckoutPaymentResult> result = openDialog->result();
        // Without a result there is nothing to store, and the cart keeps its lines.
        if (!result || !self) co_return;

        // Read after the checkout, so the sale carries whoever is signed in when it is paid. With
        // nobody signed in the draft keeps no user.
        const std::optional<StaffEntity> staff = m_deps.session.currentStaff();
        SaleDraft draft;
        draft.businessId = business.id;
        draft.blockSaleWhenOutOfStock = business.blockSaleWhenOutOfStock;
        draft.lines = snapshot.lines;
        draft.payments = result->payments;
        draft.discountAmount = discount;
        draft.serviceChargeAmount = snapshot.computedServiceCharge(business);
        draft.taxAmount = snapshot.computedTax(business);
        draft.paidAmount = result->paidAmount;
        draft.saleType = result->saleType;
        draft.customerId = result->customerId;
        if (staff) draft.userId = staff->id;
        const auto sales = m_deps.sales();
        auto completing = watched(sales->completeSale(draft));
        // If storing fails, the error jumps to the catch below before the cart is cleared, so the
        // cashier can try again with the same lines.
        const QString saleId = co_await std::move(completing);
        // The sale is stored: its lines leave the cart now, whatever happens
        // to the screen or the receipt, so they cannot be sold twice.
        cart->clear();
        if (!self) co_return;

        const auto businesses = m_deps.businesses();
        auto rereading = watched(businesses->getById(business.id));
        const std::optional<BusinessEntity> reloaded = co_await std::move(rereading);
        // The details read just now go on the receipt. If the business cannot be found, the copy
        // the sale began with is used.
        const BusinessEntity receiptBusiness = reloaded.value_or(business);
        // The receipt is the sale as stored, so it says what a reprint says.
        const StoredReceiptSources sources{sales, m_deps.products(), m_deps.staff(), m_deps.config};
        auto build = buildStoredSaleReceipt(sources, receiptBusiness, saleId, texts);
        ReceiptData receipt = co_await std::move(build);
        // Stored parts come back in no particular order; show the cashier's.
        if (result->isSplit) {
            QList<ReceiptPaymentLine> lines;
            for (const CartPaymentSplit& split : result->displaySplits)
                lines.append({localizedPaymentMethodName(texts, split.methodName), split.amount});
            receipt.paymentLines = lines;
        }
        if (!caller || !self) co_return;
        // Copied out first, because the receipt is moved from in the call below and its number
        // could be gone by then.
        const QString saleNumber = receipt.saleNumber;
        auto sheet = showSaleReceiptSheet(caller, std::move(receipt), saleNumber, m_deps.printServices);
        // The flow counts as running until the sheet's task ends, so no new sale or order starts
        // before that.
        co_await std::move(sheet);
    } catch (...) {
        // This also catches errors from after the sale was stored, such as a failed receipt. The
        // cart is already empty then, so the sale is not offered a second time.
        showError(caller, texts.unexpectedError(errorText(std::current_exception())));
    }
}

// Gives no table when there is none to choose, the dialog is closed without a choice, the window
// has gone or a read fails. The cases that need a message show it here, so the caller can stop
// without one.
QCoro::Task<std::optional<RestaurantTableEntity>> SaleCompletion::selectRestaurantTable(QWidget* context,
                                                                                        QString businessId) {
    QPointer<QWidget> caller = context;
    const AppLocalizations texts = textsFor(context);
    try {
        const auto tables = m_deps.tables();
        // Finished before the listing starts, so that tables it stores are in the list.
        auto defaults = watched(tables->ensureDefaults(businessId));
        co_await std::move(defaults);
        auto listing = watched(tables->listActive(businessId));
        const QList<RestaurantTableEntity> active = co_await std::move(listing);
        if (!caller) co_return std::nullopt;
        if (active.isEmpty()) {
            AppSnackBar::warning(caller, texts.addTableBeforeOrder());
            co_return std::nullopt;
        }
        // The picker of the last order serves the next one: building and
        // showing its tiles again took a good part of each order.
        if (m_tablePicker && m_tablePicker->parentWidget() != caller->window()) {
            m_tablePicker->deleteLater();
            // Cleared by hand as for the checkout: the dialog lives on until the event loop runs
            // and must not be picked up again below.
            m_tablePicker = nullptr;
        }
        if (m_tablePicker) {
            m_tablePicker->followLocaleOf(caller);
            m_tablePicker->startOrder(active, texts.selectTable(), texts.selectTableDescription(),
                                      texts.cancel());
        } else {
            m_tablePicker =
                new RestaurantTablePickerDialog(active, texts.selectTable(), texts.selectTableDescription(),
                                                texts.cancel(), caller->window());
            m_tablePicker->followLocaleOf(caller);
        }
        QPointer<RestaurantTablePickerDialog> openDialog = m_tablePicker;
        openDialog->open();
        co_await nextEmission(openDialog.data(), &QDialog::finished);
        if (!openDialog) co_return std::nullopt;
        // Copied out, as the kept dialog drops its choice when the next order starts.
        const std::optional<RestaurantTableEntity> chosen = openDialog->chosen();
        if (!caller) co_return std::nullopt;
        co_return chosen;
    } catch (...) {
        showError(caller, texts.unexpectedError(errorText(std::current_exception())));
    }
    co_return std::nullopt;
}

QCoro::Task<void> SaleCompletion::submitOpenRestaurantOrder(QWidget* context, BusinessEntity business) {
    if (m_running) co_return;
    QPointer<SaleCompletion> self = this;
    RunningFlag running(self, m_running);
    QPointer<QWidget> caller = context;
    const AppLocalizations texts = textsFor(context);
    const std::shared_ptr<PosCart> cart = m_deps.cart.read();
    const CartState snapshot = cart->state();
    if (snapshot.lines.isEmpty()) co_return;

    // Outside the try below because the selection catches and reports its own errors; they arrive
    // here as no table.
    auto choice = selectRestaurantTable(context, business.id);
    const std::optional<RestaurantTableEntity> table = co_await std::move(choice);
    if (!table || !caller || !self) co_return;
    try {
        // Checked after the table is chosen, so time spent in the picker does not make the stock
        // figures old.
        auto stockCheck = stockStillCovers(context, business, snapshot.lines);
        if (!co_await std::move(stockCheck)) co_return;
        if (!self) co_return;
        OpenOrderDraft order;
        order.businessId = business.id;
        order.blockSaleWhenOutOfStock = business.blockSaleWhenOutOfStock;
        order.lines = snapshot.lines;
        order.tableName = table->name;
        order.tableNumber = table->tableNumber;
        order.discountAmount = snapshot.effectiveDiscount(business);
        order.serviceChargeAmount = snapshot.computedServiceCharge(business);
        order.taxAmount = snapshot.computedTax(business);
        if (const auto& staff = m_deps.session.currentStaff()) order.userId = staff->id;
        const auto sales = m_deps.sales();
        auto creating = watched(sales->createOpenOrder(order));
        const QString saleId = co_await std::move(creating);
        cart->clear(); // the order is stored, even if the screen has gone
        auto rereading = watched(sales->getSaleById(saleId));
        const std::optional<SaleEntity> stored = co_await std::move(rereading);
        // The message needs something to call the order by. A stored number such as 17 is shown as
        // it is; if the sale is not found or its number is empty, the id stands in.
        const QString number = stored && !stored->saleNumber.isEmpty() ? stored->saleNumber : saleId;
        if (caller) AppSnackBar::success(caller, texts.orderSentToKitchen(number));
    } catch (...) {
        showError(caller, texts.unexpectedError(errorText(std::current_exception())));
    }
}

} // namespace quorvane

#include "moc_sale_completion.cpp"
