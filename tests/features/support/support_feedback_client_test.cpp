/*
 * Checks how submitSupportFeedback turns a request and a server address into an HTTP call and a
 * result. The fixture's send helper starts the coroutine with the fixture's store and scheduler,
 * waits for it to finish and hands back a plain value, so a test reads like synchronous code. The
 * tests then look at that result and, where a request should arrive, at the path, body and headers
 * the fake server recorded.
 */
#include "features/support/data/support_feedback_client.h"

#include "support/fake_clock.h"
#include "support/fake_cloud_server.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

class SupportFeedbackClientTest : public ::testing::Test {
protected:
    FakeCloudServer server;
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakePreferenceStore store;

    SupportFeedbackResult send(SupportFeedbackRequest request, const QString& base) {
        std::optional<SupportFeedbackResult> result;
        // The lambda takes its inputs as parameters because those live in the coroutine frame.
        // Captures would sit in the temporary lambda object, which is gone after this statement
        // while the coroutine may still be suspended.
        [](SupportFeedbackClientTest* self, SupportFeedbackRequest r, QString b,
           std::optional<SupportFeedbackResult>* out) -> QCoro::Task<void> {
            QCoro::Task<SupportFeedbackResult> task =
                submitSupportFeedback(std::move(r), std::move(b), self->store, self->scheduler);
            *out = co_await std::move(task);
        }(this, std::move(request), base, &result);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // After a timeout the optional is empty; the fallback lets the caller's checks run on a
        // failed result instead of throwing.
        return result.value_or(SupportFeedbackResult{false, QStringLiteral("no result")});
    }
    static SupportFeedbackRequest message(const char* text = "Receipts print twice") {
        return {AppFlavor::restaurant, SupportFeedbackCategory::dataDeletion, std::nullopt,
                QString::fromUtf8(text), std::nullopt};
    }
};

// Three spaces count as no address. supportFailureReason looks for this exact code, so the two
// must change together.
TEST_F(SupportFeedbackClientTest, ABlankServerAddressSendsNothing) {
    const SupportFeedbackResult result = send(message(), QStringLiteral("   "));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("no_server_url"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SupportFeedbackClientTest, SendsTheMembersInOrderTrimmedAndLeavesBlankOnesOut) {
    server.setDefaultAnswer({.status = 200, .body = R"({"ok":true})"});
    SupportFeedbackRequest full = message("Line one\n\"quoted\"");
    full.contactEmail = QStringLiteral("  owner@shop.example ");
    full.syncCode = QStringLiteral(" Q8W3XK ");
    SupportFeedbackRequest blanks = message();
    blanks.flavor = AppFlavor::retail;
    blanks.category = SupportFeedbackCategory::bug;
    blanks.contactEmail = QStringLiteral("   ");
    blanks.syncCode = QString();

    // The device id is looked up for each send: stored, it arrives as dev-1; removed, it arrives
    // as an empty string.
    store.setString(QStringLiteral("quorvane_sync_device_id"), QStringLiteral("dev-1"));
    // The base already ends in a slash, and the path must still come out as
    // /api/submit_feedback.php with no doubled one.
    EXPECT_TRUE(send(full, server.baseUrl() + "/api/").ok);
    store.remove(QStringLiteral("quorvane_sync_device_id"));
    EXPECT_TRUE(send(blanks, server.baseUrl()).ok);

    const auto requests = server.requestsTo("/submit_feedback.php");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].fullPath, "/api/submit_feedback.php");
    // The body is compared as raw text, so member order, spacing and escaping all count.
    EXPECT_EQ(
        QString::fromUtf8(requests[0].body),
        QStringLiteral(R"({"message":"Line one\n\"quoted\"","category":"data_deletion","device_id":"dev-1",)"
                       R"("app_version":"1.0.5+14","app_variant":"restaurant","platform":"linux",)"
                       R"("contact_email":"owner@shop.example","sync_code":"Q8W3XK"})"));
    // A contact of three spaces and a null code drop out entirely, unlike device_id, which stays
    // with an empty value.
    EXPECT_EQ(QString::fromUtf8(requests[1].body),
              QStringLiteral(R"({"message":"Receipts print twice","category":"bug","device_id":"",)"
                             R"("app_version":"1.0.5+14","app_variant":"retail","platform":"linux"})"));
    EXPECT_EQ(requests[0].header("content-type"), "application/json; charset=utf-8");
    EXPECT_TRUE(requests[0].header("X-Quorvane-Sync-Code").isEmpty());
}

