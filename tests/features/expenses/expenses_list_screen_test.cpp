/*
 * Shows the expenses page in a real widget tree, acts on it through its public methods or
 * simulated clicks and keys, and reads the result back from named child widgets and from the
 * screen's view. Data comes in through the repositories in the scope and reaches the page
 * asynchronously, so checks on it first poll with waitUntil. Most tests store their expenses, then
 * sign in, then build the screen. The clock is fixed, so the day offsets, the period filters and
 * the typed date give the same result on any day. Loops that build several screens in one test
 * share the stored data and the signed-in session between rounds.
 */
#include "features/expenses/presentation/expenses_list_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_field_frame.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/expenses/expenses_providers.h"
#include "features/payments/payments_providers.h"
#include "features/staff/staff_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include "core/widgets/widget_style.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ExpensesListScreenTest : public AppScopeTest {
protected:
    void SetUp() override {
        // The dates in the tests are worked out from this moment: addDays(-3) is 13 December, and
        // the typed-date test looks for the text 16 in the date field.
        clock.set(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
        setup = addBusiness(QStringLiteral("Corner Shop"));
    }
    // A stored member of that role: the session follows the stored record, so
    // a copy of the administrator with another role would turn back into one.
    void signIn(StaffRole role) {
        // Setting up the business already yields an administrator, so that record is used as it
        // is; another role first needs a member stored in the same business. The call to result()
        // blocks until the member is written, so the login gets a record that the session can
        // follow.
        if (role == StaffRole::admin) {
            scope[authSessionProvider].login(setup.admin);
            return;
        }
        const StaffEntity member =
            scope[staffRepositoryProvider]
                .read()
                ->create(setup.businessId, QStringLiteral("Member"), QString::number(4000 + int(role)), role)
                .result();
        scope[authSessionProvider].login(member);
    }
    // Waits for the write to finish, so an expense added before the screen is built is already
    // stored when the page first reads. The three empty optionals leave the remaining details of
    // the expense unset.
    void addExpense(const char* category, double amount, const QDateTime& date) {
        scope[expenseRepositoryProvider]
            .read()
            ->create(setup.businessId, QString::fromUtf8(category), amount, date, std::nullopt, std::nullopt,
                     std::nullopt)
            .waitForFinished();
    }
    // Shows the page once its add button is there and opens the add dialog;
    // none when the button never shows.
    QDialog* openAddDialog(ExpensesListScreen& screen, QSize size) {
        // The size is set before the page is shown, so its first layout already uses the width
        // under test.
        screen.resize(size);
        screen.show();
        if (!waitUntil(
                [&] { return screen.findChild<QWidget*>(QStringLiteral("addExpenseButton"))->isVisible(); }))
            return nullptr;
        // The dialog offers the payment methods the screen has when it opens.
        if (!waitUntil([&] {
                // The pointer is null as long as the provider has no usable value, and an empty
                // list counts as not ready either. A business without an active payment method
                // would therefore run into the timeout and give no dialog.
                const auto* methods =
                    scope[activePaymentMethodsForBusinessProvider](setup.businessId)->value().usableValue();
                return methods && !methods->isEmpty();
            }))
            return nullptr;
        // An empty optional opens the dialog for a new expense, a filled one for editing. The
        // dialog is looked up straight after the call, so openDialog has to create it before it
        // returns.
        screen.openDialog(std::nullopt);
        return screen.findChild<QDialog*>(QStringLiteral("expenseDialog"));
    }
    // The label must already exist in the screen, because the lookup result is used directly. A
    // label that appears only with the data, such as those on a card, has to be waited for first.
    QString labelText(QWidget& screen, const char* name) {
        return screen.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    // Holds the business id and the administrator's record for the current test; signIn,
    // addExpense and openAddDialog depend on SetUp having filled it.
    FirstBusinessSetupResult setup;
};

// The restriction needs no data, so it is checked right after show without waiting.
TEST_F(ExpensesListScreenTest, ACashierSeesOnlyTheRestriction) {
    signIn(StaffRole::cashier);
    ExpensesListScreen screen(scope, {});
    screen.resize(900, 700);
    screen.show();
    QLabel* notice = screen.findChild<QLabel*>(QStringLiteral("expensesNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Only managers and administrators can manage expenses.");
    EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("addExpenseButton"))->isVisible());
    // Calling openDialog directly goes around the hidden button: the method itself must refuse a
    // cashier, otherwise another way of reaching it would open the form.
    screen.openDialog(std::nullopt);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("expenseDialog")), nullptr);
}

