/*
 * Checks how a checkout turns a total and a chosen method into payments, first through free
 * functions called directly and then through the real dialog. The dialog tests go through
 * CheckoutDialogTest, whose open() builds a one-line cart, shows the dialog over a shared window
 * and waits for the customer list; the test then drives setters, clicks or keys and reads
 * result(). Cases mostly sit in tables looped over inside one test, so stored customers, the
 * default locale and the key clock carry over from case to case. A dialog from open() is deleted
 * after it closes, through a deferred delete, so some loops flush that delete before the next case
 * and hold the dialog in a QPointer.
 */
#include "features/sales/presentation/checkout_payment.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "features/customers/customers_providers.h"
#include "features/payments/presentation/localized_payment_method_name.h"
#include "features/sales/presentation/checkout_payment_dialog.h"
#include "features/sales/presentation/customer_picker.h"
#include "l10n/widget_texts.h"
#include "pos_fixture.h"
#include "support/timed_keys.h"
#include "support/toast_text.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The stored name is matched whole, with outer spaces and letter case ignored: " CASH " is
// translated, while "Cash app" and "Cashback" merely begin with the word and stay as they are. A
// name that is not translated comes back unchanged, including its spaces.
TEST(PaymentMethodName, TranslatesOnlyTheThreeBuiltInWords) {
    // The language is named outright for both objects, so this test does not depend on the default
    // locale that other tests change.
    const AppLocalizations en(AppLanguage::en);
    const AppLocalizations ar(AppLanguage::ar);
    const std::pair<const char*, QString> cases[] = {
        {"cash", en.cash()},
        {" CASH ", en.cash()},
        {"Card", en.card()},
        {"credit", en.credit()},
        {"Cash app", "Cash app"},
        {"Cashback", "Cashback"},
        {" M-Pesa ", " M-Pesa "}, // as typed, not trimmed
        {"", ""},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(localizedPaymentMethodName(en, QString::fromUtf8(stored)), shown) << stored;
    // The same stored word must follow the language object passed in, not a fixed translation.
    EXPECT_EQ(localizedPaymentMethodName(ar, QStringLiteral("cash")), ar.cash());
    // Guards the check above: if both languages had the same text for cash, that check would pass
    // even with the language ignored.
    EXPECT_NE(ar.cash(), en.cash());
}

// The first rule whose word appears anywhere in the name wins.
TEST(PaymentMethodTileIcon, FollowsTheFirstMatchingWord) {
    // Names holding two of the words pin the order of the rules. "Cash card" gets the money icon,
    // so cash is tried before card; "Card via bank" gets the payments icon, so card is tried
    // before bank. Moving a rule changes these two cases first.
    const std::pair<const char*, AppIconKind> cases[] = {
        {"Cash", AppIconKind::money},          {"Cash card", AppIconKind::money},
        {"Debit Card", AppIconKind::payments}, {"Credit", AppIconKind::payments},
        {"Bank transfer", AppIconKind::bank},  {"Card via bank", AppIconKind::payments},
        {"MoMo", AppIconKind::phone},          {"POS terminal", AppIconKind::pointOfSale},
        {"Cheque", AppIconKind::notes},        {"Voucher", AppIconKind::wallet},
    };
    for (const auto& [name, icon] : cases)
        EXPECT_EQ(paymentMethodTileIcon(QString::fromUtf8(name)), icon) << name;
}

TEST(CheckoutSplits, StartWithHalfTheTotalOnTheSelectedMethod) {
    struct Case {
        double total;
        double first, second;
    };
    // The halves are rounded from the exact binary value: 10.01 / 2 is a
    // hair below 5.005.
    for (const Case& c :
         {Case{10.01, 5.00, 5.01}, Case{0.05, 0.03, 0.02}, Case{100, 50, 50}, Case{0, 0, 0}}) {
        const QList<CartPaymentSplit> splits = initialSplits(c.total, "cash", {"cash", "card"});
        // An ASSERT, because the lines after it index the list and must not run on a shorter one.
        ASSERT_EQ(splits.size(), 2);
        EXPECT_EQ(splits[0], (CartPaymentSplit{"cash", c.first})) << c.total;
        EXPECT_EQ(splits[1], (CartPaymentSplit{"card", c.second})) << c.total;
    }
    // The second line takes the first other method, or the only one.
    EXPECT_EQ(initialSplits(4, "card", {"cash", "card"})[1].methodName, "cash");
    EXPECT_EQ(initialSplits(4, "Cash", {"Cash"})[1].methodName, "Cash");
}

// A method spelled exactly "cash" wins wherever it stands in the list. The match is
// case-sensitive: {"Card", "Cash"} has no such entry, so the first name, "Card", is taken.
TEST(CheckoutSplits, FirstMethodIsLowerCaseCashOrTheFirstName) {
    EXPECT_EQ(initialCheckoutMethod({"cash", "card"}), "cash");
    EXPECT_EQ(initialCheckoutMethod({"card", "cash"}), "cash");
    EXPECT_EQ(initialCheckoutMethod({"Cash", "Card"}), "Cash");
    EXPECT_EQ(initialCheckoutMethod({"Card", "Cash"}), "Card");
}

// The last line's own amount is thrown away and replaced by the total less the other lines: 100 -
// 33.33 = 66.67 in the first case. When the others already exceed the total, as 80 + 30 = 110
// against 100, the last line stops at 0 and does not go negative. With no other lines it takes the
// whole total.
TEST(CheckoutSplits, BalancingGivesTheLastLineWhatTheOthersLeaveInHundredths) {
    struct Case {
        const char* name;
        QList<double> amounts;
        double total;
        double last;
    };
    const Case cases[] = {
        {"short by a cent", {33.33, 66.66}, 100, 66.67},
        {"others over the total", {80, 30, 5}, 100, 0},
        // Each line counts as it is stored: 0.005 is 0.01 twice; summed as
        // doubles first the last line would be 0.99 and the split a cent over.
        {"half cents counted per line", {0.005, 0.005, 0}, 1.00, 0.98},
        {"one line", {7}, 12.5, 12.5},
    };
    for (const Case& c : cases) {
        QList<CartPaymentSplit> splits;
        // The method name plays no part in the arithmetic, so the lines can share one.
        for (double amount : c.amounts)
            splits.append({"cash", amount});
        const QList<CartPaymentSplit> balanced = balanceLastToTotal(splits, c.total);
        EXPECT_DOUBLE_EQ(balanced.last().amount, c.last) << c.name;
        // Balancing cannot make two kinds of split valid, so they are left out here: one whose
        // other lines already exceed the total, which leaves the last at 0, and a single line,
        // which does not count as a split.
        if (c.last > 0 && splits.size() > 1) {
            EXPECT_TRUE(splitValid(balanced, c.total)) << c.name;
        }
    }
    // An empty list has no last line to adjust and must come back empty.
    EXPECT_TRUE(balanceLastToTotal({}, 10).isEmpty());
    EXPECT_FALSE(splitValid({{"cash", 10}}, 10)); // one line is not a split
}

// The paid amount is first brought into the range 0 to the total and rounded to hundredths, then
// what is left becomes a credit line. Of 100, 40 paid gives 40 + 60 and 33.333 gives 33.33 +
// 66.67. A part that comes to zero gets no line: paying 0 or -5 leaves the credit line alone, and
// paying 100 or 150 leaves the method's line alone.
TEST(CheckoutCredit, LeavesTheUnpaidPartOnCreditMarkedAsSuch) {
    struct Case {
        double paid;
        QList<SalePaymentSplitInput> payments;
        // Joins the names of the payment lines with " + ", so it names a single part when the
        // other has no line.
        QString label;
        double paidAmount;
    };
    const Case cases[] = {
        {0, {{"Credit", 100, true}}, "Credit", 0},
        {-5, {{"Credit", 100, true}}, "Credit", 0},
        {100, {{"Card", 100}}, "Card", 100},
        {150, {{"Card", 100}}, "Card", 100},
        {40, {{"Card", 40}, {"Credit", 60, true}}, "Card + Credit", 40},
        {33.333, {{"Card", 33.33}, {"Credit", 66.67, true}}, "Card + Credit", 33.33},
    };
    for (const Case& c : cases) {
        const CheckoutPaymentResult result = creditCheckoutResult(100, c.paid, "Card");
        // The size is asserted first, since the loop below indexes both lists by the expected
        // one's length.
        ASSERT_EQ(result.payments.size(), c.payments.size()) << c.paid;
        for (qsizetype i = 0; i < c.payments.size(); ++i) {
            EXPECT_EQ(result.payments[i].methodName, c.payments[i].methodName) << c.paid;
            EXPECT_DOUBLE_EQ(result.payments[i].amount, c.payments[i].amount) << c.paid;
            EXPECT_EQ(result.payments[i].isCredit, c.payments[i].isCredit) << c.paid;
        }
        EXPECT_EQ(result.methodLabel, c.label);
        EXPECT_DOUBLE_EQ(result.paidAmount, c.paidAmount);
        // The sale type stays "credit" even when the whole total is paid now and no credit line
        // remains.
        EXPECT_EQ(result.saleType, "credit");
        // Two payment lines do not make a split: isSplit stays false when the second line is the
        // credit part.
        EXPECT_FALSE(result.isSplit);
    }
    // A business method that is itself called "Credit" is money received.
    const CheckoutPaymentResult own = creditCheckoutResult(100, 40, "Credit");
    // Both lines are called "Credit" here, so the name cannot tell 40 received from 60 owed;
    // isCredit is what separates them.
    ASSERT_EQ(own.payments.size(), 2);
    EXPECT_FALSE(own.payments[0].isCredit);
    EXPECT_TRUE(own.payments[1].isCredit);
}

// Opens checkout dialogs over a real window. The window is a member of this class, so it and any
// dialog still parented to it are destroyed before the base fixture.
class CheckoutDialogTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        window.resize(900, 800);
        window.show();
    }

    // Shows a dialog for one item of quantity 1, which makes the price the sale's total. It
    // returns while the dialog is still open, since QDialog::open() does not block. A test that
    // wants credit sales must set business.allowCreditSales before calling this.
    CheckoutPaymentDialog* open(double price, QStringList methods = {"cash", "card"}) {
        CartState cart;
        cart.lines = {{"p1", "Tea", price, 1}};
        auto* dialog = new CheckoutPaymentDialog(business, std::move(methods), cart,
                                                 {scope[customersForBusinessProvider],
                                                  [this] { return scope[customerRepositoryProvider].read(); },
                                                  clock, scheduler},
                                                 &window);
        // The dialog deletes itself some time after closing, so a pointer kept past the next run
        // of deferred deletes dangles unless it is a QPointer. A test that reuses the dialog has
        // to turn this attribute off.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // The customer row follows the live list; wait for its first value.
        EXPECT_TRUE(waitUntil([&] {
            return scope[customersForBusinessProvider](businessId)->value().usableValue() != nullptr;
        }));
        return dialog;
    }

    // Stores the customer and reads it back by the id that create() gave, so the returned entity
    // carries the id that a checkout result is compared with.
    CustomerEntity addCustomer(const QString& name) {
        CustomerEntity c;
        c.businessId = businessId;
        c.name = name;
        c.createdAt = clock.now();
        const QString id = scope[customerRepositoryProvider].read()->create(c).result();
        return *scope[customerRepositoryProvider].read()->getById(id).result();
    }

    // Searches the live list as it stands at the moment, so call it after open(), which has waited
    // for the list's first value. If there is no walk-in customer it records a failure and returns
    // a default entity; the test itself runs on.
    CustomerEntity walkIn() {
        for (const CustomerEntity& c : scope[customersForBusinessProvider](businessId)->value().valueOr({}))
            if (c.isWalkIn) return c;
        ADD_FAILURE() << "no walk-in customer";
        return {};
    }

    // Parent of the dialogs, and what they are centred over and sized against.
    QWidget window;
};

