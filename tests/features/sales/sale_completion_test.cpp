/*
 * Follows a cart through SaleCompletion: stock check, payment dialog, stored sale and receipt
 * sheet, or for a restaurant the table picker and the order to the kitchen. The flow is a
 * coroutine that pauses for the user and the database, so the tests start it, keep its task and
 * let waitUntil turn the event loop until the next dialog, sheet or toast is there. What was
 * stored is read back through the repositories. The receipt sheet and the picker are also tested
 * on their own. Printing, sharing and preferences are fakes, and TearDown ends flows still open.
 */
#include "features/sales/presentation/sale_completion.h"

#include "core/printing/printer_transports.h"
#include "core/theme/app_theme_controller.h"
#include "core/utils/data_exceptions.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/widget_style.h"
#include "features/customers/customers_providers.h"
#include "features/payments/domain/payment_method_repository.h"
#include "features/payments/payments_providers.h"
#include "features/restaurant/tables/tables_providers.h"
#include "features/sales/presentation/checkout_payment_dialog.h"
#include "features/sales/presentation/restaurant_table_picker.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/staff/staff_providers.h"
#include "pos_fixture.h"
#include "support/fake_printing.h"
#include "support/toast_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

#include <QTest>

#include <qcoro/qcorotask.h>

#include <tuple>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class SaleCompletionFlowTest : public PosTest {
protected:
    // The config is a parameter so that the kitchen tests can run the same fixture as a
    // restaurant.
    explicit SaleCompletionFlowTest(AppConfig config = AppConfig::retail())
        : PosTest(std::move(config)) {}

    void SetUp() override {
        PosTest::SetUp();
        window.resize(1000, 800);
        window.show();
        cart = scope[posCartProvider].watch();
        // Only the print services are replaced below; the other dependencies stay the scope's own,
        // so what the flow stores can be read back through the same scope.
        auto deps = SaleCompletion::dependenciesOf(scope);
        deps.printServices = {
            .transports = &transports, .printing = &printing, .share = &share, .preferences = &prefs};
        completion = std::make_unique<SaleCompletion>(deps);
    }

    // Flows still waiting on a sheet or dialog are let finish.
    void TearDown() override {
        // Asks the sheets to close by their own signal, which is what a flow waits for once its
        // receipt is shown.
        for (auto* open : window.findChildren<SaleReceiptSheet*>())
            emit open->closeRequested();
        // Covers the checkout and the table picker, which are both dialogs.
        for (auto* open : window.findChildren<QDialog*>())
            open->reject();
        // The pointer is null when ownedByScreen has handed the flow to a screen; there is nothing
        // left here to wait on then.
        if (completion) EXPECT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
        // Widgets given to deleteLater are deleted here, before the base fixture takes its own
        // parts down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PosTest::TearDown();
    }

    // The false lets the cart take more than is in stock, which the stock tests need. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void add(const QString& productId, int times = 1) {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(cart->addProduct(product(productId), false));
    }

    // Turns the event loop until the checkout exists, since the flow has other work to do before
    // it opens one. Gives null when the wait runs out, so callers check the pointer.
    CheckoutPaymentDialog* dialog() {
        CheckoutPaymentDialog* found = nullptr;
        waitUntil([&] { return (found = window.findChild<CheckoutPaymentDialog*>()) != nullptr; });
        return found;
    }
    SaleReceiptSheet* sheet() {
        SaleReceiptSheet* found = nullptr;
        waitUntil([&] { return (found = window.findChild<SaleReceiptSheet*>()) != nullptr; });
        return found;
    }

    // The stored sale's receipt as a reprint builds it, or the error's text.
    std::pair<std::optional<ReceiptData>, QString> reprint(const BusinessEntity& owner,
                                                           const QString& saleId) {
        std::optional<ReceiptData> receipt;
        QString error;
        bool done = false;
        const StoredReceiptSources sources{scope[salesRepositoryProvider].read(),
                                           scope[productRepositoryProvider].read(),
                                           scope[staffRepositoryProvider].read(), scope.appConfigProvider()};
        // Both ends of the task set done, so a failure ends the wait too; it leaves its text in
        // error and the receipt empty.
        auto task = buildStoredSaleReceipt(sources, owner, saleId, AppLocalizations(AppLanguage::en))
                        .then(
                            [&](const ReceiptData& r) {
                                receipt = r;
                                done = true;
                            },
                            [&](const std::exception& e) {
                                error = QString::fromUtf8(e.what());
                                done = true;
                            });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return {receipt, error};
    }

    QList<SaleEntity> storedSales() {
        return scope[salesRepositoryProvider].read()->listSalesFiltered(businessId, {}).result();
    }
    QList<SalePaymentSplitEntity> splitsOf(const QString& saleId) {
        return scope[salesRepositoryProvider].read()->getPaymentSplitsForSale(saleId).result();
    }

    // Runs the checkout up to its dialog and confirms it as `pay` says.
    SaleReceiptSheet* checkout(const std::function<void(CheckoutPaymentDialog&)>& pay = {}) {
        running = completion->completePosSale(&window, business);
        // A null result means that the dialog or, after submit, the sheet did not appear in time.
        // The pay callback runs between the two, with the dialog open and not yet confirmed.
        CheckoutPaymentDialog* open = dialog();
        if (!open) return nullptr;
        if (pay) pay(*open);
        open->submit();
        return sheet();
    }

    // Hands the flow to a screen inside the window that owns it, as the sale
    // and scan screens own theirs; the flow is started from that screen.
    QWidget* ownedByScreen() {
        screen = new QWidget(&window);
        // release gives up the unique_ptr's ownership, so the Qt parent alone deletes the flow;
        // with two owners it would be deleted twice.
        completion.release()->setParent(screen);
        return screen;
    }

    // Confirms `open` while the database writer is held, so the flow's write
    // waits; once the flow has asked for it (the dialog has closed) the screen
    // closes, and only then does the writer go on.
    void closeTheScreenDuringTheWrite(QDialog* open, const std::function<void()>& confirm) {
        // Shared with the lambda that runs on the database side, so the semaphore lives as long as
        // either of the two needs it.
        auto writer = std::make_shared<QSemaphore>();
        // The flow's write has to queue behind this job, which sits in acquire until the semaphore
        // is released.
        QFuture<void> held = db().run([writer](SqlConnection&) { writer->acquire(); });
        QPointer<QDialog> dialog = open;
        confirm();
        // The dialog may be deleted or only hidden and kept for the next sale, and either counts
        // as closed. Deferred deletes are sent by hand so that the first case is noticed.
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !dialog || !dialog->isVisible();
        }));
        // The flow goes on from the event loop, a kept dialog or not.
        QCoreApplication::sendPostedEvents();
        // Deletes the flow as well, because it is the screen's child. The writer is still held at
        // this point; released any earlier, the write could finish and the flow run to its end
        // before the screen closes.
        delete screen.data();
        writer->release();
        held.waitForFinished();
    }

    QWidget window;
    // Turns null when the screen is deleted, whether by a test or together with window.
    QPointer<QWidget> screen;
    // The test holds its own share, so the cart can still be looked at after the screen and its
    // flow are gone.
    std::shared_ptr<PosCart> cart;
    FakePrintingService printing;
    FakeShareService share;
    FakePreferenceStore prefs;
    PrinterTransports transports{Scheduler::system(), Clock::system()};
    // Declared after the fakes and the transports it points to, so it is destroyed before them.
    std::unique_ptr<SaleCompletion> completion;
    QCoro::Task<void> running;
};

