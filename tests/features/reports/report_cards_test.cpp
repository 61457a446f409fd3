/*
 * Checks the report cards by building each from a small hand-made bundle of figures and reading
 * back what it shows. Amounts go in as whole hundredths and come out as dollar text, so 20000
 * reads "$200.00". Two helpers do most of the reading: one collects label texts by object name,
 * the other reads a role from the model behind a card's row list, which works before the card is
 * shown. Tests that measure geometry or look for row widgets must first resize and show the card,
 * then run the event loop so that the layout settles. Each card is owned by its test through a
 * unique_ptr.
 */
#include "features/reports/presentation/report_cards.h"

#include "features/reports/presentation/report_charts.h"
#include "features/reports/presentation/report_row_list.h"
#include "support/english.h"

#include <QCoreApplication>
#include <QDate>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// The search goes through all levels below root, and the texts keep the order in which the labels
// are found. Callers compare whole lists, so a missing, extra or reordered label fails a test.
QStringList texts(QWidget& root, const QString& name) {
    QStringList found;
    for (QLabel* label : root.findChildren<QLabel*>(name))
        found << label->text();
    return found;
}

// What a card's list draws, one role down its rows.
QVariantList column(QWidget& card, int role) {
    QVariantList values;
    auto* list = card.findChild<ReportRowList*>();
    // A card without a list gives an empty result, so the caller's comparison fails instead of the
    // helper crashing.
    if (!list) return values;
    // Reading the model rather than row widgets covers every row, including those that have no
    // widget because they are out of view.
    const ReportRowsModel& rows = *list->rows();
    for (int i = 0; i < rows.rowCount(); ++i)
        values << rows.data(rows.index(i), role);
    return values;
}

// A loss of 50.00 on revenue of 200.00 is a margin of -25.0%. The ring cannot draw a negative
// share, so the profit section shrinks to almost nothing while the cost section keeps its full
// 250.
TEST(ReportCards, NegativeMarginEmptiesTheDonutsProfitAndTheBar) {
    ReportBundle b;
    b.revenue = 20000;
    b.estimatedCost = 25000;
    b.grossProfit = -5000;
    b.netProfit = -5000;
    std::unique_ptr<QWidget> card(profitCard(b, u"USD"_s, kEnglish));
    EXPECT_EQ(texts(*card, u"profitMarginSentence"_s), QStringList{u"Margin is negative at -25.0%."_s});
    auto* donut = card->findChild<ReportDonutChart*>();
    ASSERT_TRUE(donut);
    // value(0) would also give 0 for an empty list; the check of the second section that follows
    // rules that case out.
    EXPECT_LT(donut->sectionSizes().value(0), 0.01);
    EXPECT_DOUBLE_EQ(donut->sectionSizes().value(1), 250);
    EXPECT_EQ(texts(*card, u"donutCentreText"_s), QStringList{u"-25.0%"_s});
    // No expenses row: revenue, cost, gross and net only.
    EXPECT_EQ(texts(*card, u"kpiValue"_s),
              (QStringList{u"$200.00"_s, u"$250.00"_s, u"-$50.00"_s, u"-$50.00"_s}));
}

// With no revenue there is nothing to divide by, so the margin counts as 0.0 and takes the
// positive wording, even though expenses alone make the net profit -10.00.
TEST(ReportCards, NoRevenueReadsAsAPositiveZeroMargin) {
    ReportBundle b;
    b.expenses = 1000;
    b.netProfit = -1000;
    std::unique_ptr<QWidget> card(profitCard(b, u"USD"_s, kEnglish));
    EXPECT_EQ(texts(*card, u"profitMarginSentence"_s), QStringList{kEnglish.marginIsPositive(u"0.0"_s)});
    // Nothing sold: an empty ring under "0.0%", with no total.
    auto* donut = card->findChild<ReportDonutChart*>();
    ASSERT_TRUE(donut);
    EXPECT_TRUE(donut->sectionSizes().isEmpty());
    EXPECT_EQ(donut->totalText(), QString());
    EXPECT_EQ(texts(*card, u"donutCentreText"_s), QStringList{u"0.0%"_s});
    EXPECT_TRUE(texts(*card, u"kpiValue"_s).contains(u"-$10.00"_s));
}

