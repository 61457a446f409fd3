#include "features/restaurant/kitchen/presentation/kitchen_display_screen.h"

#include "core/utils/data_exceptions.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_list_view.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_tab_bar.h"
#include "features/restaurant/kitchen/kitchen_providers.h"
#include "features/restaurant/kitchen/presentation/kitchen_display_controller.h"
#include "features/restaurant/kitchen/presentation/kitchen_status_badge.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"
#include "support/shown_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The business id is taken from the staff member, so a session with no staff set has no business
// either. The fixture sets the staff before a screen is built.
class FixedSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override {
        return staff ? std::optional<QString>(staff->businessId) : std::nullopt;
    }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

// Sets the two ids and leaves the other fields at their defaults, which is enough for grouping.
KitchenOrderItem item(const QString& id, const QString& saleId) {
    KitchenOrderItem i;
    i.itemId = id;
    i.saleId = saleId;
    return i;
}

TEST(KitchenLayout, GroupsBySaleWhereEachSaleFirstStands) {
    const auto groups = groupKitchenItemsBySale(
        {item("1", "a"), item("2", "b"), item("3", "a"), item("4", "c"), item("5", "b")});
    // Five items make three groups. Sale b keeps second place because its first item is second in
    // the list, although its last item comes after sale c.
    ASSERT_EQ(groups.size(), 3);
    QStringList seen;
    for (const auto& g : groups) {
        QStringList ids;
        for (const auto& i : g.items)
            ids << i.itemId;
        seen << g.saleId + ":" + ids.join(',');
    }
    EXPECT_EQ(seen, QStringList({"a:1,3", "b:2,5", "c:4"}));
}

TEST(KitchenLayout, ColumnsAndHeaderFollowTheWidth) {
    struct Case {
        int width;
        int columns;
    };
    // Each pair of widths sits on both sides of a step: 699 and 700 for the second column, 1099
    // and 1100 for the third.
    for (const Case c : {Case{699, 1}, Case{700, 2}, Case{1099, 2}, Case{1100, 3}})
        EXPECT_EQ(kitchenColumnsFor(c.width), c.columns) << c.width;
    // Two cards of 480 take 960 of the 1008 pixels, so 48 go to the space around and between them.
    // 480 is also the narrowest card with a wide header, as the next two checks show.
    EXPECT_EQ(kitchenCardWidth(1008, 2), 480);
    EXPECT_FALSE(kitchenHeaderIsCompact(480));
    EXPECT_TRUE(kitchenHeaderIsCompact(479));
}

class KitchenDisplayTest : public PosTest {
protected:
    KitchenDisplayTest()
        : PosTest(AppConfig::restaurant()) {}

    void SetUp() override {
        PosTest::SetUp();
        waiter = addStaff(businessId, QStringLiteral("Wendy"), QStringLiteral("2222"), StaffRole::waiter);
        session.staff = waiter;
        soup = addProduct({.name = QStringLiteral("Soup")});
        tea = addProduct({.name = QStringLiteral("Tea")});
    }

    // Every order gets table number 1 whatever its table name, and each line costs 2.0. A test
    // that needs an order without a table has to clear the stored number itself.
    QString order(const QList<std::pair<QString, qint64>>& lines,
                  const QString& table = QStringLiteral("Table 1"),
                  std::optional<QString> userId = std::nullopt) {
        OpenOrderDraft draft;
        draft.businessId = businessId;
        draft.tableName = table;
        draft.tableNumber = 1;
        draft.userId = userId;
        for (const auto& [id, quantity] : lines)
            draft.lines << CartLine{id, product(id).name, 2.0, quantity};
        // Waits for the write to finish, so the sale id can be used in SQL on the next line of a
        // test.
        return scope[salesRepositoryProvider].read()->createOpenOrder(draft).result();
    }

    // Replaces the screen pointer without deleting the earlier screen, so a test that opens twice
    // deletes the first one itself. Settings such as locale and layout direction belong on the
    // window before this call.
    KitchenDisplayScreen* open(int width = 1280) {
        window.resize(width, 800);
        screen = new KitchenDisplayScreen(scope, session, &window);
        screen->resize(window.size());
        screen->show(); // a screen added to a shown window is shown only when asked
        window.show();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
        // timeout the test goes on and fails at its own checks.
        EXPECT_TRUE(waitUntil([&] { return screen->queueView()->stateName() != "loading"; }));
        return screen;
    }

    // Looks the buttons up afresh on every call. A step rebuilds the card, so a button pointer
    // kept from before a click may no longer be valid.
    QList<AppButton*> advanceButtons() const {
        return shown<AppButton>(screen->queueView(), QStringLiteral("kitchenAdvance"));
    }

