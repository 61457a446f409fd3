/*
 * Checks a row list that sits inside a scrolling page and makes widgets only for the rows near its
 * view. One helper builds a list of wrapping text cards, and a page fixture places it between tall
 * spacers so that the outer page has somewhere to scroll. The tests cover height, reuse of room
 * after a resize, wheel hand-over to the page and keyboard focus. Sizes and row widgets follow
 * from layout events, so the event loop has to run after each show or resize before they are read.
 */
#include "features/reports/presentation/report_row_list.h"

#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// Rows whose card is one wrapping line of text: narrower, it takes more lines.
ReportRowList* textRows(int count) {
    // Row content is produced on request from its index, so a model of 50,000 rows needs no stored
    // rows.
    auto* rows = new ReportRowsModel(count, [](qsizetype i) {
        return ReportRowView{u"Product %1 with a name long enough to wrap on a narrow card"_s.arg(i),
                             u"Qty 1"_s,
                             u"Qty 1"_s,
                             0.5,
                             {}};
    });
    // The card factory keeps a plain pointer to the model, so the model has to live as long as the
    // list can still make cards. The closing 8 is the gap between rows that the height checks
    // count on.
    return new ReportRowList(
        rows,
        [rows](int row) {
            auto* card = new QLabel(rows->rowView(row).title);
            card->setObjectName(u"card"_s);
            card->setWordWrap(true);
            return card;
        },
        8);
}

// A list in the middle of a scrolling page, as the report lays one out.
struct Page {
    // The width decides how the titles wrap, and so the row height. The scroll area takes over the
    // column widget, and the layout gives the list a parent in it, so the list goes away with the
    // page.
    explicit Page(ReportRowList* rows, int width = 600)
        : list(rows) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->addSpacing(900);
        layout->addWidget(list);
        layout->addSpacing(900);
        scroll.setWidget(column);
        scroll.setWidgetResizable(true);
        scroll.resize(width, 700);
        scroll.show();
        QApplication::processEvents();
    }
    // Measured at the viewport's current width, so the result changes when the page is resized.
    int rowHeight() const { return list->rowHeightAt(list->viewport()->width()); }
    QScrollArea scroll;
    ReportRowList* list;
};

TEST(ReportRowList, AShortListShowsEveryRowWithoutScrolling) {
    Page page(textRows(3));
    ReportRowList& list = *page.list;
    EXPECT_GT(page.rowHeight(), 0);
    // Three rows have two gaps between them, hence 2 * 8.
    EXPECT_EQ(list.height(), 3 * page.rowHeight() + 2 * 8);
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    EXPECT_FALSE(list.focusPolicy() & Qt::TabFocus); // nothing to scroll: no stop for Tab
    ASSERT_TRUE(list.rowWidget(2));
    EXPECT_TRUE(list.rowWidget(2)->isVisible());
}

