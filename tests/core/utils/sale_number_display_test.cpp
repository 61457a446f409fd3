/*
 * Pins how a sale id is turned into the text people read. An id made of QV, a terminal part and a
 * number, joined by dashes, is shown whole in upper case. Other ids, apart from TEST-PRINT, keep
 * only their ASCII letters and digits, upper-cased and cut to the last eight; if none are left, as
 * with ---, the id is shown unchanged.
 */
#include "core/utils/sale_number_display.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

struct DisplayCase {
    const char* id;
    const char* shown;
};

class SaleIdDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(SaleIdDisplay, Shows) {
    EXPECT_EQ(formatSaleIdForDisplay(QString::fromUtf8(GetParam().id)), QString::fromUtf8(GetParam().shown));
}

// MY-TEST-PRINT becomes MYTESTPRINT, whose last eight characters are ESTPRINT. A leading blank or
// a trailing line feed is enough to miss the dashed form, so QVT100025 is cut to VT100025.
INSTANTIATE_TEST_SUITE_P(, SaleIdDisplay,
                         ::testing::ValuesIn(std::vector<DisplayCase>{
                             {"QV-T1-00025", "QV-T1-00025"},
                             {"qv-t2-00017", "QV-T2-00017"},
                             {"QV-TERMINAL7-123456789", "QV-TERMINAL7-123456789"},
                             {"3f2b0c1a-77aa-4c1e-9d11-2a0b9c1d4e7a", "9C1D4E7A"},
                             {"abc-12", "ABC12"},
                             // The printer's test receipt names itself whole.
                             {"TEST-PRINT", "TEST-PRINT"},
                             {"MY-TEST-PRINT", "ESTPRINT"},
                             {"---", "---"},
                             {"", ""},
                             {"QV--00025", "QV00025"},
                             {"\xc3\xa9t\xc3\xa9", "T"},
                             // Never a line feed on a receipt.
                             {"qv-t1-00025\n", "VT100025"},
                             {" QV-T1-00025", "VT100025"},
                         }));

} // namespace
} // namespace quorvane::test