// No business at all: the role is asked first, then the missing business is named.
class ExpensesWithoutABusinessTest : public AppScopeTestBase<> {
protected:
    // Unlike the fixture above, this one adds no business, so a signed-in member refers to one
    // that cannot be found.
    ExpensesWithoutABusinessTest()
        : AppScopeTestBase(AppConfig::retail(), {.fakeRepositories = true}) {}
};

TEST_F(ExpensesWithoutABusinessTest, TheRoleDecidesBetweenTheRestrictionAndTheMissingBusiness) {
    // The cashier row fixes the order of the two checks. A cashier without a business matches both
    // conditions and must still read the restriction, not the missing business.
    const struct {
        StaffRole role;
        const char* shown;
    } cases[] = {
        {StaffRole::manager, "No business selected."},
        {StaffRole::admin, "No business selected."},
        {StaffRole::cashier, "Only managers and administrators can manage expenses."},
    };
    for (const auto& c : cases) {
        // The member belongs to the business id "gone", which the test does not create. A fresh
        // screen is built per role, so no notice is left over from the round before.
        scope[authSessionProvider].login(staff->add("gone", "Member", "4321", c.role));
        ExpensesListScreen screen(scope, {});
        screen.resize(900, 700);
        screen.show();
        auto* notice = screen.findChild<QLabel*>(QStringLiteral("expensesNotice"));
        // The text is part of the awaited condition because the notice can change once the
        // business lookup has ended; visibility alone could be met too early.
        EXPECT_TRUE(waitUntil([&] { return notice->isVisible() && notice->text() == c.shown; }))
            << int(c.role) << ": " << notice->text().toStdString();
        EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("addExpenseButton"))->isVisible());
    }
}

TEST_F(ExpensesListScreenTest, TheFirstReadShowsTheLoadingIndicatorUntilTheListComes) {
    // Collects the sinks handed to the replaced provider, which lets the test decide when the
    // first list arrives and hold the page in its loading state until then.
    QList<LiveSink<QList<ExpenseEntity>>> sinks;
    // The override must be in place before the screen is built, or the page would subscribe to the
    // real query and might have its list before the indicator is checked.
    scope.overrideWith(expensesForBusinessProvider,
                       std::make_shared<Family<QString, QList<ExpenseEntity>>>(
                           QStringLiteral("expensesForBusinessProvider"),
                           [&sinks](const QString&, LiveSink<QList<ExpenseEntity>> sink) {
                               sinks << sink;
                               return LiveSubscription();
                           },
                           scheduler));
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    screen.resize(900, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !sinks.isEmpty(); }));
    // Lets updates that were queued by the subscription reach the widgets before the indicator is
    // looked up.
    QCoreApplication::processEvents();
    auto* busy = screen.findChild<QWidget*>(QStringLiteral("expensesLoading"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisible());

    // An empty list is still an answer, so it has to end the loading state. The wait then asks for
    // the indicator to be gone from the widget tree, not merely hidden.
    sinks.last().data(QList<ExpenseEntity>());
    ASSERT_TRUE(
        waitUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("expensesLoading")) == nullptr; }));
}

TEST_F(ExpensesListScreenTest, AManagerDemotedWhileThePageIsOpenGetsTheRestriction) {
    signIn(StaffRole::manager);
    // A copy is taken while the member is still a manager, since the update below needs the id and
    // the unchanged display name.
    const StaffEntity manager = *scope[authSessionProvider].currentStaff();
    ExpensesListScreen screen(scope, {});
    screen.resize(900, 700);
    screen.show();
    auto* add = screen.findChild<QWidget*>(QStringLiteral("addExpenseButton"));
    ASSERT_TRUE(waitUntil([&] { return add->isVisible(); }));

    // Only the stored record is changed; neither the session nor the screen is told. The button
    // disappears only if the change travels from the repository through the session to the open
    // page.
    scope[staffRepositoryProvider]
        .read()
        ->updateProfile(setup.businessId, manager.displayName, std::nullopt, StaffRole::cashier, manager.id)
        .waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return !add->isVisible(); }));
    EXPECT_EQ(labelText(screen, "expensesNotice"), "Only managers and administrators can manage expenses.");
}