    StaffEntity waiter;
    FixedSession session;
    QString soup, tea;
    // Owns the screen as its child. Being declared after the session, it is destroyed before it,
    // so the screen goes while the session it was given still exists.
    QWidget window;
    KitchenDisplayScreen* screen = nullptr;
};

TEST_F(KitchenDisplayTest, ItemsMoveStepByStepAndCompletedOnesLeaveForTheHistory) {
    order({{soup, 2}, {tea, 1}}, QStringLiteral("Table 1"), waiter.id);
    open();
    ASSERT_EQ(screen->queueView()->stateName(), "cards");
    EXPECT_EQ(screen->queueView()->cardCount(), 1);
    QStringList chips;
    for (auto* chip : shown(screen->queueView(), QStringLiteral("kitchenHeaderChip")))
        chips << chip->accessibleName();
    EXPECT_EQ(chips, QStringList({"Table 1", "Sent by Wendy"}));
    ASSERT_EQ(advanceButtons().size(), 2);
    EXPECT_EQ(advanceButtons()[0]->text(), "Start preparing");

    // The first click turns "Start preparing" into "Mark ready" and the second turns that into
    // "Complete". value(0) gives null for an empty list, which covers a moment when the card is
    // being rebuilt.
    for (const char* label : {"Mark ready", "Complete"}) {
        QTest::mouseClick(advanceButtons()[0], Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return advanceButtons().value(0) && advanceButtons()[0]->text() == label;
        })) << label;
    }
    // The third click completes the soup. It leaves the queue, and the tea's button is the one
    // that remains.
    QTest::mouseClick(advanceButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return advanceButtons().size() == 1; }));
    // The history is a list of its own and may arrive a moment later.
    ASSERT_TRUE(waitUntil([&] { return screen->historyView()->cardCount() == 1; }));
    screen->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(shown<AppButton>(screen->historyView()).isEmpty());
    EXPECT_EQ(shown<KitchenStatusBadge>(screen->historyView()).size(), 1);
    screen->tabBar()->setCurrentIndex(0);

    // The card goes with its last item.
    QTest::mouseClick(advanceButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return advanceButtons().value(0) && advanceButtons()[0]->text() == "Mark ready"; }));
    QTest::mouseClick(advanceButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return advanceButtons().value(0) && advanceButtons()[0]->text() == "Complete"; }));
    QTest::mouseClick(advanceButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->queueView()->stateName() == "empty"; }));
    EXPECT_EQ(screen->queueView()->findChild<QLabel*>("kitchenEmptyText")->text(),
              "No active kitchen orders");
}

TEST_F(KitchenDisplayTest, ALongQueueMakesOnlyTheCardsOnScreenAndAStepRemakesOnlyItsCard) {
    constexpr int kOrders = 40;
    for (int i = 0; i < kOrders; ++i) {
        // A minute between orders gives each its own time, so their order in the queue does not
        // hang on a tie.
        clock.set(clock.now().addSecs(60));
        order({{soup, 1}});
    }
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->queueView()->cardCount() == kOrders; }));
    AppListView* list = screen->queueView()->scrollArea();
    QCoreApplication::processEvents();
    const QList<QWidget*> made = list->rowWidgets();
    // Both of the first two cards are used below, so at least two must exist. The upper limit of
    // 25 out of 40 shows that cards are made for the visible part and not for the whole queue.
    ASSERT_GE(made.size(), 2);
    EXPECT_LT(made.size(), 25);

    // A QPointer turns null when its widget is destroyed. A raw pointer could not show that, and a
    // new card might even reuse the old address.
    const QPointer<QWidget> stepped = made[0];
    const QPointer<QWidget> untouched = made[1];
    QTest::mouseClick(stepped->findChild<AppButton*>(QStringLiteral("kitchenAdvance")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        QWidget* card = list->rowWidget(0);
        auto* button = card ? card->findChild<AppButton*>(QStringLiteral("kitchenAdvance")) : nullptr;
        return button && button->text() == "Mark ready";
    }));
    // processEvents does not by itself carry out deleteLater requests outside a running event
    // loop, so they are delivered here before the old card is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stepped.isNull());
    EXPECT_EQ(list->rowWidget(1), untouched.data()) << "a card whose items did not change was made again";

    list->scrollToRow(kOrders - 1);
    QCoreApplication::processEvents();
    ASSERT_NE(list->rowWidget(kOrders - 1), nullptr);
    // Still under 25 after jumping to the far end, so rows scrolled out of sight are given up and
    // do not pile up.
    EXPECT_LT(list->rowWidgets().size(), 25);
}

