#include "core/widgets/app_date_edit.h"

#include "support/wait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// A field as forms use it: a date in "MMM d, yyyy" in the page's language,
// today the last day on offer, and a line edit before it to tab from.
class AppDateEditTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        edit = new AppDateEdit(QDate(2026, 12, 15), &window);
        edit->setBare(true);
        edit->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
        const QLocale locale{QString::fromLatin1(GetParam())};
        edit->setLocale(locale);
        edit->setLayoutDirection(locale.textDirection());
        edit->setMinimumDate(QDate(2020, 1, 1));
        edit->setMaximumDate(QDate(2026, 12, 15));
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit(&window)); // Tab's way out
        window.resize(320, 160);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QLineEdit* line() const { return edit->findChild<QLineEdit*>(); }

    // A click inside the part that starts where `part` is found in the text.
    void clickOn(const QString& part) {
        const qsizetype at = line()->text().indexOf(part);
        ASSERT_GE(at, 0) << line()->text().toStdString();
        line()->setCursorPosition(int(at + 1));
        const QPoint point = line()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        line()->deselect();
        QTest::mouseClick(line(), Qt::LeftButton, {}, point);
    }
    void type(const QString& digits) {
        for (const QChar digit : digits)
            QTest::keyClick(edit, Qt::Key(Qt::Key_0 + digit.digitValue()), Qt::NoModifier);
    }

    QWidget window;
    QLineEdit* before = nullptr;
    AppDateEdit* edit = nullptr;
};

TEST_P(AppDateEditTest, ADayTypedAfterAClickOrATabReplacesTheDay) {
    const QLocale locale = edit->locale();
    clickOn(locale.toString(15));
    type(QStringLiteral("3"));
    EXPECT_EQ(edit->date(), QDate(2026, 12, 3));

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    type(QStringLiteral("12"));
    EXPECT_EQ(edit->date(), QDate(2026, 12, 12));

    // The arrow towards the reading start selects the month; Tab leaves the field.
    const bool rtl = edit->layoutDirection() == Qt::RightToLeft;
    clickOn(locale.toString(12));
    QTest::keyClick(edit, rtl ? Qt::Key_Right : Qt::Key_Left);
    type(QStringLiteral("3"));
    EXPECT_EQ(edit->date(), QDate(2026, 3, 12));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    edit->setDate(QDate(2026, 12, 12));

    // A day after the last one on offer is not taken.
    clickOn(locale.toString(12));
    type(QStringLiteral("20"));
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_LE(edit->date(), QDate(2026, 12, 15));
}

TEST_P(AppDateEditTest, DigitsTypedOnTheMonthNamePickTheMonthByNumber) {
    const QLocale locale = edit->locale();
    const struct {
        const char* digits;
        QDate date;
    } cases[] = {{"3", QDate(2026, 3, 15)},
                 {"11", QDate(2026, 11, 15)},
                 {"09", QDate(2026, 9, 15)},
                 {"15", QDate(2026, 5, 15)}}; // no 15th month: the last digit alone
    for (const auto& c : cases) {
        edit->setDate(QDate(2026, 12, 15));
        clickOn(locale.monthName(12, QLocale::ShortFormat));
        type(QString::fromLatin1(c.digits));
        EXPECT_EQ(edit->date(), c.date) << c.digits;
    }
    // A month's last day stands in for a day it does not have.
    edit->setDate(QDate(2026, 10, 31));
    clickOn(locale.monthName(10, QLocale::ShortFormat));
    type(QStringLiteral("9"));
    EXPECT_EQ(edit->date(), QDate(2026, 9, 30));
}

TEST_P(AppDateEditTest, TheChevronOpensTheMonthAndAPickedDayIsTaken) {
    const bool rtl = edit->layoutDirection() == Qt::RightToLeft;
    const QPoint chevron(rtl ? 8 : edit->width() - 8, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, chevron);
    QCalendarWidget* month = edit->calendarWidget();
    ASSERT_TRUE(waitUntil([&] { return month->isVisible(); }));
    EXPECT_EQ(month->layoutDirection(), edit->layoutDirection());
    EXPECT_EQ(month->maximumDate(), QDate(2026, 12, 15));
    // Long day names give way to letters rather than reach past a narrow window.
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect popup = month->window()->geometry();
    EXPECT_GE(popup.left(), area.left()) << popup.left() << " " << area.left();
    EXPECT_LE(popup.right(), area.right()) << popup.right() << " " << area.right();

    month->setSelectedDate(QDate(2026, 12, 7));
    emit month->activated(QDate(2026, 12, 7));
    ASSERT_TRUE(waitUntil([&] { return !month->isVisible(); }));
    EXPECT_EQ(edit->date(), QDate(2026, 12, 7));

    // The keyboard opens it too.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_TRUE(waitUntil([&] { return month->isVisible(); }));
}

INSTANTIATE_TEST_SUITE_P(, AppDateEditTest, ::testing::Values("en", "ar", "de"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace quorvane::test
