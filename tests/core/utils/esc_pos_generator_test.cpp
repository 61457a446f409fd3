#include "core/utils/esc_pos_generator.h"

#include "support/esc_pos_decoder.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

struct ColumnCase {
    const char* name;
    EscPosPaper paper;
    int width;    // of the first cell; the second takes the rest of the 12
    int fits;     // characters of the normal font in the first cell
    int restFits; // and in the second
};

class EscPosColumns : public ::testing::TestWithParam<ColumnCase> {};

// A cell holds exactly its share of the line less the gap; one character
// more goes to a second row.
TEST_P(EscPosColumns, CellCapacity) {
    const ColumnCase& c = GetParam();
    for (const bool right : {false, true}) {
        const int capacity = right ? c.restFits : c.fits;
        for (const int length : {capacity, capacity + 1}) {
            EscPosGenerator g(c.paper);
            const QString text(length, u'x');
            g.row({{right ? QString() : text, c.width, {PosAlign::left}},
                   {right ? text : QString(), 12 - c.width, {PosAlign::right}}});
            const QStringList lines = renderEscPos(g.bytes());
            EXPECT_EQ(lines.size(), length == capacity ? 1 : 2) << "length " << length << " right " << right;
            EXPECT_TRUE(lines.first().endsWith(QString(capacity, u'x')));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, EscPosColumns,
                         ::testing::Values(ColumnCase{"Paper58Summary", EscPosPaper::mm58, 7, 18, 12},
                                           ColumnCase{"Paper58Total", EscPosPaper::mm58, 4, 10, 20},
                                           ColumnCase{"Paper80Summary", EscPosPaper::mm80, 7, 27, 19},
                                           ColumnCase{"Paper80Total", EscPosPaper::mm80, 4, 15, 31}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EscPosGenerator, RightCellEndsBeforeTheGap) {
    EscPosGenerator g(EscPosPaper::mm58);
    g.row({{QStringLiteral("Tax"), 7, {}}, {QStringLiteral("USD 0.75"), 5, {PosAlign::right}}});
    // Second cell: 383 - 5 - 8 * 12 = 282 dots (1A 01 little-endian), right aligned.
    EXPECT_EQ(g.bytes(), QByteArray::fromHex("1b2400001c2e") + "Tax" +
                             QByteArray::fromHex("1b241a011b61021c2e") + "USD 0.75\n");
}

TEST(EscPosGenerator, SendsOnlyStyleChanges) {
    EscPosGenerator g(EscPosPaper::mm80);
    g.reset();
    g.text(QStringLiteral("A"), {PosAlign::center, true, 2, 2});
    g.text(QStringLiteral("B"), {PosAlign::center, true, 2, 2});
    g.text(QStringLiteral("C"), {PosAlign::left, false, 1, 2});
    const QByteArray expected = QByteArray::fromHex("1b40") + // reset
                                QByteArray::fromHex("1b24000"
                                                    "01b61011b45011d21111c2e") +
                                "A\n" + //
                                QByteArray::fromHex("1b24000"
                                                    "01c2e") +
                                "B\n" + //
                                QByteArray::fromHex("1b24000"
                                                    "01b61001b45001d21011c2e") +
                                "C\n";
    EXPECT_EQ(g.bytes(), expected);
}

TEST(EscPosGenerator, ResendsJustificationAfterRow) {
    // The right cell's ESC a 2 came mid-line, where printers ignore it; a
    // right-aligned line after the row must send its own.
    EscPosGenerator g(EscPosPaper::mm58);
    g.row({{QStringLiteral("a"), 6, {}}, {QStringLiteral("b"), 6, {PosAlign::right}}});
    g.text(QStringLiteral("c"), {PosAlign::right});
    EXPECT_TRUE(g.bytes().endsWith(QByteArray::fromHex("1b2400001b61021c2e") + "c\n"));
}

TEST(EscPosGenerator, TextGoesOutAsLatin1) {
    EscPosGenerator g(EscPosPaper::mm58);
    g.text(QStringLiteral("Caf\u00e9"));
    EXPECT_TRUE(g.bytes().contains(QByteArray("Caf\xe9\n")));
}

TEST(EscPosGenerator, TextNeverCarriesAControlByte) {
    EscPosGenerator g(EscPosPaper::mm58);
    g.text(QStringLiteral("a\x1b@b\nc\x7f"));
    g.row({{QStringLiteral("x\x1d!\x30"), 6, {}}, {QStringLiteral("y\tz"), 6, {PosAlign::right}}});
    // The decoder throws on any byte it does not know as a command or text.
    QByteArray text;
    for (const EscPosCommand& command : decodeEscPos(g.bytes()))
        if (command.kind == EscPosCommand::Kind::text) text += command.data + '|';
    EXPECT_EQ(text, "a?@b c?|x?!0|y z|");
}

TEST(EscPosGenerator, RasterPacksEightDotsPerByte) {
    // 10 x 2: first row black, second row white except its last dot. The
    // second byte of each row is padded with paper.
    QImage image(10, 2, QImage::Format_Grayscale8);
    image.fill(255);
    for (int x = 0; x < 10; ++x)
        image.setPixel(x, 0, qRgb(0, 0, 0));
    image.setPixel(9, 1, qRgb(127, 127, 127));
    EscPosGenerator g(EscPosPaper::mm58);
    g.image(image);
    EXPECT_EQ(g.bytes(), QByteArray::fromHex("1b61011c2e"
                                             "1d763000"
                                             "0200"
                                             "0200"
                                             "ffc0"
                                             "0040"));
}

TEST(EscPosGenerator, RefusesBarcodeItCannotCarry) {
    for (const QByteArray& data : {QByteArray("{B"), QByteArray("QV-1"), QByteArray("{B\xe9t"),
                                   QByteArray("{B") + QByteArray(254, '1')}) {
        EscPosGenerator g(EscPosPaper::mm58);
        EXPECT_FALSE(g.barcodeCode128(data)) << data.toStdString();
        EXPECT_TRUE(g.bytes().isEmpty());
    }
    EscPosGenerator g(EscPosPaper::mm58);
    EXPECT_TRUE(g.barcodeCode128(QByteArray("{B") + QByteArray(253, '1')));
    EXPECT_TRUE(g.bytes().contains(QByteArray::fromHex("1d6b49ff7b42")));
}

TEST(EscPosGenerator, CutFeedsThenCuts) {
    EscPosGenerator g(EscPosPaper::mm80);
    g.cut();
    EXPECT_EQ(g.bytes(), QByteArray::fromHex("0a0a0a0a0a1d5630"));
    EscPosGenerator rule(EscPosPaper::mm80);
    rule.hr('=');
    EXPECT_EQ(renderEscPos(rule.bytes()), QStringList{"L . 1x1|" + QString(48, u'=')});
}

} // namespace
} // namespace quorvane::test
