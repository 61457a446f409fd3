/*
 * Tests the small markup reader behind the privacy policy page and then the page itself. The text
 * is first cut into blocks line by line, the text of a block is cut into spans, and spans become
 * HTML in which only web links are live. The first tests check each of these steps alone with
 * tables of input and expected result. The last ones check that the page reads its text after it
 * is made, rebuilds its blocks only for a new theme and shows a message when the text cannot be
 * read.
 */
#include "features/app_settings/presentation/privacy_policy_markup.h"
#include "features/app_settings/presentation/privacy_policy_screen.h"

#include "core/theme/app_theme_controller.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane {

// GoogleTest finds this by the namespace of the argument, so it stands beside the type and not in
// the test namespace. It makes a failed comparison readable, with the texts of a block joined by a
// bar.
void PrintTo(const PolicyBlock& block, std::ostream* os) {
    *os << "{kind " << int(block.kind) << ": " << block.texts.join(QStringLiteral(" ¦ ")).toStdString()
        << "}";
}
void PrintTo(const PolicySpan& span, std::ostream* os) {
    *os << "{span " << int(span.kind) << " '" << span.text.toStdString() << "' -> '"
        << span.target.toStdString() << "'}";
}

namespace test {
namespace {

using K = PolicyBlockKind;

// The name becomes part of the test's name, so it must be unique within its table and hold only
// letters, digits and underscores.
struct BlocksCase {
    const char* name;
    QString text;
    QList<PolicyBlock> blocks;
};

class PolicyBlocksTest : public ::testing::TestWithParam<BlocksCase> {};

TEST_P(PolicyBlocksTest, ReadsLinesAsBlocks) {
    EXPECT_EQ(parsePolicyBlocks(GetParam().text), GetParam().blocks);
}

// Some results are easy to misjudge. An item loses its dash and one blank, so "-  b" gives " b".
// An empty line makes no block but ends a list, while a line of blanks is a paragraph. A table
// with only separator lines gives nothing. Headings and dividers are trimmed, so their carriage
// return goes; paragraphs and items keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Markup, PolicyBlocksTest,
    ::testing::Values(
        BlocksCase{"headings",
                   "# One \n## Two\n### Three  ",
                   {{K::h1, {"One"}}, {K::h2, {"Two"}}, {K::h3, {"Three"}}}},
        BlocksCase{"indentedHeadingIsParagraph", " ## Two", {{K::paragraph, {" ## Two"}}}},
        BlocksCase{"hashWithoutBlankAndFourHashes",
                   "#Title\n#### Deep",
                   {{K::paragraph, {"#Title"}}, {K::paragraph, {"#### Deep"}}}},
        BlocksCase{"listEndsAtEmptyLine", "- a\n-  b\n\n- c", {{K::bullet, {"a", " b"}}, {K::bullet, {"c"}}}},
        BlocksCase{"indentedItemIsParagraph", "- a\n  - b", {{K::bullet, {"a"}}, {K::paragraph, {"  - b"}}}},
        BlocksCase{"tableDropsSeparator",
                   "| A | B |\n|:--|--:|\n| 1 | 2 |",
                   {{K::table, {"| A | B |", "| 1 | 2 |"}}}},
        BlocksCase{"separatorOnlyTableYieldsNothing", "|---|\n| - |\nafter", {{K::paragraph, {"after"}}}},
        BlocksCase{"dividers",
                   "  ---  \n--- more\n----",
                   {{K::divider, {}}, {K::paragraph, {"--- more"}}, {K::paragraph, {"----"}}}},
        BlocksCase{"blankLineIsParagraph", "   ", {{K::paragraph, {"   "}}}},
        BlocksCase{"linesAreNotJoined", "one\ntwo", {{K::paragraph, {"one"}}, {K::paragraph, {"two"}}}},
        BlocksCase{
            "carriageReturnsTrimmedOnlyWhereTrimmed",
            "## Head\r\ntext\r\n---\r\n- item\r\n",
            {{K::h2, {"Head"}}, {K::paragraph, {"text\r"}}, {K::divider, {}}, {K::bullet, {"item\r"}}}},
        BlocksCase{"numberedListIsParagraphs", "1. first", {{K::paragraph, {"1. first"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolicyTableCellsTest, DropsOuterBarsAndEmptyCells) {
    // Cells are trimmed and empty ones dropped, also in the middle: the blank cell between A and B
    // goes, and B becomes the second cell.
    EXPECT_EQ(policyTableCells(QStringLiteral("|  A | | B  |")), QStringList({"A", "B"}));
    // The closing bar is optional.
    EXPECT_EQ(policyTableCells(QStringLiteral("| 1 | 2")), QStringList({"1", "2"}));
}

using S = PolicySpanKind;

// The spans are listed in reading order; the target is set for links only.
struct InlineCase {
    const char* name;
    QString text;
    QList<PolicySpan> spans;
};

class PolicyInlineTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(PolicyInlineTest, SplitsIntoSpans) {
    EXPECT_EQ(parsePolicyInline(GetParam().text), GetParam().spans);
}

// A bold part ends at the nearest closing mark, so "**a** and **b**" gives two bold spans with
// plain text between. The inside of a bold part is not read again: the link in "**[x](y)**" stays
// as typed. An opening mark without its partner remains plain text, and an empty text gives no
// spans at all.
INSTANTIATE_TEST_SUITE_P(
    Markup, PolicyInlineTest,
    ::testing::Values(InlineCase{"boldAndLink",
                                 "See **all** of [our site](https://x.example/p) today",
                                 {{S::plain, "See ", {}},
                                  {S::bold, "all", {}},
                                  {S::plain, " of ", {}},
                                  {S::link, "our site", "https://x.example/p"},
                                  {S::plain, " today", {}}}},
                      InlineCase{"unclosedBoldStaysPlain", "a **b c", {{S::plain, "a **b c", {}}}},
                      InlineCase{"shortestBold",
                                 "**a** and **b**",
                                 {{S::bold, "a", {}}, {S::plain, " and ", {}}, {S::bold, "b", {}}}},
                      InlineCase{"marksDoNotNest", "**[x](y)**", {{S::bold, "[x](y)", {}}}},
                      InlineCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolicyLinksTest, OnlyWebAddressesOpen) {
    struct Row {
        const char* target;
        bool opens;
    };
    for (const Row& row :
         {Row{"https://quorvane.example/privacy", true}, Row{"http://a.example", true},
          Row{"file:///etc/passwd", false}, Row{"javascript:alert(1)", false},
          Row{"mailto:me@x.example", false}, Row{"relative/path", false}, Row{"https://", false}})
        EXPECT_EQ(isOpenablePolicyLink(QString::fromLatin1(row.target)), row.opens) << row.target;
}

TEST(PolicyLinksTest, MarkupInTheTextIsShownNotInterpreted) {
    // Puts tags in all three places where text can come from, namely plain text, bold text and a
    // link label, beside one link that may open and one that may not.
    const QString html = policySpansToHtml(parsePolicyInline(QStringLiteral(
        "<img src=x> **<i>b</i>** [<b>l</b>](file:///etc/passwd) [ok](https://a.example/?a=1&b=2)")));
    EXPECT_FALSE(html.contains(QLatin1String("<img")));
    EXPECT_FALSE(html.contains(QLatin1String("<i>")));
    // The refused link loses its target altogether, while its label is still shown, with the tags
    // escaped.
    EXPECT_FALSE(html.contains(QLatin1String("file:")));
    EXPECT_TRUE(html.contains(QLatin1String("&lt;b&gt;l&lt;/b&gt;")));
    // The target is escaped too: the ampersand in "a=1&b=2" must become "&amp;" inside the
    // attribute.
    EXPECT_TRUE(html.contains(QLatin1String("<a href=\"https://a.example/?a=1&amp;b=2\"")));
}

TEST(PrivacyPolicyScreenTest, ShowsTheShippedPolicy) {
    PrivacyPolicyScreen screen;
    EXPECT_TRUE(screen.blocks().isEmpty()); // read after the first frame
    ASSERT_TRUE(waitUntil([&] { return !screen.blocks().isEmpty(); }));
    EXPECT_EQ(screen.blocks().first().kind, PolicyBlockKind::h1);
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("privacyPolicyTable")));
    // The page is not shown in this test, so isVisible() would be false; isVisibleTo() tells
    // whether the part would appear along with the page.
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("privacyPolicyScroll"))->isVisibleTo(&screen));
}

TEST(PrivacyPolicyScreenTest, TheBlocksAreMadeAgainInANewThemeOnly) {
    AppThemeController theme{AppFlavor::retail, AppThemeController::Mode::light};
    PrivacyPolicyScreen screen;
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("privacyPolicyScroll")); }));
    // The pointer turns null when the widget is deleted, which is how the test tells a rebuilt
    // page from one left alone.
    const QPointer<QWidget> made = screen.findChild<QWidget*>(QStringLiteral("privacyPolicyScroll"));
    // Widgets given to deleteLater() outlive a plain processEvents() call made outside an event
    // loop, so their deletion is sent explicitly. Without it the old blocks would still exist when
    // checked.
    auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // Moved into a window, a page hears of a style change: same theme, same blocks.
    QEvent styleChange(QEvent::StyleChange);
    QApplication::sendEvent(&screen, &styleChange);
    settle();
    EXPECT_TRUE(made);

    theme.setMode(AppThemeController::Mode::dark);
    settle();
    EXPECT_FALSE(made);
    // The name is found again, now on a new widget, as the old one is gone.
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("privacyPolicyScroll")));
    // Goes back to the light look, so that the dark one does not remain set after this test.
    theme.setMode(AppThemeController::Mode::light);
}

TEST(PrivacyPolicyScreenTest, MissingOrUnreadableTextShowsTheFailure) {
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("bad.md")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The bytes ff and fe do not occur in valid UTF-8. The heading before them is fine, yet it
    // must not be shown: the text is refused as a whole.
    bad.write("# Title\n\xff\xfe broken");
    // Closing writes the buffered bytes out before the page reads the file.
    bad.close();
    for (const QString& path : {dir.filePath(QStringLiteral("missing.md")), bad.fileName()}) {
        PrivacyPolicyScreen screen(nullptr, path);
        auto* error = screen.findChild<QLabel*>(QStringLiteral("privacyPolicyError"));
        // The label exists from the start and only becomes visible on failure, so the test waits
        // for that and not for the label itself.
        ASSERT_TRUE(waitUntil([&] { return error->isVisibleTo(&screen); })) << path.toStdString();
        EXPECT_EQ(error->text(), QStringLiteral("Unable to load privacy policy."));
        EXPECT_TRUE(screen.blocks().isEmpty());
    }
}

} // namespace
} // namespace test
} // namespace quorvane