TEST_F(ExpensesListScreenTest, AManagerFiltersByPeriodAndCategoryWithTheTotal) {
    // With the clock at 16 December 10:30 the three expenses fall on 16 December 09:30, 13
    // December and 6 November.
    addExpense("Rent", 100, clock.now().addSecs(-3600));
    addExpense("Utilities", 12.5, clock.now().addDays(-3));
    addExpense("Rent", 40, clock.now().addDays(-40));
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    screen.resize(900, 700);
    screen.show();
    // The page is left on its starting period here, which takes in the two December expenses and
    // leaves out the one from 6 November.
    ASSERT_TRUE(waitUntil([&] { return screen.view().visible.size() == 2; }));
    EXPECT_EQ(screen.view().categories, (QStringList{"Rent", "Utilities"}));
    EXPECT_EQ(labelText(screen, "expensesCount"), "2 entries");

    // Only the Rent of 09:30 today remains. The checks follow without a wait, so setPeriod has to
    // refresh both the view and the labels before it returns.
    screen.setPeriod(ExpensePeriod::today);
    EXPECT_EQ(screen.view().visible.size(), 1);
    EXPECT_EQ(screen.view().categories.size(), 2); // chips of every expense
    EXPECT_EQ(labelText(screen, "expensesCount"), "1 entry");

    screen.setPeriod(ExpensePeriod::allTime);
    screen.setCategoryFilter(QStringLiteral("Rent"));
    // Both Rent expenses count over all time: 100 + 40 = 140, held as 14000 cents. The 12.5 for
    // Utilities is filtered out of the total as well as out of the list.
    EXPECT_EQ(screen.view().totalCents, 14000);
    // Only the digits are looked for, which leaves the currency sign and the decimals to the
    // formatting.
    EXPECT_TRUE(labelText(screen, "expensesTotal").contains("140"))
        << labelText(screen, "expensesTotal").toStdString();
}

TEST_F(ExpensesListScreenTest, FiltersStandBesideTheListFrom900AndCardsPairUpOnAWideListArea) {
    // The dates are 16, 15 and 14 December, so the three expenses all fall within the starting
    // period and give three cards at every width.
    for (int i = 0; i < 3; ++i)
        addExpense("Rent", 10 + i, clock.now().addDays(-i));
    signIn(StaffRole::admin);
    // The widths sit on both sides of each limit. The panel takes its share before the cards are
    // arranged: at 1000 the list area has at most 1000 - 320 = 680 and keeps one column, at 1199
    // it has at most 879 and takes two. At 1280 the panel grows to 360, and the 920 left still
    // hold two.
    const struct {
        int width;
        bool wide;
        int panelWidth;
        int columns;
    } cases[] = {{899, false, 0, 1},
                 {900, true, 320, 1},
                 {1000, true, 320, 1},
                 {1199, true, 320, 2},
                 {1280, true, 360, 2}};
    for (const auto& c : cases) {
        ExpensesListScreen screen(scope, {});
        screen.resize(c.width, 760);
        screen.show();
        // A column count above zero shows that the cards have been arranged; the sizes read below
        // mean nothing before that.
        ASSERT_TRUE(waitUntil([&] { return screen.cardColumns() > 0; })) << c.width;
        EXPECT_EQ(screen.isWide(), c.wide) << c.width;
        EXPECT_EQ(screen.cardColumns(), c.columns) << c.width;
        auto* panel = screen.findChild<QScrollArea*>(QStringLiteral("expensesFilterScroll"));
        // The narrow layout may have no filter panel at all, and a missing one is counted as width
        // 0 to match the table.
        EXPECT_EQ(panel ? panel->maximumWidth() : 0, c.panelWidth) << c.width;
        EXPECT_EQ(screen.findChildren<QWidget*>(QStringLiteral("expenseCard")).size(), 3) << c.width;
    }
}