// The status shows the lines' sum less the total: 33.33 + 66.66 = 99.99 against 100 reads -$0.01.
// One cent off is enough to disable the confirm button, and balancing the last line enables it
// again.
TEST_F(CheckoutDialogTest, SplitShowsTheDifferenceUntilBalanced) {
    CheckoutPaymentDialog* dialog = open(100);
    dialog->setSplitEnabled(true);
    dialog->setSplitAmount(0, 33.33);
    dialog->setSplitAmount(1, 66.66);
    EXPECT_EQ(dialog->splitStatusText(), "Difference: -$0.01");
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());

    dialog->balanceLastLine();
    EXPECT_DOUBLE_EQ(dialog->splits()[1].amount, 66.67);
    EXPECT_EQ(dialog->splitStatusText(), "Split amounts match total");
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The click has closed the dialog, but deletion on close is deferred, so its result can still
    // be read here.
    ASSERT_TRUE(dialog->result());
    EXPECT_TRUE(dialog->result()->isSplit);
    // A split is labelled with one method, here that of its first line, and not with joined names
    // as a partly paid credit sale is.
    EXPECT_EQ(dialog->result()->methodLabel, "cash");
    ASSERT_EQ(dialog->result()->payments.size(), 2);
    EXPECT_DOUBLE_EQ(dialog->result()->payments[1].amount, 66.67);
}

