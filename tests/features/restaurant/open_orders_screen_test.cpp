/*
 * Tests the open orders screen together with the dialog that takes payment for an order. The
 * fixture writes real orders through the sales repository, opens the screen as a chosen staff
 * member and polls until the live lists have settled. Closing an order runs from the card's button
 * through the pay dialog to the receipt sheet, and the order's stored state is then read back to
 * prove the result. Several tests compare widget pointers before and after a change to see which
 * cards were rebuilt. Changes made behind the repository's back use SQL, before the screen opens
 * or followed by a table notification.
 */
#include "features/restaurant/presentation/open_orders_screen.h"

#include "core/widgets/app_list_view.h"
#include "core/widgets/app_snack_bar.h"
#include "features/payments/payments_providers.h"
#include "features/restaurant/restaurant_providers.h"
#include "features/sales/pos_fixture.h"
#include "features/sales/presentation/balance_payment.h"
#include "features/sales/presentation/clear_balance_dialog.h"
#include "features/sales/presentation/sale_receipt_sheet.h"
#include "features/shell/presentation/shell_session.h"
#include "support/shown_widgets.h"
#include "support/timed_keys.h"
#include "support/toast_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace quorvane;
using namespace quorvane::test;

namespace {

TEST(OpenOrdersLayout, GridAndBadgeFollowWidthAndCount) {
    struct Case {
        int width;
        int columns;
        int margin;
    };
    // Widths come in pairs around the steps at 720 and 1200. The margin grows from 16 to 24
    // together with the second column and stays there for the third.
    for (const Case c : {Case{719, 1, 16}, Case{720, 2, 24}, Case{1199, 2, 24}, Case{1200, 3, 24}}) {
        const OpenOrdersGridLayout layout = openOrdersGridLayoutFor(c.width);
        EXPECT_EQ(layout.columns, c.columns) << c.width;
        EXPECT_EQ(layout.sideMargin, c.margin) << c.width;
    }
    // Zero gives no text at all, not "0", which is how the badge disappears. 99 is the last count
    // shown exactly.
    EXPECT_EQ(openOrdersBadgeText(0), std::nullopt);
    EXPECT_EQ(openOrdersBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(openOrdersBadgeText(100), QStringLiteral("99+"));
}

TEST(FilterOpenOrdersForUser, KeepsOnlyTheUsersOrdersOrAllWithoutOne) {
    SaleEntity mine, theirs, nobodys;
    mine.id = "1";
    mine.userId = QStringLiteral("w1");
    theirs.id = "2";
    theirs.userId = QStringLiteral("w2");
    // Has no user id, so it is left out for any given user but is still counted when no user is
    // given.
    nobodys.id = "3";
    const QList<SaleEntity> all{mine, theirs, nobodys};
    EXPECT_EQ(filterOpenOrdersForUser(all, std::nullopt).size(), 3);
    const auto own = filterOpenOrdersForUser(all, QStringLiteral("w1"));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].id, "1");
}

// The staff member is a plain field and is read anew on each call, so a test can change who is
// signed in while a screen is open.
class SwitchableSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override {
        return staff ? std::optional<QString>(staff->businessId) : std::nullopt;
    }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

class OpenOrdersTest : public PosTest {
protected:
    OpenOrdersTest()
        : PosTest(AppConfig::restaurant()) {}

    // The base set-up comes first, because the staff added here are attached to its business.
    void SetUp() override {
        PosTest::SetUp();
        waiter = addStaff(businessId, QStringLiteral("Wendy"), QStringLiteral("2222"), StaffRole::waiter);
        other = addStaff(businessId, QStringLiteral("Omar"), QStringLiteral("3333"), StaffRole::waiter);
        cashier = addStaff(businessId, QStringLiteral("Cass"), QStringLiteral("4444"), StaffRole::cashier);
        soup = addProduct({.name = QStringLiteral("Soup"), .price = 4.00});
        tea = addProduct({.name = QStringLiteral("Tea"), .price = 1.50});
    }

    // Each order stands at Table 1, so tests that need to tell orders apart do so by other means.
    // The call waits for the write and returns the sale id.
    QString order(const QList<CartLine>& lines, std::optional<QString> userId) {
        return scope[salesRepositoryProvider]
            .read()
            ->createOpenOrder({.businessId = businessId,
                               .blockSaleWhenOutOfStock = false,
                               .lines = lines,
                               .tableName = QStringLiteral("Table 1"),
                               .tableNumber = 1,
                               .userId = userId})
            .result();
    }

