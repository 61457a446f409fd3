#include "shared/widgets/list_chip.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The label is drawn bold when the chip is on: the chip leaves room for that
// width and for the font's full height, descenders included, at any size.
TEST(ListChip, LeavesRoomForItsWholeLabelAtAnyFontSize) {
    for (const std::optional<AppIconKind> icon :
         {std::optional<AppIconKind>(), std::optional(AppIconKind::close)}) {
        for (const int pixels : {14, 24, 40}) {
            SCOPED_TRACE(pixels);
            ListChip chip(QStringLiteral("Bakery Gyros"), icon, true);
            QFont font = chip.font();
            font.setPixelSize(pixels);
            chip.setFont(font);
            font.setBold(true);
            const QFontMetrics metrics(font);
            const QSize hint = chip.sizeHint();
            EXPECT_GE(hint.height(), metrics.height() + 2);
            EXPECT_GE(hint.width(), metrics.horizontalAdvance(chip.text()) + (icon ? 22 : 0));
            if (pixels == 14) EXPECT_EQ(hint.height(), 36) << "the usual chip keeps its height";
        }
    }
}

} // namespace
} // namespace quorvane::test
