/*
 * Follows support feedback from the form to the client and back to the words the user sees. A
 * recording client stands in for the network: it keeps each request and returns whatever answer
 * the test has set. The first test covers the mapping from error codes to text, the controller
 * tests cover validation, trimming and the notice and sent signals, and the dialog tests cover the
 * pairing code taken from the signed-in business and the form's changes by category.
 */
#include "features/support/presentation/support_feedback_controller.h"
#include "features/support/presentation/support_feedback_dialog.h"

#include "core/diagnostics/guarded_zone.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_combo_box.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "features/business/business_providers.h"
#include "features/business/domain/business_repository.h"
#include "features/support/support_providers.h"
#include "l10n/app_localizations.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

// Built on the first call and kept for the rest of the run, so the returned reference stays valid
// for controllers that are given it.
const AppLocalizations& english() {
    static const AppLocalizations texts = lookupAppLocalizations(QLocale(QStringLiteral("en")));
    return texts;
}

// Submitting never suspends, so the answer is ready as soon as the call is made. The answer is
// read at each call, which lets a test change it between two sends.
class RecordingSupportClient : public SupportClient {
public:
    QList<SupportFeedbackRequest> requests;
    SupportFeedbackResult answer{true, std::nullopt};

    QCoro::Task<SupportFeedbackResult> submit(SupportFeedbackRequest request) override {
        requests.append(request);
        co_return answer;
    }
};

// Known codes and technical failures become words for the user, while a server's own readable
// sentence is shown unchanged.
TEST(SupportFailureReasonTest, MapsCodesAndNetworkNoiseToWordsAndKeepsServerMessages) {
    const AppLocalizations& t = english();
    const QString generic = t.supportFeedbackFailedUnknown();
    struct Row {
        std::optional<QString> error;
        QString shown;
    };
    // Length matters too: a text of 239 characters is shown as it is, one of 240 gives the generic
    // text. A missing error and an empty one are treated alike.
    for (const Row& row : {
             Row{QStringLiteral("no_server_url"), t.cloudSyncSetServerUrlFirst()},
             Row{QStringLiteral("invalid_response"), generic},
             Row{SupportClient::kStatusPrefix + QStringLiteral("503"), generic},
             Row{std::nullopt, generic},
             Row{QString(), generic},
             Row{QString(239, u'x'), QString(239, u'x')},
             Row{QString(240, u'x'), generic},
             Row{QStringLiteral("SocketException: Connection refused"), generic},
             Row{QStringLiteral("Failed host lookup: 'support.example'"), generic},
             Row{SupportClient::kNetworkFailure, generic},
             Row{QStringLiteral("Message rejected: too many requests today"),
                 QStringLiteral("Message rejected: too many requests today")},
         })
        EXPECT_EQ(supportFailureReason(row.error, t), row.shown)
            << row.error.value_or("(none)").left(40).toStdString();
}

class SupportFeedbackControllerTest : public ::testing::Test {
protected:
    // The lambda reads the code when the controller asks for it, so a test can set it after
    // construction and before submitting.
    SupportFeedbackController controller{
        {client, AppFlavor::restaurant, [this]() -> QCoro::Task<std::optional<QString>> { co_return code; }},
        english()};
    // The signals are connected before a test body runs, so notices from the first submit are
    // caught too.
    void SetUp() override {
        QObject::connect(&controller, &SupportFeedbackController::notice,
                         [this](AppSnackKind, const QString& m) { notices << m; });
        QObject::connect(&controller, &SupportFeedbackController::sent, [this] { ++sent; });
    }
    void submit(const QString& message, const QString& contact = {}) {
        // Notices are cleared for each submit, so a check sees the latest attempt only. The sent
        // counter is not reset and adds up over the whole test.
        notices.clear();
        spawnGuarded(controller.submit(message, contact));
        waitUntil([this] { return !controller.isBusy(); });
    }