// Longer texts (Arabic, German) must not squeeze the status to a word per line
// beside the balance button.
TEST_F(CheckoutDialogTest, SplitStatusStaysOnOneLine) {
    // The default locale and the layout direction belong to the whole process. The guard puts them
    // back even when an ASSERT leaves the test early, so later tests start in English, left to
    // right.
    const auto restore = qScopeGuard([] {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    for (const QLocale::Language language : {QLocale::English, QLocale::Arabic, QLocale::German}) {
        // Set before open(), so that the dialog is built in the language under test.
        QLocale::setDefault(QLocale(language));
        QApplication::setLayoutDirection(language == QLocale::Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        CheckoutPaymentDialog* dialog = open(100);
        dialog->setSplitEnabled(true);
        // Makes the split add up, so that the status shows the "match" text compared below and not
        // a difference.
        dialog->balanceLastLine();
        QLabel* status = nullptr;
        // More than one label may have this object name, so the one that is shown is picked, once
        // layout has got that far. The outcome of the wait is checked through the null test that
        // follows.
        waitUntil([&] {
            for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("checkoutSplitStatus")))
                if (label->isVisibleTo(dialog)) status = label;
            return status != nullptr;
        });
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), textsFor(dialog).splitAmountsMatchTotal());
        // Pictures are saved only when this environment variable names a folder; the checks do not
        // depend on it.
        if (const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR"); !dir.isEmpty())
            dialog->grab().save(dir + QStringLiteral("/checkout_split_%1.png").arg(QLocale(language).name()));
        // A label at least as wide as its text on one line has no need to wrap it.
        EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(status->text()))
            << QLocale(language).name().toStdString();
        dialog->close();
    }
}

// Every part of the dialog shows at once on a counter screen: nothing cut,
// nothing on top of anything else, and the dialog keeps its width as lines
// are added, in long and right-to-left languages too.
// It opens over the middle of the window, not in its corner: the fit to its
// content at the first show must not count as a place the caller chose.
// (Windows within the offscreen screen, which a dialog is kept inside.)
TEST_F(CheckoutDialogTest, OpensCentredOverTheWindow) {
    // The second window is away from the origin and has another size, so a dialog placed at a
    // fixed spot cannot pass for both.
    const QRect windows[] = {{0, 0, 800, 600}, {60, 40, 700, 540}};
    for (const QRect& frame : windows) {
        SCOPED_TRACE(frame.x());
        window.setGeometry(frame);
        CheckoutPaymentDialog* dialog = open(100);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // Both centres are whole pixels rounded from a position and a size, so a small offset is
        // allowed.
        const QPoint offset = dialog->geometry().center() - window.geometry().center();
        EXPECT_LE(std::abs(offset.x()), 2);
        EXPECT_LE(std::abs(offset.y()), 2);
        dialog->close();
    }
}

