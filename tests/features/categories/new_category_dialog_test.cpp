/*
 * Drives the new-category dialog with simulated keys and clicks, then checks both the dialog's
 * answer and the row in the categories table. Tests get a dialog from open(), act on its fields
 * and buttons, and wait until createdId() is filled before they read the stored row. Database,
 * clock and business id come from the CatalogueTest fixture. One test swaps in a repository whose
 * create fails, and another builds the icon picker alone to listen to its callback.
 */
#include "features/categories/presentation/new_category_dialog.h"

#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/catalogue_fixture.h"
#include "features/categories/data/category_repository_impl.h"
#include "features/categories/presentation/category_icon_picker.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A store that is down: every create fails.
class FailingCategoryRepository : public CategoryRepositoryImpl {
public:
    using CategoryRepositoryImpl::CategoryRepositoryImpl;
    // The returned future is already finished and carries the exception, which is rethrown when
    // the caller asks for its result. The text "disk full" comes back in the snack bar message
    // that the failure test expects.
    QFuture<QString> create(const CategoryEntity&) override {
        QPromise<QString> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("disk full")));
        promise.finish();
        return promise.future();
    }
};

class NewCategoryDialogTest : public CatalogueTest {
protected:
    // An empty pointer selects the real repository on the test database. show() returns at once,
    // unlike exec(), so the test keeps control and can send the input itself. The caller owns the
    // dialog.
    std::unique_ptr<NewCategoryDialog> open(std::shared_ptr<CategoryRepository> repository = {}) {
        if (!repository) repository = std::make_shared<CategoryRepositoryImpl>(*db);
        auto dialog = std::make_unique<NewCategoryDialog>(repository, clock, businessId);
        dialog->show();
        return dialog;
    }
    // Cells are found by object name in the order of the object tree, and the tests rely on that
    // order when they use an index such as grid[3].
    static QList<QAbstractButton*> cells(NewCategoryDialog& dialog) {
        return dialog.picker()->findChildren<QAbstractButton*>(QStringLiteral("categoryIconCell"));
    }
    // Joins both columns into one string such as "Hot drinks|restaurant", so one comparison checks
    // name and icon. A NULL in either column makes the whole SQL expression NULL, which reads back
    // as an empty string.
    QString stored(const QString& id) {
        return rawValue(QStringLiteral("SELECT name || '|' || icon_name FROM categories WHERE id = ?"), {id})
            .toString();
    }
};

TEST_F(NewCategoryDialogTest, ABlankNameIsRefusedAndEnterCreatesTrimmedWithTheDefaultIcon) {
    // Later counts are compared with this one, so the test does not depend on how many categories
    // the fixture holds.
    const int before = rawValue(QStringLiteral("SELECT COUNT(*) FROM categories")).toInt();
    auto dialog = open();
    // Three spaces are not an empty string, so the refusal shows that the name is judged after
    // trimming.
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("   "));
    QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog->nameField()->errorText(), "Enter a name");
    // Gives a create that was wrongly started time to reach the table; counting at once could pass
    // merely because the write had not landed yet.
    QTest::qWait(20);
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM categories")).toInt(), before);

    // setText replaces the blanks left by the first attempt, where more key clicks would add to
    // them. No icon is picked here, so the stored "restaurant" is the default.
    dialog->nameField()->lineEdit()->setText(QStringLiteral("  Hot drinks "));
    QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->createdId().has_value(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(stored(*dialog->createdId()), "Hot drinks|restaurant");
    EXPECT_EQ(rawValue(QStringLiteral("SELECT COUNT(*) FROM categories")).toInt(), before + 1);
}

