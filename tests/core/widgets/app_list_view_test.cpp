/*
 * Runs AppListView in a real window, between two buttons, over an AppListModel of small rows. The
 * tests hand the model whole lists through setRows() and then look at which cards exist, where
 * they lie, which of them were kept and where the keyboard is. Every card carries its row's id as
 * a property, so a check can tell which row a widget stands for wherever it has moved. Rows,
 * header and columns are mostly set before show(), because the first showing is when cards get
 * made.
 */
#include "core/widgets/app_list_view.h"

#include "core/widgets/app_list_model.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {
namespace {

// One row of test data. The number of text lines sets how tall its card is, and the defaulted
// equality lets a test compare model.rows() with a whole expected list.
struct Line {
    QString id;
    QString title;
    int lines = 1;
    bool operator==(const Line&) const = default;
};

// Ids and titles run from `from` to from + count - 1: numbered(10, 1000) gives "1000" to "1009",
// which shares no id with numbered(100).
QList<Line> numbered(int count, int from = 0) {
    QList<Line> rows;
    rows.reserve(count);
    for (int i = from; i < from + count; ++i)
        rows.append({QString::number(i), QStringLiteral("Row %1").arg(i)});
    return rows;
}

// A card as the screens make them: focusable itself, with one action button.
QWidget* card(const Line& line) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("lineCard"));
    // idOf() reads this property back; the object names below are what the tests search for and
    // compare.
    w->setProperty("lineId", line.id);
    w->setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 4, 8, 4);
    // The title is repeated once per line: lines = 3 joins three copies with two line breaks, so
    // the label and its card grow taller.
    auto* text = new QLabel(QStringList(line.lines, line.title).join(QLatin1Char('\n')), w);
    text->setObjectName(QStringLiteral("lineTitle"));
    row->addWidget(text, 1);
    auto* act = new QPushButton(QStringLiteral("Act"), w);
    act->setObjectName(QStringLiteral("lineAction"));
    row->addWidget(act);
    return w;
}

class AppListViewTest : public ::testing::Test {
protected:
    // Only builds the page. Showing it is left to each test, so that rows, header or columns can
    // be in place before the first layout.
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        // Made in reading order, as a page makes them: that is the Tab order.
        before = new QPushButton(QStringLiteral("Before"), &window);
        view = new AppListView(&window);
        after = new QPushButton(QStringLiteral("After"), &window);
        view->setModel(&model);
        // The row is read from the model at the moment the card is made, so a card made after
        // setRows() shows the new data.
        view->setRowFactory([this](int row) { return card(model.at(row)); });
        column->addWidget(before);
        column->addWidget(view, 1);
        column->addWidget(after);
        window.resize(420, 360);
    }

    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Lets posted layout and paint events run, so that the checks after show() see settled
        // geometry.
        QApplication::processEvents();
    }

    // Climbs from a widget to the card around it, so a card and the button inside it give the same
    // id. Null, or a widget outside any card, gives an empty string.
    QString idOf(QWidget* w) const {
        for (; w; w = w->parentWidget())
            if (w->objectName() == QLatin1String("lineCard")) return w->property("lineId").toString();
        return {};
    }

    // Owns the layout, the view and both buttons as children. Members are destroyed in reverse
    // order, so the model goes before the window and the view has to bear losing it first.
    QWidget window;
    // The first function gives a row's id, which stays the same when its title is edited; the
    // second gives the text returned for Qt::AccessibleTextRole.
    AppListModel<Line> model{[](const Line& l) { return l.id; }, [](const Line& l) { return l.title; }};
    AppListView* view = nullptr;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
};