TEST_F(SupportFeedbackClientTest, TurnsEveryAnswerIntoAResult) {
    // Only a JSON true under ok is a success: the text "true" and the number 1 give
    // invalid_response, even with status 200 or 201. An error that is text is passed on verbatim,
    // so two spaces stay two spaces. Without one, a failing status is named by its number, as 502
    // gives http_502.
    const struct {
        const char* name;
        FakeCloudServer::Answer answer;
        bool ok;
        std::optional<QString> error; // unset: any text
    } cases[] = {
        {"accepted", {.status = 200, .body = R"({"ok":true})"}, true, std::nullopt},
        {"ok as text",
         {.status = 200, .body = R"({"ok":"true"})"},
         false,
         QStringLiteral("invalid_response")},
        {"ok as number", {.status = 201, .body = R"({"ok":1})"}, false, QStringLiteral("invalid_response")},
        {"a list", {.status = 200, .body = R"([{"ok":true}])"}, false, QStringLiteral("invalid_response")},
        {"server's reason",
         {.status = 422, .body = R"({"ok":false,"error":"x"})"},
         false,
         QStringLiteral("x")},
        {"blank reason", {.status = 422, .body = R"({"error":"  "})"}, false, QStringLiteral("  ")},
        {"html page",
         {.status = 502, .body = "<html>Bad gateway</html>", .contentType = "text/html"},
         false,
         QStringLiteral("http_502")},
        {"reason not text", {.status = 500, .body = R"({"error":5})"}, false, QStringLiteral("http_500")},
        {"not json", {.status = 200, .body = "thanks"}, false, std::nullopt},
        {"broken utf-8", {.status = 200, .body = "{\"ok\":\"\xff\"}"}, false, std::nullopt},
        {"cut short", {.status = 200, .body = R"({"ok":true})", .cut = true}, false, std::nullopt},
        {"no answer", {.drop = true}, false, QStringLiteral("network_failure")},
    };
    // Qt sends a request again once when the connection closes before any answer.
    server.setDefaultAnswer({.drop = true});
    for (const auto& c : cases) {
        // The queued answer serves the first attempt. In the "no answer" case Qt's second attempt
        // gets the default, which drops as well, so the result is network_failure.
        server.queue(c.answer);
        const SupportFeedbackResult result = send(message(), server.baseUrl());
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // An unset error has two meanings: the accepted row must carry no error at all, while a
        // failing row may carry any text that isn't blank.
        if (c.ok) {
            EXPECT_FALSE(result.error) << c.name;
        } else if (c.error) {
            EXPECT_EQ(result.error, c.error) << c.name;
        } else {
            EXPECT_FALSE(result.error.value_or(QString()).trimmed().isEmpty()) << c.name;
            // A reply that breaks off or can't be parsed must stay distinct from valid JSON of the
            // wrong shape.
            EXPECT_NE(result.error, QStringLiteral("invalid_response")) << c.name;
        }
    }
}

TEST_F(SupportFeedbackClientTest, APairingCodeNeverGoesToAPlainHttpServerElsewhere) {
    SupportFeedbackRequest request = message();
    request.syncCode = QStringLiteral("Q8W3XK");
    const SupportFeedbackResult result = send(request, QStringLiteral("http://support.example.com"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.value_or(QString()).isEmpty());
}

} // namespace
TEST_F(SupportFeedbackClientTest, AServerNobodyAnswersIsANetworkFailure) {
    // A port the fake server just gave up: nothing listens there.
    QString base;
    {
        // The address is copied out while the server lives; the closing brace destroys it before
        // anything is sent.
        FakeCloudServer gone;
        base = gone.baseUrl();
    }
    const SupportFeedbackResult result = send(message(), base);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, SupportClient::kNetworkFailure);
}

} // namespace quorvane::test