TEST_F(ExpensesListScreenTest, TheRefreshButtonRereadsAndATapOnACardEditsIt) {
    addExpense("Rent", 12.5, clock.now().addDays(-1));
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    screen.resize(1280, 760);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.view().visible.size() == 1; }));
    // A write that bypasses the live queries shows only once the page reads again.
    execute(QStringLiteral("UPDATE expenses SET category = 'Fuel'"));
    // A real click is sent, so the button's connection to the reread is tested along with the
    // reread itself.
    QTest::mouseClick(screen.findChild<QAbstractButton*>(QStringLiteral("expensesRefresh")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen.view().categories == QStringList{"Fuel"}; }));

    auto* card = screen.findChild<QAbstractButton*>(QStringLiteral("expenseCard"));
    ASSERT_NE(card, nullptr);
    // Without a point the click would land in the middle of the card; this one goes to its upper
    // left part, which must react as well.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 20));
    auto* dialog = screen.findChild<QWidget*>(QStringLiteral("expenseDialog"));
    ASSERT_NE(dialog, nullptr);
    // The amount is filled in with two decimals, so 12.5 reads as 12.50.
    EXPECT_EQ(dialog->findChild<AppTextField*>(QStringLiteral("expenseAmount"))->text(), "12.50");
    EXPECT_EQ(dialog->findChild<AppTextField*>(QStringLiteral("expenseCustomCategory"))->text(), "Fuel");
}

TEST_F(ExpensesListScreenTest, TheTitleBarShowsItsIconAndSecondLineOnlyOnAWorkingPageFrom600) {
    // Width alone is not enough: the cashier's page is 1280 wide but shows only the restriction,
    // so its title bar stays plain. The pair 599 and 600 fixes the limit for a manager.
    const struct {
        StaffRole role;
        int width;
        bool dressed;
    } cases[] = {{StaffRole::manager, 599, false},
                 {StaffRole::manager, 600, true},
                 {StaffRole::admin, 1280, true},
                 {StaffRole::cashier, 1280, false}};
    for (const auto& c : cases) {
        signIn(c.role);
        ExpensesListScreen screen(scope, {});
        screen.resize(c.width, 700);
        screen.show();
        // Settled: the working page shows its add button once the business is read.
        if (c.role == StaffRole::cashier)
            QTest::qWait(100);
        else
            ASSERT_TRUE(waitUntil(
                [&] { return screen.findChild<QWidget*>(QStringLiteral("addExpenseButton"))->isVisible(); }));
        auto* subtitle = screen.findChild<QLabel*>(QStringLiteral("expensesSubtitle"));
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->isVisible(), c.dressed) << c.width;
        // The text is emptied when the line is not shown, so hiding the label alone would fail
        // here.
        EXPECT_EQ(subtitle->text(), c.dressed ? "Track rent, utilities, and other outgoings" : "") << c.width;
        // The search starts at the title bar because other parts of the page may hold icon tiles
        // too.
        auto* icon =
            screen.findChild<QWidget*>(QStringLiteral("expensesTitleBar"))->findChild<AppIconTile*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->isVisible(), c.dressed) << c.width;
    }
}

TEST_F(ExpensesListScreenTest, TheDialogHeaderNamesItsModeAndItsCloseButtonLeavesWithoutSaving) {
    addExpense("Rent", 30, clock.now().addDays(-1));
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    screen.resize(1000, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.view().visible.size() == 1; }));
    const struct {
        bool editing;
        AppIconKind icon;
        const char* title;
    } cases[] = {{false, AppIconKind::noteAdd, "Add expense"}, {true, AppIconKind::editNote, "Edit expense"}};
    for (const auto& c : cases) {
        // Editing takes the one visible expense, the Rent of 30; adding passes an empty optional.
        screen.openDialog(c.editing ? std::optional(screen.view().visible.first()) : std::nullopt);
        auto* dialog = screen.findChild<QDialog*>(QStringLiteral("expenseDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("appDialogTitle"))->text(), c.title);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("appDialogSubtitle"))->text(),
                  "Track rent, utilities, and other outgoings");
        auto* icon = dialog->findChild<AppIconTile*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->kind(), c.icon);
        // Gives the dialog something to lose. If closing saved, the adding round would leave a
        // second expense and the editing round would turn 30 into 99.
        dialog->findChild<AppTextField*>(QStringLiteral("expenseAmount"))->setText(QStringLiteral("99"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("appDialogClose")),
                          Qt::LeftButton);
        // The next round finds its dialog by the same name, so the old one must be gone or its
        // title and icon would be read again.
        ASSERT_TRUE(waitUntil([&] { return !screen.findChild<QDialog*>(QStringLiteral("expenseDialog")); }));
    }
    // An unwanted save would reach the view with a delay, so it gets a moment to show up before
    // the list is checked.
    QTest::qWait(50);
    ASSERT_EQ(screen.view().visible.size(), 1);
    EXPECT_EQ(screen.view().visible.first().amount, 30);
}

