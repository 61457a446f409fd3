/*
 * Builds the error widgets alone, gives them a size, and reads back what a user would see: the
 * retry button, the card's place, the wrapped text and the message colour. A panel made without a
 * callback has no button at all, so the tests that need the button pass one, even an empty one.
 * The theme test changes state shared by the whole application and clears the style sheet at its
 * end.
 */
#include "core/widgets/app_error_panel.h"

#include "core/theme/app_theme_controller.h"

#include <QApplication>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

TEST(AppErrorPanel, OffersRetryOnlyWithARetryAction) {
    AppErrorPanel plain(QStringLiteral("Could not load sales"));
    EXPECT_EQ(plain.retryButton(), nullptr);
    EXPECT_EQ(plain.findChild<QPushButton*>(), nullptr);

    int retries = 0;
    AppErrorPanel panel(QStringLiteral("Could not load sales"), [&] { ++retries; });
    panel.resize(600, 400);
    panel.show();
    ASSERT_NE(panel.retryButton(), nullptr);
    EXPECT_EQ(panel.retryButton()->text(), QStringLiteral("Retry"));
    QTest::mouseClick(panel.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(panel.message(), QStringLiteral("Could not load sales"));
}

TEST(AppErrorPanel, CardIsCentredAndAtMost400Wide) {
    AppErrorPanel panel(QStringLiteral("Failed"), [] {});
    panel.resize(1000, 600);
    panel.show();
    QWidget* card = panel.retryButton()->parentWidget();
    EXPECT_LE(card->width(), 400);
    // QRect::center() rounds down: a 400 wide card at x 300 ends at 699 and gives 499, hence the
    // tolerance of 1.
    EXPECT_NEAR(card->geometry().center().x(), 500, 1);
    EXPECT_NEAR(card->geometry().center().y(), 300, 1);
}

TEST(AppInlineErrorText, LongTextWrapsUnderItsOwnColumn) {
    // Each of the 40 letters becomes "word ", giving 40 words with spaces to wrap at.
    AppInlineErrorText note(QString(40, QChar('w')).replace(QChar('w'), QStringLiteral("word ")));
    note.resize(200, note.heightForWidth(200));
    note.show();
    QLabel* text = note.label();
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height()); // several lines
    EXPECT_GE(text->x(), 20 + 10);                               // icon and gap stay clear
    EXPECT_EQ(note.message().count(QStringLiteral("word")), 40);
}

TEST(AppErrorPanel, FollowsAThemeChangeWhileShown) {
    AppThemeController controller(AppFlavor::restaurant, AppThemeController::Mode::light);
    AppErrorPanel panel(QStringLiteral("Failed"));
    panel.show();
    auto* message = panel.findChild<QLabel*>(QStringLiteral("appErrorPanelMessage"));
    EXPECT_EQ(message->palette().color(QPalette::WindowText).rgba(), 0xFF7F1D1Du);
    controller.setMode(AppThemeController::Mode::dark);
    EXPECT_EQ(message->palette().color(QPalette::WindowText).rgba(), 0xFFFFDAD6u);
    // The style sheet belongs to the application, so one left behind would style the tests that
    // run after this one.
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace quorvane::test
