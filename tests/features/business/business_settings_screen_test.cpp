/*
 * Drives the business settings page and its recovery code dialog as real widgets, over an
 * application scope with a fake sync engine. The fixture stores one business before a test, and
 * open() signs a member in and builds the page, which reports closing through a callback that
 * bumps a counter. Tests find widgets by object name, then type or click and compare the stored
 * record, the toast or the fake engine's counters. Loading and saving finish later than the call
 * that starts them, so checks that depend on them wait first.
 */
#include "features/business/presentation/business_settings_screen.h"

#include "core/providers/app_providers.h"
#include "core/providers/selected_business_id.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_switch_row.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/presentation/business_settings_controller.h"
#include "features/business/presentation/recovery_code_dialog.h"
#include "features/shell/presentation/auth_shell_session.h"
#include "features/staff/staff_test_session.h"
#include "shared/widgets/product_image.h"
#include "support/app_scope_fixture.h"
#include "support/scoped_env.h"
#include "support/test_images.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The screen is built from the scope and the session, so it has to go before both. It is declared
// after the session for that reason, and TearDown drops it earlier still, while the whole fixture
// is alive.
class BusinessSettingsScreenTest : public AppScopeTest {
protected:
    BusinessSettingsScreenTest()
        : AppScopeTest(AppConfig::retail(), {.fakeSync = true}) {}

    // The session is tied to this one business id and serves each open() of a test. A test that
    // has to follow the selected business brings its own session object.
    void SetUp() override {
        setup = addBusiness(QStringLiteral("Corner Shop"));
        session = std::make_unique<StaffTestSession>(scope[authSessionProvider], setup.businessId);
    }
    void TearDown() override { screen.reset(); }