TEST_F(ExpensesListScreenTest, TheDialogKeepsEveryFieldWholeAndScrollsOnlyWhenTheWindowIsShort) {
    scope[paymentMethodRepositoryProvider]
        .read()
        ->create(setup.businessId, QStringLiteral("Voucher"))
        .waitForFinished();
    signIn(StaffRole::manager);
    // 800 is high enough for the form even with the extra field, at both widths. At 480 the form
    // without that field is already too tall and has to scroll.
    const struct {
        QSize window;
        bool other; // the custom category field shown too
        bool scrolls;
    } cases[] = {{{420, 800}, false, false},
                 {{420, 800}, true, false},
                 {{1280, 800}, true, false},
                 {{420, 480}, false, true}};
    for (const auto& c : cases) {
        ExpensesListScreen screen(scope, {});
        QDialog* dialog = openAddDialog(screen, c.window);
        ASSERT_NE(dialog, nullptr);
        if (c.other) {
            auto* category = dialog->findChild<QComboBox*>(QStringLiteral("expenseCategory"));
            // The last entry of the list is the one that brings up the custom category field.
            category->setCurrentIndex(category->count() - 1);
        }
        const QString where = QStringLiteral("%1x%2%3")
                                  .arg(c.window.width())
                                  .arg(c.window.height())
                                  .arg(c.other ? " other" : "");
        // Every box keeps its full height, once the dialog has shown them all.
        QList<QWidget*> boxes;
        // The list is gathered afresh at every poll. Hidden boxes are dropped, so the custom
        // category field counts only when it is shown: four boxes without it, five with it.
        // Measuring earlier could miss a box or catch it before it has its size.
        const bool settled = waitUntil([&] {
            boxes = dialog->findChildren<QWidget*>(QStringLiteral("expenseFieldFrame"));
            for (AppTextField* field : dialog->findChildren<AppTextField*>())
                boxes.append(field);
            boxes.removeIf([](QWidget* box) { return !box->isVisible(); });
            return boxes.size() == (c.other ? 5 : 4);
        });
        ASSERT_TRUE(settled) << where.toStdString() << ": " << boxes.size() << " boxes shown";
        // Applies layout changes still pending from the last box that appeared, so the heights
        // below are final.
        QCoreApplication::processEvents();
        for (QWidget* box : boxes)
            EXPECT_EQ(box->height(), 60) << where.toStdString();
        auto* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("expenseNote"));
        ASSERT_NE(note, nullptr);
        // The note is measured by text lines, not by the 60 of the other boxes; while empty it
        // already has room for two.
        EXPECT_EQ(note->parentWidget()->height(), AppFieldFrame::heightForTextLines(2))
            << where.toStdString();
        // The dialog stays inside the window; the form scrolls when it cannot fit.
        EXPECT_LE(dialog->height(), c.window.height() * 9 / 10) << where.toStdString();
        // mapTo turns the dialog's corner into the page's coordinates, which works because the
        // dialog is a descendant of the screen. The whole rectangle must lie inside, so a dialog
        // of the right height that is placed too low fails as well.
        EXPECT_TRUE(QRect(QPoint(0, 0), c.window)
                        .contains(QRect(dialog->mapTo(&screen, QPoint(0, 0)), dialog->size())))
            << where.toStdString();
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("expenseFormScroll"));
        ASSERT_NE(scroll, nullptr);
        // A scroll bar has a maximum above 0 only when the content is taller than the area showing
        // it.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls) << where.toStdString();
        // The form must have at least the height it asks for; otherwise it would have been
        // squeezed to fit instead of scrolled.
        EXPECT_GE(scroll->widget()->height(), scroll->widget()->sizeHint().height()) << where.toStdString();
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return !screen.findChild<QDialog*>(QStringLiteral("expenseDialog")); }));
    }
}

