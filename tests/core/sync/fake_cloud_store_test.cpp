/*
 * Runs the store-mode cloud server double over real HTTP and WebSocket connections, to pin down
 * the behaviour that sync tests lean on. The fixture turns a push or a pull into one blocking JSON
 * call; tests then compare the answers with what the server object itself reports. Each pushed
 * record moves a server-wide cursor on by one, and a pull returns the changes after the cursor it
 * is given. Later tests put the state in a file, take it up again, and cover rival edits of one
 * row and cursors from an earlier history. The last one runs both server modes through the same
 * steps.
 */
#include "core/state/scheduler.h"
#include "core/sync/sync_http.h"
#include "support/fake_cloud_server.h"
#include "support/wait.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// Lets a plain test poll for a coroutine's end: the optional stays empty until the answer is in.
// It is written through a reference, so the caller's variable has to outlive the request, while
// the request itself is taken by value and lives in the coroutine.
QCoro::Task<void> sendInto(SyncRequest request, std::optional<SyncResponse>& response) {
    response = co_await sendSyncRequest(std::move(request), Scheduler::system());
}

// The store-mode fake as later sync steps meet it: push from one device, pull
// from another, and the socket that tells the others.
class FakeCloudStoreTest : public ::testing::Test {
protected:
    // Sends one request and waits until it is answered. The body goes out with POST only; for GET
    // it is ignored. If no answer comes, a default response takes its place, so the test fails on
    // the expectation instead of reading an empty optional. An answer that is not a JSON object
    // comes back as an empty object.
    QJsonObject call(QByteArray method, const QString& endpoint, const QString& code, QJsonObject body = {},
                     int expectedStatus = 200) {
        std::optional<SyncResponse> response;
        SyncRequest request{.method = method,
                            .url = server.baseUrl() + "/api/" + endpoint,
                            .syncCode = code,
                            .json = method == "POST" ? std::optional<QJsonObject>(body) : std::nullopt};
        auto task = sendInto(std::move(request), response);
        EXPECT_TRUE(waitUntil([&] { return response.has_value(); }));
        EXPECT_EQ(response.value_or(SyncResponse{}).status, expectedStatus) << endpoint.toStdString();
        return QJsonDocument::fromJson(response.value_or(SyncResponse{}).body).object();
    }
    // Expects status 200, so a push that should be refused has to go through call() with its own
    // status. The device id sent here is what later decides whose changes a pull leaves out.
    QJsonObject push(const QString& code, const QString& device, const QJsonArray& records) {
        return call("POST", "sync_push.php", code,
                    {{"sync_code", code}, {"device_id", device}, {"app_type", ""}, {"records", records}});
    }
    // Asks for the changes after the given cursor, without those the asking device pushed itself.
    // The limit of 400 is far above what these tests store, so one answer holds everything.
    QJsonObject pull(const QString& code, const QString& device, qint64 after) {
        return call("GET",
                    QStringLiteral(
                        "sync_pull.php?after_cursor=%1&limit=400&device_id=%2&app_type=&exclude_device_id=1")
                        .arg(after)
                        .arg(device),
                    code);
    }
    // The payload carries just a name equal to the row id and no updated_at. Tests about which
    // edit is newer build their own dated records.
    static QJsonObject record(const QString& table, const QString& id, const QString& op = "upsert") {
        return {{"table", table}, {"row_id", id}, {"op", op}, {"payload", QJsonObject{{"name", id}}}};
    }

    // GoogleTest builds a new fixture for each test, so cursors start afresh and the tests can
    // name them as plain numbers.
    FakeCloudServer server{FakeCloudServer::Mode::store};
};

} // namespace