    // Changes the role on a copy, so the stored administrator keeps its own. The login comes
    // before the page is built, so the page starts with that member. Calling it again replaces the
    // earlier page. It does not wait for the form; follow it with formShown() before touching
    // fields.
    void open(StaffRole role = StaffRole::admin, int width = 700, LogoPicker pick = &pickBusinessLogoFile) {
        StaffEntity member = setup.admin;
        member.role = role;
        scope[authSessionProvider].login(member);
        screen = std::make_unique<BusinessSettingsScreen>(
            scope, *session, [this] { ++closes; }, pick);
        screen->resize(width, 900);
        screen->show();
    }
    // Reads the record anew and blocks until it is there, so it shows what was saved and not what
    // the form holds. value() throws if the business is missing.
    BusinessEntity stored() {
        return scope[businessRepositoryProvider].read()->getById(setup.businessId).result().value();
    }
    bool formShown() {
        return waitUntil([&] { return screen->form() != nullptr; });
    }
    // Gives null when no descendant has this name and type, which the notice test relies on. Other
    // callers use the result directly, so the names must match the page's own.
    template <typename T = QWidget>
    T* child(const char* name) {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    // The dialog is a window of its own, so it is looked for among the top-level widgets. Hidden
    // ones are passed over, because a closed dialog can linger until it is deleted.
    RecoveryCodeDialog* recoveryDialog() {
        for (auto* dialog : QApplication::topLevelWidgets())
            if (auto* recovery = qobject_cast<RecoveryCodeDialog*>(dialog); recovery && recovery->isVisible())
                return recovery;
        return nullptr;
    }
    // There may be no toast yet, or still an older one, so both presence and text are tested on
    // each poll.
    bool toastSays(const QString& text) {
        return waitUntil([&] { return AppSnackBar::current() && AppSnackBar::current()->message() == text; });
    }

    ScopedEnv server{"QUORVANE_SYNC_SERVER_URL", "https://sync.example.com"};
    FirstBusinessSetupResult setup;
    std::unique_ptr<StaffTestSession> session;
    std::unique_ptr<BusinessSettingsScreen> screen;
    // Counts the page's requests to close: 1 after a plain save, 0 when the page has to stay open.
    int closes = 0;
};

TEST_F(BusinessSettingsScreenTest, OnlyAnAdministratorSeesTheForm) {
    for (const StaffRole role : {StaffRole::cashier, StaffRole::manager}) {
        open(role);
        EXPECT_EQ(screen->form(), nullptr);
        EXPECT_EQ(screen->noticeText(),
                  QStringLiteral("Only administrators can change business and payment settings."));
        // findChild also finds hidden widgets, so null means the pairing code label was not built
        // at all, not merely hidden behind the notice.
        EXPECT_EQ(child("businessSettingsPairingCode"), nullptr);
        EXPECT_EQ(child<QLabel>("businessSettingsTitle")->text(), QStringLiteral("Business settings"));
    }
    open(StaffRole::admin);
    ASSERT_TRUE(formShown());
    EXPECT_TRUE(screen->noticeText().isEmpty());

    // Signing out turns the form back into the notice.
    scope[authSessionProvider].logout();
    EXPECT_TRUE(waitUntil([&] { return screen->form() == nullptr; }));
}

TEST_F(BusinessSettingsScreenTest, TheOwnerManagesABusinessAddedLater) {
    const BusinessEntity cafe = addShop(QStringLiteral("Cafe Blue"));
    // Starts on the first business, so that the later selection is a real change of business.
    scope[selectedBusinessIdProvider].set(setup.businessId);
    scope[authSessionProvider].login(setup.admin);
    // Unlike the fixture's session, this one is given the effective business id provider and so
    // follows the selection.
    AuthShellSession shellSession(scope[authSessionProvider], scope[effectiveBusinessIdProvider]);
    screen = std::make_unique<BusinessSettingsScreen>(
        scope, shellSession, [this] { ++closes; }, &pickBusinessLogoFile);
    screen->resize(700, 900);
    screen->show();
    ASSERT_TRUE(formShown());

    // Picked in the dashboard's switcher: the owner gets that business's form.
    scope[selectedBusinessIdProvider].set(cafe.id);
    // The first business's form is already there, so a non-null form proves nothing; the id has to
    // change as well.
    ASSERT_TRUE(waitUntil([&] { return screen->form() && screen->form()->businessId() == cafe.id; }));
    EXPECT_TRUE(screen->noticeText().isEmpty());
    auto* name = child<AppTextField>("businessSettingsName");
    // The field holds the old name; selecting it makes the typed text replace it instead of adding
    // to it.
    name->lineEdit()->selectAll();
    QTest::keyClicks(name->lineEdit(), QStringLiteral("Cafe Green"));
    QTest::mouseClick(child<QAbstractButton>("businessSettingsSave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_EQ(scope[businessRepositoryProvider].read()->getById(cafe.id).result()->name,
              QStringLiteral("Cafe Green"));
    // The shell session is a local and ends with this function, before TearDown runs, so the
    // screen that uses it is dropped here.
    screen.reset();
}

// The code wrapped inside a group, and the copy message sat on the buttons.
TEST_F(BusinessSettingsScreenTest, TheRecoveryCodeBreaksOnlyBetweenGroupsAndCopyingLeavesTheButtonsFree) {
    // Four groups of four with their hyphens take 20 characters and the last group 32, which makes
    // 52. That last group holds no hyphen, so it may not be split and sets the width the label
    // needs.
    const QString code = QStringLiteral("ABCD-EFGH-JKLM-NPQR-0123456789ABCDEF0123456789ABCDEF");
    QWidget page;
    page.resize(1000, 800);
    page.show();
    for (const int width : {420, 560, 900}) {
        SCOPED_TRACE(width);
        RecoveryCodeDialog dialog(code, AppLocalizations(AppLanguage::en), &page);
        dialog.show();
        dialog.resize(width, dialog.height());
        // A window may take its new size only later, and the line breaks depend on the width, so
        // nothing is measured before the size has arrived.
        ASSERT_TRUE(waitUntil([&] { return dialog.width() == width; }));
        QCoreApplication::processEvents();
        QLabel* label = dialog.codeLabel();
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        // Joining the lines with nothing between them must give the code back, so wrapping may
        // neither drop a hyphen nor add a character.
        EXPECT_EQ(lines.join(QString()), code);
        EXPECT_EQ(dialog.shownCode(), code);
        const QFontMetricsF metrics(label->font());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The last line ends the code itself, so it alone needs no hyphen.
            if (i + 1 < lines.size())
                EXPECT_TRUE(lines[i].endsWith(QLatin1Char('-'))) << lines[i].toStdString();
            EXPECT_LE(metrics.horizontalAdvance(lines[i]), label->contentsRect().width())
                << lines[i].toStdString();
        }
        if (width == 420) {
            QTest::mouseClick(dialog.findChild<QAbstractButton*>("recoveryCodeCopy"), Qt::LeftButton);
            ASSERT_NE(AppSnackBar::current(), nullptr);
            EXPECT_EQ(AppSnackBar::current()->message(), QStringLiteral("Copied to clipboard"));
            // The message belongs to the page's window and not to the dialog, which keeps it off
            // the dialog's buttons.
            EXPECT_EQ(AppSnackBar::current()->window(), &page);
        }
    }
}

TEST_F(BusinessSettingsScreenTest, TypedValuesAreSavedAndThePageCloses) {
    open();
    ASSERT_TRUE(formShown());
    auto* tax = child<AppTextField>("businessSettingsTax");
    tax->lineEdit()->setFocus();
    // The second dot and the letter are refused as they are typed, so 12.5.7x leaves 12.57.
    QTest::keyClicks(tax->lineEdit(), QStringLiteral("12.5.7x"));
    EXPECT_EQ(tax->text(), QStringLiteral("12.57"));
    auto* threshold = child<AppTextField>("businessSettingsThreshold");
    threshold->lineEdit()->selectAll();
    // The field stops at six digits, so the 7 and the 8 are dropped.
    QTest::keyClicks(threshold->lineEdit(), QStringLiteral("12345678"));
    EXPECT_EQ(threshold->text(), QStringLiteral("123456"));
    QTest::mouseClick(child<QAbstractButton>("businessSettingsSave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_TRUE(toastSays(QStringLiteral("Business saved")));
    EXPECT_EQ(stored().taxPercent, 12.57);
    EXPECT_EQ(stored().minStockQuantityAlert, 123456);
}

TEST_F(BusinessSettingsScreenTest, APickedLogoFillsItsPreview) {
    QTemporaryDir pictures;
    const QString file = pictures.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(gradientImage(200, 200).save(file));
    // Stands in for the file dialog and answers with the prepared picture whichever source is
    // asked for.
    open(StaffRole::admin, 700, [file](QWidget*, LogoSource) { return std::optional<QString>(file); });
    ASSERT_TRUE(formShown());
    QTest::mouseClick(child<QAbstractButton>("businessLogoGallery"), Qt::LeftButton);
    auto* holder = child("businessLogoPreview");
    // The preview is looked up again on each poll, because it may be created or replaced only
    // after the pick.
    ASSERT_TRUE(waitUntil([&] {
        auto* preview = holder->findChild<ProductImagePreview*>();
        return preview && preview->state() == ProductImagePreview::State::image;
    }));
    // The picture can be ready before the layout has run; the sizes are compared only after
    // pending events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(holder->findChild<ProductImagePreview*>()->size(), holder->size()) << "not squeezed to nothing";
}

TEST_F(BusinessSettingsScreenTest, DiscountFieldsFollowTheSwitchAndTheMode) {
    open();
    ASSERT_TRUE(formShown());
    // The block is reached as the grandparent of the mode field, so one more or one less container
    // around that field breaks this lookup.
    auto* block = child("businessSettingsDiscountMode")->parentWidget()->parentWidget();
    auto* value = child<AppTextField>("businessSettingsDiscountValue");
    EXPECT_FALSE(block->isVisible());
    child<AppSwitchRow>("businessSettingsDiscount")->setChecked(true);
    EXPECT_TRUE(block->isVisible());
    EXPECT_FALSE(value->isVisible()) << "the seller decides";
    // Set on the controller instead of through the mode field. The checks follow without a wait,
    // so the form has to react within the call.
    screen->form()->controller().setDiscountMode(QStringLiteral("percent"));
    EXPECT_TRUE(value->isVisible());
    EXPECT_EQ(value->label(), QStringLiteral("Discount percent (%)"));
}

TEST_F(BusinessSettingsScreenTest, SwitchingSyncOnShowsTheCodesOnceAndCopiesTheRecoveryCode) {
    open();
    ASSERT_TRUE(formShown());
    EXPECT_FALSE(child("businessSettingsCodeBlock")->isVisible());
    child<AppSwitchRow>("businessSettingsSync")->setChecked(true);

    ASSERT_TRUE(waitUntil([&] { return recoveryDialog() != nullptr; }));
    RecoveryCodeDialog* dialog = recoveryDialog();
    // Kept in a variable because it is compared with the clipboard later. Its 52 characters are 16
    // in four groups, 4 hyphens and a last group of 32.
    const QString code = dialog->shownCode();
    EXPECT_EQ(code.size(), 52);
    auto* pairing = child<QLabel>("businessSettingsPairingCode");
    EXPECT_TRUE(pairing->isVisible());
    EXPECT_EQ(pairing->text().size(), 10);

    // Escape closes a plain QDialog. Here it must not, since the code would be gone before the
    // user has saved it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "only \"I saved it\" closes it";
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("recoveryCodeCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(dialog->findChild<QAbstractButton*>("recoveryCodeConfirmSaved"), Qt::LeftButton);
    ASSERT_TRUE(toastSays(QStringLiteral("Business saved")));
    EXPECT_EQ(sync.runs, 1);
    EXPECT_EQ(sync.policyPushes.size(), 1);
    EXPECT_TRUE(stored().syncEnabled);
    EXPECT_EQ(stored().syncCode, pairing->text());
    EXPECT_EQ(closes, 0) << "the page stays open";

    // Off and on again: no second recovery code.
    child<AppSwitchRow>("businessSettingsSync")->setChecked(false);
    child<AppSwitchRow>("businessSettingsSync")->setChecked(true);
    // Waiting for the second run shows that switching on again went through, so the missing dialog
    // below is not just late.
    ASSERT_TRUE(waitUntil([&] { return sync.runs == 2; }));
    EXPECT_EQ(recoveryDialog(), nullptr);
}

TEST_F(BusinessSettingsScreenTest, ThePairingCodeStartsUnderItsTitleInEitherDirection) {
    BusinessEntity business = stored();
    business.syncEnabled = true;
    business.syncCode = QStringLiteral("OLDCODE234");
    // Written straight to the repository and waited for, so the page loads a business that already
    // syncs and no recovery code dialog gets in the way.
    scope[businessRepositoryProvider].read()->update(business).waitForFinished();
    open(StaffRole::admin, 900);
    ASSERT_TRUE(formShown());
    auto* code = child<QLabel>("businessSettingsPairingCode");
    ASSERT_TRUE(waitUntil([&] { return code->isVisible(); }));
    QWidget* block = child("businessSettingsCodeBlock");
    // Takes the first label directly inside the block as the title; the next check catches a
    // change in the order of the children.
    QLabel* title = block->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).first();
    ASSERT_NE(title, code);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        screen->setLayoutDirection(direction);
        QCoreApplication::processEvents();
        // Changing the direction only marks the layout as outdated. Activating it moves the labels
        // before their geometry is read.
        block->layout()->activate();
        if (direction == Qt::LeftToRight)
            EXPECT_EQ(code->geometry().left(), title->geometry().left());
        else
            EXPECT_EQ(code->geometry().right(), title->geometry().right());
    }
}

TEST_F(BusinessSettingsScreenTest, CancellingTheRegenerateQuestionChangesNothing) {
    BusinessEntity business = stored();
    business.syncEnabled = true;
    business.syncCode = QStringLiteral("OLDCODE234");
    business.recoveryCodeHash = QStringLiteral("kept");
    scope[businessRepositoryProvider].read()->update(business).waitForFinished();
    open();
    ASSERT_TRUE(formShown());
    auto* code = child<QLabel>("businessSettingsPairingCode");
    ASSERT_TRUE(waitUntil([&] { return code->isVisible(); }));
    EXPECT_EQ(code->text(), QStringLiteral("OLDCODE234"));

    // The first round cancels and the second confirms, so a single entry in the engine's list
    // afterwards proves that cancelling asked for nothing.
    for (const char* answer : {"regeneratePairingCodeCancel", "regeneratePairingCodeConfirm"}) {
        QTest::mouseClick(child<QAbstractButton>("businessSettingsRegenerate"), Qt::LeftButton);
        auto* dialog = screen->findChild<QDialog*>(QStringLiteral("regeneratePairingCodeDialog"));
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QString::fromLatin1(answer)), Qt::LeftButton);
        // Deletes the closed dialog now. Otherwise the second round's findChild could return the
        // first dialog, which has the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(toastSays(QStringLiteral("New pairing code: NEWCODE234")));
    EXPECT_EQ(sync.regenerated, QStringList{setup.businessId}) << "asked once, after the confirmation";
    EXPECT_EQ(code->text(), QStringLiteral("NEWCODE234"));
}

} // namespace