TEST_F(AppListViewTest, MakesCardsOnlyForTheRowsOnScreen) {
    model.setRows(numbered(50'000));
    show();
    const int cards = int(view->rowWidgets().size());
    // Card height depends on font and style, so the bounds are loose: enough cards to fill the
    // window, but nowhere near 50,000.
    EXPECT_GT(cards, 3);
    EXPECT_LT(cards, 20);
    // Counting the labels below the view catches cards that were built but are not listed by
    // rowWidgets().
    EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("lineTitle")).size(), cards);
    EXPECT_EQ(model.data(model.index(7), Qt::AccessibleTextRole).toString(), QStringLiteral("Row 7"));

    // No events are processed before the checks, so scrollToRow() must have built and placed the
    // card by the time it returns.
    view->scrollToRow(49'999);
    QWidget* last = view->rowWidget(49'999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(idOf(last), QStringLiteral("49999"));
    EXPECT_TRUE(view->viewport()->rect().contains(last->geometry()));
    EXPECT_LT(view->rowWidgets().size(), 20);
    // rowWidget() gives null for a row without a card, so this shows that the cards left behind
    // were let go.
    EXPECT_EQ(view->rowWidget(0), nullptr);

    // The scroll range covers every row, not only the built ones.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 50'000 * 20);
}

// The first card measured sets the guess for the rest; a list whose first
// card is shorter than the others (a walk-in customer without contact lines)
// still shows the row it jumps to whole.
TEST_F(AppListViewTest, AJumpShowsTheRowWholeWhenLaterCardsAreTallerThanTheFirst) {
    QList<Line> rows = numbered(400);
    // Starts at 1 so that row 0 stays one line high, and a guess taken from it is too small for
    // every other row.
    for (qsizetype i = 1; i < rows.size(); ++i)
        rows[i].lines = 3;
    model.setRows(rows);
    show();
    view->rowWidget(0)->setFocus(Qt::TabFocusReason);
    // The key goes to the focused card, not to the view, so the jump also depends on the list
    // handling keys from its cards.
    QTest::keyClick(view->rowWidget(0), Qt::Key_End);
    QWidget* last = view->rowWidget(399);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(view->viewport()->rect().contains(last->geometry()))
        << last->geometry().bottom() << " below " << view->viewport()->height();
}

// Given the usual height, a list whose first card is not like the rest (a
// heading above its rows) has its whole scroll range before any row is seen:
// reaching the end does not stretch it.
TEST_F(AppListViewTest, AGivenUsualHeightKeepsTheScrollRangeWhenTheEndIsReached) {
    QList<Line> rows = numbered(400);
    for (qsizetype i = 1; i < rows.size(); ++i)
        rows[i].lines = 3;
    // A sample card used only for measuring. It has no parent, so the unique_ptr deletes it.
    const std::unique_ptr<QWidget> usual(card(rows[1]));
    // A widget that was never shown has not been polished yet; without this the size hint could
    // miss the style's fonts and margins.
    usual->ensurePolished();
    view->setEstimatedRowHeight(usual->sizeHint().height());
    model.setRows(rows);
    show();
    // Row 0 is shorter than the estimate, but it is on screen and already measured here. The other
    // rows match the estimate, so measuring them later must not move this number.
    const int range = view->verticalScrollBar()->maximum();
    view->scrollToRow(399);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), range);
    EXPECT_TRUE(view->viewport()->rect().contains(view->rowWidget(399)->geometry()));
}

