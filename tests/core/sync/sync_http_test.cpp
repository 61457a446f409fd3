/*
 * Exercises the HTTP layer under sync: composing and vetting server addresses, reading what a
 * server answers, and sending requests. The address and text functions are called directly with
 * literal inputs. Requests go through send(), which starts a coroutine, polls until it has
 * finished and hands back an Outcome holding either the answer or the error text; failureOf() and
 * answerTo() then pick the half a test expects. Tests that send start their own local fake servers
 * and set up the answers before the request goes out, so the order of queued answers decides what
 * the client sees.
 */
#include "core/sync/sync_http.h"
#include "core/sync/sync_server_url.h"
#include "support/fake_cloud_server.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

struct EndpointCase {
    const char* base;
    const char* endpoint;
    const char* url;
};

class EndpointRule : public ::testing::TestWithParam<EndpointCase> {};

// After a finished request either response is set or failure holds the error text. done becomes
// true in both cases, which is what send() polls for.
struct Outcome {
    std::optional<SyncResponse> response;
    QString failure;
    bool done = false;
};

// The request and limits are taken by value so that they live in the coroutine frame across the
// co_await; outcome is a reference and has to outlive the task. Only SyncRequestError becomes a
// failure text. Any other exception skips the last line, leaves done false and shows up as an
// expired wait in send().
QCoro::Task<void> sendWithin(SyncRequest request, HttpLimits limits, Outcome& outcome) {
    try {
        outcome.response = co_await sendSyncRequest(std::move(request), Scheduler::system(), limits);
    } catch (const SyncRequestError& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    outcome.done = true;
}

// Sends a request to completion (QCoro::waitFor never returns from a throw).
Outcome send(SyncRequest request, HttpLimits limits = {}) {
    Outcome outcome;
    auto task = sendWithin(std::move(request), limits, outcome);
    EXPECT_TRUE(waitUntil([&] { return outcome.done; }, 20s));
    return outcome;
}

QString failureOf(SyncRequest request, HttpLimits limits = {}) {
    return send(std::move(request), limits).failure;
}

// For tests that expect an answer. A failed request records a test failure here and returns a
// default response, so the caller's checks go on instead of reading an empty optional.
SyncResponse answerTo(SyncRequest request) {
    Outcome outcome = send(std::move(request));
    EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    return outcome.response.value_or(SyncResponse{});
}

} // namespace

TEST_P(EndpointRule, ComposesTheEndpointAddress) {
    EXPECT_EQ(cloudSyncApiEndpoint(GetParam().base, GetParam().endpoint), QString(GetParam().url));
}

// Surrounding white space is trimmed and exactly one slash joins base and endpoint. A base that
// ends in a script has that last segment replaced, so ".../api/store_config.php" with
// "sync_push.php" gives ".../api/sync_push.php", with the port kept. The endpoint's query passes
// through as written: "r%20x" is neither decoded nor encoded a second time.
INSTANTIATE_TEST_SUITE_P(
    , EndpointRule,
    ::testing::Values(
        EndpointCase{"https://sync.example.com", "sync_push.php", "https://sync.example.com/sync_push.php"},
        EndpointCase{"https://sync.example.com/", "sync_push.php", "https://sync.example.com/sync_push.php"},
        EndpointCase{"  https://sync.example.com/api \n", "sync_push.php",
                     "https://sync.example.com/api/sync_push.php"},
        EndpointCase{"https://sync.example.com:8443/api/store_config.php", "sync_push.php",
                     "https://sync.example.com:8443/api/sync_push.php"},
        EndpointCase{"https://sync.example.com/api/store_config.php", "export_business.php?app_type=r%20x",
                     "https://sync.example.com/api/export_business.php?app_type=r%20x"},
        EndpointCase{"https://sync.example.com/store_config.php", "sync_push.php",
                     "https://sync.example.com/sync_push.php"},
        EndpointCase{"https://sync.example.com/api", "export_business.php?mode=meta&app_type=restaurant",
                     "https://sync.example.com/api/export_business.php?mode=meta&app_type=restaurant"}));

TEST(SyncBaseUrl, OnlyHttpsOrThisMachineIsUsable) {
    struct Case {
        const char* base;
        bool usable;
    };
    for (const Case& c :
         {Case{"https://sync.example.com", true}, Case{" https://sync.example.com/api ", true},
          Case{"http://127.0.0.1:8080", true}, Case{"http://localhost:8080/api", true},
          Case{"http://[::1]:9000", true}, Case{"http://example.com", false},
          Case{"http://192.168.1.20:8080", false}, Case{"ftp://127.0.0.1", false},
          Case{"not an address", false}, Case{"", false}, Case{"   ", false}}) {
        QString refusal;
        const auto usable = usableSyncBaseUrl(c.base, &refusal);
        EXPECT_EQ(usable.has_value(), c.usable) << c.base;
        if (usable) {
            // Trimming is the sole change made to an accepted base; a path such as /api stays on
            // it.
            EXPECT_EQ(*usable, QString(c.base).trimmed());
        }
        // An empty base is "no server", not a refusal worth logging.
        EXPECT_EQ(refusal.isEmpty(), c.usable || QString(c.base).trimmed().isEmpty()) << c.base;
    }
}

