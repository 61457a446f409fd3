#include "features/reports/presentation/report_row_list.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// Rows whose card is one wrapping line of text: narrower, it takes more lines.
ReportRowList* textRows(int count) {
    auto* rows = new ReportRowsModel(count, [](qsizetype i) {
        return ReportRowView{u"Product %1 with a name long enough to wrap on a narrow card"_s.arg(i),
                             u"Qty 1"_s,
                             u"Qty 1"_s,
                             0.5,
                             {}};
    });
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
    int rowHeight() const { return list->rowHeightAt(list->viewport()->width()); }
    QScrollArea scroll;
    ReportRowList* list;
};

TEST(ReportRowList, AShortListShowsEveryRowWithoutScrolling) {
    Page page(textRows(3));
    ReportRowList& list = *page.list;
    EXPECT_GT(page.rowHeight(), 0);
    EXPECT_EQ(list.height(), 3 * page.rowHeight() + 2 * 8);
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    ASSERT_TRUE(list.rowWidget(2));
    EXPECT_TRUE(list.rowWidget(2)->isVisible());
}

TEST(ReportRowList, FiftyThousandRowsScrollInsideTheirRoomWithAWidgetOnlyForThoseInView) {
    Page page(textRows(50'000));
    ReportRowList& list = *page.list;
    list.setMaximumVisibleHeight(400);
    QApplication::processEvents();
    EXPECT_EQ(list.height(), 400);
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    EXPECT_LT(page.scroll.widget()->findChildren<QLabel*>(u"card"_s).size(), 30);
    // Every row is there to scroll to, the last one included.
    list.scrollToRow(49'999);
    QApplication::processEvents();
    ASSERT_TRUE(list.rowWidget(49'999));
    EXPECT_TRUE(list.viewport()->rect().contains(list.rowRect(49'999)));
}

TEST(ReportRowList, RowsTakeTheHeightTheirWidthAsksFor) {
    Page page(textRows(4), 1200);
    ReportRowList& list = *page.list;
    const int wide = page.rowHeight();
    page.scroll.resize(260, 700);
    QApplication::processEvents();
    EXPECT_GT(page.rowHeight(), wide);
    EXPECT_EQ(list.height(), 4 * page.rowHeight() + 3 * 8);
    EXPECT_EQ(list.rowWidget(3)->height(), page.rowHeight());
}

TEST(ReportRowList, TheWheelMovesThePageOnceTheListIsAtItsEnd) {
    Page page(textRows(200));
    ReportRowList& list = *page.list;
    list.setMaximumVisibleHeight(300);
    QApplication::processEvents();
    page.scroll.ensureWidgetVisible(&list);
    const int pageAt = page.scroll.verticalScrollBar()->value();
    const auto wheelDown = [&] {
        const QPointF at(20, 20);
        QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
    };
    wheelDown();
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(page.scroll.verticalScrollBar()->value(), pageAt);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    wheelDown();
    EXPECT_GT(page.scroll.verticalScrollBar()->value(), pageAt);
}

} // namespace
} // namespace quorvane::test
