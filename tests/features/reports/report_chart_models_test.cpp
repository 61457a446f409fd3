/*
 * Checks the arithmetic behind the report charts as plain functions, without building a widget:
 * axis scales, tick labels and ring sections, including what each gives for zeros and out-of-range
 * ticks.
 */
#include "features/reports/presentation/report_chart_models.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

// The peak of 1000 gives 1000 * 1.12 = 1120, split into four grid steps of 280. With only zeros
// both fall back to 1, so the axis never has zero height.
TEST(ReportChartModels, LineChartRunsTwelvePercentAboveItsPeak) {
    const LineChartScale scale = lineChartScale({200, 1000, 400});
    EXPECT_DOUBLE_EQ(scale.yMax, 1120);
    EXPECT_DOUBLE_EQ(scale.gridInterval, 280);
    const LineChartScale flat = lineChartScale({0, 0});
    EXPECT_DOUBLE_EQ(flat.yMax, 1);
    EXPECT_DOUBLE_EQ(flat.gridInterval, 1);
}

// The tick is rounded before the range check: 2.6 becomes 3, the last label, while 3.5 becomes 4
// and -0.6 becomes -1, which have none.
TEST(ReportChartModels, LineChartLabelsRoundTheirTick) {
    const QStringList labels{u"01"_s, u"02"_s, u"03"_s, u"04"_s};
    EXPECT_EQ(lineChartLabelAt(2.6, labels), u"04"_s);
    EXPECT_EQ(lineChartLabelAt(0.5, labels), u"02"_s);
    EXPECT_EQ(lineChartLabelAt(-0.4, labels), u"01"_s);
    EXPECT_EQ(lineChartLabelAt(3.5, labels), QString());
    EXPECT_EQ(lineChartLabelAt(-0.6, labels), QString());
}

// 10 * 1.18 = 11.8 and a quarter of that is 2.95; labels step by a quarter of the peak itself, but
// by no less than 1.
TEST(ReportChartModels, ColumnChartScalesFromTheBusiestHour) {
    const ColumnChartScale scale = columnChartScale({10, 4, 2});
    EXPECT_DOUBLE_EQ(scale.yMax, 11.8);
    EXPECT_DOUBLE_EQ(scale.gridInterval, 2.95);
    EXPECT_DOUBLE_EQ(scale.labelInterval, 2.5);
    EXPECT_DOUBLE_EQ(columnChartScale({1}).labelInterval, 1); // not 0.25
    EXPECT_DOUBLE_EQ(columnChartScale({0}).yMax, 1);
}

TEST(ReportChartModels, ColumnChartLabelsCutTheirTick) {
    EXPECT_EQ(columnIndexAt(2.9, 3), 2);
    EXPECT_EQ(columnIndexAt(3.0, 3), std::nullopt);
    EXPECT_EQ(columnIndexAt(-0.5, 3), 0); // the fraction is cut towards zero
    EXPECT_EQ(columnIndexAt(-1, 3), std::nullopt);
    EXPECT_EQ(columnValueLabel(2.5), u"3"_s);
    EXPECT_EQ(columnValueLabel(7.5), u"8"_s);
    EXPECT_EQ(columnValueLabel(-2.5), QString());
}

// An empty period shares nothing out: no half-and-half sections, no total.
TEST(ReportChartModels, DonutKeepsAHairlineForEmptySectionsAndIsEmptyWithNothing) {
    const DonutModel zeros = donutModel({0, 0});
    EXPECT_TRUE(zeros.sizes.isEmpty());
    EXPECT_EQ(zeros.totalText, QString());
    // The hairline given to the empty section must not leak into the total, which stays 500.
    const DonutModel cost = donutModel({0, 500});
    EXPECT_LT(cost.sizes[0], cost.sizes[1] / 1000);
    EXPECT_EQ(cost.totalText, u"500"_s);
}

} // namespace
} // namespace quorvane::test