TEST_F(SaleCompletionFlowTest, StockRecheckStopsBeforeThePaymentAndKeepsTheCart) {
    setBlocking(true);
    const QString tea = addProduct({.name = "Tea", .stock = 3});
    const QString massage = addProduct({.name = "Massage", .stock = 0, .isService = true});
    add(massage); // never checked, whatever its stock
    add(tea, 4);  // added before the business blocked
    running = completion->completePosSale(&window, business);
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    EXPECT_EQ(toastText(),
              R"(Not enough stock for "Tea" (3 available, 4 in cart). Reduce quantity or remove the line.)");
    // The flow has ended by now, so no checkout can still be on its way.
    EXPECT_EQ(window.findChild<CheckoutPaymentDialog*>(), nullptr);
    EXPECT_TRUE(storedSales().isEmpty());
    EXPECT_EQ(cart->state().lines.size(), 2);
}

TEST_F(SaleCompletionFlowTest, ADeletedProductIsNamedAsTheCartHadIt) {
    setBlocking(true);
    const QString tea = addProduct({.name = "Tea", .stock = 4});
    add(tea);
    // A copy of the tea under an id the database does not know, so the name in the message can
    // only come from the cart.
    ProductEntity ghost = product(tea);
    ghost.id = "no-such-product";
    ghost.name = "Ghost";
    ASSERT_TRUE(cart->addProduct(ghost, false));
    running = completion->completePosSale(&window, business);
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    EXPECT_EQ(toastText(), "Product no longer available: Ghost");
    EXPECT_TRUE(storedSales().isEmpty());
    EXPECT_EQ(cart->state().lines.size(), 2);
}

TEST_F(SaleCompletionFlowTest, ExactStockPassesAndTheSaleMovesItOnce) {
    setBlocking(true);
    const QString tea = addProduct({.name = "Tea", .stock = 3, .price = 2.00});
    // Three of three: the check must refuse an amount above the stock, not one equal to it.
    add(tea, 3);
    // A second press while the first runs is ignored.
    running = completion->completePosSale(&window, business);
    // Kept in a variable of its own so that it does not replace the first task in running.
    QCoro::Task<void> second = completion->completePosSale(&window, business);
    CheckoutPaymentDialog* open = dialog();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(window.findChildren<CheckoutPaymentDialog*>().size(), 1);
    open->submit();
    ASSERT_NE(sheet(), nullptr);
    ASSERT_EQ(storedSales().size(), 1);
    // 3 - 3 = 0: the stock has moved for the one stored sale and no more.
    EXPECT_EQ(product(tea).stockQty, 0);
    EXPECT_TRUE(cart->state().lines.isEmpty());
}

// The checkout of one sale serves the next: it shows that sale's total and
// asks for its customer afresh.
TEST_F(SaleCompletionFlowTest, TheNextSaleReusesTheCheckoutWithItsTotalAndNoCustomer) {
    const QString tea = addProduct({.name = "Tea", .price = 4.00});
    const QString bun = addProduct({.name = "Bun", .price = 1.50});
    CustomerEntity ann;
    ann.businessId = businessId;
    ann.name = "Ann";
    ann.createdAt = clock.now();
    ann.id = scope[customerRepositoryProvider].read()->create(ann).result();
    add(tea);
    // The customer is set for the first sale only, so one left over would show in the second.
    SaleReceiptSheet* first = checkout([&](CheckoutPaymentDialog& pay) { pay.setCustomer(ann); });
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->receipt().total, 4.00);
    // Turns null if the dialog is deleted, which tells a kept checkout from a newly built one.
    QPointer<CheckoutPaymentDialog> kept = window.findChild<CheckoutPaymentDialog*>();
    emit first->closeRequested();
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));

    add(bun, 2);
    running = completion->completePosSale(&window, business);
    ASSERT_TRUE(waitUntil([&] { return kept && kept->isVisible(); })) << "the checkout was built again";
    EXPECT_EQ(window.findChildren<CheckoutPaymentDialog*>().size(), 1);
    // Two buns at 1.50, with nothing left of the 4.00 before.
    EXPECT_DOUBLE_EQ(kept->total(), 3.00);
    EXPECT_FALSE(kept->customer());
    // The last sale's result has to be gone on opening, or it could be taken for the answer to
    // this one.
    EXPECT_FALSE(kept->result());
    kept->submit();
    ASSERT_TRUE(kept->result());
    EXPECT_FALSE(kept->result()->customerId);
    ASSERT_EQ(kept->result()->payments.size(), 1);
    EXPECT_DOUBLE_EQ(kept->result()->payments[0].amount, 3.00);
    // The first sale's sheet may still be waiting to be deleted, so the new one is recognised by
    // being visible and by its total.
    ASSERT_TRUE(waitUntil([&] {
        for (SaleReceiptSheet* open : window.findChildren<SaleReceiptSheet*>())
            if (open->isVisible() && open->receipt().total == 3.00) return true;
        return false;
    }));
    EXPECT_EQ(storedSales().size(), 2);
    EXPECT_TRUE(cart->state().lines.isEmpty());
}