TEST_F(ExpensesListScreenTest, ADayTypedIntoTheDialogsDateIsStoredWithEnterAndTabFollowsTheForm) {
    scope[paymentMethodRepositoryProvider]
        .read()
        ->create(setup.businessId, QStringLiteral("Voucher"))
        .waitForFinished();
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    QDialog* dialog = openAddDialog(screen, QSize(1000, 700));
    ASSERT_NE(dialog, nullptr);

    // Tab visits the fields top to bottom, the date among them.
    QStringList visited;
    QWidget* at = dialog->findChild<QWidget*>(QStringLiteral("expenseCategory"));
    // The focus chain is a ring through the widgets of the window, so the walk ends after five
    // names or, if some are missing, after 200 steps.
    for (int steps = 0; visited.size() < 5 && steps < 200; ++steps, at = at->nextInFocusChain()) {
        // The chain also holds widgets that Tab passes over. Those without Tab focus, hidden ones
        // and those that hand their focus to another widget are skipped.
        if (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || at->focusProxy()) continue;
        QWidget* named = at;
        // Focus often sits on an unnamed inner widget, so the walk climbs to the nearest parent
        // whose name starts with "expense". A stray control between the fields would climb to the
        // form's or the dialog's own name and spoil the expected list.
        while (named && !named->objectName().startsWith(QLatin1String("expense")))
            named = named->parentWidget();
        // Several inner widgets of one field in a row count as a single stop.
        if (named && (visited.isEmpty() || visited.last() != named->objectName()))
            visited << named->objectName();
    }
    EXPECT_EQ(visited, (QStringList{"expenseCategory", "expenseAmount", "expenseDate", "expensePaymentMethod",
                                    "expenseNote"}));

    dialog->findChild<AppTextField*>(QStringLiteral("expenseAmount"))->setText(QStringLiteral("5"));
    auto* date = dialog->findChild<QDateEdit*>(QStringLiteral("expenseDate"));
    auto* line = date->findChild<QLineEdit*>();
    // Places the cursor between the 1 and the 6 of today's day, whatever the order of day and
    // month in the text, so the click lands in the day section.
    line->setCursorPosition(int(line->text().indexOf(QStringLiteral("16")) + 1));
    // The cursor rectangle is given in the line edit's own coordinates, the same ones that
    // mouseClick expects.
    const QPoint day = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QTest::mouseClick(line, Qt::LeftButton, {}, day);
    QTest::keyClick(date, Qt::Key_3);
    // Enter saves from the field, not the dialog's first button, Cancel.
    QTest::keyClick(date, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen.view().visible.size() == 1; }));
    // Typing 3 over the day gives 3 December, still within the starting period, so the expense
    // shows up. A day chosen in the dialog is stored at midnight.
    EXPECT_EQ(screen.view().visible.first().expenseDate, QDateTime(QDate(2026, 12, 3), QTime(0, 0)));
}

// A date field holds no time and keeps its value within its range. Read back from the field, 17
// December 09:15 would become 16 December and 30 June 2019 would become 1 January 2020, so an
// untouched date has to be saved from the stored expense.
TEST_F(ExpensesListScreenTest, SavingAnExpenseWithoutAChangeKeepsItsStoredDate) {
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    // The starting period would hide the expenses of 2019 and November, and the wait below would
    // time out.
    screen.setPeriod(ExpensePeriod::allTime);
    screen.resize(1280, 760);
    screen.show();
    // Today is 2026-12-16 10:30; the date field offers 2020-01-01 to today.
    const QDateTime dates[] = {
        QDateTime(QDate(2026, 12, 17), QTime(9, 15)), // after today (another terminal's clock)
        QDateTime(QDate(2026, 12, 16), QTime(8, 5)),  // earlier today
        QDateTime(QDate(2026, 11, 2), QTime(18, 40)), // within the range
        QDateTime(QDate(2019, 6, 30), QTime(12, 0)),  // before the range
    };
    for (const QDateTime& stored : dates) {
        // Names the date in a failure message, since all four rounds run through the same checks.
        SCOPED_TRACE(stored.toString(Qt::ISODate).toStdString());
        addExpense("Rent", 10, stored);
        std::optional<ExpenseEntity> expense;
        // Expenses of earlier rounds stay in the list, so the right one is found by its date,
        // which is different in each round.
        ASSERT_TRUE(waitUntil([&] {
            for (const ExpenseEntity& e : screen.view().visible)
                if (e.expenseDate == stored) expense = e;
            return expense.has_value();
        }));
        screen.openDialog(expense);
        // The pointer turns null when the dialog is deleted, so the wait below can tell a deleted
        // dialog from one that is only hidden.
        QPointer<QDialog> dialog = screen.findChild<QDialog*>(QStringLiteral("expenseDialog"));
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog->findChild<AppTextField*>(QStringLiteral("expenseAmount"))->lineEdit(),
                        Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
        const QString id = expense->id;
        // Reads the row from the database instead of the screen's view, which might still show the
        // expense as it was before the save. The row must exist, as the result of selectOne is
        // used directly.
        const QDateTime now =
            db().run([this, id](SqlConnection& c) {
                    return db().expenses().selectOne(c, QStringLiteral("id = ?"), {id})->expenseDate;
                })
                .result();
        EXPECT_EQ(now, stored);
    }
}