    // Flows still waiting on the receipt sheet or a dialog are let finish.
    void TearDown() override {
        for (auto* open : window.findChildren<SaleReceiptSheet*>())
            emit open->closeRequested();
        // Rejected rather than accepted, so that no payment starts while the test is being taken
        // down.
        for (auto* open : window.findChildren<QDialog*>())
            open->reject();
        // The short wait lets the released flows run to their end. Deferred deletions are then
        // carried out before the base class takes down what those flows use.
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PosTest::TearDown();
    }

    // The staff member is set before the screen is built. Each call makes a new screen, so a test
    // that opens again deletes the old one first.
    void open(const StaffEntity& staff, int width = 1280) {
        session.staff = staff;
        window.resize(width, 800);
        screen = new OpenOrdersScreen(scope, session, {}, &window);
        screen->resize(window.size());
        // A screen made again in a window already on show shows by itself only when told.
        screen->show();
        window.show();
        // A failed ASSERT leaves this method but not the test that called it.
        ASSERT_TRUE(
            waitUntil([&] { return screen->bodyName() != "loading" && screen->bodyName() != "noBusiness"; }));
    }

    // The previews of one order once they arrive.
    QList<OpenOrderLinePreview> previews(const QString& saleId) {
        // The watch is kept in a local for as long as its value is needed. The value is null until
        // data arrives, and a timeout ends in an empty list instead of a null being followed.
        auto watch = scope[openOrderLinePreviewsProvider].watch(saleId);
        EXPECT_TRUE(waitUntil([&] { return watch.value().usableValue() != nullptr; }));
        return watch.value().usableValue() ? *watch.value().usableValue() : QList<OpenOrderLinePreview>();
    }

    // Gives whichever pay dialog is found first under the window, so an earlier one has to be gone
    // before the next is looked for. After a timeout the result may be null, which callers check.
    ClearBalanceDialog* payDialog() {
        ClearBalanceDialog* found = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] { return (found = window.findChild<ClearBalanceDialog*>()) && found->isVisible(); }));
        return found;
    }
    // Presses the first order's "Close sale" once it shows: its pay dialog.
    ClearBalanceDialog* closeFirstOrder() {
        QAbstractButton* close = nullptr;
        // Waits for the button as well, since a newly written order takes a moment to get its
        // card. No button in time gives null.
        if (!waitUntil([&] { return (close = shown<QAbstractButton>(screen, "openOrderClose").value(0)); }))
            return nullptr;
        QTest::mouseClick(close, Qt::LeftButton);
        return payDialog();
    }

    StaffEntity waiter, other, cashier;
    QString soup, tea;
    SwitchableSession session;
    // The screen is a child of this window, which is destroyed before the session declared above
    // it.
    QWidget window;
    OpenOrdersScreen* screen = nullptr;
};

TEST_F(OpenOrdersTest, AWaiterSeesOwnOrdersACashierAllAndNoOrdersHideTheBadge) {
    order({{soup, "Soup", 4.0, 1}}, waiter.id);
    order({{tea, "Tea", 1.5, 1}}, other.id);
    open(waiter);
    ASSERT_TRUE(waitUntil([&] { return screen->cardTitles().size() == 1; }));
    EXPECT_EQ(screen->badgeText(), QStringLiteral("1"));
    // Deleted before the next open, which would otherwise leave the waiter's screen in the window
    // next to the cashier's.
    delete screen;
    open(cashier);
    ASSERT_TRUE(waitUntil([&] { return screen->cardTitles().size() == 2; }));
    EXPECT_EQ(screen->badgeText(), QStringLiteral("2"));
    delete screen;
    // This staff member was not added to the database. The session hands over the id, for which
    // there are no orders, so the list is empty and the badge has no text.
    open(StaffEntity{QStringLiteral("new"), businessId, QStringLiteral("New"), StaffRole::waiter, true});
    EXPECT_EQ(screen->bodyName(), "empty");
    EXPECT_EQ(screen->badgeText(), std::nullopt);
}

TEST_F(OpenOrdersTest, ABusyFloorMakesOnlyTheCardsOnScreenAndScrollsToEveryOrder) {
    constexpr int kOrders = 60;
    for (int i = 0; i < kOrders; ++i) {
        // A minute apart, so that no two orders share a time and the sort order is fixed.
        clock.set(clock.now().addSecs(60));
        order({{soup, "Soup", 4.0, 1}}, waiter.id);
    }
    open(cashier);
    ASSERT_TRUE(waitUntil([&] { return screen->cardTitles().size() == kOrders; }));
    auto* list = screen->findChild<AppListView*>(QStringLiteral("openOrdersList"));
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    // Each card watches its own lines: only the few on screen do.
    const auto made = [&] {
        // findChildren also counts hidden widgets, so cards that were made but are out of sight
        // would show up in this number.
        return int(list->findChildren<QWidget*>(QStringLiteral("openOrderCard")).size());
    };
    EXPECT_GT(made(), 0);
    EXPECT_LT(made(), 25);
    list->scrollToRow(kOrders - 1);
    QCoreApplication::processEvents();
    QWidget* last = list->rowWidget(kOrders - 1);
    ASSERT_NE(last, nullptr);
    // cardTitles covers all 60 orders while just a few widgets exist. Comparing the two shows that
    // the last row's widget carries the last order's data.
    EXPECT_EQ(last->findChild<QLabel*>(QStringLiteral("openOrderTitle"))->text(),
              screen->cardTitles().last());
    EXPECT_LT(made(), 25);
}