// The kept checkout is a window of its own, which a new language never
// reaches: opened again, it speaks the language of the page that opens it,
// and wears the theme chosen meanwhile.
TEST_F(SaleCompletionFlowTest, TheKeptCheckoutFollowsTheLanguageAndThemeChosenSinceTheLastSale) {
    AppThemeController theme{AppFlavor::retail, AppThemeController::Mode::light};
    // A page inside the window carries the language here, so the test can change it without
    // touching the window's own locale.
    auto* page = new QWidget(&window);
    page->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    add(addProduct({.name = "Tea", .price = 4.00}));
    running = completion->completePosSale(page, business);
    QPointer<CheckoutPaymentDialog> kept = dialog();
    ASSERT_TRUE(kept);
    // Cancelled rather than paid, so the tea stays in the cart and there is something to check out
    // the second time.
    kept->reject();
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));

    page->setLocale(QLocale(QLocale::German));
    theme.setMode(AppThemeController::Mode::dark);
    running = completion->completePosSale(page, business);
    ASSERT_TRUE(waitUntil([&] { return kept && kept->isVisible(); })) << "the checkout was built again";
    QCoreApplication::processEvents();                                   // the theme's restyle is posted
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last sale's body
    const AppLocalizations de(AppLanguage::de);
    // The label holds rich text, so the expected words are escaped in the same way before they are
    // looked for.
    EXPECT_TRUE(
        kept->findChild<QLabel*>("checkoutTotal")->text().contains(de.choosePayment().toHtmlEscaped()))
        << kept->findChild<QLabel*>("checkoutTotal")->text().toStdString();
    EXPECT_EQ(kept->windowTitle(), de.choosePayment());
    EXPECT_EQ(kept->confirmButton()->text(), de.completeSale());
    QStringList banner;
    // The title is looked for among the texts of the whole banner, so the test does not depend on
    // which label holds it.
    for (const QLabel* label : kept->findChild<QWidget*>("checkoutSplitBanner")->findChildren<QLabel*>())
        banner << label->text();
    EXPECT_TRUE(banner.contains(de.splitPayment())) << banner.join(", ").toStdString();
    EXPECT_EQ(kept->findChild<QWidget*>("checkoutHeader")->palette().color(QPalette::Window),
              appTheme().colors.primaryContainer);
    kept->reject();
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    // appTheme() is read without naming this controller, so the mode is shared; light is put back
    // for the tests that follow.
    theme.setMode(AppThemeController::Mode::light);
}