TEST_F(KitchenDisplayTest, AStoredStatusOutsideTheFourStaysQueuedAsCompletedWithoutAButton) {
    const QString sale = order({{soup, 1}}, QString());
    // Written with SQL, before the screen opens, so that the first read already finds the odd
    // status and the missing table.
    execute(QStringLiteral("UPDATE sale_items SET item_status = 'weird' WHERE sale_id = '%1'").arg(sale));
    execute(
        QStringLiteral("UPDATE sales SET table_name = NULL, table_number = NULL WHERE id = '%1'").arg(sale));
    open();
    ASSERT_EQ(screen->queueView()->cardCount(), 1);
    const auto badges = shown<KitchenStatusBadge>(screen->queueView());
    ASSERT_EQ(badges.size(), 1);
    EXPECT_EQ(badges[0]->text(), "Completed");
    EXPECT_TRUE(advanceButtons().isEmpty());
    // Neither table nor sender: only the number and the time.
    EXPECT_TRUE(shown(screen->queueView(), QStringLiteral("kitchenHeaderChip")).isEmpty());
    // The badge reads Completed, yet the history is empty: what the badge shows does not decide
    // which of the two lists an item belongs to.
    screen->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(waitUntil([&] { return screen->historyView()->stateName() == "empty"; }));
}

TEST_F(KitchenDisplayTest, NumberAndItemNamesStartOnTheReadingSide) {
    order({{soup, 1}});
    const std::pair<Qt::LayoutDirection, Qt::Alignment> cases[] = {
        {Qt::LeftToRight, Qt::AlignLeft},
        {Qt::RightToLeft, Qt::AlignRight},
    };
    for (const auto& [direction, side] : cases) {
        window.setLayoutDirection(direction);
        open();
        QLabel* name = nullptr;
        // The lambda stores what it finds, so the label is at hand once the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (name = screen->findChild<QLabel*>("kitchenItemName")); }));
        for (QLabel* label : {screen->findChild<QLabel*>("kitchenOrderNumber"), name}) {
            ASSERT_NE(label, nullptr);
            // Without AlignAbsolute, Qt swaps left and right in a right-to-left widget. The flag
            // is part of the horizontal mask, so the expected value has to carry it too.
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, side | Qt::AlignAbsolute)
                << label->objectName().toStdString() << " " << direction;
        }
        // Removes this round's screen from the window before the next direction opens another.
        delete screen;
    }
}