TEST_F(FakeCloudStoreTest, PushedRowsReachOtherDevicesOnceInCursorOrder) {
    // Three records in one push take cursors 1 to 3; the delete below takes 4.
    const QJsonObject pushed = push(
        "K7Q2M9", "till-a", {record("businesses", "b1"), record("products", "p1"), record("products", "p2")});
    EXPECT_EQ(pushed.value("ok"), true);
    EXPECT_EQ(pushed.value("server_cursor").toInt(), 3);
    push("K7Q2M9", "till-a", {record("products", "p1", "delete")});

    const QJsonObject other = pull("K7Q2M9", "till-b", 0);
    EXPECT_EQ(other.value("ok"), true);
    const QJsonArray changes = other.value("changes").toArray();
    // The upsert of p1 and its later delete are both still listed: 3 + 1 changes. The size check
    // is fatal because the next line reads index 3.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[3].toObject().value("op"), "delete");
    EXPECT_EQ(other.value("server_cursor").toInt(), 4);
    EXPECT_TRUE(pull("K7Q2M9", "till-b", 4).value("changes").toArray().isEmpty());
    // A device is not sent its own changes, but its cursor still moves on.
    const QJsonObject own = pull("K7Q2M9", "till-a", 0);
    EXPECT_TRUE(own.value("changes").toArray().isEmpty());
    EXPECT_EQ(own.value("server_cursor").toInt(), 4);

    // The lookup gives a null pointer for a code the server does not hold, hence the fatal check
    // before it is used.
    const auto* stored = server.business("K7Q2M9");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->businessId, "b1");
    EXPECT_EQ(stored->rows.size(), 2); // b1 and p2
    // Another code sees nothing of it.
    call("GET", "sync_pull.php?after_cursor=0", "ZZZZZZ", {}, 404);
}

TEST_F(FakeCloudStoreTest, PolicyAndHealthFollowTheBusiness) {
    push("K7Q2M9", "till-a", {record("businesses", "b1")});
    // The policy is looked up by business id with an empty sync code; b1 is known because the push
    // above carried that row in the businesses table.
    const QJsonObject status = call("GET", "sync_policy_status.php?business_id=b1&app_type=", "");
    EXPECT_EQ(status.value("sync_enabled_remote"), true);
    const QJsonObject set = call("POST", "set_sync_policy.php", "",
                                 {{"business_id", "b1"}, {"sync_code", "K7Q2M9"}, {"sync_enabled", false}});
    // The first change of the policy brings its epoch to 1.
    EXPECT_EQ(set.value("sync_policy_epoch").toInt(), 1);
    EXPECT_EQ(call("GET", "sync_policy_status.php?business_id=b1", "").value("sync_enabled_remote"), false);
    // The code already belongs to b1, so claiming it for b2 is a conflict.
    call("POST", "set_sync_policy.php", "", {{"business_id", "b2"}, {"sync_code", "K7Q2M9"}}, 409);

    call("POST", "sync_health_report.php", "K7Q2M9", {{"pending_rows", 3}});
    ASSERT_EQ(server.business("K7Q2M9")->healthReports.size(), 1);
    // The default expected status of 200 is the whole check here.
    call("GET", "store_config.php", "");
    call("GET", "no_such_endpoint.php", "", {}, 404);
}

TEST_F(FakeCloudStoreTest, ASocketWithAGoodTokenHearsOfOtherDevicesPushes) {
    push("K7Q2M9", "till-a", {record("businesses", "b1")});
    // The token is asked for in the name of till-b, which is how the server can tell that a push
    // from till-b needs no notice on this socket.
    const QString token =
        call("POST", "sync_socket_token.php", "K7Q2M9", {{"device_id", "till-b"}}).value("token").toString();
    ASSERT_FALSE(token.isEmpty());

    QWebSocket listener;
    QStringList heard;
    // Both handlers are connected before the socket opens, so neither the connection nor the first
    // message can be missed. The token goes out as soon as the connection stands.
    QObject::connect(&listener, &QWebSocket::textMessageReceived, [&](const QString& m) { heard << m; });
    QObject::connect(&listener, &QWebSocket::connected, [&] {
        listener.sendTextMessage(QJsonDocument(QJsonObject{{"type", "auth"}, {"token", token}}).toJson());
    });
    // HTTP and WebSocket share one address, so swapping the scheme is enough. The explicit QString
    // gives replace() a string of its own to change.
    listener.open(QUrl(QString(server.baseUrl()).replace("http:", "ws:") + "/api/sync/socket"));
    // The pushes wait for this reply: a socket that is not yet authenticated could miss the
    // notice.
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.first(), R"({"type":"auth_ok"})");

    push("K7Q2M9", "till-b", {record("products", "p1")}); // its own push: no notice
    push("K7Q2M9", "till-a", {record("products", "p2")});
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    // The notice holds no rows and no cursor, so a listener has to pull to learn what changed.
    EXPECT_EQ(heard.last(), R"({"type":"sync_available"})");

    // The token was for one socket only.
    QWebSocket intruder;
    bool closed = false;
    QObject::connect(&intruder, &QWebSocket::disconnected, [&] { closed = true; });
    QObject::connect(&intruder, &QWebSocket::connected, [&] {
        intruder.sendTextMessage(QJsonDocument(QJsonObject{{"type", "auth"}, {"token", token}}).toJson());
    });
    intruder.open(QUrl(QString(server.baseUrl()).replace("http:", "ws:") + "/sync/socket"));
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    // The first listener is still the one authenticated socket, so the second got no further than
    // connecting.
    EXPECT_EQ(server.authenticatedSockets(), 1);
}

