/*
 * Drives ExpenseEditor from a filled form down to the rows of the expenses table, using a real
 * ExpenseRepositoryImpl on the fixture's database. A test builds a form with form(), passes it to
 * save(), then checks both the notices the editor emitted and the table itself through raw SQL.
 * The acting person is the shared staff member, which the editor reads through a callback, so
 * assigning it before the next call changes who is acting.
 */
#include "features/expenses/presentation/expense_editor.h"

#include "features/catalogue_fixture.h"
#include "features/expenses/data/expense_repository_impl.h"

#include <qcoro/qcorotask.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class ExpenseEditorTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        staff = StaffEntity{QStringLiteral("staff-1"), businessId, QStringLiteral("Mia"), StaffRole::manager};
        // The callbacks capture this instead of values, so the editor sees the staff member as it
        // stands when it asks. A test can therefore change the role between two saves without
        // building a new editor.
        editor = std::make_unique<ExpenseEditor>(
            ExpenseEditor::Dependencies{
                [this] { return std::make_shared<ExpenseRepositoryImpl>(*db); },
                [this] { return staff; },
                businessId,
            },
            AppLocalizations(AppLanguage::en));
        // The editor is also the context object, so the connection ends together with it.
        QObject::connect(editor.get(), &ExpenseEditor::notice, editor.get(),
                         [this](AppSnackKind kind, const QString& message) {
                             notices.append({kind, message});
                         });
    }

    ExpenseForm form(const char* category, const char* amount, const char* custom = "") {
        // Starting from the blank form fills the fields a test does not name, such as the date
        // taken from the fixture clock.
        ExpenseForm f = expenseFormFor(std::nullopt, clock.now());
        f.category = QString::fromUtf8(category);
        f.customCategory = QString::fromUtf8(custom);
        f.amountText = QString::fromUtf8(amount);
        return f;
    }
    bool save(const ExpenseForm& f, const std::optional<ExpenseEntity>& existing = std::nullopt) {
        // waitFor runs an event loop until the coroutine ends, which lets a test make plain
        // blocking calls.
        return QCoro::waitFor(editor->save(f, existing));
    }
    int stored() {
        return rawValue(QStringLiteral("SELECT count(*) FROM expenses WHERE deleted_at IS NULL")).toInt();
    }
    // There is no WHERE or ORDER BY, so the answer is meaningful only while the table holds a
    // single row.
    QString storedCategory() { return rawValue(QStringLiteral("SELECT category FROM expenses")).toString(); }

    std::optional<StaffEntity> staff;
    std::unique_ptr<ExpenseEditor> editor;
    QList<std::pair<AppSnackKind, QString>> notices;
};

TEST_F(ExpenseEditorTest, OnlyManagersAndAdministratorsOfThisBusinessMayWrite) {
    const AppLocalizations en(AppLanguage::en);
    struct Case {
        const char* who;
        StaffRole role;
        bool ownBusiness;
        bool allowed;
    };
    const Case cases[] = {
        {"admin", StaffRole::admin, true, true},
        {"manager", StaffRole::manager, true, true},
        {"cashier", StaffRole::cashier, true, false},
        {"waiter", StaffRole::waiter, true, false},
        {"admin elsewhere", StaffRole::admin, false, false},
        {"nobody", StaffRole::admin, true, false},
    };
    int expected = 0;
    for (const Case& c : cases) {
        // Emptied first so that "nobody" runs with no staff member; the role written in that row
        // is not used.
        staff.reset();
        if (QString::fromUtf8(c.who) != "nobody")
            staff = StaffEntity{"s", c.ownBusiness ? businessId : "another-business", "Ada", c.role};
        notices.clear();
        EXPECT_EQ(save(form("Rent", "10")), c.allowed) << c.who;
        // Running total of live rows: 1 after the admin, 2 after the manager, and still 2 through
        // the four refusals.
        expected += c.allowed ? 1 : 0;
        EXPECT_EQ(stored(), expected);
        if (!c.allowed) {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices[0].second, en.onlyManagersAndAdministratorsCanManageExpenses());
        }
    }

    const QString id = rawValue(QStringLiteral("SELECT id FROM expenses LIMIT 1")).toString();
    // The id and business match a stored row, which leaves the cashier's role as the ground for
    // refusal.
    ExpenseEntity target;
    target.id = id;
    target.businessId = businessId;
    staff = StaffEntity{"c", businessId, "Cy", StaffRole::cashier};
    EXPECT_FALSE(QCoro::waitFor(editor->remove(target)));
    EXPECT_EQ(stored(), expected);
}