// An Arabic card shows amounts, quantities and the order number in Latin
// digits; its time must not switch to Arabic-Indic ones.
TEST_F(KitchenDisplayTest, TheOrderTimeUsesTheDigitsOfTheRestOfTheCard) {
    order({{soup, 2}});
    // Set before the screen is built, as child widgets take their locale from the parent.
    window.setLocale(QLocale(QLocale::Arabic));
    open();
    QLabel* time = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (time = screen->findChild<QLabel*>("kitchenOrderTime")); }));
    const QString text = time->text();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[0-9]")))) << text.toStdString();
    // Covers both Unicode digit ranges, the Arabic-Indic digits and the extended ones used for
    // Persian and Urdu.
    EXPECT_FALSE(
        text.contains(QRegularExpression(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"))))
        << text.toStdString();
}

TEST_F(KitchenDisplayTest, CardsAndHeadersFollowThePageWidth) {
    order({{soup, 1}});
    order({{tea, 1}});
    open(1100);
    struct Case {
        int width;
        int columns;
        const char* header;
    };
    // The header follows the card's width and not the page's. At 1100 three columns leave each
    // card under 367 pixels, so it is compact. At 1008 two cards get exactly 480 and are wide, and
    // one pixel less makes them compact. At 699 a single card has the row to itself and is wide
    // again.
    for (const Case c : {Case{1100, 3, "kitchenCompactHeader"}, Case{1099, 2, "kitchenWideHeader"},
                         Case{1008, 2, "kitchenWideHeader"}, Case{1007, 2, "kitchenCompactHeader"},
                         Case{700, 2, "kitchenCompactHeader"}, Case{699, 1, "kitchenWideHeader"}}) {
        // The same screen is resized through all the widths, so columns and headers must change in
        // place.
        screen->resize(c.width, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->queueView()->columns(), c.columns) << c.width;
        // Two orders make two cards, so both headers have to be of the expected kind.
        EXPECT_EQ(shown(screen->queueView(), QString::fromLatin1(c.header)).size(), 2) << c.width;
    }
}

// Updates that wait until the test lets them finish.
class HeldKitchenRepository : public KitchenRepository {
public:
    LiveSubscription watchItems(const QString&, bool completed, QObject* context,
                                DataCallback<WindowedList<KitchenOrderItem>> onData, ErrorCallback) override {
        WindowedList<KitchenOrderItem> items;
        // The screen watches two lists. The queue gets one new item and the history gets an empty
        // list, so neither is left loading.
        if (!completed) {
            KitchenOrderItem soup;
            soup.itemId = QStringLiteral("item-1");
            soup.saleId = QStringLiteral("sale-1");
            soup.saleNumber = QStringLiteral("7");
            soup.productName = QStringLiteral("Soup");
            soup.quantity = 1;
            soup.status = KitchenItemStatus::statusNew;
            soup.createdAt = QDateTime::currentDateTimeUtc();
            items.rows << soup;
        }
        // Queued, so the data arrives after watchItems has returned, and not at all if the context
        // object is destroyed first.
        QMetaObject::invokeMethod(
            context, [onData, items] { onData(items); }, Qt::QueuedConnection);
        return {};
    }
    QFuture<void> updateItemStatus(const QString&, const QString& itemId, const QString& status) override {
        calls << itemId + " " + status;
        // Each update replaces the promise, so a test can finish just the latest one. Until then
        // the future stays started but unfinished.
        promise = std::make_unique<QPromise<void>>();
        promise->start();
        return promise->future();
    }
    QStringList calls;
    std::unique_ptr<QPromise<void>> promise;
};

TEST_F(KitchenDisplayTest, ADoubleClickSendsOneUpdateAndAFailureIsShown) {
    auto held = std::make_shared<HeldKitchenRepository>();
    // Cast to the base type for the provider, while the test keeps its own pointer to read the
    // calls and finish the promise.
    scope.overrideWith(kitchenRepositoryProvider, std::shared_ptr<KitchenRepository>(held));
    open();
    ASSERT_EQ(advanceButtons().size(), 1);
    QTest::mouseDClick(advanceButtons()[0], Qt::LeftButton);
    // One more click on top of the double click, all while the first update is still held.
    QTest::mouseClick(advanceButtons()[0], Qt::LeftButton);
    EXPECT_EQ(held->calls, QStringList({"item-1 preparing"}));
    EXPECT_FALSE(advanceButtons()[0]->isEnabled());
    EXPECT_TRUE(advanceButtons()[0]->isBusy());

    // The exception has to be set before finish, since a finished future takes no further result.
    held->promise->setException(
        std::make_exception_ptr(StateException(QStringLiteral("Status cannot go back"))));
    held->promise->finish();
    ASSERT_TRUE(waitUntil([&] { return advanceButtons()[0]->isEnabled(); }));
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(), "Could not update item: Status cannot go back");
}

// A history longer than the screen, of which only the first window is held;
// it counts the asks for more and the rows held at each.
class LongHistoryRepository : public KitchenRepository {
public:
    LiveSubscription watchItems(const QString&, bool completed, QObject* context,
                                DataCallback<WindowedList<KitchenOrderItem>> onData, ErrorCallback) override {
        WindowedList<KitchenOrderItem> list;
        if (completed) {
            for (int i = 0; i < 40; ++i) {
                KitchenOrderItem done;
                done.itemId = QStringLiteral("item-%1").arg(i);
                done.saleId = QStringLiteral("sale-%1").arg(i);
                done.saleNumber = QString::number(i + 1);
                done.productName = QStringLiteral("Soup");
                done.quantity = 1;
                done.status = KitchenItemStatus::completed;
                done.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * i);
                list.rows << done;
            }
            list.complete = false;
            // Captures this, which holds because the test keeps a shared pointer to the
            // repository. It records the request and delivers no further rows.
            list.requestMore = [this](qsizetype held) { asks << held; };
        }
        QMetaObject::invokeMethod(
            context, [onData, list] { onData(list); }, Qt::QueuedConnection);
        return {};
    }
    QFuture<void> updateItemStatus(const QString&, const QString&, const QString&) override {
        return QtFuture::makeReadyFuture();
    }
    QList<qsizetype> asks;
};

TEST_F(KitchenDisplayTest, TheHistoryAsksForMoreOnlyWhenScrolledNearItsEnd) {
    auto history = std::make_shared<LongHistoryRepository>();
    scope.overrideWith(kitchenRepositoryProvider, std::shared_ptr<KitchenRepository>(history));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->historyView()->cardCount() == 40; }));
    QScrollBar* bar = screen->historyView()->scrollArea()->verticalScrollBar();
    // Scrolled while the queue's tab is shown, or at the top of the history:
    // nothing is asked.
    bar->setValue(bar->maximum());
    bar->setValue(0);
    screen->tabBar()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // The scroll range must exceed one view height, or the position half a view from the end, used
    // below, could not be told from the top.
    ASSERT_GT(bar->maximum(), screen->historyView()->height()) << "the history fits on one screen";
    EXPECT_TRUE(history->asks.isEmpty());

    // Stops half a view short of the end, so the request has to come from being near it and not
    // from reaching it.
    bar->setValue(bar->maximum() - screen->historyView()->height() / 2);
    QCoreApplication::processEvents();
    ASSERT_FALSE(history->asks.isEmpty());
    // The number passed is the count of rows already held, here all 40 that were delivered.
    EXPECT_EQ(history->asks.first(), 40);
}

} // namespace
