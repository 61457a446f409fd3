/*
 * Runs the customers list screen with the app's providers and a signed-in admin, and works it by
 * clicks and keys. Customers are written through the repository provider, then open() shows the
 * screen and waits for the expected number of tiles. Tests find widgets by object name and compare
 * what the sheet, the dialog or the snack bar shows with what the table holds. A new business
 * already has its walk-in customer, so the expected counts include one more than the test adds.
 */
#include "features/customers/presentation/customers_list_screen.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/customers/customers_providers.h"
#include "features/customers/presentation/customer_form_sheet.h"
#include "features/staff/staff_test_session.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class CustomersListScreenTest : public AppScopeTest {
protected:
    void SetUp() override {
        setup = addBusiness(QStringLiteral("Corner Shop"));
        scope[authSessionProvider].login(setup.admin);
        session = std::make_unique<StaffTestSession>(scope[authSessionProvider], setup.businessId);
    }
    // The screen was built from the scope and the session, so it is destroyed while both still
    // exist.
    void TearDown() override { screen.reset(); }

    // Writes past the form, so the texts are passed on untrimmed and a test can store an empty
    // phone as well as an absent one.
    void addCustomer(const char* name, std::optional<QString> phone, std::optional<QString> email,
                     std::optional<QString> note = std::nullopt) {
        CustomerEntity customer;
        customer.businessId = setup.businessId;
        customer.name = QString::fromUtf8(name);
        customer.phone = std::move(phone);
        customer.email = std::move(email);
        customer.note = std::move(note);
        customer.createdAt = clock.now();
        scope[customerRepositoryProvider].read()->create(customer).waitForFinished();
    }
    int storedCount() {
        return db()
            .customSelect(QStringLiteral("SELECT COUNT(*) FROM customers"), {})
            .result()[0]
            .value(0)
            .toInt();
    }
    // The list fills in after the screen is shown, hence the wait. The count includes the walk-in,
    // and on a timeout the message prints how many tiles there were. The function returns void
    // because gtest's ASSERT macros need that.
    void open(int expectedTiles) {
        screen = std::make_unique<CustomersListScreen>(scope, *session, [] {});
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return tiles().size() == expectedTiles; })) << tiles().size();
    }
    // Looked up afresh on each call, since tiles come and go with the live list; before a screen
    // exists the result is empty.
    QList<QAbstractButton*> tiles() {
        return screen ? screen->findChildren<QAbstractButton*>(QStringLiteral("customerTile"))
                      : QList<QAbstractButton*>{};
    }
    // Compares the label's raw text, so a name that contains markup is found exactly as it was
    // typed. Gives null when no tile matches.
    QAbstractButton* tileNamed(const QString& name) {
        for (QAbstractButton* tile : tiles())
            if (tile->findChild<QLabel*>(QStringLiteral("customerTileName"))->text() == name) return tile;
        return nullptr;
    }
    // Null when the screen has no sheet, which is how tests tell that a click opened nothing.
    CustomerFormSheet* sheet() { return screen->findChild<CustomerFormSheet*>(); }
    // The open one: a closed dialog lingers until its deferred delete.
    AppDialog* deleteDialog() {
        for (auto* dialog : screen->findChildren<AppDialog*>(QStringLiteral("deleteCustomerDialog")))
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    // Reads through sheet(), so call it only while a sheet exists.
    AppTextField* field(const char* name) {
        return sheet()->findChild<AppTextField*>(QString::fromLatin1(name));
    }

    FirstBusinessSetupResult setup;
    std::unique_ptr<StaffTestSession> session;
    std::unique_ptr<CustomersListScreen> screen;
};

TEST_F(CustomersListScreenTest, TheWalkInLeadsAndIsInertWhileOthersShowOnlyTheirContactLines) {
    // Bo's phone is an empty string rather than absent, and it must still give no phone line on
    // the tile.
    addCustomer("Bo", QStringLiteral(""), QStringLiteral("bo@example.com"), QStringLiteral("owes 5"));
    addCustomer("<b>Al</b>", QStringLiteral("555"), std::nullopt);
    open(3);

    QAbstractButton* walkIn = tiles().first();
    EXPECT_NE(walkIn->findChild<QLabel*>(QStringLiteral("customerDefaultBadge")), nullptr);
    EXPECT_EQ(walkIn->findChild<QAbstractButton*>(QStringLiteral("customerTileEdit")), nullptr);
    EXPECT_EQ(walkIn->findChild<QAbstractButton*>(QStringLiteral("customerTileDelete")), nullptr);
    // The walk-in tile shows no edit or delete button, and a click on the tile itself must not
    // open the form either.
    QTest::mouseClick(walkIn, Qt::LeftButton);
    EXPECT_EQ(sheet(), nullptr);

    QAbstractButton* bo = tileNamed(QStringLiteral("Bo"));
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(bo->findChild<QLabel*>(QStringLiteral("customerTilePhone")), nullptr);
    EXPECT_EQ(bo->findChild<QLabel*>(QStringLiteral("customerTileEmail"))->text(), "bo@example.com");
    // Looks at each label on the screen rather than just Bo's tile, so the note cannot turn up
    // elsewhere unnoticed.
    for (QLabel* label : screen->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("owes")) << "the note is never listed";
    // A name typed with markup shows as typed.
    QLabel* al =
        tileNamed(QStringLiteral("<b>Al</b>"))->findChild<QLabel*>(QStringLiteral("customerTileName"));
    // With QLabel's default text format the name would be taken for rich text and show as a bold
    // "Al"; PlainText keeps the tags visible.
    EXPECT_EQ(al->textFormat(), Qt::PlainText);

    // A click on an ordinary tile opens the form for editing, and here the note that the list
    // holds back does appear.
    QTest::mouseClick(bo, Qt::LeftButton);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isEdit());
    EXPECT_EQ(field("customerEmail")->text(), "bo@example.com");
    EXPECT_EQ(field("customerNote")->text(), "owes 5");
}