    RecordingSupportClient client;
    std::optional<QString> code;
    QStringList notices;
    int sent = 0;
};

TEST_F(SupportFeedbackControllerTest, MessageNeedsTenCharactersOnceTrimmed) {
    submit(QStringLiteral("123456789"));
    // Seventeen characters, but only five once trimmed. Both attempts are refused, yet one notice
    // is expected below because the second submit cleared the first one's.
    submit(QStringLiteral("    short        "));
    EXPECT_TRUE(client.requests.isEmpty());
    EXPECT_EQ(notices, QStringList{english().supportFeedbackMessageTooShort()});
    // Exactly ten characters after trimming is the shortest message accepted, and the trimmed text
    // is what gets sent.
    submit(QStringLiteral(" 1234567890 "));
    ASSERT_EQ(client.requests.size(), 1);
    EXPECT_EQ(client.requests[0].message, QStringLiteral("1234567890"));
    EXPECT_EQ(client.requests[0].flavor, AppFlavor::restaurant);
    // No category was chosen, so this pins the default. The omitted contact must arrive unset, not
    // as an empty string.
    EXPECT_EQ(client.requests[0].category, SupportFeedbackCategory::bug);
    EXPECT_FALSE(client.requests[0].contactEmail);
    EXPECT_EQ(notices, QStringList{QStringLiteral("Thanks — your feedback was sent.")});
    EXPECT_EQ(sent, 1);
}

TEST_F(SupportFeedbackControllerTest, DeletionNeedsAContactButNoMessage) {
    controller.setCategory(SupportFeedbackCategory::dataDeletion);
    // A long message doesn't make up for a contact that is only spaces.
    submit(QStringLiteral("Please remove everything we have with you"), QStringLiteral("   "));
    EXPECT_TRUE(client.requests.isEmpty());
    EXPECT_EQ(notices, QStringList{english().pleaseEnterYourContactEmailForDataDeletionRequests()});
    code = QStringLiteral("K7Q2ZP");
    // With a contact given, the empty message passes: the ten-character minimum doesn't apply to
    // deletion requests.
    submit(QString(), QStringLiteral(" owner@shop.example "));
    ASSERT_EQ(client.requests.size(), 1);
    EXPECT_EQ(client.requests[0].category, SupportFeedbackCategory::dataDeletion);
    EXPECT_EQ(client.requests[0].contactEmail, QStringLiteral("owner@shop.example"));
    EXPECT_EQ(client.requests[0].message, QString());
    EXPECT_EQ(client.requests[0].syncCode, QStringLiteral("K7Q2ZP"));
}

TEST_F(SupportFeedbackControllerTest, FailedSendShowsTheMappedReasonAndStaysOpen) {
    client.answer = {false, QStringLiteral("no_server_url")};
    submit(QStringLiteral("The printer stops after two receipts"));
    EXPECT_EQ(notices, QStringList{english().supportFeedbackFailed(english().cloudSyncSetServerUrlFirst())});
    // A status code gets the generic wording, and the number itself must not reach the user.
    client.answer = {false, SupportClient::kStatusPrefix + QStringLiteral("500")};
    submit(QStringLiteral("The printer stops after two receipts"));
    EXPECT_EQ(notices, QStringList{QStringLiteral(
                           "Could not send feedback: Something went wrong. Please try again.")});
    EXPECT_FALSE(notices[0].contains(QLatin1String("500")));
    EXPECT_EQ(sent, 0);
    // Busy has to end after a failure as well, or the user couldn't try again.
    EXPECT_FALSE(controller.isBusy());
}

class SupportFeedbackDialogTest : public AppScopeTest {
protected:
    // The override is in place before a test body opens a dialog through the scope. The client
    // member is already built here, since members are initialized before the constructor body
    // runs.
    SupportFeedbackDialogTest() { scope.overrideWith(supportClientProvider, client); }