// A message is used when "error" is a string with something other than white space in it, and then
// it is returned untouched: "  Bad code " keeps its spaces. A blank string, a number, an array at
// the top level, HTML or an empty body all give the fallback.
TEST(ServerAnswers, ErrorTextAndOkAreReadStrictly) {
    struct ErrorCase {
        const char* body;
        const char* message;
    };
    for (const ErrorCase& c :
         {ErrorCase{R"({"error":"  Bad code "})", "  Bad code "}, ErrorCase{R"({"error":"  "})", "fallback"},
          ErrorCase{R"({"error":""})", "fallback"}, ErrorCase{R"({"error":42})", "fallback"},
          ErrorCase{R"(["error"])", "fallback"}, ErrorCase{"<html>502</html>", "fallback"},
          ErrorCase{"", "fallback"}}) {
        EXPECT_EQ(serverErrorMessage(c.body, "fallback"), c.message) << c.body;
    }
    EXPECT_TRUE(responseSaysOk(R"({"ok":true,"rows":[]})"));
    // Only the JSON boolean true counts as ok. The text "true" and the number 1 do not, and
    // neither does a body that is not an object.
    for (const char* body : {R"({"ok":"true"})", R"({"ok":1})", R"({"ok":false})", "{}", "[true]", "ok"})
        EXPECT_FALSE(responseSaysOk(body)) << body;
}

TEST(ServerAnswers, AFailedAnswerIsLoggedAsOneShortLine) {
    QString body;
    // Ten lines of 49 equal letters and a newline make the 500 characters. A different letter on
    // each line shows where the preview stops and how line breaks are joined.
    for (int line = 0; line < 10; ++line)
        body += QString(49, QChar(u'a' + line)) + u'\n';
    ASSERT_EQ(body.size(), 500);
    const QString logged = httpResponseLogLine("push", body, 500);
    EXPECT_FALSE(logged.contains(u'\n'));
    const QString prefix = "push status=500 body_length=500 body_preview=\"";
    ASSERT_TRUE(logged.startsWith(prefix)) << logged.toStdString();
    // Cuts off the prefix at the front and the closing quote at the end, leaving the preview
    // alone.
    const QString preview = logged.mid(prefix.size()).chopped(1);
    // 220 characters of text and the three dots.
    EXPECT_EQ(preview.size(), 223);
    EXPECT_TRUE(preview.endsWith("..."));
    // The first newline has become one space: 49 times a, the space and the first b make 51
    // characters.
    EXPECT_EQ(preview.left(51), QString(49, u'a') + " b");

    // The length is that of the raw text, 2 + 5 + 2 + 6 + 2 = 17, while the preview is trimmed and
    // has each run of white space reduced to one space.
    EXPECT_EQ(httpResponseLogLine("pull", "  short\t\tanswer \n", 404),
              "pull status=404 body_length=17 body_preview=\"short answer\"");
    // A successful status is logged without a preview, so the content of a good answer stays out
    // of the log.
    EXPECT_EQ(httpResponseLogLine("pull", body, 200), "pull status=200 body_length=500");
    // Lengths count UTF-16 units, as the server's own texts do.
    EXPECT_EQ(httpResponseLogLine("t", QString::fromUtf8("\xF0\x9F\x98\x80"), 204),
              "t status=204 body_length=2");
}

// An error status is still an answer: the 409 comes back as a response with its body, and it is
// left to the caller to judge it. The request's failure path is for answers that never arrive
// properly.
TEST(SyncRequests, SendTheCodeAndJsonAndReturnAnyStatus) {
    FakeCloudServer server;
    server.queue({.status = 409, .body = R"({"error":"conflict"})"});
    const SyncResponse response = answerTo({.method = "POST",
                                            .url = server.baseUrl() + "/sync_push.php",
                                            .syncCode = "ABC123",
                                            .json = QJsonObject{{"app_type", "restaurant"}}});
    EXPECT_EQ(response.status, 409);
    EXPECT_EQ(response.text(), R"({"error":"conflict"})");
    ASSERT_EQ(server.requests().size(), 1);
    const auto& seen = server.requests().first();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("X-Quorvane-Sync-Code"), "ABC123");
    EXPECT_EQ(seen.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(seen.json().value("app_type").toString(), "restaurant");

    server.queue({.status = 200, .body = "{}"});
    answerTo({.url = server.baseUrl() + "/api/sync_policy_status.php?business_id=b1"});
    // With no syncCode in the request, no code reaches the server.
    EXPECT_TRUE(server.requests().last().header("X-Quorvane-Sync-Code").isEmpty());
    // The fake server records the path without the /api prefix and without the query.
    EXPECT_EQ(server.requests().last().path, "/sync_policy_status.php");
}

