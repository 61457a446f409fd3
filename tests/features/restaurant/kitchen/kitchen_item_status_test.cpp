/*
 * Checks how a stored kitchen status is read: normalize keeps new, preparing, ready and completed
 * as they are and turns the other texts tried here into completed, while next gives the following
 * step or nothing. One table feeds both calls with the same stored text, so a row shows that odd
 * text reads as finished and offers no step.
 */
#include "features/restaurant/kitchen/domain/kitchen_item_status.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

struct StatusCase {
    const char* name;
    QString stored;
    QString normalized;
    std::optional<QString> next;
};

const StatusCase kStatusCases[] = {
    {"New", "new", "new", "preparing"},
    {"Preparing", "preparing", "preparing", "ready"},
    {"Ready", "ready", "ready", "completed"},
    {"Completed", "completed", "completed", std::nullopt},
    {"Capitals", "Ready", "completed", std::nullopt},
    {"LeadingBlank", " new", "completed", std::nullopt},
    {"OtherText", "served", "completed", std::nullopt},
    {"Empty", "", "completed", std::nullopt},
    {"Null", QString(), "completed", std::nullopt},
};

class KitchenStatusTexts : public ::testing::TestWithParam<StatusCase> {};

TEST_P(KitchenStatusTexts, NormalizeAndNext) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(KitchenItemStatus::normalize(c.stored), c.normalized);
    EXPECT_EQ(KitchenItemStatus::next(c.stored), c.next);
}

INSTANTIATE_TEST_SUITE_P(, KitchenStatusTexts, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty optional is a different input from the null QString in the table, which is still a
// value.
TEST(KitchenStatusWithoutValue, NormalizesToCompletedWithNothingNext) {
    EXPECT_EQ(KitchenItemStatus::normalize(std::optional<QString>()), "completed");
    EXPECT_EQ(KitchenItemStatus::next(std::optional<QString>()), std::nullopt);
}

} // namespace

} // namespace quorvane::test
