#include "l10n/message_format.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

const MessageArg kArgs[] = {{u"n", QStringLiteral("2"), 2}, {u"name", QStringLiteral("Ann"), 0}};

QString format(const QString& pattern) {
    return formatMessage(pattern, kArgs, AppLanguage::en);
}

} // namespace

TEST(MessageFormat, FillsArgumentsAndPluralForms) {
    EXPECT_EQ(format(QStringLiteral("Hi {name}, {n, plural, one{one item} other{{n} items}}.")),
              "Hi Ann, 2 items.");
}

// Catalogue texts are checked when the program is built, so these never ship;
// the formatter still has to end on them.
TEST(MessageFormat, EndsOnPatternsCutShort) {
    const struct {
        const char* pattern;
        const char* shown;
    } cases[] = {
        {"}{n,x", "}"},
        {"{n,", ""},
        {"a{n, plural", "a"},
        {"{n, plural, other{x", ""},
        {"{n, plural, other{{n}}", "2"},
        {"{", ""},
        {"{{{{", ""},
        {"x}y", "x}y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(QString::fromLatin1(c.pattern)), QString::fromLatin1(c.shown)) << c.pattern;

    // Plurals nested past any real text are left out instead of recursing on.
    QString deep;
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("{n,plural,other{");
    EXPECT_TRUE(format(deep).isEmpty());
}

} // namespace quorvane::test