TEST(ReportRowList, FiftyThousandRowsScrollInsideTheirRoomWithAWidgetOnlyForThoseInView) {
    Page page(textRows(50'000));
    ReportRowList& list = *page.list;
    // Without this limit the list would ask for the height of all its rows and the page would do
    // the scrolling.
    list.setMaximumVisibleHeight(400);
    QApplication::processEvents();
    EXPECT_EQ(list.height(), 400);
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    // Counts the card widgets that really exist; the bound of 30 only has to be far below 50,000.
    EXPECT_LT(page.scroll.widget()->findChildren<QLabel*>(u"card"_s).size(), 30);
    // Every row is there to scroll to, the last one included.
    list.scrollToRow(49'999);
    QApplication::processEvents();
    ASSERT_TRUE(list.rowWidget(49'999));
    EXPECT_TRUE(list.viewport()->rect().contains(list.rowRect(49'999)));
}

TEST(ReportRowList, CardsAreMadeOnlyOnceTheListIsShownAndOnlyForItsRoom) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    ReportRowList* list = textRows(500);
    list->setMaximumVisibleHeight(300);
    column->addWidget(list);
    window.resize(600, 500);
    // Adding the list to a layout and sizing the window must not create any card yet.
    EXPECT_TRUE(window.findChildren<QLabel*>(u"card"_s).isEmpty());
    window.show();
    QApplication::processEvents();
    const QList<QLabel*> cards = window.findChildren<QLabel*>(u"card"_s);
    EXPECT_LT(cards.size(), 20);
    ASSERT_TRUE(list->rowWidget(0));
    EXPECT_TRUE(list->rowWidget(0)->isVisible());
}

TEST(ReportRowList, RowsTakeTheHeightTheirWidthAsksFor) {
    Page page(textRows(4), 1200);
    ReportRowList& list = *page.list;
    // The height at 1200 pixels is the reference: 260 must exceed it through wrapping, and the
    // return to 1200 must match it exactly.
    const int wide = page.rowHeight();
    page.scroll.resize(260, 700);
    QApplication::processEvents();
    EXPECT_GT(page.rowHeight(), wide);
    EXPECT_EQ(list.height(), 4 * page.rowHeight() + 3 * 8);
    EXPECT_EQ(list.rowWidget(3)->height(), page.rowHeight());
    // A scroll bar shown while the list still had its old height goes again.
    EXPECT_TRUE(waitUntil([&] { return !list.verticalScrollBar()->isVisible(); }));
    // And back: the list gives the room up again.
    page.scroll.resize(1200, 700);
    QApplication::processEvents();
    EXPECT_EQ(page.rowHeight(), wide);
    EXPECT_EQ(list.height(), 4 * wide + 3 * 8);
    EXPECT_EQ(list.rowWidget(3)->height(), wide);
}

// A wheel turned by the user: Qt offers it to the widget under the pointer,
// then to each parent in turn until one takes it (an event sent by code goes
// to its receiver only). A widget takes it by handling it and leaving it
// accepted. Returns the widget that took it.
QWidget* turnWheel(QWidget* over, QPoint at, int delta) {
    // Without a child at that point the event starts at the widget itself.
    QWidget* under = over->childAt(at);
    const QPointF global = over->mapToGlobal(QPointF(at));
    for (QWidget* w = under ? under : over; w; w = w->parentWidget()) {
        // Each receiver gets the position in its own coordinates, while the global point stays
        // fixed on the way up.
        QWheelEvent wheel(w->mapFromGlobal(global), global, {}, QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Both conditions matter: the event has to be handled and also left accepted, otherwise it
        // moves on to the parent.
        if (QApplication::sendEvent(w, &wheel) && wheel.isAccepted()) return w;
        if (w->isWindow()) break;
    }
    return nullptr;
}

TEST(ReportRowList, TheWheelMovesThePageOnceTheListIsAtEitherEnd) {
    Page page(textRows(200));
    ReportRowList& list = *page.list;
    list.setMaximumVisibleHeight(300);
    QApplication::processEvents();
    // Brings the list into view. The spacer below it leaves the page room to move further down,
    // which the hand-over needs.
    page.scroll.ensureWidgetVisible(&list);
    QScrollBar& inner = *list.verticalScrollBar();
    QScrollBar& outer = *page.scroll.verticalScrollBar();
    const int pageAt = outer.value();
    const QPoint overARow(20, 20);

    EXPECT_EQ(turnWheel(list.viewport(), overARow, -120), list.viewport());
    EXPECT_GT(inner.value(), 0);
    EXPECT_EQ(outer.value(), pageAt);

    // At its lower end the list must let a downward turn pass, so the page moves and the list
    // stays put.
    inner.setValue(inner.maximum());
    EXPECT_EQ(turnWheel(list.viewport(), overARow, -120), page.scroll.viewport());
    EXPECT_EQ(inner.value(), inner.maximum());
    EXPECT_GT(outer.value(), pageAt);

    inner.setValue(0);
    const int lowered = outer.value();
    EXPECT_EQ(turnWheel(list.viewport(), overARow, 120), page.scroll.viewport());
    EXPECT_LT(outer.value(), lowered);
}

TEST(ReportRowList, TheKeyboardStopsAtAListScrollsItAndGoesOn) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(u"Before"_s, &window);
    ReportRowList* list = textRows(500);
    // Tab order follows the order in which widgets join the window, so the list is given its
    // parent before the second button is created.
    list->setParent(&window);
    list->setMaximumVisibleHeight(300);
    auto* after = new QPushButton(u"After"_s, &window);
    column->addWidget(before);
    column->addWidget(list);
    column->addWidget(after);
    window.resize(600, 500);
    window.show();
    window.activateWindow();
    // Keyboard focus is only reliable in an active window, so the key presses wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar& bar = *list->verticalScrollBar();

    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(bar.value(), bar.maximum());
    // Row 499 is the last of 500; having its widget shows that the jump also built the cards at
    // the new position.
    EXPECT_TRUE(list->rowWidget(499));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(bar.value(), 0);
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_GT(bar.value(), 0);
    // Tab has to leave the list for the next button, not stop at its rows or scroll bar, and
    // Backtab has to return to the list itself.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

} // namespace
} // namespace quorvane::test
