/*
 * Pins the values that set the retail and restaurant configurations apart, then runs brandText()
 * over a table of texts. Each row of the table becomes a test of its own.
 */
#include "core/config/app_config.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(AppConfig, EditionsDiffer) {
    const AppConfig retail = AppConfig::retail();
    const AppConfig restaurant = AppConfig::restaurant();
    EXPECT_EQ(retail.flavor, AppFlavor::retail);
    EXPECT_EQ(retail.appName, "Quorvane");
    EXPECT_EQ(retail.shortName, "POS");
    // Of the two editions, retail is the one with an empty type.
    EXPECT_TRUE(retail.appType.isEmpty());
    // Different names keep the data of the two editions apart even in one folder.
    EXPECT_EQ(retail.databaseName, "quorvane.db");
    EXPECT_EQ(retail.logoAsset(), "assets/images/logo.png");

    EXPECT_EQ(restaurant.flavor, AppFlavor::restaurant);
    EXPECT_EQ(restaurant.appName, "Quorvane Restaurant");
    EXPECT_EQ(restaurant.shortName, "Restaurant");
    EXPECT_EQ(restaurant.appType, "restaurant");
    EXPECT_EQ(restaurant.databaseName, "quorvane_restaurant.db");
    EXPECT_EQ(restaurant.logoAsset(), "assets/images/logo_restaurant.png");
    EXPECT_FALSE(restaurant.applicationId.isEmpty());
}

struct BrandCase {
    // Becomes the end of the test's name, so it must be unique and without spaces.
    const char* name;
    bool restaurant;
    const char* text;
    const char* expected;
};

class BrandText : public ::testing::TestWithParam<BrandCase> {};

TEST_P(BrandText, ReplacesBareProductWordInRestaurantEdition) {
    const BrandCase& c = GetParam();
    const AppConfig config = c.restaurant ? AppConfig::restaurant() : AppConfig::retail();
    EXPECT_EQ(config.brandText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
}

// In AlreadyBranded the second, bare word stays as it is too: a text that holds the full name is
// expected back whole. The empty first argument leaves out the prefix of the test names.
INSTANTIATE_TEST_SUITE_P(
    , BrandText,
    ::testing::Values(BrandCase{"RetailUnchanged", false, "Powered by Quorvane", "Powered by Quorvane"},
                      BrandCase{"RestaurantReplaced", true, "Powered by Quorvane",
                                "Powered by Quorvane Restaurant"},
                      BrandCase{"EveryOccurrence", true, "Quorvane and Quorvane",
                                "Quorvane Restaurant and Quorvane Restaurant"},
                      BrandCase{"AlreadyBranded", true, "Quorvane Restaurant by Quorvane",
                                "Quorvane Restaurant by Quorvane"},
                      BrandCase{"NoProductWord", true, "Thank you", "Thank you"},
                      BrandCase{"Empty", true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });
