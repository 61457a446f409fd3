#include "core/widgets/app_search_field.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// The magnifier, the padding before it and the query all start on the
// reading side: left in English, right in Arabic.
TEST(AppSearchField, IconPaddingAndTextStartOnTheReadingSide) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        auto* field = new AppSearchField(&window);
        field->setGeometry(0, 0, 360, 48);
        window.show();
        field->setText(QStringLiteral("Soup"));
        QApplication::processEvents();
        const bool rtl = direction == Qt::RightToLeft;
        const char* side = rtl ? "rtl" : "ltr";

        const QRect icon = field->searchIconRect();
        ASSERT_FALSE(icon.isEmpty()) << side;
        const int outerGap = rtl ? field->width() - 1 - icon.right() : icon.left();
        EXPECT_GE(outerGap, 4) << side;
        EXPECT_LE(outerGap, 16) << side;

        field->setCursorPosition(0);
        const QRect start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        field->setCursorPosition(int(field->text().size()));
        const QRect end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int textNear = rtl ? std::max(start.right(), end.right()) : std::min(start.left(), end.left());
        const int textFar = rtl ? std::min(start.left(), end.left()) : std::max(start.right(), end.right());
        // The query begins just after the icon and never runs under it.
        if (rtl) {
            EXPECT_LT(textNear, icon.left()) << side;
            EXPECT_GT(textNear, icon.left() - 16) << side;
            EXPECT_LT(textFar, textNear) << side;
        } else {
            EXPECT_GT(textNear, icon.right()) << side;
            EXPECT_LT(textNear, icon.right() + 16) << side;
            EXPECT_GT(textFar, textNear) << side;
        }
    }
}

} // namespace
} // namespace quorvane::test