TEST_F(FakeCloudStoreTest, ABusinessArrivesWithItsOwnRowAndNothingElseOpensACode) {
    // Goes through call() because push() would insist on 200. A product alone must not create the
    // business.
    const QJsonObject refused = call(
        "POST", "sync_push.php", "K7Q2M9",
        {{"sync_code", "K7Q2M9"}, {"device_id", "till-a"}, {"records", QJsonArray{record("products", "p1")}}},
        404);
    EXPECT_EQ(refused.value("error"), "unknown sync code");
    // The refusal leaves nothing behind, not even an empty business under the code.
    EXPECT_EQ(server.business("K7Q2M9"), nullptr);

    EXPECT_EQ(push("K7Q2M9", "till-a", {record("businesses", "b1")}).value("ok"), true);
    // The product refused above is accepted now that the business row has opened the code.
    EXPECT_EQ(push("K7Q2M9", "till-a", {record("products", "p1")}).value("ok"), true);
    EXPECT_EQ(server.business("K7Q2M9")->rows.size(), 2);
}

TEST_F(FakeCloudStoreTest, KeepsItsStoreInAFileAcrossARestart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("server.json");
    ASSERT_TRUE(server.keepStateIn(path));
    push("K7Q2M9", "till-a", {record("businesses", "b1"), record("products", "p1")});
    // Written before the answer: the file already holds the push.
    FakeCloudServer restarted{FakeCloudServer::Mode::store};
    // The second server reads the file while the first is still running, so nothing that is saved
    // only at shutdown could pass.
    ASSERT_TRUE(restarted.keepStateIn(path));
    ASSERT_NE(restarted.business("K7Q2M9"), nullptr);
    EXPECT_EQ(restarted.business("K7Q2M9")->rows, server.business("K7Q2M9")->rows);
    // The cursor goes on from the two stored records. Starting again from 0 would hand out numbers
    // that devices have already seen.
    EXPECT_EQ(restarted.lastCursor(), 2);
    // No file under the temporary name may stay beside the state once it has been taken up.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    QFile broken(dir.filePath("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // JSON cut off after the colon. Loading has to report failure with a text instead of starting
    // with an empty store.
    broken.write("{\"businesses\": ");
    broken.close();
    QString error;
    FakeCloudServer unreadable{FakeCloudServer::Mode::store};
    EXPECT_FALSE(unreadable.keepStateIn(broken.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FakeCloudStoreTest, NamesItsHistoryWhereverItGivesACursorAndKeepsTheNameWithItsState) {
    QTemporaryDir dir;
    const QString path = dir.filePath("server.json");
    ASSERT_TRUE(server.keepStateIn(path));
    const QString first = server.history();
    ASSERT_FALSE(first.isEmpty());
    // The elements of a braced list are evaluated in order, so the push creates the business
    // before the pull and the two exports ask for it.
    const QJsonObject answers[] = {
        push("K7Q2M9", "till-a", {record("businesses", "b1")}),
        pull("K7Q2M9", "till-b", 0),
        call("GET", "export_business.php?app_type=", "K7Q2M9"),
        call("GET", "export_business.php?app_type=&mode=meta", "K7Q2M9"),
    };
    for (const QJsonObject& answer : answers)
        EXPECT_EQ(answer.value("history_id").toString(), first);

    // A restart with its state is the same history; one without, another.
    FakeCloudServer restarted{FakeCloudServer::Mode::store};
    ASSERT_TRUE(restarted.keepStateIn(path));
    EXPECT_EQ(restarted.history(), first);
    // Changes the name on the running server. Whatever this does to the file is of no matter
    // below, where the name is taken out of it.
    server.startNewHistory();
    EXPECT_NE(server.history(), first);

    // A state saved before histories had names comes back under one name at every start.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    saved.remove("history_id");
    // The file is emptied first, so that no tail of the old text can follow the new JSON.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(saved).toJson());
    file.close();
    QStringList names;
    // The first start has to choose a name and save it. One held only in memory would differ at
    // the second start.
    for (int start = 0; start < 2; ++start) {
        FakeCloudServer older{FakeCloudServer::Mode::store};
        ASSERT_TRUE(older.keepStateIn(path));
        names << older.history();
    }
    EXPECT_EQ(names[0], names[1]);

    // With naming off the field is absent, not empty.
    server.setNamesHistory(false);
    EXPECT_FALSE(pull("K7Q2M9", "till-b", 0).contains("history_id"));
}

TEST_F(FakeCloudStoreTest, ItsJournalKeepsEveryAnsweredRequestAcrossRestarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("server.json");
    ASSERT_TRUE(server.keepStateIn(path));
    push("K7Q2M9", "till-a", {record("businesses", "b1"), record("products", "p1")});
    // Each keepStateIn is a restart: the snapshot, then the journal replayed.
    ASSERT_TRUE(server.keepStateIn(path));
    // Two records, so cursor 2. A request replayed on top of a snapshot that already holds it
    // would push the number further.
    EXPECT_EQ(server.lastCursor(), 2);
    push("K7Q2M9", "till-a", {record("products", "p2")});
    // Killed while appending: the cut line was never answered.
    QFile journal(path + ".log");
    ASSERT_TRUE(journal.open(QIODevice::Append));
    // The line lacks its closing brace and its newline, as an interrupted write leaves it. Replay
    // has to drop it and keep the complete lines before it, so the cursor below is 3: b1, p1 and
    // p2.
    journal.write(R"({"g":99,"m":"POST","u":"/sync_push.php")");
    journal.close();
    ASSERT_TRUE(server.keepStateIn(path));
    EXPECT_EQ(server.lastCursor(), 3);
    EXPECT_EQ(server.business("K7Q2M9")->rows.size(), 3);
    // The cut line is gone, so the next request's line stands on its own.
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().endsWith('\n'));
    journal.close();
    push("K7Q2M9", "till-a", {record("products", "p3")});
    // Started again at once: nothing is replayed twice.
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_TRUE(server.keepStateIn(path));
        EXPECT_EQ(server.lastCursor(), 4);
        // Counts changes, not rows: a push replayed twice would leave the same rows, since they
        // are keyed by id, but would add to this list.
        EXPECT_EQ(server.business("K7Q2M9")->changes.size(), 4);
    }
}