// A year's amounts in a narrow card: the value moves under its label rather
// than cutting "Gross profit" to "Gross pr…"; with room, both share a line.
TEST(ReportCards, ProfitFiguresKeepLabelsAndAmountsWholeAtAnyWidth) {
    struct Case {
        const char* name;
        qint64 revenue;
        // Width given to the card in pixels; the height stays at 400.
        int width;
        // Whether at least one value is expected below its label, not whether all of them are.
        bool someValuesUnder;
    };
    // 3'184'883'982 hundredths is $31,848,839.82, long enough to crowd a label at 360 pixels but
    // not at 900. The small case shows that a narrow card alone does not move the values down.
    const Case cases[] = {
        {"small amounts, narrow card", 20000, 360, false},
        {"year's amounts, narrow card", 3'184'883'982, 360, true},
        {"year's amounts, wide card", 3'184'883'982, 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportBundle b;
        b.revenue = c.revenue;
        b.estimatedCost = c.revenue / 2;
        b.grossProfit = c.revenue - b.estimatedCost;
        // Expenses must not be zero here: the card leaves their row out when there are none, and
        // five rows are counted below.
        b.expenses = c.revenue / 20;
        b.netProfit = b.grossProfit - b.expenses;
        std::unique_ptr<QWidget> card(profitCard(b, u"USD"_s, kEnglish));
        card->resize(c.width, 400);
        card->show();
        // Label sizes mean nothing until the pending show and layout events have been handled.
        QCoreApplication::processEvents();
        const QList<QLabel*> labels = card->findChildren<QLabel*>(u"kpiLabel"_s);
        const QList<QLabel*> values = card->findChildren<QLabel*>(u"kpiValue"_s);
        ASSERT_EQ(labels.size(), 5);
        ASSERT_EQ(values.size(), 5);
        bool someUnder = false;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i]->text().toStdString());
            // A label at least as wide as its size hint has room for its whole text, so nothing is
            // cut.
            EXPECT_GE(labels[i]->width(), labels[i]->sizeHint().width());
            EXPECT_GE(values[i]->width(), values[i]->sizeHint().width());
            // geometry() is relative to the parent widget, so this comparison needs a label and
            // its value to share one. Side by side, the value's top lies above the label's bottom
            // edge.
            someUnder = someUnder || values[i]->geometry().top() >= labels[i]->geometry().bottom();
        }
        EXPECT_EQ(someUnder, c.someValuesUnder);
    }
}

// Each bar is the row's quantity over the largest one: 8/8 = 1.0, 5/8 = 0.625 and 2/8 = 0.25. The
// third name contains markup, which must come through as plain characters.
TEST(ReportCards, BestSellersFillTheirBarsAgainstTheTopQuantity) {
    ReportBundle b;
    b.topProducts = {{u"Tea"_s, 8, 800}, {u"Rice"_s, 5, 500}, {u"<b>Salt</b>"_s, 2, 200}};
    std::unique_ptr<QWidget> card(topProductsCard(b, u"USD"_s, kEnglish));
    EXPECT_EQ(column(*card, ReportRowsModel::FractionRole), (QVariantList{1.0, 0.625, 0.25}));
    EXPECT_EQ(column(*card, ReportRowsModel::TitleRole),
              (QVariantList{u"#1  Tea"_s, u"#2  Rice"_s, u"#3  <b>Salt</b>"_s}));
    EXPECT_EQ(column(*card, ReportRowsModel::DetailRole).value(0), u"Qty 8 sold \u00B7 Revenue $8.00"_s);
    // The summary adds up the rows present, here three: 8 + 5 + 2 units and 800 + 500 + 200
    // hundredths.
    EXPECT_EQ(texts(*card, u"topProductsSummary"_s), QStringList{u"Top 10 total: 15 units \u00B7 $15.00"_s});
    // Row widgets are made only once the list is shown, so the labels searched below do not exist
    // before this step.
    card->resize(500, 600);
    card->show();
    QCoreApplication::processEvents();
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text() == u"#3  <b>Salt</b>"_s; }));
    for (QLabel* label : labels)
        EXPECT_NE(label->textFormat(), Qt::RichText);
}

// Neither set has a positive maximum to measure against. Dividing the zero quantities would be
// 0/0, and dividing the profits by the largest, -100, would give full or overfull bars of 1 and 2;
// both must come out as 0.
TEST(ReportCards, ZeroQuantitiesAndNegativeProfitsLeaveBarsEmpty) {
    ReportBundle b;
    b.worstProducts = {{u"A"_s, 0, 0}, {u"B"_s, 0, 0}};
    b.productProfitability = {{u"A"_s, 1, -1, -100}, {u"B"_s, 1, -2, -200}};
    for (QWidget* made :
         {worstProductsCard(b, u"USD"_s, kEnglish), productProfitabilityCard(b, u"USD"_s, kEnglish)}) {
        std::unique_ptr<QWidget> card(made);
        EXPECT_EQ(column(*card, ReportRowsModel::FractionRole), (QVariantList{0.0, 0.0}));
    }
}