// Return is what the dialog offers: the sale whenever it can be completed,
// else nothing; never the close button, on opening or after a part holding
// the keys was rebuilt. Keys go where the dialog last had them. A scanner's
// Return, at the end of a code typed at its pace, completes nothing: the
// dialog stays open and says so, and a Return of the cashier's then pays.
// A scan is told by when its keys were pressed, however late a busy till
// handles them, and so is the cashier's Return, however soon it is handled
// after a scan's keys.
TEST_F(CheckoutDialogTest, ReturnCompletesTheSaleOrDoesNothingButNeverCloses) {
    using namespace std::chrono_literals;
    // The amount dialog runs its own loop: what is typed into it waits behind its opening.
    const auto typeSplitAmount = [](CheckoutPaymentDialog& dialog, const char* amount) {
        auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("checkoutSplitAmount"));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::MouseFocusReason); // as a tap gives it
        QTest::mouseClick(button, Qt::LeftButton);
        bool typed = false;
        // An ASSERT in here leaves the lambda and not the test. `typed` then stays false, so the
        // wait below fails and reports it. That wait also keeps `typed` alive while the timer is
        // pending.
        QTimer::singleShot(0, [amount, &typed] {
            QWidget* entry = QApplication::activeModalWidget();
            ASSERT_NE(entry, nullptr);
            QWidget* keys = entry->focusWidget() ? entry->focusWidget() : entry;
            QTest::keyClicks(keys, amount);
            QTest::keyClick(keys, Qt::Key_Return);
            typed = true;
        });
        // Typing alone is not enough: the amount dialog must also be gone, with the checkout the
        // active modal window again, before more keys are sent.
        ASSERT_TRUE(waitUntil([&] { return typed && QApplication::activeModalWidget() == &dialog; }));
        QApplication::setActiveWindow(&dialog); // as a window manager hands the keys back
    };
    // Selects the card tile as a keyboard user does, with focus by Tab and then Space, so the keys
    // are on a method tile and not on the confirm button when Return comes.
    const auto cardByKeys = [](CheckoutPaymentDialog& dialog) {
        for (auto* tile : dialog.findChildren<QAbstractButton*>(QStringLiteral("checkoutMethodTile"))) {
            // Tiles that are not visible are passed over, since keys sent to them would not test
            // what the cashier can reach.
            if (!tile->isVisible() || tile->property("methodName") != "card") continue;
            tile->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tile, Qt::Key_Space);
        }
        ASSERT_EQ(dialog.selectedMethod(), "card");
    };
    // Each case prepares the dialog, may send a scan, and then presses the cashier's Return. What
    // is expected of that last Return is in paidWith.
    const struct {
        const char* name;
        std::function<void(CheckoutPaymentDialog&)> before;
        std::optional<QString> paidWith; // none: Return does nothing
        const char* scanned = "";        // a code scanned before the Return
        // The scan's keys carry their times, 6 ms apart, and are handled this
        // far apart; the cashier's Return is then pressed 800 ms after the
        // scan's last key and handled at once. None: no key carries a time.
        std::optional<std::chrono::milliseconds> handledApart = std::nullopt;
        bool scannerReturn = true; // the scanner ends its code with Return
    } cases[] = {
        {"just opened", [](CheckoutPaymentDialog&) {}, "cash"},
        {"a method chosen by keys", cardByKeys, "card"},
        {"a split amount typed in its own dialog",
         [&](CheckoutPaymentDialog& dialog) {
             // The split of 100 starts as 50 and 50, so typing 50 in the first line keeps it valid
             // and Return pays.
             dialog.setSplitEnabled(true);
             typeSplitAmount(dialog, "50");
         },
         "cash"},
        {"a split that does not add up",
         [&](CheckoutPaymentDialog& dialog) {
             // Typing 40 leaves 40 + 50 = 90 against 100, so the sale cannot be completed and
             // Return must have no effect. The check on splits()[0] makes sure the amount really
             // arrived; otherwise the split would still be valid.
             dialog.setSplitEnabled(true);
             typeSplitAmount(dialog, "40");
             ASSERT_DOUBLE_EQ(dialog.splits()[0].amount, 40);
         },
         std::nullopt},
        {"a code scanned", [](CheckoutPaymentDialog&) {}, "cash", "2001"},
        {"a code scanned after a method chosen by keys", cardByKeys, "card", "ABC-12"},
        {"a code scanned, handled late", [](CheckoutPaymentDialog&) {}, "cash", "2001", 100ms},
        {"a code scanned after a method chosen by keys, handled late", cardByKeys, "card", "ABC-12", 100ms},
        {"a code scanned without a Return, all handled at once", [](CheckoutPaymentDialog&) {}, "cash",
         "2001", 0ms, false},
    };
    // Declared outside the loop so that it runs on from case to case, and the keys of a later case
    // do not carry earlier times.
    quint64 pressedAt = 1'000'000; // the window system's clock
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears any message left by the previous case, so the toast read below must come from
        // this case's scan.
        AppSnackBar::dismiss(AppSnackBar::current());
        // A QPointer, because the dialog may close and be deleted during the case, and the checks
        // ask whether it still exists.
        QPointer<CheckoutPaymentDialog> dialog = open(100);
        c.before(*dialog);
        QCoreApplication::processEvents();
        // Keys go to the part that has the focus, as real ones would, or to the dialog itself when
        // no part has it.
        QWidget* keys = dialog->focusWidget() ? dialog->focusWidget() : dialog.data();
        // Copied now, because the widget may no longer exist when a failure message needs its
        // name.
        const std::string took = keys->objectName().toStdString();
        if (*c.scanned) {
            // Moves the fake clock on by the burst gap, so that the scan does not join keys typed
            // during the preparation, such as the Space that chose the card.
            scheduler.advance(KeyBurst::kGap);
            if (c.handledApart) {
                scanHandledApart(scheduler, keys, QString::fromLatin1(c.scanned), *c.handledApart,
                                 c.scannerReturn, pressedAt);
            } else {
                // These keys carry no press times and follow each other with no advance of the
                // fake clock, which stands for a scanner's pace.
                QTest::keyClicks(keys, c.scanned);
                QTest::keyClick(keys, Qt::Key_Return);
            }
            ASSERT_TRUE(dialog);
            // Without a Return from the scanner there is nothing for the dialog to turn down, so
            // no message is expected and the case goes straight to the cashier's key.
            if (c.scannerReturn) {
                EXPECT_FALSE(dialog->result());
                ASSERT_TRUE(dialog->isVisible()) << "the scan's Return went to " << took;
                EXPECT_EQ(toastText(), "Scan not added: close this window first, then scan again");
            }
        }
        // The cashier's own keys come further apart than a scanner's.
        if (c.handledApart) {
            // The key is stamped 800 ms later, but the fake clock is not moved. Only the press
            // time can therefore show that this Return is not the scanner's, which matters most in
            // the case where everything is handled at once.
            returnAt(keys, pressedAt += 800);
        } else {
            scheduler.advance(KeyBurst::kGap);
            QTest::keyClick(keys, Qt::Key_Return);
        }
        ASSERT_TRUE(dialog);
        if (c.paidWith) {
            EXPECT_TRUE(dialog->result()) << "Return went to " << took;
            // value(0) gives a default payment when the list is empty, so a missing payment fails
            // the comparison and does not index out of range.
            if (dialog->result()) EXPECT_EQ(dialog->result()->payments.value(0).methodName, *c.paidWith);
            EXPECT_FALSE(dialog->isVisible());
        } else {
            EXPECT_FALSE(dialog->result());
            EXPECT_TRUE(dialog->isVisible()) << "Return went to " << took;
            dialog->close();
        }
        // Deletes the closed dialog now, so the next case does not start with the old one still
        // under the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CheckoutDialogTest, SplitAndCreditFitTheWindowWithoutOverlapOrScrolling) {
    const auto restore = qScopeGuard([] {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    // Credit has to be allowed before open(), since the credit banner is one of the parts that
    // must be found and fit below.
    business.allowCreditSales = true;
    const struct {
        QLocale::Language language;
        int width;
        int height;
    } cases[] = {{QLocale::English, 1280, 800}, {QLocale::German, 1280, 800}, {QLocale::Arabic, 1280, 800},
                 {QLocale::English, 700, 800},  {QLocale::German, 700, 800},  {QLocale::Arabic, 700, 800}};
    for (const auto& c : cases) {
        const std::string label = QLocale(c.language).name().toStdString() + " " + std::to_string(c.width);
        QLocale::setDefault(QLocale(c.language));
        QApplication::setLayoutDirection(c.language == QLocale::Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(c.width, c.height);
        CheckoutPaymentDialog* dialog = open(100, {"cash", "card", "Bank transfer"});
        // Layout work is partly posted as events, and handling one round can post another, so
        // sizes are read after a few rounds.
        const auto settled = [&] {
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
        };
        settled();
        // The width with one method is the reference: neither turning the split on nor adding a
        // third line may change it.
        const int singleWidth = dialog->width();
        dialog->setSplitEnabled(true);
        settled();
        EXPECT_EQ(dialog->width(), singleWidth) << label;
        dialog->addSplitLine();
        settled();
        EXPECT_EQ(dialog->width(), singleWidth) << label;
        // Both window widths give the same limit, min(480, 1240) and min(480, 660), which is 480.
        // The height limit is 800 - 56 = 744.
        EXPECT_LE(dialog->width(), std::min(480, c.width - 40)) << label;
        EXPECT_LE(dialog->height(), c.height - 56) << label;

        // Shown means inside the dialog and inside what the body shows, without scrolling.
        const auto shownWhole = [&](QWidget* w) {
            QRect area = dialog->rect();
            for (QWidget* up = w->parentWidget(); up && up != dialog; up = up->parentWidget())
                if (up->objectName() == QLatin1String("qt_scrollarea_viewport"))
                    area &= QRect(up->mapTo(dialog, QPoint()), up->size());
            return area.contains(QRect(w->mapTo(dialog, QPoint()), w->size()));
        };
        // Filters by visibility because an object name may also be on parts that are hidden at the
        // moment; without this the counts below would include them.
        const auto visible = [&](const char* name) {
            QList<QWidget*> found;
            for (QWidget* w : dialog->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisibleTo(dialog)) found << w;
            return found;
        };
        for (const char* name : {"checkoutSplitBanner", "checkoutCreditBanner", "checkoutBalanceLast",
                                 "checkoutAddSplit", "checkoutConfirm", "checkoutSplitStatus"}) {
            const QList<QWidget*> found = visible(name);
            // Exactly one is required, since none means the part is missing and two would mean it
            // is shown twice.
            ASSERT_EQ(found.size(), 1) << label << " " << name;
            EXPECT_TRUE(shownWhole(found[0])) << label << " " << name;
        }
        // A button's text is never cut.
        auto* balance = visible("checkoutBalanceLast").value(0);
        // The size hint is the room the button asks for with its text, so a narrower button could
        // cut it.
        EXPECT_GE(balance->width(), balance->sizeHint().width()) << label;

        const QList<QWidget*> lines = visible("checkoutSplitLine");
        // Two lines come from turning the split on and the third from addSplitLine().
        ASSERT_EQ(lines.size(), 3) << label;
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(shownWhole(lines[i])) << label << " line " << i;
            // A line squeezed below its size hint may still lie wholly inside the dialog, so its
            // height is checked on its own.
            EXPECT_GE(lines[i]->height(), lines[i]->sizeHint().height()) << label << " line " << i;
            // Direct children only: geometry() is relative to a widget's parent, so it can be
            // compared with the line's own rectangle only for them.
            for (QWidget* part : lines[i]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (part->isVisibleTo(dialog))
                    EXPECT_TRUE(lines[i]->rect().contains(part->geometry())) << label << " line " << i;
            // Rectangles are mapped to the dialog so that they share one coordinate system. Lines
            // that merely touch do not intersect and pass.
            if (i > 0) {
                const QRect above(lines[i - 1]->mapTo(dialog, QPoint()), lines[i - 1]->size());
                const QRect here(lines[i]->mapTo(dialog, QPoint()), lines[i]->size());
                EXPECT_FALSE(above.intersects(here)) << label << " line " << i;
            }
        }
        if (const QString dir = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR"); !dir.isEmpty())
            dialog->grab().save(
                dir + QStringLiteral("/checkout_fit_%1_%2.png").arg(QLocale(c.language).name()).arg(c.width));
        dialog->close();
    }
}

// The options sit on the dialog's own surface, not on a band of the window colour.
TEST_F(CheckoutDialogTest, TheOptionsShowTheDialogsSurfaceBehindThem) {
    CheckoutPaymentDialog* dialog = open(100);
    QApplication::processEvents();
    auto* body = dialog->findChild<QScrollArea*>(QStringLiteral("checkoutBody"));
    ASSERT_NE(body, nullptr);
    // The scrolled widget inside the body; its coordinates differ from the body's and have to be
    // mapped to the dialog before a pixel is read.
    QWidget* holder = body->widget();
    // A point of the body that no part paints: only plain containers over it.
    QPoint gap(-1, -1);
    // Walks down the middle column and stops at the first free point. A point counts as free when
    // no child is there, or when the child is a plain QWidget, not a subclass, that does not fill
    // its own background.
    for (int y = 0; y < holder->height() && gap.y() < 0; ++y) {
        const QWidget* over = holder->childAt(holder->width() / 2, y);
        if (!over || (over->metaObject() == &QWidget::staticMetaObject && !over->autoFillBackground()))
            gap = QPoint(holder->width() / 2, y);
    }
    // With no free point, gap.y() is still -1 and the colour comparison would read a pixel outside
    // the body.
    ASSERT_GE(gap.y(), 0);
    const QImage shot = dialog->grab().toImage();
    // pixelColor() takes image pixels, so these dialog coordinates fit the picture at a device
    // pixel ratio of 1.
    const QPoint inBody = holder->mapTo(dialog, gap);
    // Four pixels to the left of the body is the dialog's own surface, which serves as the
    // expected colour, so no colour value is written down here and a change of theme does not
    // break the test.
    const QPoint beside = body->mapTo(dialog, QPoint(-4, body->height() / 2));
    EXPECT_EQ(shot.pixelColor(inBody).name(), shot.pixelColor(beside).name());
}

// A checkout kept for the next sale carries nothing of the last one over:
// not its customer, credit or split, nor the place it was shown at, nor
// where its keys were.
TEST_F(CheckoutDialogTest, AReusedDialogStartsTheNextSaleAfresh) {
    business.allowCreditSales = true;
    const CustomerEntity ann = addCustomer("Ann");
    const QPointer<CheckoutPaymentDialog> dialog = open(100);
    // Overrides what open() set: this dialog must survive submit() to be used for a second sale.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // The customer is set before credit, because turning credit on without one opens the customer
    // picker and leaves credit off.
    dialog->setCustomer(ann);
    dialog->setCreditSale(true);
    dialog->setPaidNow(40);
    auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("checkoutConfirm"));
    ASSERT_TRUE(confirm);
    // Leaves the keys somewhere other than the confirm button, so the later focus check shows that
    // they were really moved back.
    dialog->findChild<QWidget*>(QStringLiteral("checkoutCustomerRow"))->setFocus();
    dialog->submit();
    ASSERT_TRUE(dialog->result());

    // The window moves while the dialog is closed. A dialog that kept its last position would then
    // be off centre in the check below.
    window.setGeometry(60, 40, 700, 540);
    CartState next;
    next.lines = {{"p2", "Bread", 2.5, 3}};
    // One method more than before and another total, 3 x 2.50 = 7.50, so tiles or amounts left
    // from the last sale would show.
    dialog->startSale(business, {"cash", "card", "momo"}, next);
    // The old result must be gone before the dialog opens again, or a caller could take the last
    // sale's payment for this one.
    EXPECT_FALSE(dialog->result());
    EXPECT_DOUBLE_EQ(dialog->total(), 7.5);
    EXPECT_FALSE(dialog->customer());
    EXPECT_FALSE(dialog->isCreditSale());
    EXPECT_FALSE(dialog->isSplitEnabled());
    EXPECT_EQ(dialog->selectedMethod(), "cash");
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("checkoutTotal"))->text().contains("$7.50"));

    dialog->open();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Counts visible tiles only, so tiles of the earlier method list do not matter if they still
    // exist but are hidden.
    int tiles = 0;
    for (QAbstractButton* tile : dialog->findChildren<QAbstractButton*>(QStringLiteral("checkoutMethodTile")))
        tiles += tile->isVisible() ? 1 : 0;
    EXPECT_EQ(tiles, 3);
    const QPoint offset = dialog->geometry().center() - window.geometry().center();
    EXPECT_LE(std::abs(offset.x()), 2);
    EXPECT_LE(std::abs(offset.y()), 2);
    EXPECT_EQ(dialog->focusWidget(), confirm) << "the keys start on the sale, as at the first one";
    dialog->submit();
    ASSERT_TRUE(dialog->result());
    EXPECT_EQ(dialog->result()->saleType, "cash");
    ASSERT_EQ(dialog->result()->payments.size(), 1);
    EXPECT_DOUBLE_EQ(dialog->result()->payments[0].amount, 7.5);
    EXPECT_FALSE(dialog->result()->customerId);
    // Deletion on close was turned off above, so the test deletes the dialog itself. If an ASSERT
    // leaves earlier, the parent window still does it.
    delete dialog.data();
}