// A business whose methods were all switched off elsewhere (the
// repository itself keeps one).
class NoPaymentMethods : public PaymentMethodRepository {
public:
    // Returns an empty subscription and calls neither callback; the answer that there are no
    // methods comes from the list call below.
    LiveSubscription watchActiveForBusiness(const QString&, QObject*,
                                            DataCallback<QList<PaymentMethodEntity>>,
                                            ErrorCallback) override {
        return {};
    }
    QFuture<QList<PaymentMethodEntity>> listActiveForBusiness(const QString&) override {
        return QtFuture::makeReadyFuture(QList<PaymentMethodEntity>{});
    }
    QFuture<qint64> create(const QString&, const QString&) override {
        return QtFuture::makeReadyFuture(qint64(0));
    }
    QFuture<void> update(const PaymentMethodEntity&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> softDelete(const QString&, const QString&) override { return QtFuture::makeReadyFuture(); }
};

TEST_F(SaleCompletionFlowTest, WithoutActiveMethodsTheSaleIsStoredAsLowerCaseCash) {
    auto deps = SaleCompletion::dependenciesOf(scope);
    deps.paymentMethods = [] { return std::make_shared<NoPaymentMethods>(); };
    // Transports and printing stay unset, as this test prints nothing.
    deps.printServices = {.share = &share, .preferences = &prefs};
    // Takes the place of the flow made in SetUp, which has not been started.
    completion = std::make_unique<SaleCompletion>(deps);
    add(addProduct({.name = "Tea", .price = 3.00}));
    SaleReceiptSheet* done =
        checkout([](CheckoutPaymentDialog& d) { EXPECT_EQ(d.selectedMethod(), "cash"); });
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(storedSales().size(), 1);
    EXPECT_EQ(storedSales()[0].paymentMethod, "cash");
    // The stored name is lower case, while the receipt shows it with a capital. With value_or and
    // value(0) a missing line fails the comparison instead of crashing the test.
    EXPECT_EQ(done->receipt().paymentLines.value_or(QList<ReceiptPaymentLine>{}).value(0).label, "Cash");
}

TEST_F(SaleCompletionFlowTest, AFullDiscountIsRefusedAndNothingIsStored) {
    business.discountEnabled = true;
    business.discountMode = "percent";
    // 100 percent off 3.00 leaves 0.00 to pay. The checkout still opens; the refusal comes after
    // it is confirmed, and before anything is stored.
    business.discountValue = 100;
    add(addProduct({.name = "Tea", .price = 3.00}));
    running = completion->completePosSale(&window, business);
    ASSERT_NE(dialog(), nullptr);
    dialog()->submit();
    EXPECT_TRUE(waitUntil([] { return toastText() == "Payment amounts must be greater than zero"; }))
        << toastText().toStdString();
    EXPECT_TRUE(storedSales().isEmpty());
    EXPECT_EQ(cart->state().lines.size(), 1);
}

TEST_F(SaleCompletionFlowTest, LineTotalsAgreeInHundredthsFromCartToReceipt) {
    // Shows where the rounding happens: the unit price goes to 0.13 first, and 3 x 0.13 = 0.39.
    // Rounding the line instead, 3 x 0.125 = 0.375, would give 0.38.
    add(addProduct({.name = "Candy", .price = 0.125}), 3);
    EXPECT_DOUBLE_EQ(cart->state().subtotal(), 0.39);
    SaleReceiptSheet* done = checkout();
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(storedSales().size(), 1);
    EXPECT_DOUBLE_EQ(storedSales()[0].finalAmount, 0.39);
    ASSERT_EQ(done->receipt().lines.size(), 1);
    EXPECT_DOUBLE_EQ(done->receipt().lines[0].lineTotal, 0.39);
    EXPECT_DOUBLE_EQ(done->receipt().total, 0.39);
}

TEST_F(SaleCompletionFlowTest, TheReceiptIsTheStoredSaleEvenWhenTheTaxRateChangesMidFlow) {
    business.taxPercent = 10;
    scope[businessRepositoryProvider].read()->update(business).waitForFinished();
    add(addProduct({.name = "Tea", .price = 10.00}));
    const QDateTime storedAt = clock.now();
    // The stored rate goes to 50 percent while the checkout is open, but the sale keeps the 10
    // percent it began with: 1.00 on 10.00 and not 5.00.
    SaleReceiptSheet* done = checkout([&](CheckoutPaymentDialog& d) {
        BusinessEntity changed = business;
        changed.taxPercent = 50;
        scope[businessRepositoryProvider].read()->update(changed).waitForFinished();
        // Splits the 11.00 in two: 4.00 on the first line, and balancing puts the remaining 7.00
        // on the last.
        d.setSplitEnabled(true);
        d.setSplitAmount(0, 4.00);
        d.balanceLastLine();
    });
    ASSERT_NE(done, nullptr);
    const ReceiptData& receipt = done->receipt();
    EXPECT_DOUBLE_EQ(receipt.tax, 1.00);
    EXPECT_DOUBLE_EQ(receipt.total, 11.00);
    EXPECT_EQ(receipt.date, storedAt);
    ASSERT_TRUE(receipt.paymentLines);
    ASSERT_EQ(receipt.paymentLines->size(), 2);
    EXPECT_EQ((*receipt.paymentLines)[0].label, "Cash");
    EXPECT_DOUBLE_EQ((*receipt.paymentLines)[1].amount, 7.00);

    // A reprint hours later says the same.
    clock.advance(std::chrono::hours(3));
    // The clock is three hours on by now, so a reprint that took the current time would differ
    // from storedAt.
    const QString saleId = storedSales()[0].id;
    const auto [again, noError] = reprint(business, saleId);
    ASSERT_TRUE(again) << noError.toStdString();
    EXPECT_EQ(again->date, storedAt);
    EXPECT_DOUBLE_EQ(again->tax, receipt.tax);
    EXPECT_DOUBLE_EQ(again->total, receipt.total);
    EXPECT_EQ(again->saleNumber, receipt.saleNumber);
    EXPECT_EQ(again->paymentLines.value_or(QList<ReceiptPaymentLine>{}).size(), 2);

    // The id is right but the business is not, and the answer is the same as for a sale that does
    // not exist.
    const auto [foreign, error] = reprint(addShop("Other Shop"), saleId);
    EXPECT_FALSE(foreign);
    EXPECT_EQ(error, "Sale not found");
}

TEST_F(SaleCompletionFlowTest, ABusinessMethodCalledCreditIsStoredAsMoneyReceived) {
    business.allowCreditSales = true;
    // A method that the business itself named Credit must not be taken for the unpaid part of a
    // credit sale.
    scope[paymentMethodRepositoryProvider].read()->create(businessId, "Credit").waitForFinished();
    CustomerEntity ann;
    ann.businessId = businessId;
    ann.name = "Ann";
    ann.createdAt = clock.now();
    ann.id = scope[customerRepositoryProvider].read()->create(ann).result();
    add(addProduct({.name = "Tea", .price = 100.00}));
    SaleReceiptSheet* done = checkout([&](CheckoutPaymentDialog& d) {
        d.setCustomer(ann);
        d.setCreditSale(true);
        // 40 of the 100.00 is paid now, which leaves 60 owed.
        d.setPaidNow(40);
        d.setCreditPayMethod("Credit");
    });
    ASSERT_NE(done, nullptr);
    const SaleEntity sale = storedSales().value(0);
    EXPECT_DOUBLE_EQ(sale.paidAmount, 40);
    EXPECT_DOUBLE_EQ(sale.balanceAmount, 60);
    // Only the money received becomes a split. The 60 owed is kept in balanceAmount and makes no
    // payment line.
    const QList<SalePaymentSplitEntity> parts = splitsOf(sale.id);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].methodName, "Credit");
    EXPECT_DOUBLE_EQ(parts[0].amount, 40);
    EXPECT_DOUBLE_EQ(done->receipt().balanceDue, 60);
}

TEST_F(SaleCompletionFlowTest, ClosingTheDialogStoresNothing) {
    add(addProduct({.name = "Tea"}));
    running = completion->completePosSale(&window, business);
    CheckoutPaymentDialog* open = dialog();
    ASSERT_NE(open, nullptr);
    open->reject();
    EXPECT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    EXPECT_TRUE(storedSales().isEmpty());
    // The line is still there, so the cashier can start the payment again.
    EXPECT_EQ(cart->state().lines.size(), 1);
}

TEST_F(SaleCompletionFlowTest, AScreenClosedWhileTheSaleIsWrittenStillEmptiesTheCart) {
    const QString tea = addProduct({.name = "Tea", .stock = 5});
    add(tea, 2);
    // The object that completion points to is fetched before the argument is evaluated, an order
    // C++ guarantees since C++17. That matters because ownedByScreen empties completion.
    running = completion->completePosSale(ownedByScreen(), business);
    CheckoutPaymentDialog* open = dialog();
    ASSERT_NE(open, nullptr);
    closeTheScreenDuringTheWrite(open, [&] { open->submit(); });
    // The flow was deleted with its screen, so there is no isRunning to ask; the stored sale is
    // the sign that the write went through.
    ASSERT_TRUE(waitUntil([&] { return storedSales().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return cart->state().lines.isEmpty(); }))
        << "the sold lines could be rung up again";
    EXPECT_EQ(product(tea).stockQty, 3);
    // The page that asked for the sale is gone, so no receipt may open over what is left of the
    // window.
    EXPECT_EQ(window.findChild<SaleReceiptSheet*>(), nullptr);
}

