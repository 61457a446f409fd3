/*
 * Builds real ClearBalanceDialog objects and checks them through child widgets found by object
 * name. One test turns split payment on after the dialog is shown, lets the layout settle, and
 * measures the children in the dialog's own coordinates for each pairing of language and window
 * width. The other confirms the dialog with its button, then calls follow() and compares result,
 * signal count and payment.
 */
#include "features/sales/presentation/clear_balance_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// With split payment on, every part of the pay-and-close dialog shows whole:
// the balance button was cut at both ends and the split lines pressed onto
// each other in a dialog sized to its first content.
TEST(ClearBalanceDialogLayout, SplitLinesAndTheBalanceButtonShowWhole) {
    // Default locale and layout direction belong to the whole process. The guard also runs when an
    // ASSERT returns early, so later tests do not inherit Arabic.
    const auto restore = qScopeGuard([] {
        QLocale::setDefault(QLocale(QLocale::English));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    const struct {
        QLocale::Language language;
        int width;
    } cases[] = {{QLocale::English, 1366}, {QLocale::German, 1366}, {QLocale::Arabic, 1366},
                 {QLocale::English, 700},  {QLocale::German, 700},  {QLocale::Arabic, 700}};
    for (const auto& c : cases) {
        const std::string label = QLocale(c.language).name().toStdString() + " " + std::to_string(c.width);
        // Locale and direction are set before the widgets exist, so that they are constructed
        // under them.
        QLocale::setDefault(QLocale(c.language));
        QApplication::setLayoutDirection(c.language == QLocale::Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget window;
        window.resize(c.width, 800);
        window.show();
        // Declared after its parent window so that it is destroyed first; otherwise the window
        // would delete a dialog that lives on the stack.
        ClearBalanceDialog dialog(21.75, QStringLiteral("USD"),
                                  {QStringLiteral("cash"), QStringLiteral("card")}, true, Scheduler::system(),
                                  &window);
        dialog.show();
        dialog.payment().setSplitMode(true);
        dialog.refresh();
        // Layout work arrives as posted events, and handling one can post another, hence several
        // rounds before measuring.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();

        // For 1366 the bound is min(480, 1326) = 480, for 700 it is min(480, 660) = 480; the
        // margin of 40 decides only below a width of 520.
        EXPECT_LE(dialog.width(), std::min(480, c.width - 40)) << label;
        const auto inside = [&](QWidget* w) {
            return dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint()), w->size()));
        };
        QWidget* balance = dialog.findChild<QWidget*>(QStringLiteral("balanceLastLine"));
        ASSERT_NE(balance, nullptr) << label;
        // A button can lie inside the dialog and still cut its text, so its width is checked
        // against its hint too.
        EXPECT_GE(balance->width(), balance->sizeHint().width()) << label;
        EXPECT_TRUE(inside(balance)) << label;

        QList<QRect> lines;
        // findChildren also returns hidden combo boxes, so only those that show within the dialog
        // count as lines.
        for (auto* method : dialog.findChildren<QComboBox*>(QStringLiteral("balanceLineMethod")))
            if (method->isVisibleTo(&dialog))
                lines << QRect(method->mapTo(&dialog, QPoint()), method->size());
        ASSERT_EQ(lines.size(), 2) << label;
        EXPECT_FALSE(lines[0].intersects(lines[1])) << label;
        for (auto* w : dialog.findChildren<QWidget*>(QStringLiteral("balanceLineAmount")))
            if (w->isVisibleTo(&dialog)) EXPECT_TRUE(inside(w)) << label;
        EXPECT_TRUE(inside(dialog.findChild<QWidget*>(QStringLiteral("balanceConfirm")))) << label;
    }
}

// A dialog already answered is told the order changed before it is gone:
// its answer stands, and it does not finish a second time.
TEST(ClearBalanceDialogFollow, AnAnsweredDialogKeepsItsAnswer) {
    for (const std::optional<double> owed : {std::optional<double>(), std::optional(8.0)}) {
        ClearBalanceDialog dialog(15.0, QStringLiteral("USD"), {QStringLiteral("cash")}, false,
                                  Scheduler::system());
        dialog.show();
        int finished = 0;
        // Connected before the click, so the one finish expected below is the click's own.
        QObject::connect(&dialog, &QDialog::finished, [&finished] { ++finished; });
        dialog.findChild<QAbstractButton*>(QStringLiteral("balanceConfirm"))->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.chosen());

        dialog.follow(owed);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(finished, 1);
        EXPECT_DOUBLE_EQ(dialog.chosen()->first().amount, 15.0);
    }
}

} // namespace
