/*
 * Drives the payment methods screen through its widgets, with the scope's repository as the stored
 * truth behind it. Each test opens the screen for a role and waits for the expected titles before
 * it clicks a row, because rows are looked up by position at that moment. Changes then run
 * asynchronously: a test acts by click or key, waits for a toast or new titles, and compares the
 * stored names. All of it shares one business that starts with Cash and Card, in that order.
 */
#include "features/payments/presentation/payment_methods_screen.h"

#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/payments/payments_providers.h"
#include "features/payments/presentation/payment_method_name_dialog.h"
#include "features/staff/staff_test_session.h"
#include "l10n/app_localizations.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class PaymentMethodsScreenTest : public AppScopeTest {
protected:
    void SetUp() override {
        setup = addBusiness(QStringLiteral("Corner Shop"));
        session = std::make_unique<StaffTestSession>(scope[authSessionProvider], setup.businessId);
    }
    // The screen was built from the scope and the session, so it is destroyed before either of
    // them.
    void TearDown() override { screen.reset(); }

    // Logs in a copy of the administrator that differs only in role, before the screen is built. A
    // test may call it again: the new screen is built first, then the assignment deletes the old
    // one, and widget pointers taken from that one dangle.
    void open(StaffRole role, int width = 700, QLocale locale = QLocale(QLocale::English)) {
        StaffEntity member = setup.admin;
        member.role = role;
        scope[authSessionProvider].login(member);
        screen = std::make_unique<PaymentMethodsScreen>(scope, *session, [] {});
        screen->setLocale(locale);
        screen->resize(width, 700);
        screen->show();
    }
    // Blocks on the repository's future and returns the names as stored, which can differ from the
    // translated titles on screen.
    QStringList active() {
        QStringList names;
        for (const PaymentMethodEntity& m :
             scope[paymentMethodRepositoryProvider].read()->listActiveForBusiness(setup.businessId).result())
            names << m.name;
        return names;
    }
    // findChildren ignores visibility, so a hidden label or one still awaiting deletion counts
    // too; showsTitles() therefore polls until the list matches exactly.
    QStringList shownTitles() {
        QStringList titles;
        for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("paymentMethodTitle")))
            titles << label->text();
        return titles;
    }
    bool showsTitles(const QStringList& expected) {
        return waitUntil([&] { return shownTitles() == expected; });
    }
    // The row counts from 0 and must exist, as at() does not accept an index past the end.
    QAbstractButton* rowButton(int row, const char* name) {
        return screen->findChildren<QWidget*>(QStringLiteral("paymentMethodRow"))
            .at(row)
            ->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // The open one: a closed dialog lingers until its deferred delete.
    PaymentMethodNameDialog* nameDialog() {
        for (auto* dialog : screen->findChildren<PaymentMethodNameDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
    // setText replaces the prefilled name as a whole, and Return submits it. The ASSERT leaves
    // only this helper, so the calling test runs on after a failure.
    void enterName(const QString& name) {
        PaymentMethodNameDialog* dialog = nameDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(name);
        QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
    }
    bool toastSays(const QString& text) {
        return waitUntil([&] { return AppSnackBar::current() && AppSnackBar::current()->message() == text; });
    }

    FirstBusinessSetupResult setup;
    std::unique_ptr<StaffTestSession> session;
    std::unique_ptr<PaymentMethodsScreen> screen;
};

TEST_F(PaymentMethodsScreenTest, OnlyAnAdministratorSeesTheMethods) {
    for (const StaffRole role : {StaffRole::cashier, StaffRole::manager}) {
        open(role);
        QLabel* notice = screen->findChild<QLabel*>(QStringLiteral("paymentMethodsNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text(), "Only administrators can change business and payment settings.");
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("addPaymentMethodButton")), nullptr);
        // Called directly, past the missing button, to show that the method itself checks the
        // role.
        screen->addMethod();
        EXPECT_EQ(nameDialog(), nullptr);
    }
    open(StaffRole::admin);
    ASSERT_TRUE(showsTitles({"Cash", "Card"}));
    QStringList numbers;
    for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("paymentMethodNumber")))
        numbers << label->text();
    EXPECT_EQ(numbers, (QStringList{"1", "2"}));
}