TEST_F(AppListViewTest, TakesANewListAsAPatch) {
    model.setRows(numbered(100));
    show();
    // The pointers are kept to tell a card that moved from one that was made again.
    QWidget* first = view->rowWidget(0);
    QWidget* second = view->rowWidget(1);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // A new row at the top and row "1" edited.
    QList<Line> rows = numbered(100);
    // Edited before the prepend, while index 1 still holds row "1"; afterwards that row sits at
    // index 2.
    rows[1].title = QStringLiteral("Row 1 edited");
    rows.prepend({QStringLiteral("new"), QStringLiteral("New row")});
    model.setRows(rows);

    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first and last, so 0 and 0 mean a single row at
    // the top.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 0);
    EXPECT_EQ(model.rows(), rows);
    // The unchanged card moved down with its row; the edited one was made again.
    EXPECT_EQ(view->rowWidget(1), first);
    EXPECT_NE(view->rowWidget(2), second);
    EXPECT_EQ(view->rowWidget(2)->findChild<QLabel*>(QStringLiteral("lineTitle"))->text(),
              QStringLiteral("Row 1 edited"));
    EXPECT_EQ(idOf(view->rowWidget(0)), QStringLiteral("new"));

    // One row gone: one row removed, its neighbours kept.
    QWidget* third = view->rowWidget(3);
    // The list now reads new, 0, 1, 2, so index 2 is the edited row "1", and the card of row "2"
    // must move up from index 3 to 2.
    rows.removeAt(2);
    model.setRows(rows);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    EXPECT_EQ(view->rowWidget(2), third);
    EXPECT_EQ(model.rows(), rows);

    // Nothing in common: one reset.
    model.setRows(numbered(10, 1000));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(idOf(view->rowWidget(0)), QStringLiteral("1000"));
}

// A list on a hidden page only notes its model's changes: its cards are
// made once it is shown, for the rows it has then, and the row being read
// stays at the top.
TEST_F(AppListViewTest, AHiddenListMakesItsCardsOnlyWhenShown) {
    int made = 0;
    // Replaces the fixture's factory with one that counts, before the model has rows, so no card
    // goes uncounted.
    view->setRowFactory([&](int row) {
        ++made;
        return card(model.at(row));
    });
    QList<Line> rows = numbered(100);
    model.setRows(rows);
    EXPECT_EQ(made, 0) << "cards for a list never shown";
    show();
    ASSERT_GT(made, 0);
    view->scrollToRow(50);
    // Finds the first card whose bottom edge is not above the viewport. This relies on
    // rowWidgets() listing the cards from top to bottom.
    const auto rowAtTop = [&] {
        for (QWidget* w : view->rowWidgets())
            if (w->geometry().bottom() >= 0) return idOf(w);
        return QString();
    };
    const QString reading = rowAtTop();
    ASSERT_FALSE(reading.isEmpty());

    view->hide();
    // From here on the count covers only the cards made while the view is hidden.
    made = 0;
    // Each change as the screens send them: a new row above, an edit, rows
    // gone below, the cards asked for again (new texts).
    rows.prepend({QStringLiteral("new"), QStringLiteral("New row")});
    model.setRows(rows);
    rows[51].title = QStringLiteral("Row 50 edited");
    model.setRows(rows);
    // The prepend made 101 rows; removing indexes 80 to 100 leaves 80, and the rows being read are
    // untouched.
    rows.remove(80, 21);
    model.setRows(rows);
    view->rebuildRows();
    // Gives any work the view has put off a chance to run, so that a late card would be counted
    // too.
    QApplication::processEvents();
    EXPECT_EQ(made, 0);

    view->show();
    QApplication::processEvents();
    EXPECT_GT(made, 0);
    // The row read before is now one index further down, so keeping the old scroll offset or row
    // number would not be enough.
    EXPECT_EQ(rowAtTop(), reading);
    ASSERT_FALSE(view->rowWidgets().isEmpty());
    // Checks every card against the model, since a card kept at a stale index would show another
    // row's data.
    for (QWidget* w : view->rowWidgets())
        EXPECT_EQ(idOf(w), model.at(view->rowOf(w)).id);
    QWidget* edited = view->rowWidget(51);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->findChild<QLabel*>(QStringLiteral("lineTitle"))->text(),
              QStringLiteral("Row 50 edited"));
}

