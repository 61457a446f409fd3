/*
 * Drives the account deletion page through its real widgets, against a fake cloud server or none,
 * and checks what reaches the server, what is left on the device and what the user is told. The
 * helpers share one path: two businesses are stored, the admin of the second signs in, the word is
 * typed and the button pressed. The server address comes from an environment variable, which is
 * set before the page is made. The outcomes differ by case: a confirmed deletion wipes the device,
 * an unconfirmed one keeps everything, and with no usable code or server the device is wiped
 * without a request.
 */
#include "features/app_settings/presentation/delete_account_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_providers.h"
#include "features/auth/auth_session_notifier.h"
#include "support/app_scope_fixture.h"
#include "support/fake_cloud_server.h"
#include "support/scoped_env.h"
#include "support/toast_text.h"
#include "support/wait.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

constexpr char kServerVariable[] = "QUORVANE_SYNC_SERVER_URL";

class DeleteAccountTest : public AppScopeTest {
protected:
    // With the fake sync, the starts and stops of syncing are recorded in sync.lifecycle, which
    // the tests compare as a list.
    DeleteAccountTest()
        : AppScopeTest(AppConfig::restaurant(), {.fakeSync = true}) {}

    // Two businesses; the second one's admin is signed in, with this pairing code.
    QString signInToSecondBusiness(const QString& syncCode) {
        // The first business is there only to tell two scopes apart: the request must name the
        // second one alone, while the wipe must leave neither.
        addBusiness(QStringLiteral("Corner Shop"));
        const BusinessEntity second = addShop(QStringLiteral("Harbour Cafe"));
        // The code goes straight into the table by SQL, so that a test can also store values such
        // as an empty code.
        execute(QStringLiteral("UPDATE businesses SET sync_code = '%1' WHERE id = '%2'")
                    .arg(syncCode, second.id));
        scope[authSessionProvider].login(
            addStaff(second.id, QStringLiteral("Bo"), QStringLiteral("4321"), StaffRole::admin));
        return second.id;
    }
    int businessCount() { return scope[businessRepositoryProvider].read()->listAll().result().size(); }

    // Types the word and presses the button on a shown page; waits until it is idle again.
    void confirmAndDelete(DeleteAccountScreen& screen, const QString& word = QStringLiteral("delete")) {
        // Setting the text is what enables the button, so this must come before the check below.
        screen.findChild<AppTextField*>("deleteAccountConfirmField")->setText(word);
        auto* button = screen.findChild<AppButton*>("deleteAccountConfirm");
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on
        // with its own checks.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // The deletion runs on after the click returns. Without this wait the callers would look
        // at the toast and the stored rows too early.
        ASSERT_TRUE(waitUntil([&] { return !screen.controller().busy(); }));
    }
};

TEST_F(DeleteAccountTest, OnlyTheWordInAnyCaseWithBlanksAroundEnablesTheButton) {
    DeleteAccountScreen screen(scope);
    auto* field = screen.findChild<AppTextField*>("deleteAccountConfirmField");
    auto* button = screen.findChild<AppButton*>("deleteAccountConfirm");
    ASSERT_TRUE(field && button);
    // Case and outer blanks do not count, but the word must be whole: " DeLeTe " passes, while
    // "DELET", one letter short, and "DELETEX", one too long, do not.
    const struct {
        const char* typed;
        bool enabled;
    } cases[] = {{"DELETE", true}, {"delete", true},   {" DeLeTe ", true},
                 {"DELET", false}, {"DELETEX", false}, {"", false}};
    for (const auto& c : cases) {
        field->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.typed;
    }
}

TEST_F(DeleteAccountTest, DeletesOnlyTheSignedInBusinessOnTheServerThenWipesTheDevice) {
    FakeCloudServer server(FakeCloudServer::Mode::store);
    ScopedEnv env(kServerVariable, server.baseUrl().toUtf8());
    const QString code = QStringLiteral("ABCDEFGH23");
    const QString businessId = signInToSecondBusiness(code);
    // Gives the server a record under the same code and business id as the device, so that its
    // removal can be seen below.
    server.businessFor(code).businessId = businessId;
    DeleteAccountScreen screen(scope);
    screen.show();

    confirmAndDelete(screen);

    ASSERT_EQ(server.requestsTo("/account_delete.php").size(), 1);
    const FakeCloudServer::Request request = server.requestsTo("/account_delete.php").first();
    // The body is compared byte for byte, so the order of the fields counts as well. The app type
    // follows from the restaurant configuration of the fixture.
    EXPECT_EQ(request.body, QStringLiteral(R"({"business_id":"%1","sync_code":"%2","app_type":"restaurant"})")
                                .arg(businessId, code)
                                .toUtf8());
    // The code travels in the body only, not in this header as well.
    EXPECT_TRUE(request.header("X-Quorvane-Sync-Code").isEmpty());
    EXPECT_EQ(server.business(code), nullptr);
    EXPECT_EQ(toastText(), QStringLiteral("Your account has been deleted. Server data will be permanently "
                                          "erased within 3 days."));
    // Both businesses are gone from the device, although the request named just one.
    EXPECT_EQ(businessCount(), 0);
    EXPECT_FALSE(scope[authSessionProvider].currentStaff());
    // Syncing is stopped and not started again, as nothing is left to sync.
    EXPECT_EQ(sync.lifecycle, QStringList{"stop"});
}

