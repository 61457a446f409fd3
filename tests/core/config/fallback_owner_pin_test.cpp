/*
 * Checks where the fallback PIN comes from, the build value or an override, and that anything but
 * four ASCII digits is refused. The table calls resolveFallbackOwnerPin() directly, while the last
 * test goes through the real environment variable. Refusals must name the variable without
 * repeating the value.
 */
#include "core/config/fallback_owner_pin.h"

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

struct ResolveCase {
    const char* name;
    QString buildValue;
    std::optional<QString> override;
    const char* expected; // nullptr: refused
};

// An empty override counts as not set, but a filled one that is bad is refused: "123" does not
// fall back to the good 2468.
const ResolveCase kResolveCases[] = {
    {"BuildValueWithoutOverride", "2468", std::nullopt, "2468"},
    {"OverrideWins", "2468", QString("0007"), "0007"},
    {"EmptyOverrideKeepsBuildValue", "2468", QString(""), "2468"},
    {"ShortOverrideRefused", "2468", QString("123"), nullptr},
    {"LongOverrideRefused", "2468", QString("12345"), nullptr},
    {"LettersRefused", "2468", QString("12a4"), nullptr},
    {"BlanksRefused", "2468", QString(" 123"), nullptr},
    {"OtherScriptDigitsRefused", "2468", QString::fromUtf8("١٢٣٤"), nullptr},
    {"BadBuildValueRefused", "abcd", std::nullopt, nullptr},
    {"GoodOverrideRescuesBadBuildValue", "", QString("9999"), "9999"},
};

class FallbackOwnerPinResolution : public ::testing::TestWithParam<ResolveCase> {};

} // namespace

TEST_P(FallbackOwnerPinResolution, TakesAFourDigitValueOrRefusesWithoutShowingIt) {
    const ResolveCase& c = GetParam();
    if (c.expected) {
        EXPECT_EQ(resolveFallbackOwnerPin(c.buildValue, c.override), QString(c.expected));
        return;
    }
    try {
        resolveFallbackOwnerPin(c.buildValue, c.override);
        FAIL() << "accepted";
    } catch (const ConfigurationException& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains("QUORVANE_FALLBACK_OWNER_PIN")) << e.what();
        // Finds the refused value by the same rule as the code under test. For " 123" the message
        // is searched for 123.
        const QString offered = c.override && !c.override->isEmpty() ? *c.override : c.buildValue;
        // Every text contains the empty string, so a blank value would fail the next check.
        if (!offered.trimmed().isEmpty()) {
            EXPECT_FALSE(message.contains(offered.trimmed())) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, FallbackOwnerPinResolution, ::testing::ValuesIn(kResolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FallbackOwnerPin, TheEnvironmentOverridesTheBuildSetting) {
    const QByteArray saved = qgetenv(kFallbackOwnerPinVariable);
    // qgetenv() gives the same empty result for an unset variable and an empty one, so this is
    // needed to put the old state back.
    const bool wasSet = qEnvironmentVariableIsSet(kFallbackOwnerPinVariable);
    qunsetenv(kFallbackOwnerPinVariable);
    // The build setting differs between builds, so its form is checked and not its digits.
    const QString built = fallbackOwnerPin();
    EXPECT_TRUE(isFourDigitPin(built));

    qputenv(kFallbackOwnerPinVariable, "8642");
    EXPECT_EQ(fallbackOwnerPin(), "8642");
    qputenv(kFallbackOwnerPinVariable, "86421");
    // EXPECT rather than ASSERT, because leaving the test here would skip restoring the variable.
    EXPECT_THROW(fallbackOwnerPin(), ConfigurationException);

    if (wasSet) {
        qputenv(kFallbackOwnerPinVariable, saved);
    } else {
        qunsetenv(kFallbackOwnerPinVariable);
    }
}

} // namespace quorvane::test