// An order coming or going makes or drops its own card only: the cards of
// the orders that stayed are not made again (with their line watches).
TEST_F(OpenOrdersTest, AnOrderComingOrGoingLeavesTheOtherCardsAsTheyAre) {
    order({{soup, "Soup", 4.0, 1}}, waiter.id);
    clock.set(clock.now().addSecs(60));
    order({{tea, "Tea", 1.5, 1}}, waiter.id);
    open(cashier);
    ASSERT_TRUE(waitUntil([&] { return screen->cardTitles().size() == 2; }));
    auto* list = screen->findChild<AppListView*>(QStringLiteral("openOrdersList"));
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    // Keyed by title and not by row, because an order coming or going can shift the row of the
    // others. If two cards shared a title, the size checks below would fail.
    const auto cardsByTitle = [&] {
        QHash<QString, QWidget*> cards;
        for (QWidget* card : list->rowWidgets())
            cards.insert(card->findChild<QLabel*>(QStringLiteral("openOrderTitle"))->text(), card);
        return cards;
    };
    const QHash<QString, QWidget*> before = cardsByTitle();
    ASSERT_EQ(before.size(), 2);
    // Their lines too: each order written reads every order's lines again.
    QList<QPointer<QWidget>> lines;
    // Lines load after their cards, so the list is collected again on each poll. Two orders with
    // one line each make two lines.
    ASSERT_TRUE(waitUntil([&] {
        lines.clear();
        for (QWidget* card : before)
            for (QWidget* line : card->findChildren<QWidget*>(QStringLiteral("openOrderLine")))
                lines << line;
        return lines.size() == 2;
    }));

    clock.set(clock.now().addSecs(60));
    const QString third = order({{soup, "Soup", 4.0, 2}}, waiter.id);
    ASSERT_TRUE(waitUntil([&] { return cardsByTitle().size() == 3; }));
    // Gives an unwanted rebuild time to happen. The deferred deletions after it turn the pointers
    // to any replaced line null, so the checks below can notice.
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QHash<QString, QWidget*> after = cardsByTitle();
    // The same pointer means the same card was kept. A title that has gone missing gives null and
    // fails as well.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key());
    for (const QPointer<QWidget>& line : lines)
        EXPECT_TRUE(line) << "a line of an order that did not change was made again";

    // Pays the third order in full, two soups at 4.00 making 8.00, and waits for the write before
    // looking at the cards.
    scope[salesRepositoryProvider]
        .read()
        ->closeOpenOrder(businessId, {{QStringLiteral("Cash"), 8.00}}, third, cashier.id)
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return cardsByTitle().size() == 2; }));
    // Taken again, because the earlier map still holds the closed order's card.
    after = cardsByTitle();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key());
}

TEST_F(OpenOrdersTest, NumberAndLineNamesStartOnTheReadingSide) {
    order({{soup, "Soup", 4.0, 1}}, waiter.id);
    const std::pair<Qt::LayoutDirection, Qt::Alignment> cases[] = {
        {Qt::LeftToRight, Qt::AlignLeft},
        {Qt::RightToLeft, Qt::AlignRight},
    };
    for (const auto& [direction, side] : cases) {
        window.setLayoutDirection(direction);
        open(waiter);
        QLabel* name = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (name = screen->findChild<QLabel*>("openOrderLineName")); }));
        for (QLabel* label : {screen->findChild<QLabel*>("openOrderTitle"), name}) {
            ASSERT_NE(label, nullptr);
            // Qt mirrors left and right in right-to-left widgets unless AlignAbsolute is set, so
            // both sides are expected with the flag.
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, side | Qt::AlignAbsolute)
                << label->objectName().toStdString() << " " << direction;
        }
        delete screen;
    }
}