TEST_F(NewCategoryDialogTest, ThePickedIconIsStoredAndNamesNeedNotBeUnique) {
    // Each round uses a fresh dialog to store the same name and icon, so the second one succeeds
    // only if duplicates are accepted.
    for (int round = 0; round < 2; ++round) {
        auto dialog = open();
        const QList<QAbstractButton*> grid = cells(*dialog);
        // Stops the test before grid[3] is read from a list that is too short.
        ASSERT_EQ(grid.size(), 12);
        QTest::mouseClick(grid[3], Qt::LeftButton);
        EXPECT_EQ(dialog->picker()->selectedKey(), "fast_food");
        // The accessible name is the key with its underscore turned into a space.
        EXPECT_EQ(grid[3]->accessibleName(), "fast food");
        EXPECT_TRUE(grid[3]->isChecked());
        EXPECT_FALSE(grid[0]->isChecked());
        // Tapping the selected cell keeps it selected.
        QTest::mouseClick(grid[3], Qt::LeftButton);
        EXPECT_TRUE(grid[3]->isChecked());
        dialog->nameField()->lineEdit()->setText(QStringLiteral("Snacks"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("newCategoryCreate")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dialog->createdId().has_value(); }));
    }
    // One row from each round gives 2; a count of 1 would mean the second create was lost or
    // replaced the first.
    EXPECT_EQ(
        rawValue(QStringLiteral(
                     "SELECT COUNT(*) FROM categories WHERE name = 'Snacks' AND icon_name = 'fast_food'"))
            .toInt(),
        2);
}

TEST_F(NewCategoryDialogTest, TheSelectedCellHearsEveryTap) {
    // Declared before the picker because the callback holds a reference to it, so the list
    // outlives the picker that writes to it.
    QStringList heard;
    CategoryIconPicker picker(
        QStringLiteral("drinks"), [&](const QString& key) { heard << key; }, QStringLiteral("Icon"));
    picker.show();
    const auto grid = picker.findChildren<QAbstractButton*>(QStringLiteral("categoryIconCell"));
    // The picker starts on "drinks" and grid[4] is the cell for that key, so even the first click
    // lands on a selected cell. Both must still reach the callback, which gives two entries.
    QTest::mouseClick(grid[4], Qt::LeftButton);
    QTest::mouseClick(grid[4], Qt::LeftButton);
    EXPECT_EQ(heard, QStringList({"drinks", "drinks"}));
}

TEST_F(NewCategoryDialogTest, AFailedStoreSaysWhyAndKeepsTheDialogOpen) {
    auto dialog = open(std::make_shared<FailingCategoryRepository>(*db));
    dialog->nameField()->lineEdit()->setText(QStringLiteral("Snacks"));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("newCategoryCreate")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->message(), "Could not create: disk full");
    // After a failure the dialog stays open with the typed name, so the user can try again, and
    // createdId() stays empty so that no caller takes the attempt for a stored category.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), "Snacks");
    EXPECT_FALSE(dialog->createdId().has_value());
}

TEST_F(NewCategoryDialogTest, CancelAnswersNothing) {
    auto dialog = open();
    // A valid name is typed first, so the empty answer comes from cancelling and not from a
    // missing name.
    dialog->nameField()->lineEdit()->setText(QStringLiteral("Snacks"));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("newCategoryCancel")),
                      Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->createdId().has_value());
}

TEST_F(NewCategoryDialogTest, ANarrowWindowHoldsTheWholeDialog) {
    for (const int width : {1280, 420}) {
        QWidget window;
        window.resize(width, 800);
        window.show();
        // Declared after its parent window, so it is destroyed first; the other way round the
        // parent would try to delete an object that lives on the stack.
        NewCategoryDialog dialog(std::make_shared<CategoryRepositoryImpl>(*db), clock, businessId, &window);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
        // The 400 px content where it fits, less on a narrow window, every icon whole.
        if (width == 1280) {
            EXPECT_EQ(dialog.nameField()->width(), 400);
        }
        // At 420 px a content width of 400 would leave only 10 px a side, so the dialog may have
        // to shrink its content, yet no icon cell may fall below its minimum width.
        EXPECT_LE(dialog.width(), width) << width;
        for (QAbstractButton* cell : cells(dialog))
            EXPECT_GE(cell->width(), cell->minimumWidth()) << width;
    }
}

} // namespace