TEST_F(DeleteAccountTest, AnAnswerWithoutConfirmationFailsAndWipesNothing) {
    FakeCloudServer server;
    ScopedEnv env(kServerVariable, server.baseUrl().toUtf8());
    signInToSecondBusiness(QStringLiteral("ABCDEFGH23"));
    DeleteAccountScreen screen(scope);
    screen.show();
    // Only a complete answer with status 200 and an object whose ok is the boolean true counts.
    // Each entry breaks one part of that: false, an array around the object, the string "true",
    // status 500, a body that is not JSON, and a good answer marked as cut.
    const FakeCloudServer::Answer answers[] = {
        {.status = 200, .body = R"({"ok":false})"},  {.status = 200, .body = R"([{"ok":true}])"},
        {.status = 200, .body = R"({"ok":"true"})"}, {.status = 500, .body = R"({"ok":true})"},
        {.status = 200, .body = "<html>"},           {.status = 200, .body = R"({"ok":true})", .cut = true},
    };
    for (const auto& answer : answers) {
        server.queue(answer);
        // The list grows with each round. Uncleared, the second round would compare four entries
        // with the two expected.
        sync.lifecycle.clear();
        confirmAndDelete(screen);
        EXPECT_EQ(toastText(),
                  QStringLiteral("Could not delete your account. Check your connection and try again."))
            << answer.body.constData();
        EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
        EXPECT_EQ(businessCount(), 2);
        EXPECT_TRUE(scope[authSessionProvider].currentStaff());
        // Syncing stops before the attempt and must resume after the failure, because the business
        // stays in use.
        EXPECT_EQ(sync.lifecycle, (QStringList{"stop", "start"}));
    }
    // Six answers and six requests: a failed deletion is not sent again until the user presses the
    // button.
    EXPECT_EQ(server.requestsTo("/account_delete.php").size(), qsizetype(std::size(answers)));
}

TEST_F(DeleteAccountTest, WithoutARealCodeOrAServerOnlyWipesAndSaysSo) {
    FakeCloudServer server;
    // Each case lacks one thing that a request needs. The address of two blanks stands for no
    // server, so blanks alone do not count as a configured one.
    const struct {
        const char* name;
        QString code;
        QString base;
        bool dropRow;
    } cases[] = {
        {"placeholder code", QStringLiteral("000000"), server.baseUrl(), false},
        {"empty code", QString(), server.baseUrl(), false},
        {"no business row", QStringLiteral("ABCDEFGH23"), server.baseUrl(), true},
        {"no server", QStringLiteral("ABCDEFGH23"), QStringLiteral("  "), false},
    };
    for (const auto& c : cases) {
        ScopedEnv env(kServerVariable, c.base.toUtf8());
        // The case before has wiped the store and ended the session, so both businesses and the
        // sign-in are made anew in each round.
        const QString businessId = signInToSecondBusiness(c.code);
        // The session stays signed in while its business row is gone, so there is no row to read a
        // code from.
        if (c.dropRow) execute(QStringLiteral("DELETE FROM businesses WHERE id = '%1'").arg(businessId));
        DeleteAccountScreen screen(scope);
        screen.show();
        confirmAndDelete(screen);
        EXPECT_EQ(toastText(), QStringLiteral("This device was reset. Set up your business again."))
            << c.name;
        EXPECT_EQ(businessCount(), 0) << c.name;
        EXPECT_FALSE(scope[authSessionProvider].currentStaff()) << c.name;
    }
    // The server outlives the loop, so this one check covers the cases that had its address.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DeleteAccountTest, APlainHttpServerElsewhereIsNotSentTheCode) {
    ScopedEnv env(kServerVariable, "http://sync.example.com/api");
    signInToSecondBusiness(QStringLiteral("ABCDEFGH23"));
    DeleteAccountScreen screen(scope);
    screen.show();
    confirmAndDelete(screen);
    // The refusal shows as an error and, unlike the cases without a server, must not fall back to
    // wiping: both businesses stay.
    EXPECT_EQ(AppSnackBar::current()->kind(), AppSnackKind::error);
    EXPECT_EQ(businessCount(), 2);
}

} // namespace
} // namespace quorvane::test