// The sheet on its own.
class ReceiptSheetTest : public SaleCompletionFlowTest {
protected:
    // Builds the sheet directly, with no flow and no stored sale behind it; window becomes its
    // parent and deletes it if the test does not.
    SaleReceiptSheet* open(ReceiptData receipt, PrinterSettings settings = {}) {
        auto* s = new SaleReceiptSheet(
            std::move(receipt), "QV-T1-00025", std::move(settings),
            {.transports = &transports, .printing = &printing, .share = &share, .preferences = &prefs},
            &window);
        s->show();
        return s;
    }
    // One tea at 10.00, paid in cash, with no balance set, so a test changes only the field it is
    // about.
    ReceiptData sample() {
        ReceiptData r;
        r.business = business;
        r.saleNumber = "QV-T1-00025";
        r.date = clock.now();
        r.lines = {{"Tea", 1, 10, 10}};
        r.subtotal = r.total = 10;
        r.paymentMethodLabel = "Cash";
        return r;
    }
};

TEST_F(ReceiptSheetTest, BalanceBoxOnlyAboveHalfACent) {
    // The limit itself, 0.005, still counts as paid; 0.006 is above it and brings up both the
    // balance box and the row with the amount paid.
    for (const auto& [balance, shown] : {std::pair{0.005, false}, std::pair{0.006, true}}) {
        ReceiptData r = sample();
        r.balanceDue = balance;
        SaleReceiptSheet* s = open(r);
        EXPECT_EQ(s->findChild<QWidget*>("receiptBalanceBox") != nullptr, shown) << balance;
        EXPECT_EQ(s->findChild<QWidget*>("receiptPaidRow") != nullptr, shown) << balance;
        delete s;
    }
}

// Opened over the window, the sheet hears of the page's locale and of a style
// change; only new words, a new direction or a new theme make its preview again.
TEST_F(ReceiptSheetTest, ThePreviewIsMadeAgainOnlyForARealChange) {
    AppThemeController theme{AppFlavor::retail, AppThemeController::Mode::light};
    window.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    auto* s = new SaleReceiptSheet(
        sample(), "QV-T1-00025", {},
        {.transports = &transports, .printing = &printing, .share = &share, .preferences = &prefs});
    // Lets a posted rebuild run and then deletes the preview it replaced, so exactly one is left
    // to compare.
    const auto preview = [&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QWidget*> shown = s->findChildren<QWidget*>("receiptPreview");
        EXPECT_EQ(shown.size(), 1);
        return QPointer<QWidget>(shown.value(0));
    };
    const QPointer<QWidget> made = preview();
    // The sheet was built without a parent and gets one only here, with the window's locale. That
    // alone is no reason to build the preview again.
    QPointer<AppBottomSheet> host = AppBottomSheet::open(&window, s, 600);
    EXPECT_EQ(preview(), made) << "the same words in the same look";

    struct Step {
        const char* name;
        std::function<void()> change;
        const char* total; // the preview's total label after it
    };
    // The steps build on one another: the language stays German after the first, so the later two
    // expect the German word as well.
    const Step steps[] = {
        {"another language", [&] { host->setLocale(QLocale(QLocale::German)); }, "Gesamt"},
        {"a new theme", [&] { theme.setMode(AppThemeController::Mode::dark); }, "Gesamt"},
        {"right to left", [&] { host->setLayoutDirection(Qt::RightToLeft); }, "Gesamt"},
    };
    QPointer<QWidget> before = preview();
    for (const Step& step : steps) {
        step.change();
        const QPointer<QWidget> after = preview();
        // before turns null once the old preview is deleted, so a new one is not mistaken for it
        // even if it lands at the same memory address.
        EXPECT_NE(after, before) << step.name;
        ASSERT_TRUE(after) << step.name;
        EXPECT_EQ(after->findChild<QLabel*>("receiptTotalLabel")->text(), QString::fromUtf8(step.total))
            << step.name;
        before = after;
    }
    // The mode reaches beyond this test, so light is put back.
    theme.setMode(AppThemeController::Mode::light);
    host->dismiss();
}

TEST_F(ReceiptSheetTest, ShareUsesTheStoredSaleNumberAndPlainNames) {
    business.name = "Corner Shop";
    SaleReceiptSheet* s = open(sample());
    QTest::mouseClick(s->shareButton(), Qt::LeftButton);
    // Waits for the action to end as well as for the file, so that the sheet is idle again before
    // the test goes on.
    ASSERT_TRUE(waitUntil([&] { return !share.shared.isEmpty() && !s->actionInProgress(); }));
    EXPECT_EQ(share.shared[0].fileName, "receipt_sale_QV-T1-00025.pdf");
    EXPECT_EQ(share.shared[0].subject, "Receipt · Corner Shop · Sale #QV-T1-00025");

    ReceiptData tagged = sample();
    // Tags in a name have to appear as typed. By default a QLabel guesses whether its text is
    // rich, so the format must be set to plain.
    tagged.business.name = "<b>Bold</b>";
    SaleReceiptSheet* plain = open(tagged);
    auto* name = plain->findChild<QLabel*>("receiptBusinessName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
}

// Latin names (products, the business) keep to the reading side in Arabic,
// as the totals rows around them do, instead of following their own script.
TEST_F(ReceiptSheetTest, LatinNamesStartOnTheReadingSide) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        business.name = "Corner Shop";
        SaleReceiptSheet* s = open(sample());
        // AlignAbsolute stops Qt from swapping left and right in a right-to-left layout, so the
        // expected side is worked out here for each direction.
        const Qt::Alignment start =
            (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        for (const char* name : {"receiptSheetSubtitle", "receiptSheetTotal", "receiptLineName",
                                 "receiptLineQuantity", "receiptSubtotalLabel"}) {
            auto* label = s->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            // The mask drops the vertical part of the alignment, which does not matter here.
            EXPECT_EQ(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute), start)
                << name << (direction == Qt::RightToLeft ? " rtl" : " ltr");
        }
        delete s;
    }
    // The direction belongs to the whole application and would carry over into later tests.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(SelectedPrinterLabel, NamesThePrinterOrSaysPrinter) {
    const AppLocalizations en(AppLanguage::en);
    // Sets the connection type first and then lays the given changes over it.
    auto settings = [](PrinterConnectionType type, PrinterSettingsChanges changes) {
        PrinterSettings s;
        s.connectionType = type;
        return s.copyWith(changes);
    };
    // A name that is there but empty gives the general word, while a missing one falls back to the
    // address. Spaces around a name are trimmed, and a network printer without an address has only
    // the general word.
    const std::pair<PrinterSettings, QString> cases[] = {
        {settings(PrinterConnectionType::bluetooth, {.bluetoothAddress = "AA:BB", .bluetoothName = ""}),
         "Printer"},
        {settings(PrinterConnectionType::bluetooth, {.bluetoothAddress = "AA:BB"}), "AA:BB"},
        {settings(PrinterConnectionType::bluetooth, {.bluetoothAddress = "AA:BB", .bluetoothName = " TM "}),
         "TM"},
        {settings(PrinterConnectionType::usb, {.usbDeviceId = "1234"}), "1234"},
        {settings(PrinterConnectionType::network, {.networkIpAddress = "10.0.0.5"}), "10.0.0.5"},
        {settings(PrinterConnectionType::network, {}), "Printer"},
    };
    for (const auto& [s, label] : cases)
        EXPECT_EQ(selectedPrinterLabel(en, s), label);
}