TEST_F(CustomersListScreenTest, TheSheetRefusesABlankNameThenStoresTrimmedAndCloses) {
    open(1);
    // The same sheet serves both uses: opened from the add button it is not in edit mode and has
    // four empty fields.
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("addCustomerButton")),
                      Qt::LeftButton);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_FALSE(sheet()->isEdit());
    for (const char* name : {"customerName", "customerPhone", "customerEmail", "customerNote"})
        EXPECT_TRUE(field(name)->text().isEmpty()) << name;

    field("customerName")->setText(QStringLiteral("   "));
    // The phone is entered before the refused attempt and not again, so the "555" on the finished
    // tile also shows that a refusal keeps what was typed.
    field("customerPhone")->setText(QStringLiteral("555"));
    sheet()->submit();
    // The error is waited for instead of read right after submit(), as the save need not have
    // finished by then.
    ASSERT_TRUE(waitUntil([&] { return field("customerName")->hasError(); }));
    EXPECT_EQ(field("customerName")->errorText(), "Name is required");
    EXPECT_EQ(storedCount(), 1);

    field("customerName")->setText(QStringLiteral("  Ada Lovelace "));
    // The second attempt goes through the Return key, so both submit() and the keyboard route are
    // covered.
    QTest::keyClick(field("customerName")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 2; }));
    // Closed, not necessarily deleted: a save that finishes within the key press
    // closes it outside any event, and the test's loop runs no deferred deletes.
    ASSERT_TRUE(waitUntil([&] {
        auto* bottom = screen->findChild<AppBottomSheet*>();
        return bottom == nullptr || !bottom->isVisible();
    }));
    QAbstractButton* ada = tileNamed(QStringLiteral("Ada Lovelace"));
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->findChild<QLabel*>(QStringLiteral("customerTilePhone"))->text(), "555");
    EXPECT_EQ(ada->findChild<QLabel*>(QStringLiteral("customerTileEmail")), nullptr);
}

TEST_F(CustomersListScreenTest, OnlyAConfirmedDeleteRemovesTheCustomer) {
    addCustomer("Bo", std::nullopt, std::nullopt);
    open(2);
    // This button is clicked three times, which also requires the tile to survive the two dialogs
    // that are turned down.
    auto* remove =
        tileNamed(QStringLiteral("Bo"))->findChild<QAbstractButton*>(QStringLiteral("customerTileDelete"));

    QTest::mouseClick(remove, Qt::LeftButton);
    AppDialog* dialog = deleteDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog can be declined in two ways, by rejecting it and by its cancel button; both have
    // to leave the customer in place.
    dialog->reject(); // Escape or a click beside it
    QTest::mouseClick(remove, Qt::LeftButton);
    dialog = deleteDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("deleteCustomerCancel")),
                      Qt::LeftButton);
    // Lets queued events run before the count, so that a delete started by mistake has a chance to
    // show. Two rows are the walk-in and Bo.
    QCoreApplication::processEvents();
    EXPECT_EQ(storedCount(), 2);

    QTest::mouseClick(remove, Qt::LeftButton);
    dialog = deleteDialog();
    // The quoted name must be in one of the labels, so the user can see who is about to be
    // removed.
    bool named = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        named = named || label->text().contains("\"Bo\"");
    EXPECT_TRUE(named);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("deleteCustomerConfirm")),
                      Qt::LeftButton);
    // The tile goes once the live list has caught up with the delete; the table is then checked
    // separately.
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 1; }));
    EXPECT_EQ(storedCount(), 1);
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(), "Bo removed");
}

TEST_F(CustomersListScreenTest, ABusinessWithoutAnyCustomerShowsTheEmptyPageWhoseButtonAdds) {
    // The walk-in has to go as well, or the list would still have one tile.
    execute(QStringLiteral("DELETE FROM customers"));
    // open() is not used here: with zero expected tiles its wait would be over at once, before the
    // empty page has appeared, so the test waits for that page itself.
    screen = std::make_unique<CustomersListScreen>(scope, *session, [] {});
    screen->resize(500, 700);
    screen->show();
    ASSERT_TRUE(
        waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("customersEmptyState")); }));
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("addFirstCustomer")),
                      Qt::LeftButton);
    ASSERT_NE(sheet(), nullptr);
    // The button on the empty page leads to the same blank form as the ordinary add button.
    EXPECT_FALSE(sheet()->isEdit());
}

} // namespace