    // Signs in the business's administrator with that pairing code stored.
    void signIn(const std::optional<QString>& syncCode) {
        const auto setup = addBusiness(QStringLiteral("Corner Shop"));
        auto repository = scope[businessRepositoryProvider].read();
        BusinessEntity business = repository->getById(setup.businessId).result().value();
        business.syncCode = syncCode;
        // The update is waited for before login, so the session starts with the code already
        // stored.
        repository->update(business).waitForFinished();
        scope[authSessionProvider].login(setup.admin);
    }

    // Fills and submits the open dialog, then closes it.
    void sendThroughTheDialog() {
        // The call that shows the dialog blocks until it closes, so the input is queued first and
        // runs inside the dialog's own event loop. Nothing here closes the dialog: the successful
        // send must do so for the call to return.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<SupportFeedbackDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("supportFeedbackMessage"))
                ->setPlainText(QStringLiteral("Receipts print twice since Monday"));
            dialog->findChild<AppButton*>(QStringLiteral("supportFeedbackSubmit"))->click();
        });
        showSupportFeedbackDialog(nullptr, scope);
    }

    std::shared_ptr<RecordingSupportClient> client = std::make_shared<RecordingSupportClient>();
};

TEST_F(SupportFeedbackDialogTest, AttachesARealPairingCodeAndNeverLogsIt) {
    signIn(QStringLiteral("Q8W3XK"));
    sendThroughTheDialog();
    ASSERT_EQ(client->requests.size(), 1);
    EXPECT_EQ(client->requests[0].syncCode, QStringLiteral("Q8W3XK"));
    // The log is searched line by line, since the code may travel in the request but not appear in
    // any entry.
    for (const QString& line : logDir.entries())
        EXPECT_FALSE(line.contains(QLatin1String("Q8W3XK"))) << line.toStdString();
}

TEST_F(SupportFeedbackDialogTest, PlaceholderCodeOrNobodySignedInSendsNoCode) {
    // Six zeros are a placeholder for a business without a pairing code and must be treated as no
    // code.
    signIn(QStringLiteral("000000"));
    sendThroughTheDialog();
    // The second send runs with no session, so there is no business to take a code from.
    scope[authSessionProvider].logout();
    sendThroughTheDialog();
    ASSERT_EQ(client->requests.size(), 2);
    EXPECT_FALSE(client->requests[0].syncCode);
    EXPECT_FALSE(client->requests[1].syncCode);
}

TEST_F(SupportFeedbackDialogTest, DeletionChangesTheFormAndKeepsWhatWasTyped) {
    SupportFeedbackDialog dialog({*client, AppFlavor::retail,
                                  []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }});
    auto* message = dialog.findChild<QPlainTextEdit*>(QStringLiteral("supportFeedbackMessage"));
    auto* notice = dialog.findChild<QWidget*>(QStringLiteral("supportDeletionNotice"));
    auto* submit = dialog.findChild<AppButton*>(QStringLiteral("supportFeedbackSubmit"));
    message->setPlainText(QStringLiteral("keep me"));
    // The dialog is never shown, so isVisible would be false throughout; isVisibleTo tells whether
    // the notice would appear along with it.
    EXPECT_FALSE(notice->isVisibleTo(&dialog));
    EXPECT_EQ(submit->text(), QStringLiteral("Submit"));
    // No event loop runs between this call and the checks, so the form must have changed by the
    // time it returns.
    dialog.controller().setCategory(SupportFeedbackCategory::dataDeletion);
    EXPECT_TRUE(notice->isVisibleTo(&dialog));
    EXPECT_EQ(submit->text(), QStringLiteral("Submit deletion request"));
    EXPECT_EQ(dialog.findChild<AppTextField*>(QStringLiteral("supportFeedbackContact"))->label(),
              QStringLiteral("Contact email (required)"));
    // Switching category may change labels and the notice, but must not reset the message field.
    EXPECT_EQ(message->toPlainText(), QStringLiteral("keep me"));
}

} // namespace
} // namespace quorvane::test