TEST_F(ReceiptSheetTest, ADoubleTapPrintsOnceAndTheBannerTellsTheOutcome) {
    QTcpServer server;
    // Port 0 lets the system pick a free port, which the transports are then told to use.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    transports.setNetworkPort(server.serverPort());
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        QTcpSocket* peer = server.nextPendingConnection();
        // Reads and drops what arrives, so a full buffer cannot hold up the sender.
        QObject::connect(peer, &QTcpSocket::readyRead, [peer] { peer->readAll(); });
    });
    PrinterSettings settings;
    settings.networkIpAddress = "127.0.0.1";
    SaleReceiptSheet* s = open(sample(), settings);
    s->printSelectedPrinter();
    // The event loop does not turn between the two calls, so the second one meets the first still
    // under way.
    s->printSelectedPrinter();
    EXPECT_EQ(s->printerStatus(), SaleReceiptSheet::PrinterStatus::printing);
    EXPECT_FALSE(s->doneButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !s->actionInProgress(); }));
    // Counted on the server's side, so a second job would show even if the sheet reported only
    // one.
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(s->printerStatus(), SaleReceiptSheet::PrinterStatus::succeeded);
    EXPECT_EQ(s->bannerText(), "Receipt sent to 127.0.0.1.");
    EXPECT_TRUE(s->doneButton()->isEnabled());
}

TEST_F(ReceiptSheetTest, ASettingOfTheWrongKindStillOpensTheSheet) {
    // A number for the connection type and a boolean for a name: reading them back must not keep
    // the sheet from opening.
    prefs.setInt("quorvane_printer_connection_type", 7);
    prefs.setBool("quorvane_printer_bluetooth_name", true);
    bool finished = false;
    // The task ends only once the sheet is closed, so finished also shows that the caller is let
    // go.
    auto shown =
        showSaleReceiptSheet(&window, sample(), "QV-T1-00025", {.share = &share, .preferences = &prefs})
            .then([&] { finished = true; });
    SaleReceiptSheet* open = sheet();
    ASSERT_NE(open, nullptr);
    emit open->closeRequested();
    EXPECT_TRUE(waitUntil([&] { return finished; }));
}

class SendToKitchenTest : public SaleCompletionFlowTest {
protected:
    SendToKitchenTest()
        : SaleCompletionFlowTest(AppConfig::restaurant()) {}

    // Works as dialog() does, for the table picker: null when none opens in time.
    RestaurantTablePickerDialog* picker() {
        RestaurantTablePickerDialog* found = nullptr;
        waitUntil([&] { return (found = window.findChild<RestaurantTablePickerDialog*>()) != nullptr; });
        return found;
    }
    QList<SaleEntity> openOrders() {
        // The optional tells that no answer has come yet from an answer with no orders. It is
        // declared before the subscription, so it is still there as long as the callback can run.
        std::optional<QList<SaleEntity>> orders;
        LiveSubscription watch = scope[salesRepositoryProvider].read()->watchOpenOrdersForBusiness(
            businessId, &window, [&](const QList<SaleEntity>& list) { orders = list; });
        EXPECT_TRUE(waitUntil([&] { return orders.has_value(); }));
        return orders.value_or(QList<SaleEntity>{});
    }
};

TEST_F(SendToKitchenTest, ANewBusinessOffersTakeawayAndTwoTablesAndCancelKeepsTheCart) {
    add(addProduct({.name = "Soup"}));
    running = completion->submitOpenRestaurantOrder(&window, business);
    RestaurantTablePickerDialog* open = picker();
    ASSERT_NE(open, nullptr);
    QStringList tiles;
    // A tile's text is a number, a line break and a name. Takeaway is 0, so the number agrees with
    // the one the tests pass to choose.
    for (auto* tile : open->findChildren<QAbstractButton*>("restaurantTableTile"))
        tiles << tile->text();
    EXPECT_EQ(tiles, QStringList({"0\nTakeaway", "1\nTable 1", "2\nTable 2"}));
    open->reject();
    EXPECT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    EXPECT_TRUE(openOrders().isEmpty());
    EXPECT_EQ(cart->state().lines.size(), 1);
}