TEST_F(AppListViewTest, KeyboardWalksTheWholeListAndLeavesIt) {
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    auto* filter = new QPushButton(QStringLiteral("Filter"), header);
    filter->setObjectName(QStringLiteral("headerFilter"));
    headerRow->addWidget(filter);
    view->setHeader(header);
    model.setRows(numbered(500));
    show();

    before->setFocus(Qt::TabFocusReason);
    // Each key is sent to whatever has the focus, so every step starts where the one before it
    // ended, and one wrong move fails those after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), filter);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->rowWidget(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineAction"));
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("1"));

    // Down keeps the same part of the card; End reaches a row that had no card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("2"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineAction"));
    // Starts from the action button of row 2, so the focus lands on the button of row 499 and the
    // next Tab has nothing left in the list to visit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("499"));
    EXPECT_TRUE(view->viewport()->rect().contains(view->rowWidget(499)->geometry()));

    // Past the last row the keyboard leaves the list; Shift+Tab comes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("499"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("0"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineAction"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), view->rowWidget(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), filter);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(AppListViewTest, KeepsTheKeyboardOnItsRowWhenTheRowChanges) {
    model.setRows(numbered(30));
    show();
    // Focuses the card itself; the Tab after it moves on to the card's button.
    view->focusRow(3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineAction"));

    QList<Line> rows = model.rows();
    // A changed title means a new card, so the focus has to pass from the old button to the one of
    // the same name in the new card.
    rows[3].title = QStringLiteral("Renamed");
    model.setRows(rows);
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineAction"));

    // A rename that sorts the row elsewhere: the keyboard follows it.
    rows = model.rows();
    // Takes row "3" from index 3 to index 7. Its id stays the same, and that is what the checks
    // follow.
    rows.move(3, 7);
    model.setRows(rows);
    QApplication::processEvents();
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("lineAction"));

    // The focused card survives being scrolled out of sight.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_EQ(idOf(QApplication::focusWidget()), QStringLiteral("3"));
}

// One layout to try. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct ColumnCase {
    const char* name;
    Qt::LayoutDirection direction;
    int columns;
};

// AppListViewTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AppListViewColumns : public AppListViewTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(AppListViewColumns, LaysCardsFromTheReadingSide) {
    const ColumnCase& c = GetParam();
    // Set on the window, from which the view inherits it, as it would on a page.
    window.setLayoutDirection(c.direction);
    view->setColumns(c.columns);
    view->setPadding({16, 8, 16, 8});
    view->setSpacing(12);
    model.setRows(numbered(40));
    show();
    QWidget* first = view->rowWidget(0);
    QWidget* second = view->rowWidget(1);
    ASSERT_TRUE(first && second);
    // 32 is the left and right padding, 16 each.
    const int room = view->viewport()->width() - 32;
    // With 368 of room, two columns give (368 - 12) / 2 = 178 and three give (368 - 24) / 3 = 114
    // after rounding down, hence the tolerance of 1.
    EXPECT_NEAR(first->width(), (room - (c.columns - 1) * 12) / c.columns, 1);
    const bool rtl = c.direction == Qt::RightToLeft;
    // The first card starts on the reading side.
    if (rtl)
        EXPECT_EQ(first->geometry().right(), view->viewport()->width() - 16 - 1);
    else
        EXPECT_EQ(first->x(), 16);
    if (c.columns == 1) {
        // QRect::bottom() is the last row of pixels inside the card, so the next card starts 1 +
        // 12 below it.
        EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 12);
    } else {
        EXPECT_EQ(second->y(), first->y());
        EXPECT_EQ(rtl, second->x() < first->x());
        // The card at index c.columns is the first of the second line, so it lines up under the
        // first card.
        EXPECT_EQ(view->rowWidget(c.columns)->x(), first->x());
    }
}