// Thirteen months from January 2025 run to January 2026, with amounts rising from 10.00 to 130.00.
// The last eight start at June, with 60.00, and cross the year's end, which is why "01" closes the
// labels.
TEST(ReportCards, TrendShowsTheLastEightMonthsAndTheirAverage) {
    ReportBundle b;
    for (int i = 0; i < 13; ++i)
        b.monthlyTrends.append({QDate(2025, 1, 1).addMonths(i).toString(u"yyyy-MM"_s), 1, (i + 1) * 1000, 0});
    std::unique_ptr<QWidget> card(monthlyTrendsCard(b, u"USD"_s, kEnglish));
    auto* chart = card->findChild<ReportLineTrendChart*>();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->axisLabels(),
              (QStringList{u"06"_s, u"07"_s, u"08"_s, u"09"_s, u"10"_s, u"11"_s, u"12"_s, u"01"_s}));
    // The axis ends twelve percent above the highest month, in whole currency units: 130 * 1.12 =
    // 145.6.
    EXPECT_DOUBLE_EQ(chart->yMax(), 130 * 1.12);
    // Both figures use the same object name for their value label, so the search has to start from
    // the container of the one wanted.
    EXPECT_EQ(texts(*card->findChild<QWidget*>(u"trendLatest"_s), u"heroStatValue"_s),
              QStringList{u"$130.00"_s});
    // (60 + 70 + … + 130) / 8
    EXPECT_EQ(texts(*card->findChild<QWidget*>(u"trendAverage"_s), u"heroStatValue"_s),
              QStringList{u"$95.00"_s});
}

// Four hours go in, but only the first three get a text label, so 11:00 is absent from the
// expected hours. The axis comes from the busiest hour: 10 * 1.18 = 11.8.
TEST(ReportCards, PeakHoursChartStandsBusiestFirstWithLocalHours) {
    ReportBundle b;
    b.peakHours = {{u"14:00"_s, 10, 100}, {u"09:00"_s, 4, 40}, {u"20:00"_s, 2, 20}, {u"11:00"_s, 1, 10}};
    std::unique_ptr<QWidget> card(peakHoursCard(b, u"USD"_s, kEnglish));
    auto* chart = card->findChild<ReportPeakHoursChart*>();
    ASSERT_TRUE(chart);
    EXPECT_DOUBLE_EQ(chart->yMax(), 11.8);
    // The ticks stand at 0, 2.5, 5, 7.5 and 10, and halves round up in their labels.
    EXPECT_EQ(chart->valueLabels(), (QStringList{u"0"_s, u"3"_s, u"5"_s, u"8"_s, u"10"_s}));
    QStringList hours = texts(*card, u"peakHourLabel"_s);
    // Clock texts may carry a narrow no-break space before AM or PM; replacing it lets plain
    // literals match.
    hours.replaceInStrings(QString(QChar(0x202F)), u" "_s);
    EXPECT_EQ(hours, (QStringList{u"2:00 PM"_s, u"9:00 AM"_s, u"8:00 PM"_s}));
    // The tooltip keeps the hour key as stored instead of the local clock style.
    EXPECT_EQ(ReportPeakHoursChart::tooltipText(b.peakHours[3]), u"11:00\n1 sales"_s);
}