TEST_F(FakeCloudStoreTest, KeepsTheLatestEditOfARowAndSendsItBackToTheDeviceThatLost) {
    // Builds rival edits of one row that differ only in name and date.
    const auto product = [](const char* name, double at) {
        return QJsonObject{{"table", "products"},
                           {"row_id", "p1"},
                           {"op", "upsert"},
                           {"payload", QJsonObject{{"name", name}, {"updated_at", at}}}};
    };
    push("K7Q2M9", "till-a", {record("businesses", "b1"), product("A", 100)});
    struct Case {
        const char* name;
        double at;
        const char* kept;
        // The sender reads the row back: it must learn which one stays.
        bool sentBack;
    };
    // The cases run in order, each against the row the one before left. A at 100 beats 90; a tie
    // at 100 goes to the later arrival; 110 replaces that; then 100 loses to 110.
    const Case cases[] = {{"older", 90, "A", true},
                          {"same second", 100, "same second", true},
                          {"newer", 110, "newer", false},
                          {"older again", 100, "newer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the push, so the pull below shows only what this push added.
        const qint64 before = server.lastCursor();
        const QJsonObject answer = push("K7Q2M9", "till-b", {product(c.name, c.at)});
        // An edit that lost is still reported as applied, just like one that won.
        EXPECT_EQ(answer.value("applied").toObject().value("products").toArray(), QJsonArray{"p1"});
        EXPECT_EQ(server.business("K7Q2M9")->rows.value({"products", "p1"}).value("name").toString(), c.kept);
        // This device's own changes are normally left out of its pull, so a row found here was
        // sent back on purpose. That happens for a losing edit and for a tie, not for a clearly
        // newer one.
        const QJsonArray back = pull("K7Q2M9", "till-b", before).value("changes").toArray();
        ASSERT_EQ(back.size(), c.sentBack ? 1 : 0);
        if (c.sentBack)
            EXPECT_EQ(back.first().toObject().value("payload").toObject().value("name").toString(), c.kept);
    }
}

TEST_F(FakeCloudStoreTest, ACursorThisServerNeverGaveOutIsAnsweredWithALowerOne) {
    push("K7Q2M9", "till-a", {record("businesses", "b1"), record("products", "p1")});
    // Ahead of the server: told its latest.
    EXPECT_EQ(pull("K7Q2M9", "till-b", 50).value("server_cursor").toInt(), 2);
    // A cursor the server did give out gets the normal answer: the latest cursor, 2.
    EXPECT_EQ(pull("K7Q2M9", "till-b", 1).value("server_cursor").toInt(), 2);

    // Started again without its data: cursors of the earlier run are told 0.
    server.startNewHistory();
    // Cursors of the new history start far above the old ones, so the 2 used next lies below its
    // range. The answer of 0 tells the device to pull from the beginning, and the pull from 0 then
    // returns b1, p1 and p2.
    push("K7Q2M9", "till-a", {record("products", "p2")});
    const QJsonObject stale = pull("K7Q2M9", "till-b", 2);
    EXPECT_EQ(stale.value("server_cursor").toDouble(), 0);
    EXPECT_TRUE(stale.value("changes").toArray().isEmpty());
    const QJsonObject fresh = pull("K7Q2M9", "till-b", 0);
    EXPECT_EQ(fresh.value("changes").toArray().size(), 3);
    // Read as a double because toInt() falls back to its default for numbers outside the int
    // range.
    const double latest = fresh.value("server_cursor").toDouble();
    EXPECT_GT(latest, 1e12);
    // A start-up pull steps back a little and stays inside this run's cursors.
    EXPECT_EQ(pull("K7Q2M9", "till-b", qint64(latest) - 10).value("server_cursor").toDouble(), latest);
}

namespace {
// Unlike record(), this puts a date in the payload, which names() below uses to pick these edits
// out.
QJsonObject datedEdit(const QString& name, qint64 at) {
    return {{"table", "products"},
            {"row_id", "p1"},
            {"op", "upsert"},
            {"payload", QJsonObject{{"id", "p1"}, {"name", name}, {"updated_at", at}}}};
}

// The parameter is true for the plain server.
class PlainStore : public FakeCloudStoreTest, public ::testing::WithParamInterface<bool> {};
} // namespace

// The plain server keeps each edit as it arrives and sends it only to the
// other devices; the stand-in keeps the newest dated edit and sends that to
// every device, and takes rows under an unknown code only with their business.
TEST_P(PlainStore, KeepsWhatArrivesInArrivalOrderAndNothingMore) {
    const bool plain = GetParam();
    server.setPlain(plain);
    call(
        "POST", "sync_push.php", "K7Q2M9",
        {{"sync_code", "K7Q2M9"}, {"device_id", "till-a"}, {"records", QJsonArray{record("products", "p0")}}},
        plain ? 200 : 404);
    EXPECT_EQ(server.business("K7Q2M9") != nullptr, plain) << "rows without their business";

    // The edit that arrives later carries the earlier date, so the two rules part: by arrival Tea
    // B stays, by date Tea A.
    push("K7Q2M9", "till-a", {record("businesses", "b1"), datedEdit("Tea A", 2000)});
    push("K7Q2M9", "till-b", {datedEdit("Tea B", 1990)});
    EXPECT_EQ(server.business("K7Q2M9")->rows.value({"products", "p1"}).value("name").toString(),
              plain ? "Tea B" : "Tea A");
    const QJsonObject toA = pull("K7Q2M9", "till-a", 0);
    const QJsonObject toB = pull("K7Q2M9", "till-b", 0);
    // Lists the names of dated changes in the order received. The business row and p0 have no
    // updated_at and drop out.
    const auto names = [](const QJsonObject& answer) {
        QStringList out;
        for (const QJsonValue& change : answer.value("changes").toArray()) {
            const QJsonObject payload = change.toObject().value("payload").toObject();
            if (payload.contains("updated_at")) out << payload.value("name").toString();
        }
        return out.join(',');
    };
    EXPECT_EQ(names(toA), plain ? "Tea B" : "Tea A");
    // On the plain server till-b gets till-a's edit once. Otherwise it gets that edit and then the
    // same row again, because its own older edit lost and the kept one was sent back.
    EXPECT_EQ(names(toB), "Tea A" + QString(plain ? "" : ",Tea A"));
    EXPECT_EQ(toA.contains("history_id"), !plain);
}

// The name generator turns the bool into a readable test name.
INSTANTIATE_TEST_SUITE_P(, PlainStore, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Plain" : "StandIn"); });

} // namespace quorvane::test