// A split needs a second method, so the request is ignored without an error, and submitting pays
// the full 12.50 with the one there is.
TEST_F(CheckoutDialogTest, OneMethodCannotSplitAndSingleModePaysTheTotal) {
    CheckoutPaymentDialog* dialog = open(12.5, {"Cash"});
    EXPECT_EQ(dialog->selectedMethod(), "Cash");
    dialog->setSplitEnabled(true);
    EXPECT_FALSE(dialog->isSplitEnabled());
    auto* tile = dialog->findChild<QAbstractButton*>(QStringLiteral("checkoutMethodTile"));
    ASSERT_NE(tile, nullptr);
    // An untranslated word and the built-in one look alike here in English; the stored name "Cash"
    // is what the payment records below.
    EXPECT_EQ(tile->text(), "Cash");
    dialog->submit();
    ASSERT_TRUE(dialog->result());
    ASSERT_EQ(dialog->result()->payments.size(), 1);
    EXPECT_EQ(dialog->result()->payments[0].methodName, "Cash");
    EXPECT_DOUBLE_EQ(dialog->result()->payments[0].amount, 12.5);
    EXPECT_EQ(dialog->result()->saleType, "cash");
    EXPECT_FALSE(dialog->result()->customerId);
}

// Turning credit on with no customer opens a picker and leaves credit off until someone is chosen.
// The walk-in customer does not qualify: credit stays off and no customer is recorded.
TEST_F(CheckoutDialogTest, CreditWithoutACustomerAsksForOneAndTheWalkInLeavesItOff) {
    business.allowCreditSales = true;
    const CustomerEntity ann = addCustomer("Ann");
    CheckoutPaymentDialog* dialog = open(100);

    dialog->setCreditSale(true);
    ASSERT_NE(dialog->creditPicker(), nullptr);
    EXPECT_FALSE(dialog->isCreditSale());
    // The picker's signal is emitted directly, so this checks what the dialog does with a choice
    // and not the clicks that lead to one.
    emit dialog->creditPicker()->chosen(walkIn());
    EXPECT_FALSE(dialog->isCreditSale());
    EXPECT_FALSE(dialog->customer());

    // Credit was left off, so asking again must bring up a picker again; the earlier choice must
    // not block it.
    dialog->setCreditSale(true);
    ASSERT_NE(dialog->creditPicker(), nullptr);
    emit dialog->creditPicker()->chosen(ann);
    EXPECT_TRUE(dialog->isCreditSale());
    dialog->setPaidNow(40);
    dialog->setCreditPayMethod("card");
    dialog->submit();
    ASSERT_TRUE(dialog->result());
    // Of 100, 40 is paid by card and 60 goes on credit, so both parts appear in the label, while
    // paidAmount holds the 40 alone.
    EXPECT_EQ(dialog->result()->methodLabel, "card + Credit");
    EXPECT_EQ(dialog->result()->customerId, ann.id);
    EXPECT_DOUBLE_EQ(dialog->result()->paidAmount, 40);
}