// German labels are longer than the English ones the 360 px rule was made
// for: on three columns at 1366 px they were cut to "Artikel hinzuf…" and
// "Verkauf abschli…". Every label stays whole at every width; English keeps
// the amount and the buttons on one row where the cards are wide.
TEST_F(OpenOrdersTest, TheFooterButtonsKeepTheirWholeLabelsInEveryLanguage) {
    order({{soup, "Soup", 4.0, 1}}, waiter.id);
    struct Case {
        QLocale::Language language;
        int width;
        bool oneRow;
    };
    // By the column steps, 1366 gives three columns, 1000 gives two, 700 and 400 give one. German
    // fits on one row at 700, where a card has the whole width, but not at 1000, where two cards
    // share it. English fits even on three columns but not at 400.
    for (const Case c : {Case{QLocale::English, 1366, true}, Case{QLocale::German, 1366, false},
                         Case{QLocale::German, 1000, false}, Case{QLocale::German, 700, true},
                         Case{QLocale::English, 400, false}}) {
        SCOPED_TRACE(QLocale::languageToString(c.language).toStdString() + " " + std::to_string(c.width));
        window.setLocale(QLocale(c.language));
        open(cashier, c.width);
        const auto footerButtons = [&] {
            return shown<QAbstractButton>(screen, "openOrderAddItems") +
                   shown<QAbstractButton>(screen, "openOrderClose");
        };
        // A card rebuilt for the language leaves its old widgets until
        // deleted, and a loaded machine lays the new one out late: wait for
        // the settled card rather than a fixed while.
        const auto wholeLabels = [&] {
            // Clears out replaced cards first, so that their buttons are not counted with the new
            // ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QList<QAbstractButton*> buttons = footerButtons();
            // Exactly two buttons means one settled card. A button at least as wide as its size
            // hint has room for its whole label.
            return buttons.size() == 2 && std::all_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) {
                       return b->width() >= b->sizeHint().width();
                   });
        };
        const auto oneRow = [&] {
            const QList<QAbstractButton*> buttons = footerButtons();
            QLabel* amount = shown<QLabel>(screen, "openOrderAmount").value(0);
            // No value while the footer is not there yet. An empty optional equals neither true
            // nor false, so the wait below goes on.
            if (!amount || buttons.isEmpty()) return std::optional<bool>();
            // Both centres are mapped to the screen's coordinates, because the two widgets need
            // not share a parent. Under 8 pixels apart counts as the same row, which allows for
            // their different heights.
            const int amountMiddle = amount->mapTo(screen, amount->rect().center()).y();
            const int buttonMiddle = buttons[0]->mapTo(screen, buttons[0]->rect().center()).y();
            return std::optional<bool>(std::abs(amountMiddle - buttonMiddle) < 8);
        };
        // A loaded machine places the footer's row after the labels are
        // measured: wait for both, then say which one is off.
        (void)waitUntil([&] { return wholeLabels() && oneRow() == c.oneRow; });
        // The wait's own result is dropped, so these two checks tell whether the labels or the row
        // are wrong.
        ASSERT_TRUE(wholeLabels());
        EXPECT_EQ(oneRow(), std::optional<bool>(c.oneRow));
        delete screen;
    }
}