TEST_F(SendToKitchenTest, TheOrderGoesToTheChosenTableWithNewItemsAndNoPayment) {
    const QString soup = addProduct({.name = "Soup", .price = 4.00});
    add(soup, 2);
    running = completion->submitOpenRestaurantOrder(&window, business);
    // A second press while the first flow is running must not bring up a second picker.
    QCoro::Task<void> second = completion->submitOpenRestaurantOrder(&window, business);
    RestaurantTablePickerDialog* open = picker();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(window.findChildren<RestaurantTablePickerDialog*>().size(), 1);
    open->choose(1);
    ASSERT_TRUE(waitUntil([] { return toastText() == "Order QV-T1-00001 sent to kitchen"; }))
        << toastText().toStdString();
    const QList<SaleEntity> orders = openOrders();
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].diningTableName, "Table 1");
    // Nothing is paid when the order is sent, so the method is only a placeholder and there are no
    // splits.
    EXPECT_EQ(orders[0].paymentMethod, "Pending");
    EXPECT_TRUE(splitsOf(orders[0].id).isEmpty());
    const auto items = scope[salesRepositoryProvider].read()->getItemsForSale(orders[0].id).result();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].itemStatus, "new");
    // The stock goes down when the order is sent, by the two in the cart, although nothing has
    // been paid.
    EXPECT_EQ(product(soup).stockQty, 8);
    EXPECT_TRUE(cart->state().lines.isEmpty());
}

// A scanner's Return or a stray Enter over the picker neither cancels the
// order nor sends it to a table nobody chose; on a tile it chooses that one.
TEST_F(SendToKitchenTest, ReturnChoosesOnlyTheTableWhoseTileHasTheKeys) {
    add(addProduct({.name = "Soup"}));
    running = completion->submitOpenRestaurantOrder(&window, business);
    RestaurantTablePickerDialog* open = picker();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(waitUntil([&] { return open->isVisible(); }));
    // Where the keys are when it opens.
    QTest::keyClick(open->focusWidget() ? open->focusWidget() : open, Qt::Key_Return);
    // Goes to the picker itself when no child has the focus, so the key arrives in either case.
    QTest::keyClick(open->focusWidget() ? open->focusWidget() : open, Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(completion->isRunning());

    // Tile 0 is Takeaway, so tile 2 is Table 2.
    QAbstractButton* second = open->findChildren<QAbstractButton*>("restaurantTableTile").value(2);
    ASSERT_NE(second, nullptr);
    second->setFocus(Qt::TabFocusReason);
    // The same key that did nothing above now sends the order, because a tile has the focus.
    QTest::keyClick(second, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return toastText() == "Order QV-T1-00001 sent to kitchen"; }))
        << toastText().toStdString();
    const QList<SaleEntity> orders = openOrders();
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].diningTableName, "Table 2");
}

TEST_F(SendToKitchenTest, AScreenClosedWhileTheOrderIsWrittenStillEmptiesTheCart) {
    add(addProduct({.name = "Soup"}));
    running = completion->submitOpenRestaurantOrder(ownedByScreen(), business);
    RestaurantTablePickerDialog* open = picker();
    ASSERT_NE(open, nullptr);
    // Choosing a table is the confirmation here, so the write that waits is the one for the order.
    closeTheScreenDuringTheWrite(open, [&] { open->choose(1); });
    ASSERT_TRUE(waitUntil([&] { return openOrders().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return cart->state().lines.isEmpty(); }))
        << "the sent lines could be sent again";
    // The screen that asked for the order is gone, so the message about the kitchen must not
    // appear.
    EXPECT_EQ(toastText(), "");
}

TEST_F(SendToKitchenTest, LowStockIsFoundAfterTheTableIsChosen) {
    setBlocking(true);
    const QString soup = addProduct({.name = "Soup", .stock = 1});
    add(soup, 2); // added while the cart did not block
    running = completion->submitOpenRestaurantOrder(&window, business);
    RestaurantTablePickerDialog* open = picker();
    ASSERT_NE(open, nullptr);
    // The payment flow checks the stock before its dialog opens, this one only after the choice,
    // so the picker has to be answered before the message can come.
    open->choose(0);
    EXPECT_TRUE(waitUntil([] {
        return toastText().startsWith("Not enough stock for \"Soup\" (1 available, 2 in cart)");
    })) << toastText().toStdString();
    EXPECT_TRUE(openOrders().isEmpty());
    EXPECT_EQ(cart->state().lines.size(), 1);
}