INSTANTIATE_TEST_SUITE_P(, AppListViewColumns,
                         ::testing::Values(ColumnCase{"OneLeftToRight", Qt::LeftToRight, 1},
                                           ColumnCase{"TwoLeftToRight", Qt::LeftToRight, 2},
                                           ColumnCase{"TwoRightToLeft", Qt::RightToLeft, 2},
                                           ColumnCase{"ThreeRightToLeft", Qt::RightToLeft, 3}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(AppListViewTest, GivesEachCardTheHeightItAsksFor) {
    QList<Line> rows = numbered(6);
    rows[1].lines = 4;
    model.setRows(rows);
    show();
    QWidget* single = view->rowWidget(0);
    QWidget* tall = view->rowWidget(1);
    ASSERT_TRUE(single && tall);
    // Four lines against one add about three line heights; asking for two leaves room for
    // differences in font and style.
    EXPECT_GE(tall->height(), single->height() + 2 * QFontMetrics(tall->font()).height());
    // 10 is the spacing the view uses when setSpacing() was not called.
    EXPECT_EQ(view->rowWidget(2)->y(), tall->geometry().bottom() + 1 + 10);

    // A fixed height overrides what the cards ask for, and applies at once, even to the four-line
    // card.
    view->setRowHeight(50);
    EXPECT_EQ(view->rowWidget(1)->height(), 50);
}

TEST_F(AppListViewTest, HeaderScrollsAwayAndPlaceholderStandsInForNoRows) {
    auto* header = new QLabel(QStringLiteral("Totals"));
    header->setFixedHeight(60);
    view->setHeader(header);
    view->setHeaderSpacing(4);
    auto* empty = new QLabel(QStringLiteral("Nothing here"));
    empty->setObjectName(QStringLiteral("emptyState"));
    view->setPlaceholder(empty, true);
    show();
    EXPECT_TRUE(empty->isVisible());
    // The header's 60 plus the header spacing of 4.
    EXPECT_EQ(empty->y(), 64);
    EXPECT_EQ(empty->geometry().bottom(), view->viewport()->height() - 1);

    model.setRows(numbered(200));
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(view->rowWidget(0)->y(), 64);
    view->verticalScrollBar()->setValue(100);
    // The header moves one pixel for each step of the scroll bar, like the rows.
    EXPECT_EQ(header->y(), -100);
    // rowRect() must follow the scroll position too, or it would differ from the card by 100.
    EXPECT_EQ(view->rowWidget(1)->y(), view->rowRect(1).y());
}

TEST_F(AppListViewTest, AsksAWindowedModelForMoreAsItsEndComesOnScreen) {
    int fetches = 0;
    // The first function says whether there is more to fetch, the second fetches it. The new rows
    // arrive through setRows() as a longer list: 100 rows plus numbered(100, 100) make 200.
    model.setFetchMore([&] { return model.rowCount() < 300; },
                       [&] {
                           ++fetches;
                           model.setRows(model.rows() + numbered(100, model.rowCount()));
                       });
    model.setRows(numbered(100));
    show();
    EXPECT_EQ(fetches, 0);
    view->scrollToRow(99);
    QApplication::processEvents();
    // The fetch puts the new end 100 rows further down and off screen, so one visit to the end
    // must cause exactly one fetch.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(model.rowCount(), 200);
    // The row read before the fetch stays where it was.
    EXPECT_NE(view->rowWidget(99), nullptr);
    view->scrollToRow(199);
    QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 300);
    // Nothing more to fetch: the end is just the end.
    view->scrollToRow(299);
    QApplication::processEvents();
    // From 100 to 200 to 300 takes two fetches; at 300 the first function returns false, so
    // reaching the end again adds none.
    EXPECT_EQ(fetches, 2);
}

TEST_F(AppListViewTest, ClickOnACardReachesItsOwnButton) {
    model.setRows(numbered(50));
    show();
    // Row 30 is scrolled to first because the click needs a card that exists and is on screen.
    view->scrollToRow(30);
    auto* action = view->rowWidget(30)->findChild<QPushButton*>(QStringLiteral("lineAction"));
    QSignalSpy clicked(action, &QPushButton::clicked);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

} // namespace
} // namespace quorvane::test