TEST(SyncRequests, HostileAnswersFailTheRequest) {
    // Short enough that the 10 s delay and the silent server below run into a limit at once. The
    // cut and garbled cases use the default limits, since there a timeout would hide the failure
    // being tested.
    const HttpLimits tight{.connect = 100ms, .response = 100ms, .read = 200ms};
    // A server for each answer: on a loaded machine a request that times out
    // may never reach its server, whose queued answer would go to the next.
    {
        FakeCloudServer server;
        server.queue({.status = 200, .body = "{\"ok\":true}", .delay = 10s});
        EXPECT_TRUE(
            failureOf({.url = server.baseUrl() + "/sync_pull.php"}, tight).startsWith("Timed out waiting"));
    }
    {
        FakeCloudServer server;
        server.queue({.status = 200, .body = QByteArray(4000, 'x'), .cut = true});
        const QString cut = failureOf({.url = server.baseUrl() + "/sync_pull.php"});
        EXPECT_TRUE(cut.startsWith("No answer")) << cut.toStdString();
    }
    {
        FakeCloudServer server;
        // The byte C3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue
        // it. The request itself succeeds; the error is raised when text() decodes the body, so
        // raw bytes remain available to a caller that does not need text.
        server.queue({.status = 200, .body = "{\"error\":\"\xC3\x28\"}"});
        const SyncResponse garbled = answerTo({.url = server.baseUrl() + "/sync_pull.php"});
        EXPECT_THROW(garbled.text(), SyncRequestError);
    }
    {
        FakeCloudServer server;
        server.setSilent(true);
        EXPECT_TRUE(failureOf({.url = server.baseUrl() + "/sync_pull.php"}, tight).startsWith("Timed out"));
    }
}

// An answer too large to hold goes to its file, many slices of it, in place
// of whatever the file held; only an answer outside 2xx is read back.
TEST(SyncRequests, AnAnswerToAFileReplacesItWhole) {
    // Running numbers instead of one repeated byte, so that a slice lost, doubled or written out
    // of order changes the content.
    QByteArray large;
    for (int i = 0; large.size() < 5'000'000; ++i)
        large += QByteArray::number(i) + ',';
    const struct {
        const char* name;
        FakeCloudServer::Answer answer;
        // The expected start of the error text; an empty string means the request has to succeed.
        // inFile is what the file must then hold, and body what the response itself must carry.
        const char* failure;
        QByteArray inFile;
        QByteArray body;
    } cases[] = {
        {"large", {.status = 200, .body = large}, "", large, {}},
        {"short", {.status = 200, .body = "{}"}, "", "{}", {}},
        {"refused",
         {.status = 403, .body = R"({"error":"no"})"},
         "",
         R"({"error":"no"})",
         R"({"error":"no"})"},
        {"cut", {.status = 200, .body = large, .cut = true}, "No answer", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("answer"));
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        // Longer than the large answer of about 5,000,000 bytes, so old bytes would remain at the
        // end if the file were overwritten without being cut to the new length.
        stale.write(QByteArray(6'000'000, 'z'));
        stale.close();
        FakeCloudServer server;
        server.queue(c.answer);
        const Outcome outcome = send({.url = server.baseUrl() + "/export_business.php", .bodyFile = path});
        // For a cut answer only the error is checked; nothing is asserted about what the file
        // holds afterwards.
        if (*c.failure) {
            EXPECT_TRUE(outcome.failure.startsWith(QLatin1String(c.failure)))
                << outcome.failure.toStdString();
            continue;
        }
        EXPECT_EQ(outcome.failure, QString());
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->status, c.answer.status);
        // Empty for the 200 answers, whose content is in the file alone. The 403 body is in both
        // places, which lets the caller read the server's error message.
        EXPECT_EQ(outcome.response->body, c.body);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == c.inFile);
    }
}

TEST(SyncRequests, ACodeNeverFollowsARedirectToAnotherServer) {
    FakeCloudServer elsewhere;
    FakeCloudServer server;
    const QByteArray away = (elsewhere.baseUrl() + "/sync_push.php").toUtf8();
    // The default answer serves any request that finds nothing queued, so the redirect would be
    // repeated however often the client tried.
    server.setDefaultAnswer({.status = 302, .headers = {{"Location", away}}});

    const QString failure =
        failureOf({.method = "POST", .url = server.baseUrl() + "/sync_push.php", .syncCode = "SECRET1"});
    EXPECT_TRUE(failure.contains("redirect")) << failure.toStdString();
    // The failure text must mention the redirect without repeating the code that was sent.
    EXPECT_FALSE(failure.contains("SECRET1"));
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // The same server under another path is still followed.
    server.queue({.status = 302, .headers = {{"Location", "/api/sync_push.php"}}});
    server.queue({.status = 200, .body = R"({"ok":true})"});
    // Status 200 belongs to the second queued answer, so the redirect was followed; the last
    // request seen must carry the code again.
    EXPECT_EQ(answerTo({.url = server.baseUrl() + "/sync_push.php", .syncCode = "SECRET1"}).status, 200);
    EXPECT_EQ(server.requests().last().header("X-Quorvane-Sync-Code"), "SECRET1");
}

} // namespace quorvane::test