// The picker of one order serves the next: it opens with the tables as
// they are then, no choice, the keyboard where the first opening put it,
// scrolled to the top and over the window where it is now.
TEST_F(SendToKitchenTest, TheNextOrderReusesThePickerStartedAfresh) {
    // Small enough for the picker to be centred on the screen without being pushed inside it.
    window.resize(600, 500);
    window.move(20, 20);
    const QString soup = addProduct({.name = "Soup"});
    const auto tables = scope[restaurantTableRepositoryProvider].read();
    // Makes Takeaway, Table 1 and Table 2 now rather than at the first opening, so that the ten
    // added below follow them: 13 tiles.
    tables->ensureDefaults(businessId).waitForFinished();
    for (int i = 3; i <= 12; ++i)
        tables->create(businessId, QStringLiteral("Table %1").arg(i)).waitForFinished();
    // Drops the number on a tile's first line and keeps the name.
    const auto tileTexts = [](QWidget* dialog) {
        QStringList texts;
        for (auto* tile : dialog->findChildren<QAbstractButton*>("restaurantTableTile"))
            texts << tile->text().section(u'\n', 1);
        return texts;
    };
    // Describes the focus by object name and text, not by pointer, so two openings can be compared
    // even if the tiles were made anew in between.
    const auto focusOf = [](QWidget* dialog) {
        const QWidget* focused = dialog->focusWidget();
        return focused ? focused->objectName() + u':' + focused->property("text").toString() : QString();
    };

    add(soup);
    running = completion->submitOpenRestaurantOrder(&window, business);
    QPointer<RestaurantTablePickerDialog> kept = picker();
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(waitUntil([&] { return kept->isVisible(); }));
    const QString firstFocus = focusOf(kept);
    auto* grid = kept->findChild<QScrollArea*>("restaurantTableGrid");
    // If the tiles fitted, the scroll position would be 0 in any case and the check after the
    // second opening would show nothing.
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "the tiles should overflow the picker";
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QAbstractButton* last = kept->findChildren<QAbstractButton*>("restaurantTableTile").last();
    // Leaves the focus on the last tile, with the grid scrolled down: the state that the next
    // opening has to undo.
    last->setFocus(Qt::MouseFocusReason);
    last->click();
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    ASSERT_EQ(openOrders().size(), 1);
    EXPECT_EQ(openOrders()[0].diningTableName, "Table 12");

    // Between the orders a table goes, another is renamed and the window moves.
    const QList<RestaurantTableEntity> before = tables->listActive(businessId).result();
    // Index 0 is Takeaway, so Table 1 goes and Table 2 becomes Terrace. Terrace moves up from
    // index 2 to index 1, the one chosen for the second order.
    tables->remove(before[1].id).waitForFinished();
    tables->rename(before[2].id, "Terrace").waitForFinished();
    window.move(window.pos() + QPoint(60, 40));
    QApplication::processEvents();

    add(soup);
    running = completion->submitOpenRestaurantOrder(&window, business);
    ASSERT_TRUE(waitUntil([&] { return kept && kept->isVisible(); })) << "the picker was built again";
    EXPECT_EQ(window.findChildren<RestaurantTablePickerDialog*>().size(), 1);
    EXPECT_FALSE(kept->chosen());
    // The names are read from the repository at this moment, so tiles left over from the first
    // order would not match.
    QStringList expected;
    for (const RestaurantTableEntity& table : tables->listActive(businessId).result())
        expected << table.name;
    EXPECT_EQ(tileTexts(kept), expected);
    EXPECT_TRUE(expected.contains("Terrace"));
    EXPECT_EQ(focusOf(kept), firstFocus);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    // Two pixels leave room for the halves lost when odd sizes are centred.
    EXPECT_LE((kept->geometry().center() - window.geometry().center()).manhattanLength(), 2);

    // A tile of this opening sends the order to its table.
    kept->choose(1);
    ASSERT_TRUE(waitUntil([&] { return !completion->isRunning(); }));
    QStringList sentTo;
    // The first order is still open too, so the test looks for Terrace among the tables without
    // relying on the order of the list.
    for (const SaleEntity& order : openOrders())
        sentTo << order.diningTableName.value_or(QString());
    EXPECT_TRUE(sentTo.contains("Terrace")) << sentTo.join(", ").toStdString();
}

TEST(RestaurantTablePickerHeight, GrowsWithTheRowsWithinItsLimits) {
    // At 800 the height goes from 500 to 620 as the first argument grows from 3 to 12. At 500 the
    // same 12 gives only 460, so the second argument sets a ceiling, and 0 still gives 300.
    EXPECT_EQ(RestaurantTablePickerDialog::preferredHeight(3, 800), 500);
    EXPECT_EQ(RestaurantTablePickerDialog::preferredHeight(12, 800), 620);
    EXPECT_EQ(RestaurantTablePickerDialog::preferredHeight(12, 500), 460);
    EXPECT_EQ(RestaurantTablePickerDialog::preferredHeight(0, 800), 300);
}

// Between and around the tiles the dialog's own surface shows, in either
// theme, not the window colour of a scroll area.
TEST(RestaurantTablePickerGrid, TheTilesSitOnTheDialogsSurface) {
    for (const auto mode : {AppThemeController::Mode::light, AppThemeController::Mode::dark}) {
        // Set before the dialog is built, so it is painted in the mode under test.
        AppThemeController theme{AppFlavor::restaurant, mode};
        RestaurantTablePickerDialog dialog(QList<RestaurantTableEntity>(2), "Tables", "", "Cancel");
        dialog.show();
        QCoreApplication::processEvents();
        auto* grid = dialog.findChild<QScrollArea*>("restaurantTableGrid");
        ASSERT_NE(grid, nullptr);
        const QImage shot = dialog.grab().toImage();
        const QList<QWidget*> tiles = grid->findChildren<QWidget*>("restaurantTableTile");
        ASSERT_EQ(tiles.size(), 2);
        // The gap between the two tiles, and the surface beside the grid.
        const QPoint gap = grid->widget()->mapTo(
            &dialog, QPoint((tiles[0]->geometry().right() + tiles[1]->geometry().left()) / 2,
                            tiles[0]->geometry().center().y()));
        // Four pixels to the left of the grid and so outside it, where the dialog's own surface is
        // seen.
        const QPoint surface = grid->mapTo(&dialog, QPoint(-4, grid->height() / 2));
        EXPECT_EQ(shot.pixelColor(gap), shot.pixelColor(surface))
            << (mode == AppThemeController::Mode::dark ? "dark" : "light");
    }
}

TEST(RestaurantTablePickerGrid, ThreeTilesARowFrom460PixelsElseTwo) {
    // Needs no database: four default entities are enough, since only their places in the grid
    // count.
    RestaurantTablePickerDialog dialog(QList<RestaurantTableEntity>(4), "Tables", "", "Cancel");
    auto* grid = dialog.findChild<QScrollArea*>("restaurantTableGrid");
    ASSERT_NE(grid, nullptr);
    auto* layout = qobject_cast<QGridLayout*>(grid->widget()->layout());
    dialog.show(); // a hidden widget gets its resize only when shown
    // Where the fourth tile goes, as the grid narrows and widens again.
    for (const auto& [width, row, column] : {std::tuple{460, 1, 0}, {459, 1, 1}, {300, 1, 1}, {900, 1, 0}}) {
        // The fourth tile has index 3. Three a row put it at row 3 / 3 = 1, column 3 % 3 = 0; two
        // a row at row 1, column 1. The widths 460 and 459 pin the limit from both sides, and 900
        // after 300 shows that the grid also goes back to three.
        grid->resize(width, 400);
        int r = -1, c = -1, rowSpan = 0, columnSpan = 0;
        layout->getItemPosition(layout->indexOf(grid->findChildren<QWidget*>("restaurantTableTile").at(3)),
                                &r, &c, &rowSpan, &columnSpan);
        EXPECT_EQ(std::pair(r, c), std::pair(row, column)) << width;
    }
}

} // namespace