TEST_F(OpenOrdersTest, TheOrderTimeUsesTheDigitsOfTheAmountsInArabic) {
    order({{soup, "Soup", 4.0, 1}}, waiter.id);
    // Set before opening, so the card is built with the Arabic locale that it takes from the
    // window.
    window.setLocale(QLocale(QLocale::Arabic));
    open(waiter);
    QStringList metas;
    ASSERT_TRUE(waitUntil([&] {
        metas.clear();
        for (QLabel* label : screen->findChildren<QLabel*>("openOrderMetaText"))
            metas << label->text();
        return !metas.isEmpty();
    }));
    // The last of the card's meta texts is the one checked as the time, so a text added after it
    // would break this test.
    const QString time = metas.last();
    EXPECT_TRUE(time.contains(QRegularExpression(QStringLiteral("[0-9]")))) << time.toStdString();
    EXPECT_FALSE(
        time.contains(QRegularExpression(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"))))
        << time.toStdString();
}

TEST_F(OpenOrdersTest, LinePreviewsGroupByProductAndPriceWithActiveLinesFirst) {
    const QString sale = order({{soup, "Soup", 4.0, 1}, {tea, "Tea", 1.5, 2}}, waiter.id);
    auto sales = scope[salesRepositoryProvider].read();
    QString firstSoup;
    // Read before more soup is added, while the order has a single soup line. Its id later marks
    // one of the two equal soups as ready.
    for (const SaleItemEntity& item : sales->getItemsForSale(sale).result())
        if (item.productId == soup) firstSoup = item.id;
    // The same product at the same price is expected to join the first soup's group, while the
    // 5.00 soup added next must form one of its own.
    sales->addItemsToOpenOrder(false, businessId, {{soup, "Soup", 4.0, 1}}, sale, waiter.id)
        .waitForFinished();
    sales->addItemsToOpenOrder(false, businessId, {{soup, "Soup", 5.0, 1}}, sale, waiter.id)
        .waitForFinished();
    // Tea all done; one of the 4.00 soups ready; the 5.00 soup's product gone.
    execute(
        QStringLiteral("UPDATE sale_items SET item_status = 'completed' WHERE product_id = '%1'").arg(tea));
    execute(QStringLiteral("UPDATE sale_items SET item_status = 'ready' WHERE id = '%1'").arg(firstSoup));
    // Prices are stored in hundredths, so 500 picks out the 5.00 soup and leaves the 4.00 ones
    // alone.
    execute(QStringLiteral("UPDATE sale_items SET product_id = 'gone-1' WHERE sale_id = '%1' AND price = 500")
                .arg(sale));

    const auto lines = previews(sale);
    // Four stored lines make three previews: two soups at 4.00, the soup at 5.00, and the tea,
    // which comes last because all of it is completed.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].displayName, "Soup");
    EXPECT_EQ(lines[0].quantity, 2);
    // One of the two soups was set to ready and the other is still new, so the group keeps a count
    // for each status.
    const std::vector<std::pair<QString, qint64>> mixed{{"new", 1}, {"ready", 1}};
    EXPECT_EQ(lines[0].statusQuantities, mixed);
    // With no product to be found, the preview shows the product id as its name.
    EXPECT_EQ(lines[1].displayName, "gone-1");
    EXPECT_EQ(lines[2].displayName, "Tea");
    EXPECT_EQ(lines[2].quantity, 2);

    open(waiter);
    ASSERT_TRUE(waitUntil([&] { return shown(screen, "openOrderLine").size() == 3; }));
    QStringList counts;
    for (auto* label : shown<QLabel>(screen, "openOrderStatusCount"))
        counts << label->text();
    // Both counts belong to the soup with mixed statuses. The other two lines have a single status
    // each and show no count, even the tea with its quantity of 2.
    EXPECT_EQ(counts, QStringList({"1×", "1×"}));
    EXPECT_EQ(shown<QLabel>(screen, "openOrderLineQuantity").value(0)->text(), "2×");
}

TEST_F(OpenOrdersTest, ClosingWithCashShowsTheReceiptAndTheCardLeaves) {
    // No active payment methods: the dialog offers Cash alone.
    execute(QStringLiteral("DELETE FROM payment_methods WHERE business_id = '%1'").arg(businessId));
    const QString sale = order({{soup, "Soup", 4.0, 2}}, waiter.id);
    open(waiter);
    ASSERT_TRUE(waitUntil([&] { return screen->cardTitles().size() == 1; }));
    // The first close button found is the right one, as the wait above made sure that there is a
    // single card.
    QTest::mouseClick(screen->findChild<QAbstractButton*>("openOrderClose"), Qt::LeftButton);
    ClearBalanceDialog* dialog = payDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->payment().methods(), QStringList({"Cash"}));
    dialog->submit();
    // The receipt and the emptied list come by separate ways, so each gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<SaleReceiptSheet*>() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return screen->bodyName() == "empty"; }));
    // Reads the sale back from the repository, so the check does not depend on what the screen
    // shows.
    const SaleEntity closed = *scope[salesRepositoryProvider].read()->getSaleById(sale).result();
    EXPECT_EQ(closed.orderStatus, "closed");
    EXPECT_EQ(closed.paymentMethod, "Cash");
}

// Return in "Pay and close order" pays and closes the order whenever the
// payment adds up, and otherwise does nothing; it never cancels. Keys go
// where the dialog last had them. A scanner's Return, at the end of a code
// typed at its pace, pays nothing and says so; the cashier's Return then pays.
// A scan is told by when its keys were pressed, however late a busy till
// handles them, and so is the cashier's Return, however soon it is handled
// after a scan's keys.
TEST_F(OpenOrdersTest, ReturnPaysAndClosesTheOrderOrDoesNothingButNeverCancels) {
    using namespace std::chrono_literals;
    const struct {
        const char* name;
        std::function<void(ClearBalanceDialog&)> before;
        // Method names in alphabetical order, because the stored splits are sorted before they are
        // compared.
        QStringList paidWith;     // empty: Return does nothing
        const char* scanned = ""; // a code scanned before the Return
        // The scan's keys carry their times, 6 ms apart, and are handled this
        // far apart; the cashier's Return is then pressed 800 ms after the
        // scan's last key and handled at once. None: no key carries a time.
        std::optional<std::chrono::milliseconds> handledApart = std::nullopt;
        bool scannerReturn = true; // the scanner ends its code with Return
    } cases[] = {
        {"just opened", [](ClearBalanceDialog&) {}, {"Cash"}},
        {"a code scanned first", [](ClearBalanceDialog&) {}, {"Cash"}, "2001"},
        {"a code scanned first, handled late", [](ClearBalanceDialog&) {}, {"Cash"}, "2001", 100ms},
        {"a code scanned without a Return, all handled at once",
         [](ClearBalanceDialog&) {},
         {"Cash"},
         "2001",
         0ms,
         false},
        {"split between two methods",
         [](ClearBalanceDialog& dialog) {
             QTest::mouseClick(dialog.findChild<QWidget*>(QStringLiteral("balanceSplitToggle")),
                               Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return !shown(&dialog, "balanceLineAmount").isEmpty(); }));
         },
         {"Card", "Cash"}},
        {"a split that does not add up",
         [](ClearBalanceDialog& dialog) {
             QTest::mouseClick(dialog.findChild<QWidget*>(QStringLiteral("balanceSplitToggle")),
                               Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return !shown(&dialog, "balanceLineAmount").isEmpty(); }));
             // Sets the first line to 1.00 of the 8.00 owed, so the parts no longer add up. The
             // payment is changed directly, and refresh brings the dialog in line with it.
             dialog.payment().setLineAmount(0, 1.00);
             dialog.refresh();
         },
         {}},
    };
    open(cashier);
    // Kept outside the loop, so that key times do not start over from one case to the next.
    quint64 pressedAt = 1'000'000; // the window system's clock
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sale = order({{soup, "Soup", 4.0, 2}}, cashier.id);
        // A QPointer, because the dialog may be destroyed when it closes, and later checks must be
        // able to notice that.
        QPointer<ClearBalanceDialog> dialog = closeFirstOrder();
        ASSERT_NE(dialog, nullptr);
        // An ASSERT that fails inside this lambda leaves just the lambda, and the case would still
        // go on.
        c.before(*dialog);
        QCoreApplication::processEvents();
        const auto sales = scope[salesRepositoryProvider].read();
        if (*c.scanned) {
            // Keys go to the widget with the focus, or to the dialog itself when nothing in it has
            // the focus.
            QWidget* keys = dialog->focusWidget() ? dialog->focusWidget() : dialog.data();
            if (c.handledApart) {
                // Sends keys that carry press times of their own, while the other branch sends
                // plain test keys without times.
                scanHandledApart(scheduler, keys, QString::fromLatin1(c.scanned), *c.handledApart,
                                 c.scannerReturn, pressedAt);
            } else {
                QTest::keyClicks(keys, c.scanned);
                QTest::keyClick(keys, Qt::Key_Return);
            }
            ASSERT_TRUE(dialog && dialog->isVisible()) << "the scan's Return closed the dialog";
            if (c.scannerReturn) {
                // The notice is expected just when the scan ended with a Return. Without one,
                // nothing has tried to confirm the dialog.
                EXPECT_EQ(toastText(), "Scan not added: close this window first, then scan again");
                // Leaves time for a payment started by mistake to be written, so that the check
                // for "open" means something.
                QTest::qWait(20);
                EXPECT_EQ(sales->getSaleById(sale).result()->orderStatus, "open");
            }
        }
        // The cashier's own keys come further apart than a scanner's.
        QWidget* keys = dialog->focusWidget() ? dialog->focusWidget() : dialog.data();
        if (c.handledApart) {
            // Moves the press time on by 800 ms, while the key is handled at once. What sets this
            // Return apart from the scan is its time of pressing alone.
            returnAt(keys, pressedAt += 800);
        } else {
            // These keys carry no time, so the test's scheduler is moved past the gap that ends a
            // burst, and the Return counts as the cashier's.
            scheduler.advance(KeyBurst::kGap);
            QTest::keyClick(keys, Qt::Key_Return);
        }
        // Leaves the order and its dialog open, so this has to be the last case. A further one
        // would find the old dialog and the old order first.
        if (c.paidWith.isEmpty()) { // the last case: the order stays
            EXPECT_TRUE(dialog && dialog->isVisible());
            QTest::qWait(20);
            EXPECT_EQ(sales->getSaleById(sale).result()->orderStatus, "open");
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return window.findChild<SaleReceiptSheet*>() != nullptr; }));
        EXPECT_EQ(sales->getSaleById(sale).result()->orderStatus, "closed");
        QStringList parts;
        for (const SalePaymentSplitEntity& part : sales->getPaymentSplitsForSale(sale).result())
            parts << part.methodName;
        parts.sort();
        EXPECT_EQ(parts, c.paidWith);
        emit window.findChild<SaleReceiptSheet*>()->closeRequested();
        // The list must be empty before the next case, since closeFirstOrder presses the first
        // button it finds. Deferred deletions then remove the old dialog and receipt.
        ASSERT_TRUE(waitUntil([&] { return screen->bodyName() == "empty"; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Tab reads "Pay and close order" top to bottom, the actions last, also
// after its lines were built again.
TEST_F(OpenOrdersTest, TabReadsThePayDialogTopToBottom) {
    order({{soup, "Soup", 4.0, 2}}, cashier.id);
    open(cashier);
    ClearBalanceDialog* dialog = closeFirstOrder();
    ASSERT_NE(dialog, nullptr);
    const auto tabs = [&] {
        QStringList names;
        // Five presses, one for each stop in the dialog. They make a full round, so the second
        // call begins where the first one did.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Tab);
            QWidget* keys = dialog->focusWidget();
            const auto* button = qobject_cast<QAbstractButton*>(keys);
            // Object name and button text together tell apart the two method tiles, which share an
            // object name. The switch has no text and appears by name alone.
            names << (keys ? keys->objectName() : QStringLiteral("nothing")) +
                         (button && !button->text().isEmpty() ? QStringLiteral(" ") + button->text()
                                                              : QString());
        }
        return names;
    };
    // From here on this name hides the fixture's order method, which has already been called
    // above.
    const QStringList order{"balanceMethodTile Cash", "balanceMethodTile Card", "appSwitch",
                            "balanceCancel Cancel", "balanceConfirm Pay and close order"};
    EXPECT_EQ(tabs(), order);
    // Selects a method through the payment and not with a click, which leaves the focus alone. The
    // refresh then updates the dialog, and the same round must come out.
    dialog->payment().selectMethod(QStringLiteral("Card"));
    dialog->refresh();
    EXPECT_EQ(tabs(), order);
    dialog->reject();
}

// Turning split payment on and off grows and shrinks the dialog about the
// middle it opened at, inside the window, and back to its first height.
TEST_F(OpenOrdersTest, SplitPaymentKeepsThePayDialogsPlace) {
    // Windows within the offscreen screen, which a dialog is kept inside.
    const QRect frames[] = {{0, 0, 800, 600}, {30, 20, 760, 580}};
    // One order serves both rounds, as each ends by rejecting the dialog without a payment.
    order({{soup, "Soup", 4.0, 2}}, cashier.id);
    for (const QRect& frame : frames) {
        SCOPED_TRACE(frame.x());
        open(cashier, frame.width());
        // Placed after opening, because open resizes the window to its own height of 800. The
        // second frame is offset from the corner, so a dialog centred on anything but the window
        // would be noticed.
        window.setGeometry(frame);
        screen->resize(frame.size());
        ClearBalanceDialog* dialog = closeFirstOrder();
        ASSERT_NE(dialog, nullptr);
        QCoreApplication::processEvents();
        const QRect opened = dialog->geometry();
        EXPECT_LE(std::abs(opened.center().x() - frame.center().x()), 2);
        EXPECT_LE(std::abs(opened.center().y() - frame.center().y()), 2);
        auto* toggle = dialog->findChild<QWidget*>(QStringLiteral("balanceSplitToggle"));
        for (const bool split : {true, false}) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            // Amount lines are there exactly when split payment is on. The wait ends once the list
            // being empty is the opposite of split.
            ASSERT_TRUE(waitUntil([&] { return shown(dialog, "balanceLineAmount").isEmpty() != split; }));
            QCoreApplication::processEvents();
            const QRect now = dialog->geometry();
            // One pixel of play, because the centre of a rectangle is rounded when its height
            // changes between odd and even.
            EXPECT_LE(std::abs(now.center().x() - opened.center().x()), 1) << split;
            EXPECT_LE(std::abs(now.center().y() - opened.center().y()), 1) << split;
            EXPECT_TRUE(frame.contains(now)) << split;
            if (split)
                EXPECT_GT(now.height(), opened.height());
            else
                EXPECT_EQ(now.height(), opened.height());
        }
        dialog->reject();
        // Any dialog waiting for deletion goes now, so that the next round's search under the
        // window finds the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete screen;
    }
}

// A pay dialog left open while another terminal changes its order offers
// what is owed now; an order closed elsewhere closes it without a payment.
TEST_F(OpenOrdersTest, AnOpenPayDialogFollowsItsOrder) {
    struct Case {
        const char* name;
        QStringList change;
        QString shown; // empty once the dialog closed
    };
    // %1 stands for the sale id wherever it occurs, so 'x%1' gives the inserted split an id made
    // from it. Amounts are in hundredths: 400 is the 4.00 left after one of two soups is taken
    // off, and 800 is the full price paid elsewhere.
    for (const Case& c :
         {Case{"lowered",
               {"UPDATE sale_items SET quantity = 1, total = 400 WHERE sale_id = '%1'",
                "UPDATE sales SET total_amount = 400, final_amount = 400, balance_amount = 400 WHERE id = "
                "'%1'"},
               "4.00"},
          Case{"closed elsewhere",
               {"INSERT INTO sale_payment_splits (id, sale_id, method_name, amount) VALUES ('x%1', '%1', "
                "'Card', "
                "800)",
                "UPDATE sales SET order_status = 'closed', payment_status = 'paid', paid_amount = 800, "
                "balance_amount = 0, payment_method = 'Card' WHERE id = '%1'"},
               ""}}) {
        SCOPED_TRACE(c.name);
        const QString sale = order({{soup, "Soup", 4.0, 2}}, waiter.id);
        // Opened for the first case and used again for the next, so the second order has to reach
        // a screen that is already showing.
        if (!screen) open(waiter);
        QPointer<ClearBalanceDialog> dialog = closeFirstOrder();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->findChild<QLabel*>("balanceAmount")->text().contains("8.00"));
        for (const QString& sql : c.change)
            execute(sql.arg(sale));
        // The changes went in as plain SQL, so the watchers are told here which tables to read
        // again. All the statements have run by then, so no half-made change is read on this
        // notice.
        db().notifyTablesChanged(
            {QStringLiteral("sales"), QStringLiteral("sale_items"), QStringLiteral("sale_payment_splits")});
        const auto splits = [&] {
            return scope[salesRepositoryProvider].read()->getPaymentSplitsForSale(sale).result();
        };
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
            // A payment sent by mistake as the dialog closed would have time to be written before
            // the splits are counted.
            QTest::qWait(50);
            // The single split is the one inserted by the SQL above. A second would mean that the
            // dialog had paid as well.
            EXPECT_EQ(splits().size(), 1) << "the dialog paid nothing";
        } else {
            ASSERT_TRUE(waitUntil(
                [&] { return dialog->findChild<QLabel*>("balanceAmount")->text().contains(c.shown); }));
            dialog->submit();
            ASSERT_TRUE(waitUntil([&] {
                return scope[salesRepositoryProvider].read()->getSaleById(sale).result()->orderStatus ==
                       "closed";
            }));
            ASSERT_EQ(splits().size(), 1);
            // Pays the new amount of 4.00, not the 8.00 that the dialog opened with.
            EXPECT_DOUBLE_EQ(splits().first().amount, 4.00);
            ASSERT_TRUE(waitUntil([&] { return window.findChild<SaleReceiptSheet*>() != nullptr; }));
            // The flow waits on its receipt, so it is closed before the next case starts.
            for (auto* receipt : window.findChildren<SaleReceiptSheet*>())
                emit receipt->closeRequested();
        }
        // With no card left, the next case's first order is sure to be its own.
        ASSERT_TRUE(waitUntil([&] { return screen->bodyName() == "empty"; }));
    }
}