// Clicks on the credit switch wait for a turn of the loop, so a double click
// reaches the dialog as two toggles while the customer sheet the first one
// opened is still up. However the sheet then goes, nothing crashes and the
// switch and the button show what the sale is. The last toggle wins: a sheet
// it outdated still selects the customer it closes with, but no longer turns
// credit on.
TEST_F(CheckoutDialogTest, TogglesQueuedBehindTheCustomerSheetLeaveTheSwitchShowingTheSale) {
    business.allowCreditSales = true;
    const CustomerEntity ann = addCustomer("Ann");
    enum class End { escape, scrimClick, annPicked };
    const struct {
        const char* name;
        int toggles; // clicks on the switch, handled together
        End end;
        // Depends on how the sheet ends as well as on the toggles. With Ann picked, one or three
        // toggles end on "on" and two end on "off"; with the sheet dismissed there is no customer,
        // so credit is off after any of these counts.
        bool credit;
        bool annSelected;
    } cases[] = {
        {"one toggle, Escape", 1, End::escape, false, false},
        {"two toggles, Escape", 2, End::escape, false, false},
        {"two toggles, a click on the dimmed area", 2, End::scrimClick, false, false},
        {"three toggles, Escape", 3, End::escape, false, false},
        {"one toggle, Ann picked", 1, End::annPicked, true, true},
        {"two toggles, Ann picked", 2, End::annPicked, false, true},
        {"three toggles, Ann picked", 3, End::annPicked, true, true},
    };
    // Finds the switch row the user can see and returns null if there is none. It is called again
    // after the sheet has gone, since the row shown then need not be the one clicked before.
    const auto shownCreditSwitch = [](CheckoutPaymentDialog& dialog) -> AppSwitchRow* {
        for (auto* row : dialog.findChildren<AppSwitchRow*>(QStringLiteral("checkoutCreditBanner")))
            if (row->isVisible()) return row;
        return nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CheckoutPaymentDialog> dialog = open(100);
        // open() waits for some first value, which may not hold Ann yet. Two entries means the
        // walk-in and Ann are both there to pick from.
        ASSERT_TRUE(waitUntil([&] {
            return scope[customersForBusinessProvider](businessId)->value().valueOr({}).size() == 2;
        }));
        // Keyboard focus needs an active window, and the Escape case sends its key to whatever has
        // the focus.
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
        AppSwitchRow* credit = shownCreditSwitch(*dialog);
        ASSERT_NE(credit, nullptr);
        // No events are handled between the clicks, so their queued effects all run together in
        // the processEvents() call below.
        for (int i = 0; i < c.toggles; ++i)
            QTest::mouseClick(credit, Qt::LeftButton);
        QCoreApplication::processEvents();
        const QList<AppBottomSheet*> sheets = dialog->findChildren<AppBottomSheet*>();
        ASSERT_EQ(sheets.size(), 1) << "one sheet asks, however often toggled";
        QPointer<AppBottomSheet> sheet = sheets.front();
        switch (c.end) {
        case End::escape: {
            QWidget* keys = dialog->focusWidget();
            // The sheet must hold the focus itself or through one of its parts; otherwise Escape
            // would go to the checkout and close that.
            ASSERT_TRUE(keys == sheet || sheet->isAncestorOf(keys));
            QTest::keyClick(keys, Qt::Key_Escape);
            break;
        }
        case End::scrimClick:
            // sheetRect() is the panel within the dimmed overlay. Its top must be above 0 for
            // there to be a dimmed strip over it, and the click lands halfway up that strip.
            ASSERT_GT(sheet->sheetRect().top(), 0);
            QTest::mouseClick(sheet, Qt::LeftButton, {},
                              QPoint(sheet->width() / 2, sheet->sheetRect().top() / 2));
            break;
        case End::annPicked: {
            QAbstractButton* tile = nullptr;
            for (auto* t : sheet->findChildren<QAbstractButton*>(QStringLiteral("customerTile")))
                if (t->accessibleName() == ann.name) tile = t;
            ASSERT_NE(tile, nullptr);
            QTest::mouseClick(tile, Qt::LeftButton);
            break;
        }
        }
        // Closing the sheet leaves a deferred delete behind, which is carried out here so that the
        // wait for `sheet` to become null can end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(waitUntil([&] { return !sheet; }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog);

        EXPECT_EQ(dialog->isCreditSale(), c.credit);
        // Both sides are plain booleans, so this also fails when a customer is selected although
        // none should be.
        EXPECT_EQ(dialog->customer() && dialog->customer()->id == ann.id, c.annSelected);
        credit = shownCreditSwitch(*dialog);
        ASSERT_NE(credit, nullptr);
        EXPECT_EQ(credit->isChecked(), c.credit);
        EXPECT_EQ(dialog->confirmButton()->text(), c.credit ? "Complete credit sale" : "Complete sale");
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// With a real customer already set, credit turns on at once with no picker. Changing to the
// walk-in customer then takes credit off again and leaves an ordinary sale that can be confirmed.
TEST_F(CheckoutDialogTest, ChoosingTheWalkInWhileOnCreditSwitchesCreditOff) {
    business.allowCreditSales = true;
    const CustomerEntity ann = addCustomer("Ann");
    CheckoutPaymentDialog* dialog = open(100);
    dialog->setCustomer(ann);
    dialog->setCreditSale(true);
    EXPECT_TRUE(dialog->isCreditSale());
    EXPECT_FALSE(dialog->isSplitEnabled());
    dialog->setPaidNow(500); // clamped to the total
    EXPECT_DOUBLE_EQ(dialog->paidNow(), 100);
    dialog->setCustomer(walkIn());
    EXPECT_FALSE(dialog->isCreditSale());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
}

} // namespace

namespace {

// One key as a cashier presses it, or a scanner's burst, on `keys`.
void pressOn(QWidget* keys, SheetKey key, FakeScheduler& scheduler, quint64& pressedAt) {
    // Separates this key from the text typed just before it, which could otherwise be counted as
    // part of the same burst.
    scheduler.advance(KeyBurst::kGap);
    pressSheetKey(keys, key, QStringLiteral("2001"), pressedAt);
}

} // namespace

// The customer sheet over the checkout takes every key pressed in it: the
// dialog under it never completes the sale, whatever part of the sheet holds
// the keys. Return in quick add is "Add & select"; Space on a highlighted
// customer picks it. The sale then confirmed is the one the dialog shows.
TEST_F(CheckoutDialogTest, KeysInTheCustomerSheetNeverReachTheCheckoutUnderIt) {
    business.allowCreditSales = true;
    const CustomerEntity ann = addCustomer("Ann");
    // byCreditSwitch starts with no customer and credit off, so choosing someone in the sheet also
    // turns credit on. byRowOnCreditForAnn starts with both set, so the sheet has nothing to add.
    enum class Opened { byCreditSwitch, byRowOnCreditForAnn };
    enum class Keys { sheet, search, quickAddName, quickAddPhone, annTile };
    struct Shown {
        bool credit;
        QString customer; // empty: none
    };
    const struct {
        const char* name;
        Opened opened;
        Keys keys;
        // What the dialog shows after the key and, once the sheet is closed
        // with Escape if still open, what the confirmed sale records.
        std::function<Shown(SheetKey)> shown;
    } cases[] = {
        {"credit switched on, the sheet as opened", Opened::byCreditSwitch, Keys::sheet,
         [](SheetKey) {
             return Shown{false, {}};
         }},
        {"credit switched on, a name typed in the search", Opened::byCreditSwitch, Keys::search,
         [](SheetKey) {
             return Shown{false, {}};
         }},
        {"credit switched on, a name typed in quick add", Opened::byCreditSwitch, Keys::quickAddName,
         [](SheetKey key) {
             // Only the two Enter keys save the new customer. With the other keys nothing is
             // chosen, the sheet is dismissed and credit stays off.
             const bool adds = key == SheetKey::returnKey || key == SheetKey::keypadEnter;
             return adds ? Shown{true, "Zed"} : Shown{false, {}};
         }},
        {"credit switched on, a phone typed in quick add", Opened::byCreditSwitch, Keys::quickAddPhone,
         [](SheetKey key) {
             const bool adds = key == SheetKey::returnKey || key == SheetKey::keypadEnter;
             return adds ? Shown{true, "Zed"} : Shown{false, {}};
         }},
        {"credit switched on, a customer highlighted", Opened::byCreditSwitch, Keys::annTile,
         [](SheetKey key) {
             // Space presses the focused tile and picks Ann. Return does not, and must not fall
             // through to the checkout's confirm button either.
             return key == SheetKey::space ? Shown{true, "Ann"} : Shown{false, {}};
         }},
        {"credit on for Ann, the sheet opened from the customer row", Opened::byRowOnCreditForAnn,
         Keys::sheet,
         [](SheetKey) {
             return Shown{true, "Ann"};
         }},
        {"credit on for Ann, a customer highlighted", Opened::byRowOnCreditForAnn, Keys::annTile,
         [](SheetKey) {
             // The same for any key: picking Ann again or leaving the sheet without a choice both
             // end with credit on for Ann.
             return Shown{true, "Ann"};
         }},
    };
    quint64 pressedAt = 1'000'000;
    QStringList added; // the customers quick add attached
    for (const auto& c : cases) {
        for (const SheetKey key : kSheetKeys) {
            SCOPED_TRACE(std::string(c.name) + ", " + keyName(key));
            AppSnackBar::dismiss(AppSnackBar::current());
            QPointer<CheckoutPaymentDialog> dialog = open(100);
            // Waits for Ann by name and not by the length of the list, because quick add leaves
            // its new customers in the store and the list grows from case to case.
            ASSERT_TRUE(waitUntil([&] {
                const QList<CustomerEntity> all =
                    scope[customersForBusinessProvider](businessId)->value().valueOr({});
                return std::any_of(all.begin(), all.end(),
                                   [](const CustomerEntity& c) { return c.name == "Ann"; });
            }));
            QApplication::setActiveWindow(dialog);
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == dialog; }));
            if (c.opened == Opened::byCreditSwitch) {
                dialog->setCreditSale(true);
            } else {
                // The customer comes first, so that credit turns on directly and the one sheet
                // opened is that of the row clicked below.
                dialog->setCustomer(ann);
                dialog->setCreditSale(true);
                ASSERT_TRUE(dialog->isCreditSale());
                QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("checkoutCustomerRow")),
                                  Qt::LeftButton);
            }
            QCoreApplication::processEvents();
            const QList<AppBottomSheet*> sheets = dialog->findChildren<AppBottomSheet*>();
            ASSERT_EQ(sheets.size(), 1);
            QPointer<AppBottomSheet> sheet = sheets.front();
            QWidget* keys = sheet;
            const auto part = [&](const char* name) {
                return sheet->findChild<QLineEdit*>(QLatin1String(name));
            };
            switch (c.keys) {
            case Keys::sheet:
                break;
            case Keys::search:
                keys = part("customerSearch");
                keys->setFocus(Qt::MouseFocusReason);
                QTest::keyClicks(keys, "An");
                break;
            case Keys::quickAddName:
            case Keys::quickAddPhone:
                QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("customerQuickAddToggle")),
                                  Qt::LeftButton);
                // The name is typed in the phone case too, so a customer saved from either field
                // is called "Zed". No focus is set on the name field: the check before the key is
                // pressed requires that opening quick add has put it there.
                QTest::keyClicks(part("customerQuickAddName"), "Zed");
                keys = part("customerQuickAddName");
                if (c.keys == Keys::quickAddPhone) {
                    keys = part("customerQuickAddPhone");
                    keys->setFocus(Qt::TabFocusReason);
                    QTest::keyClicks(keys, "555");
                }
                break;
            case Keys::annTile:
                for (auto* tile : sheet->findChildren<QAbstractButton*>(QStringLiteral("customerTile")))
                    if (tile->accessibleName() == ann.name) keys = tile;
                // `keys` still points at the sheet when no tile carries Ann's name, so this
                // catches a missing tile.
                ASSERT_NE(keys, sheet.data());
                keys->setFocus(Qt::TabFocusReason);
                break;
            }
            // The key is about to be sent straight to this widget, which proves something only if
            // a real key press would go there too.
            ASSERT_TRUE(keys == dialog->focusWidget()) << "the keys are on " << dialog->focusWidget();

            pressOn(keys, key, scheduler, pressedAt);
            // When a customer is expected after a start from the credit switch, the key itself
            // must close the sheet, so that is waited for. In the cases opened from the row Ann is
            // expected whatever the key does, so the sheet may well still be open.
            const Shown shown = c.shown(key);
            // A quick add closes the sheet once the customer is saved and read back.
            if (!shown.customer.isEmpty() && !(c.opened == Opened::byRowOnCreditForAnn))
                EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
            QCoreApplication::processEvents();
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_FALSE(dialog->result()) << "the checkout under the sheet completed the sale";
            // After such a failure the remaining steps would act on a finished sale, so this
            // combination is cleaned up and the next one still runs.
            if (dialog->result() || !dialog->isVisible()) {
                dialog->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                continue;
            }
            // Dismisses a sheet that the key left open. This must not change the customer or the
            // credit, which are compared right after.
            if (sheet && sheet->isVisible()) QTest::keyClick(sheet, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog->isCreditSale(), shown.credit);
            EXPECT_EQ(dialog->customer() ? dialog->customer()->name : QString(), shown.customer);

            const std::optional<CustomerEntity> customer = dialog->customer();
            std::optional<CheckoutPaymentResult> confirmed;
            // Takes the result at the moment the dialog is accepted, so it can be checked even if
            // the dialog is deleted after the click.
            QObject::connect(dialog, &QDialog::accepted, [&] { confirmed = dialog->result(); });
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            ASSERT_TRUE(confirmed);
            EXPECT_EQ(confirmed->saleType, shown.credit ? "credit" : "cash");
            // Compares optionals, so a sale without a customer must record none, and not an empty
            // id.
            EXPECT_EQ(confirmed->customerId, customer ? std::optional(customer->id) : std::nullopt);
            // Two quick add starting points times two adding keys make four ids. The set below
            // drops repeats, so a customer reused between runs would bring the count under four.
            if (customer && customer->name == "Zed") added << customer->id;
            // The sale has closed the dialog, and it may already be deleted.
            if (!dialog) continue;
            dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Each Return or Enter in quick add saved a customer of its own.
    EXPECT_EQ(QSet<QString>(added.begin(), added.end()).size(), 4);
}