TEST_F(ExpenseEditorTest, RefusesABadCategoryOrAmountBeforeStoringAnything) {
    const AppLocalizations en(AppLanguage::en);
    // A row breaks one rule at a time: "Other" needs a custom text that is more than spaces, and
    // the amount must be a positive number with a decimal point, so "1,5" is refused and not read
    // as 1.5.
    const std::tuple<const char*, const char*, const char*, QString> cases[] = {
        {"Other", "10", "", en.enterCategory()},  {"Other", "10", "   ", en.enterCategory()},
        {"Rent", "0", "", en.enterValidAmount()}, {"Rent", "1,5", "", en.enterValidAmount()},
        {"Rent", "", "", en.enterValidAmount()},
    };
    for (const auto& [category, amount, custom, message] : cases) {
        notices.clear();
        EXPECT_FALSE(save(form(category, amount, custom))) << amount;
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0], std::make_pair(AppSnackKind::error, message));
    }
    EXPECT_EQ(stored(), 0);
    EXPECT_FALSE(editor->isSaving());
}

TEST_F(ExpenseEditorTest, ACustomCategoryIsStoredTrimmedAndReopensUnderOther) {
    ExpenseForm f = form("Other", "12.5", "  Fuel  ");
    // A note of spaces alone must end up as NULL, which the raw select below checks.
    f.noteText = QStringLiteral("   ");
    f.paymentMethod = QStringLiteral("Cash");
    ASSERT_TRUE(save(f));
    EXPECT_EQ(notices.last(), std::make_pair(AppSnackKind::success, QStringLiteral("Expense added")));

    const QString id = rawValue(QStringLiteral("SELECT id FROM expenses")).toString();
    const auto row =
        rawSelect(QStringLiteral("SELECT category, amount, note, payment_method, user_id FROM expenses"));
    EXPECT_EQ(row[0].value(0).toString(), "Fuel");
    EXPECT_EQ(row[0].value(1).toLongLong(), 1250); // stored in hundredths
    EXPECT_TRUE(row[0].value(2).isNull());
    EXPECT_EQ(row[0].value(3).toString(), "Cash");
    EXPECT_EQ(row[0].value(4).toString(), "staff-1");

    // Back through the form: "Other" with the typed text, then saved unchanged.
    ExpenseEntity existing;
    existing.id = id;
    existing.businessId = businessId;
    existing.category = QStringLiteral("Fuel");
    existing.amount = 12.5;
    existing.expenseDate = clock.now();
    existing.userId = QStringLiteral("staff-1");
    existing.createdAt = clock.now();
    ExpenseForm reopened = expenseFormFor(existing, clock.now());
    EXPECT_EQ(reopened.category, "Other");
    EXPECT_EQ(reopened.customCategory, "Fuel");
    // Someone else saves the edit, so the user_id check below shows that the expense keeps the
    // person who created it.
    staff = StaffEntity{"a2", businessId, "Ada", StaffRole::admin};
    ASSERT_TRUE(save(reopened, existing));
    EXPECT_EQ(storedCategory(), "Fuel");
    EXPECT_EQ(rawValue(QStringLiteral("SELECT user_id FROM expenses")).toString(), "staff-1");
    EXPECT_EQ(notices.last().second, "Expense updated");

    // A custom text of exactly "Other" reopens as the preset with no text.
    reopened.customCategory = QStringLiteral("Other");
    ASSERT_TRUE(save(reopened, existing));
    // Read back so the form opens as it would for the saved row. "Other" is itself a preset, so
    // the custom text comes out empty and the save is refused like a new expense without a
    // category.
    existing.category = storedCategory();
    EXPECT_EQ(existing.category, "Other");
    EXPECT_FALSE(save(expenseFormFor(existing, clock.now()), existing));
    EXPECT_EQ(notices.last().second, "Enter a category");
}

TEST_F(ExpenseEditorTest, AFailedWriteIsReportedAndNeverAsDone) {
    // The form is valid and the staff member is a manager, so with the table gone it is the write
    // that fails, after the earlier checks have passed.
    rawExecute(QStringLiteral("DROP TABLE expenses"));
    EXPECT_FALSE(save(form("Rent", "10")));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, AppSnackKind::error);
    EXPECT_TRUE(notices[0].second.startsWith("Could not save expense: ")) << notices[0].second.toStdString();
    // The saving flag has to drop on the failure path too, not just after a successful write.
    EXPECT_FALSE(editor->isSaving());

    ExpenseEntity target;
    target.id = QStringLiteral("e1");
    target.businessId = businessId;
    EXPECT_FALSE(QCoro::waitFor(editor->remove(target)));
    EXPECT_TRUE(notices.last().second.startsWith("Could not delete expense: "))
        << notices.last().second.toStdString();
}

} // namespace