// Eight twelve-hour labels do not fit a narrow card side by side: every
// k-th column keeps its label, the busiest first, and a wider card shows
// them all again.
// What the chart draws, not only what it was given: it drops a label that
// would reach out of its plot.
TEST(ReportCards, PeakHourLabelsThinOutToTheRoomTheyHave) {
    QList<PeakHourRow> rows;
    for (const int hour : {12, 18, 11, 13, 17, 19, 10, 14})
        rows.append({QStringLiteral("%1:00").arg(hour), 30 - hour, 100});
    ReportPeakHoursChart chart(rows, u"en_US"_s);
    // The drawn text has a plain space where ICU puts a narrow one before "PM".
    const auto plain = [](QStringList labels) { return labels.replaceInStrings(QChar(0x202F), u" "_s); };
    // Taken before the first resize, while no label is thinned out. The full set is later used to
    // tell hour labels from the other texts in the scene.
    const QStringList all = plain(chart.axisLabels());
    ASSERT_EQ(all.size(), 8);
    // The hour labels on screen, left to right.
    const auto drawn = [&] {
        std::vector<std::pair<QRectF, QString>> labels;
        for (const QGraphicsItem* item : chart.findChild<QGraphicsView*>()->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (text && text->isVisible() && all.contains(text->toPlainText()))
                labels.emplace_back(text->sceneBoundingRect(), text->toPlainText());
        }
        // The scene returns items in stacking order, so they are sorted by their left edge to
        // match the columns.
        std::sort(labels.begin(), labels.end(),
                  [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
        return labels;
    };
    struct Case {
        int width;
        bool thinned;
    };
    // The same chart goes through all four widths. Returning to 1400 at the end proves that labels
    // dropped at 340 and 220 come back.
    for (const Case c : {Case{1400, false}, Case{340, true}, Case{220, true}, Case{1400, false}}) {
        chart.resize(c.width, 220);
        chart.show();
        QCoreApplication::processEvents();
        const QStringList given = plain(chart.axisLabels());
        // A thinned label becomes an empty string and keeps its place, so an index in this list is
        // still a column number.
        ASSERT_EQ(given.size(), 8) << c.width;
        const auto labels = drawn();
        QStringList texts;
        for (const auto& [box, text] : labels)
            texts << text;
        QStringList kept = given;
        kept.removeAll(QString());
        EXPECT_EQ(texts, kept) << c.width << ": every label given is drawn, in column order";
        EXPECT_EQ(labels.size() < 8, c.thinned) << c.width;
        // With fewer than two labels the overlap check below would have nothing to compare.
        EXPECT_GE(labels.size(), 2u) << c.width;
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_LT(labels[i - 1].first.right(), labels[i].first.left())
                << c.width << " " << qPrintable(texts[i]);
        // Kept labels are evenly spaced.
        QList<qsizetype> columns;
        for (qsizetype i = 0; i < given.size(); ++i)
            if (!given[i].isEmpty()) columns << i;
        // Every gap must equal the first one: columns 0, 2, 4, 6 pass, while 0, 2, 5 would not.
        for (qsizetype i = 2; i < columns.size(); ++i)
            EXPECT_EQ(columns[i] - columns[i - 1], columns[1] - columns[0]) << c.width;
    }
}

// Two cash sales worth nothing leave no total to share out, so the card shows its empty text. Once
// another method has an amount, a method with no sales is listed too.
TEST(ReportCards, PaymentsAddingUpToNothingShowTheEmptyText) {
    ReportBundle b;
    b.paymentMethods = {{u"Cash"_s, 2, 0}};
    std::unique_ptr<QWidget> empty(paymentMethodsCard(b, u"USD"_s, kEnglish));
    EXPECT_EQ(texts(*empty, u"reportEmptyInline"_s), QStringList{u"No payment data yet."_s});
    b.paymentMethods = {{u"Card"_s, 1, 500}, {u"Cash"_s, 0, 0}};
    std::unique_ptr<QWidget> card(paymentMethodsCard(b, u"USD"_s, kEnglish));
    EXPECT_EQ(column(*card, ReportRowsModel::DetailRole), (QVariantList{u"1 sale"_s, u"0 sales"_s}));
}

TEST(ReportCards, StockCardsShowEveryReasonAndTheShortfall) {
    ReportBundle b;
    // One slot for each of the 13 movement reasons; the values read back have a 14th entry for the
    // closing stock.
    QList<qint64> byReason(13, 0);
    byReason[6] = -3;
    b.inventoryMovements = {{u"Tea"_s, byReason, 17, 3}};
    b.lowStock = {{u"Milk"_s, 2, 10}};
    b.lowStockThreshold = 10;
    std::unique_ptr<QWidget> movements(inventoryMovementCard(b, kEnglish));
    const QStringList values = column(*movements, ReportRowsModel::ValuesRole).value(0).toStringList();
    ASSERT_EQ(values.size(), 14);
    EXPECT_EQ(values.count(u"0"_s), 12);
    EXPECT_EQ(values[6], u"-3"_s);
    EXPECT_EQ(values[13], u"17"_s);
    // As drawn: a chip for every reason, then the closing stock.
    movements->resize(600, 400);
    movements->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(*movements, u"movementChipValue"_s), values);
    std::unique_ptr<QWidget> low(lowStockCard(b, kEnglish));
    // The shortfall is the stock minus the minimum: 2 - 10 = -8.
    EXPECT_EQ(column(*low, ReportRowsModel::TrailingRole), QVariantList{u"-8"_s});
    EXPECT_EQ(column(*low, ReportRowsModel::DetailRole), QVariantList{u"Stock 2 / Min 10"_s});
    // The cast is unchecked and relies on lowStockCard returning a ReportCard behind its QWidget
    // pointer.
    EXPECT_EQ(static_cast<ReportCard*>(low.get())->title(), kEnglish.lowStockAlert());
}

} // namespace
} // namespace quorvane::test
