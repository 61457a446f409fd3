/*
 * Checks the expense list's filtering, totals, amount parsing, category names and form filling as
 * plain functions, with no database. The helpers at() and expense() build the input, and kNow is
 * passed in as the current time, so the results do not depend on the day the tests run. Amounts
 * enter as doubles and totals come out as whole hundredths.
 */
#include "features/expenses/presentation/expense_filters.h"

#include <gtest/gtest.h>


using namespace quorvane;

namespace {

// Local time matters here, because the periods start at local midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

ExpenseEntity expense(const char* category, double amount, const QDateTime& date) {
    ExpenseEntity e;
    // The id is made of category and date, so two expenses that agree in both share an id.
    e.id = QString::fromUtf8(category) + date.toString(Qt::ISODate);
    e.businessId = QStringLiteral("b1");
    e.category = QString::fromUtf8(category);
    e.amount = amount;
    e.expenseDate = date;
    return e;
}

// Wednesday 16 December 2026, mid-morning.
const QDateTime kNow = at(2026, 12, 16, 10, 30);

TEST(ExpensePeriods, CountWholeDaysBackFromLocalMidnightWithNoUpperBound) {
    struct Case {
        ExpensePeriod period;
        QDateTime date;
        bool in;
    };
    // Today counts as the first day of a period. Seven days therefore start six days back, on 10
    // December at 00:00, and thirty days start 29 days back, on 17 November; one minute earlier is
    // already outside.
    const Case cases[] = {
        {ExpensePeriod::today, at(2026, 12, 16, 0, 0), true},
        {ExpensePeriod::today, at(2026, 12, 15, 23, 59), false},
        {ExpensePeriod::sevenDays, at(2026, 12, 10, 0, 0), true},   // the previous Thursday
        {ExpensePeriod::sevenDays, at(2026, 12, 9, 23, 59), false}, // the previous Wednesday
        {ExpensePeriod::thirtyDays, at(2026, 11, 17, 0, 0), true},
        {ExpensePeriod::thirtyDays, at(2026, 11, 16, 23, 59), false},
        {ExpensePeriod::allTime, at(2000, 1, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expenseInPeriod(c.date, c.period, kNow), c.in) << c.date.toString(Qt::ISODate).toStdString();
    // A date after now belongs to each of the four periods, even today, since just the lower bound
    // is tested.
    for (const ExpensePeriod period :
         {ExpensePeriod::today, ExpensePeriod::sevenDays, ExpensePeriod::thirtyDays, ExpensePeriod::allTime})
        EXPECT_TRUE(expenseInPeriod(at(2026, 12, 23, 9, 0), period, kNow)) << "next week";
}

TEST(ExpenseListView, ChipsComeFromEveryExpenseInStoredOrderAndTheFilterMatchesExactly) {
    // "rent" and "Rent" differ only in case and must stay two categories. The list is also not in
    // category order, so sorted chips cannot come from the input order.
    const QList<ExpenseEntity> expenses{
        expense("rent", 5, at(2026, 12, 16, 9)),    expense("Rent", 100, at(2026, 12, 16, 8)),
        expense("Maintenance", 7, at(2026, 12, 1)), expense("Inventory & Supplies", 3, at(2026, 10, 1)),
        expense("Rent", 40, at(2026, 12, 12)),
    };

    // The chips cover the whole list although just two expenses fall on 16 December. Capitals sort
    // before small letters, which puts "rent" last. The total is 5 + 100 = 105.00, or 10500
    // hundredths.
    const ExpenseListView today = filterExpenses(expenses, ExpensePeriod::today, std::nullopt, kNow);
    EXPECT_EQ(today.categories, (QStringList{"Inventory & Supplies", "Maintenance", "Rent", "rent"}));
    ASSERT_EQ(today.visible.size(), 2);
    EXPECT_EQ(today.visible[0].category, "rent"); // source order kept
    EXPECT_EQ(today.totalCents, 10500);

    // The seven days reach back to 10 December, so the "Rent" entries of 100 and 40 count and give
    // 14000; the 5 under "rent" is left out by the exact match.
    const ExpenseListView rent =
        filterExpenses(expenses, ExpensePeriod::sevenDays, QStringLiteral("Rent"), kNow);
    ASSERT_EQ(rent.visible.size(), 2);
    EXPECT_EQ(rent.totalCents, 14000);

    // A filter no expense has any more: nothing visible, the chips unchanged.
    const ExpenseListView gone =
        filterExpenses(expenses, ExpensePeriod::allTime, QStringLiteral("Fuel"), kNow);
    EXPECT_TRUE(gone.visible.isEmpty());
    EXPECT_EQ(gone.totalCents, 0);
    EXPECT_EQ(gone.categories.size(), 4);
}

TEST(ExpenseListView, TotalsInHundredthsSoManySmallAmountsAddUpExactly) {
    QList<ExpenseEntity> expenses;
    // These entries share one id as well, so the total also shows that equal ids are not merged.
    for (int i = 0; i < 1000; ++i)
        expenses.append(expense("Transport", 0.1, at(2026, 12, 16, 1)));
    // As a double, 0.29 * 100 is slightly below 29, so cutting off the fraction would give 28.
    // With rounding the sum is 1000 * 10 + 29 = 10029.
    expenses.append(expense("Transport", 0.29, at(2026, 12, 16, 1)));
    const ExpenseListView view = filterExpenses(expenses, ExpensePeriod::today, std::nullopt, kNow);
    EXPECT_EQ(view.totalCents, 10029);
}

TEST(ExpenseAmount, AcceptsAPositiveDecimalWithAPointOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.5", 12.5},        {"0.01", 0.01},       {"1e2", 100.0},        {" 7 ", 7.0},
        {"0", std::nullopt},   {"-1", std::nullopt}, {"1,5", std::nullopt}, {"1,000", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},   {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseExpenseAmount(QString::fromUtf8(text)), expected) << text;
}

TEST(ExpenseCategory, TranslatesOnlyTheExactPresetCodes) {
    const AppLocalizations en(AppLanguage::en);
    const AppLocalizations fr(AppLanguage::fr);
    EXPECT_EQ(localizedExpenseCategory(fr, QStringLiteral("Rent")), fr.expenseCategoryRent());
    // Without this difference, the check above would also pass if the code came back untranslated.
    EXPECT_NE(fr.expenseCategoryRent(), QStringLiteral("Rent"));
    EXPECT_EQ(localizedExpenseCategory(fr, QStringLiteral("Inventory & Supplies")),
              fr.expenseCategoryInventorySupplies());
    // Wrong case, an unknown word and a leading space each miss the exact match, so the text is
    // returned as typed.
    for (const char* typed : {"rent", "Fuel", " Rent"})
        EXPECT_EQ(localizedExpenseCategory(fr, QString::fromUtf8(typed)), QString::fromUtf8(typed));
    EXPECT_EQ(expenseCategoryKeys().size(), 8);
    for (const QString& key : expenseCategoryKeys())
        EXPECT_FALSE(localizedExpenseCategory(en, key).isEmpty());
}

TEST(ExpenseCategory, EntriesCountFollowsEachLanguagesPlural) {
    const AppLocalizations en(AppLanguage::en);
    const AppLocalizations fr(AppLanguage::fr);
    EXPECT_EQ(en.entriesCount(0), "0 entries");
    EXPECT_EQ(en.entriesCount(1), "1 entry");
    EXPECT_EQ(fr.entriesCount(0), QString::fromUtf8("0 entrée")); // French counts zero as one
    EXPECT_EQ(fr.entriesCount(2), QString::fromUtf8("2 entrées"));
}

TEST(ExpenseForm, OpensAnExistingExpenseWithItsCategoryKeyOrTheCustomText) {
    ExpenseEntity stored = expense("Fuel", 12.5, at(2026, 12, 1, 14, 5));
    // A payment method is carried into the form as stored, whatever methods are on offer now.
    stored.paymentMethod = QStringLiteral("Old card");
    ExpenseForm form = expenseFormFor(stored, kNow);
    EXPECT_EQ(form.category, "Other");
    EXPECT_EQ(form.customCategory, "Fuel");
    EXPECT_EQ(form.amountText, "12.50");
    EXPECT_EQ(form.expenseDate, stored.expenseDate);
    EXPECT_EQ(form.paymentMethod, "Old card");

    // "Other" stored by itself is a preset, so it must not be copied into the custom text as
    // "Fuel" was.
    for (const char* preset : {"Rent", "Other"}) {
        form = expenseFormFor(expense(preset, 3, kNow), kNow);
        EXPECT_EQ(form.category, preset);
        EXPECT_TRUE(form.customCategory.isEmpty()) << preset;
    }

    // With no expense given, the form starts on "Rent" and the current time, leaving amount and
    // payment method for the user to fill.
    form = expenseFormFor(std::nullopt, kNow);
    EXPECT_EQ(form.category, "Rent");
    EXPECT_EQ(form.expenseDate, kNow);
    EXPECT_TRUE(form.amountText.isEmpty());
    EXPECT_FALSE(form.paymentMethod);
}

TEST(ExpenseForm, KeepsARemovedPaymentMethodSelectableAsTheFirstOption) {
    const QStringList active{"Cash", "Card"};
    // A method missing from the active list goes in front. One that is already there is neither
    // repeated nor moved, and without a method the list stays as it is.
    EXPECT_EQ(expensePaymentOptions(active, QStringLiteral("Voucher")),
              (QStringList{"Voucher", "Cash", "Card"}));
    EXPECT_EQ(expensePaymentOptions(active, QStringLiteral("Card")), active);
    EXPECT_EQ(expensePaymentOptions(active, std::nullopt), active);
    EXPECT_TRUE(expensePaymentOptions({}, std::nullopt).isEmpty());
}

} // namespace
