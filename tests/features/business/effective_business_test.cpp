/*
 * Checks, case by case, how the business in use is worked out from the loading state of the
 * business list and the selected id. The first function gives an id, and the second turns that id
 * into a record from the same list.
 */
#include "features/business/effective_business.h"

#include "business_entities.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::test {

namespace {

// Order matters: b1 is first and so is the fallback when nothing valid is selected.
const BusinessList kTwo{business("b1"), business("b2")};

AsyncError failure() {
    return AsyncError::capture(std::make_exception_ptr(std::runtime_error("database locked")));
}

struct EffectiveCase {
    const char* name;
    AsyncValue<BusinessList> list;
    std::optional<QString> selected;
    std::optional<QString> expected;
};

const auto data = AsyncValue<BusinessList>::data(kTwo);

// A list in error gives nothing even if it had data before, and so does a reload; a mere refresh
// keeps the answer. With data, an id that is not found exactly falls back to the first business,
// so B2 gives b1.
const EffectiveCase kCases[] = {
    {"FirstLoad", AsyncValue<BusinessList>::loading(), QString("b2"), std::nullopt},
    {"EmptyList", AsyncValue<BusinessList>::data({}), QString("b1"), std::nullopt},
    {"NothingSelected", data, std::nullopt, QString("b1")},
    {"SelectedPresent", data, QString("b2"), QString("b2")},
    {"StaleSelection", data, QString("gone"), QString("b1")},
    {"SelectionDiffersInCase", data, QString("B2"), QString("b1")},
    {"ListFailedAfterData", data.withError(failure()), QString("b2"), std::nullopt},
    {"ListRetryingAfterFailure", data.withError(failure()).refreshing(), QString("b2"), std::nullopt},
    {"ListFailedFirst", AsyncValue<BusinessList>::error(failure()), std::nullopt, std::nullopt},
    {"ListRefreshing", data.refreshing(), QString("b2"), QString("b2")},
    {"ListReloadingOnANewDatabase", data.reloading(), QString("b2"), std::nullopt},
};

class EffectiveBusinessRule : public ::testing::TestWithParam<EffectiveCase> {};

} // namespace

TEST_P(EffectiveBusinessRule, PicksTheSelectedOrFirstBusinessOnlyWhenTheListHasData) {
    const auto& c = GetParam();
    const auto id = effectiveBusinessIdFrom(c.list, c.selected);
    EXPECT_EQ(id, c.expected);

    // Fed with the id just computed, so both functions have to agree on when there is no business.
    const auto record = effectiveBusinessFrom(c.list, id);
    ASSERT_EQ(record.has_value(), c.expected.has_value());
    if (record) {
        EXPECT_EQ(record->name, QStringLiteral("Shop ") + *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(, EffectiveBusinessRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EffectiveBusiness, AnIdThatIsNotInTheListGivesNoRecord) {
    EXPECT_EQ(effectiveBusinessFrom(data, QString("gone")), std::nullopt);
    // No id means no record; the fallback to the first business belongs to the id step alone.
    EXPECT_EQ(effectiveBusinessFrom(data, std::nullopt), std::nullopt);
}

} // namespace quorvane::test