TEST_F(ExpensesListScreenTest, TheNoteTakesNewLinesAndGrowsFromTwoToFourLines) {
    signIn(StaffRole::manager);
    ExpensesListScreen screen(scope, {});
    QDialog* dialog = openAddDialog(screen, QSize(1000, 700));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    dialog->findChild<AppTextField*>(QStringLiteral("expenseAmount"))->setText(QStringLiteral("5"));
    auto* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("expenseNote"));
    ASSERT_NE(note, nullptr);
    QWidget* frame = note->parentWidget();
    EXPECT_EQ(frame->height(), AppFieldFrame::heightForTextLines(2));

    note->setFocus();
    for (const char* line : {"Rent", "for", "the", "back", "room"}) {
        // Enter goes in front of every word but the first: five words, four line breaks, five
        // lines.
        if (!note->document()->isEmpty()) QTest::keyClick(note, Qt::Key_Return);
        QTest::keyClicks(note, QString::fromLatin1(line));
    }
    // Enter wrote new lines instead of saving.
    EXPECT_TRUE(dialog->isVisible());
    // The text has five lines, but the box stops growing at four.
    EXPECT_EQ(frame->height(), AppFieldFrame::heightForTextLines(4));

    // Enter belongs to the note while it has the focus, so the form is saved with the dialog's
    // default button.
    for (AppButton* button : dialog->findChildren<AppButton*>())
        if (button->isDefault()) button->click();
    ASSERT_TRUE(waitUntil([&] { return screen.view().visible.size() == 1; }));
    EXPECT_EQ(screen.view().visible.first().note, QStringLiteral("Rent\nfor\nthe\nback\nroom"));
    // The card keeps its details on one line.
    ASSERT_TRUE(waitUntil([&] { return screen.findChild<QLabel*>(QStringLiteral("expenseCardDetails")); }));
    // The five lines of the note are joined with spaces in the card's details.
    EXPECT_TRUE(screen.findChild<QLabel*>(QStringLiteral("expenseCardDetails"))
                    ->text()
                    .endsWith(QStringLiteral("Rent for the back room")));
}

TEST_F(ExpensesListScreenTest, LatinAmountsStartOnTheReadingSideOfAnArabicPage) {
    addExpense("Rent", 1200, clock.now().addDays(-1));
    signIn(StaffRole::manager);
    const struct {
        QLocale::Language language;
        Qt::LayoutDirection direction;
        Qt::Alignment side;
    } cases[] = {{QLocale::English, Qt::LeftToRight, Qt::AlignLeft},
                 {QLocale::Arabic, Qt::RightToLeft, Qt::AlignRight}};
    for (const auto& c : cases) {
        ExpensesListScreen screen(scope, {});
        // Language and direction are set before the page is shown, so the labels are laid out for
        // them from the start.
        screen.setLocale(QLocale(c.language));
        screen.setLayoutDirection(c.direction);
        screen.resize(1000, 700);
        screen.show();
        ASSERT_TRUE(
            waitUntil([&] { return screen.findChild<QLabel*>(QStringLiteral("expenseCardAmount")); }));
        for (const char* name : {"expensesTotal", "expenseCardAmount", "expenseCardDetails"}) {
            auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            // Qt mirrors a plain left alignment on a right-to-left page; with AlignAbsolute, left
            // and right are meant literally. The check therefore asks for that flag along with the
            // side, and the mask leaves the vertical alignment out of the comparison.
            EXPECT_EQ(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                      c.side | Qt::AlignAbsolute)
                << name << " " << c.direction;
        }
    }
}

} // namespace
