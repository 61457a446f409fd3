/*
 * Checks how a stored hour key such as "14:00" is written for a locale, comparing labels after any
 * narrow space is made plain.
 */
#include "features/reports/presentation/report_hour_label.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace quorvane::test {
namespace {

struct HourCase {
    const char* key;
    const char* locale;
    QString label;
};

class HourLabel : public ::testing::TestWithParam<HourCase> {};

TEST_P(HourLabel, WritesTheHourInTheLocalesStyle) {
    // ICU may put a narrow no-break space before the day period.
    QString label =
        localizedHourLabel(QString::fromLatin1(GetParam().key), QString::fromLatin1(GetParam().locale));
    label.replace(QChar(0x202F), QLatin1Char(' '));
    EXPECT_EQ(label, GetParam().label);
}

// "25:00" wraps past midnight to 1 AM, and an hour that is no number counts as 0. German and
// French keep the 24-hour form with its leading zero.
INSTANTIATE_TEST_SUITE_P(
    , HourLabel,
    ::testing::Values(HourCase{"14:00", "en", u"2:00 PM"_s}, HourCase{"00:00", "en", u"12:00 AM"_s},
                      HourCase{"23:00", "en", u"11:00 PM"_s}, HourCase{"25:00", "en", u"1:00 AM"_s},
                      HourCase{"14:00", "de", u"14:00"_s}, HourCase{"09:00", "fr", u"09:00"_s},
                      HourCase{"x:00", "de", u"00:00"_s}));

} // namespace
} // namespace quorvane::test