TEST_F(PaymentMethodsScreenTest, RenamingStartsFromTheStoredNameAndTakesOnlyANonBlankTrimmedName) {
    const auto repository = scope[paymentMethodRepositoryProvider].read();
    PaymentMethodEntity cash = repository->listActiveForBusiness(setup.businessId).result().first();
    // The lower-case "cash" is still recognised as the default method and shown under its German
    // title, so title and stored name now differ.
    cash.name = QStringLiteral("cash");
    repository->update(cash).waitForFinished();
    const AppLocalizations de(AppLanguage::de);
    open(StaffRole::admin, 700, QLocale(QLocale::German));
    ASSERT_TRUE(showsTitles({de.cash(), de.card()}));

    QTest::mouseClick(rowButton(0, "paymentMethodRename"), Qt::LeftButton);
    ASSERT_NE(nameDialog(), nullptr);
    // Prefilling the German title instead would store a display text as the name when the user
    // saves without editing.
    EXPECT_EQ(nameDialog()->field()->text(), "cash");
    enterName(QStringLiteral("   "));
    ASSERT_NE(nameDialog(), nullptr) << "a blank name keeps the dialog open";
    EXPECT_TRUE(nameDialog()->isVisible());
    enterName(QStringLiteral("  Cash on delivery "));
    ASSERT_TRUE(toastSays(de.saved()));
    // The outer spaces are gone, and Card is still stored in English although its title is German.
    EXPECT_EQ(active(), (QStringList{"Cash on delivery", "Card"}));
    ASSERT_TRUE(showsTitles({"Cash on delivery", de.card()}));
}

TEST_F(PaymentMethodsScreenTest, AddingChecksNamesAndCancellingChangesNothing) {
    open(StaffRole::admin);
    ASSERT_TRUE(showsTitles({"Cash", "Card"}));
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("addPaymentMethodButton")),
                      Qt::LeftButton);
    ASSERT_NE(nameDialog(), nullptr);
    EXPECT_TRUE(nameDialog()->field()->text().isEmpty());
    QTest::mouseClick(nameDialog()->findChild<QAbstractButton*>(QStringLiteral("paymentMethodNameCancel")),
                      Qt::LeftButton);
    // Gives a wrongly started change the chance to run before the names are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(active(), (QStringList{"Cash", "Card"}));

    screen->addMethod();
    // Differs from the stored "Card" only in case and still counts as a duplicate.
    enterName(QStringLiteral("card"));
    ASSERT_TRUE(waitUntil([] {
        return AppSnackBar::current() &&
               AppSnackBar::current()->message().contains("A payment method with this name already exists");
    }));
    screen->addMethod();
    enterName(QStringLiteral("Mobile pay"));
    ASSERT_TRUE(toastSays(QStringLiteral("Payment method added")));
    ASSERT_TRUE(showsTitles({"Cash", "Card", "Mobile pay"}));
}

TEST_F(PaymentMethodsScreenTest, TheLastMethodCannotBeRemoved) {
    open(StaffRole::admin);
    ASSERT_TRUE(showsTitles({"Cash", "Card"}));
    // Answers the visible dialog, since one closed by an earlier call may still be among the
    // children.
    auto removeFirst = [&](const char* answer) {
        QTest::mouseClick(rowButton(0, "paymentMethodRemove"), Qt::LeftButton);
        QDialog* dialog = nullptr;
        for (auto* open : screen->findChildren<QDialog*>(QStringLiteral("removePaymentMethodDialog")))
            if (open->isVisible()) dialog = open;
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
    };
    removeFirst("removePaymentMethodCancel");
    QCoreApplication::processEvents();
    EXPECT_EQ(active().size(), 2);

    removeFirst("removePaymentMethodConfirm");
    ASSERT_TRUE(toastSays(QStringLiteral("Payment method removed")));
    ASSERT_TRUE(showsTitles({"Card"}));
    // With one method left the dialog still opens; the refusal comes after the confirmation, as a
    // toast.
    removeFirst("removePaymentMethodConfirm");
    ASSERT_TRUE(waitUntil([] {
        return AppSnackBar::current() &&
               AppSnackBar::current()->message().endsWith("Keep at least one payment method");
    }));
    EXPECT_EQ(active(), QStringList{"Card"});
}

TEST_F(PaymentMethodsScreenTest, TheSideCardShowsFrom980PixelsWide) {
    for (const auto& [width, wide] : {std::pair{980, true}, {979, false}}) {
        open(StaffRole::admin, width);
        ASSERT_TRUE(showsTitles({"Cash", "Card"}));
        EXPECT_EQ(screen->isWide(), wide) << width;
        // Below 980 the side card does not exist at all, so the lookup returns null rather than a
        // hidden widget.
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("paymentMethodsSideCard")) != nullptr, wide)
            << width;
    }
}

} // namespace