TEST_F(OpenOrdersTest, AWaiterClosingAnotherWaitersOrderIsRefusedAndItStaysOpen) {
    const QString sale = order({{soup, "Soup", 4.0, 1}}, other.id);
    // Shown to the waiter as an admin would see it: the check is the data layer's.
    open(cashier);
    ASSERT_TRUE(waitUntil([&] { return screen->cardTitles().size() == 1; }));
    // Changed after the screen was built for the cashier, so the card of the other waiter's order
    // is still there to be pressed while the payment goes out under the waiter's name.
    session.staff = waiter;
    QTest::mouseClick(screen->findChild<QAbstractButton*>("openOrderClose"), Qt::LeftButton);
    ClearBalanceDialog* dialog = payDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->submit();
    ASSERT_TRUE(waitUntil(
        [] { return AppSnackBar::current() && AppSnackBar::current()->kind() == AppSnackKind::error; }));
    // Checks the prefix alone, as the rest is the reason given by the layer that refused.
    EXPECT_TRUE(AppSnackBar::current()->message().startsWith("Could not close sale: "));
    // Read back from storage, to show that the refusal left the order as it was and did not merely
    // show a message.
    EXPECT_EQ(scope[salesRepositoryProvider].read()->getSaleById(sale).result()->orderStatus, "open");
}

} // namespace
