#include "core/utils/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Each text must come back unchanged through a real JSON parser, and the
// escapes must be the short forms servers expect.
TEST(JsonText, EscapesWhatJsonNeedsAndKeepsTheRest) {
    const struct {
        QString text;
        QByteArray expected;
    } cases[] = {
        {QString(), "\"\""},
        {QStringLiteral("plain"), "\"plain\""},
        {QStringLiteral("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\""},
        {QStringLiteral("a\nb\rc\td"), "\"a\\nb\\rc\\td\""},
        {QString(QChar(0x01)) + QChar(0x1f), "\"\\u0001\\u001f\""},
        {QStringLiteral("قهوة €"), "\"" + QStringLiteral("قهوة €").toUtf8() + "\""},
    };
    for (const auto& c : cases) {
        QByteArray out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, c.expected) << c.text.toStdString();
        const auto parsed = QJsonDocument::fromJson("[" + out + "]");
        ASSERT_TRUE(parsed.isArray()) << out.toStdString();
        EXPECT_EQ(parsed.array().at(0).toString(), c.text);
    }
}

} // namespace
