/*
 * Checks the client of the public menu web API against a fake cloud server, and the JSON body that
 * describes a menu. Tests on the fixture queue a reply with answer(), call fetch(), publish() or
 * unpublish(), then inspect the returned Outcome and often the request the server recorded. Those
 * helpers pass through run() and into(), which turn a coroutine's result or exception into plain
 * fields. The status parsing and menu body tests need no server and call the functions directly.
 */
#include "features/restaurant/public_menu/data/restaurant_public_menu_api.h"
#include "features/restaurant/public_menu/domain/public_menu_body.h"
#include "support/fake_cloud_server.h"
#include "support/wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

// What became of one call. On success value is set and failure and kind stay empty; after an
// exception it is the other way round. The done flag is set in both cases, so waiting on it ends
// for a failed call too.
template <typename T>
struct Outcome {
    std::optional<T> value;
    QString failure;
    QString kind; // "http", "format" or "request"
    // Filled for HTTP errors alone; the other kinds leave it empty and put their text in failure.
    QString message;
    bool done = false;
};

// Awaits the call and records how it ended. The callable is taken by value so that it lives in
// this coroutine's frame: a lambda that is itself a coroutine reads its captures from the closure
// after resuming. Handlers are tried in order, so the two specific errors come before
// std::exception. The call is made inside the try, which also catches what it throws before
// returning a task.
template <typename T>
QCoro::Task<void> into(std::function<QCoro::Task<T>()> call, Outcome<T>& outcome) {
    try {
        QCoro::Task<T> running = call();
        outcome.value = co_await running;
    } catch (const PublicMenuHttpError& error) {
        outcome.kind = QStringLiteral("http");
        outcome.message = error.message();
        outcome.failure = QString::fromUtf8(error.what());
    } catch (const PublicMenuFormatError& error) {
        outcome.kind = QStringLiteral("format");
        outcome.failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        outcome.kind = QStringLiteral("request");
        outcome.failure = QString::fromUtf8(error.what());
    }
    outcome.done = true;
}

// Runs a call to completion (QCoro::waitFor never returns from a throw).
template <typename T>
Outcome<T> run(std::function<QCoro::Task<T>()> call) {
    Outcome<T> outcome;
    // A QCoro task starts at once and runs to its first suspension, so done may be true before the
    // wait begins. The task is kept in a variable while waitUntil polls the flag that into() sets
    // through its reference.
    auto task = into<T>(std::move(call), outcome);
    EXPECT_TRUE(waitUntil([&] { return outcome.done; }, 20s));
    return outcome;
}

// Stands in for the result of a call that returns nothing, since std::optional<void> is not
// allowed in Outcome.
struct Unit {};

class PublicMenuApiTest : public ::testing::Test {
protected:
    RestaurantPublicMenuApi api() {
        return RestaurantPublicMenuApi({.serverUrl = [this] { return server.baseUrl() + "/api"; }});
    }
    Outcome<std::optional<RestaurantPublicMenuStatus>> fetch(const QString& code = "CODE1234") {
        // The client is a local that the lambda captures by reference. That works because run()
        // waits for the call here, before the client goes out of scope.
        RestaurantPublicMenuApi client = api();
        return run<std::optional<RestaurantPublicMenuStatus>>([&] { return client.fetchStatus(code); });
    }
    Outcome<RestaurantPublicMenuStatus> publish(const QByteArray& menu = "{}",
                                                const QString& theme = "bistro") {
        RestaurantPublicMenuApi client = api();
        return run<RestaurantPublicMenuStatus>([&] { return client.publish(menu, "CODE1234", theme); });
    }
    Outcome<Unit> unpublish() {
        RestaurantPublicMenuApi client = api();
        // Wraps the void task in one that yields a Unit, so unpublish can use the same run() as
        // the calls with a result. An exception from the awaited task passes through to into().
        return run<Unit>([&]() -> QCoro::Task<Unit> {
            QCoro::Task<void> sending = client.unpublish("CODE1234");
            co_await sending;
            co_return Unit{};
        });
    }
    void answer(int status, const QByteArray& body) { server.queue({.status = status, .body = body}); }

    FakeCloudServer server;
};

struct StatusCase {
    const char* name;
    const char* menu;
    // Empty when the menu value must be rejected as a whole.
    std::optional<RestaurantPublicMenuStatus> expected;
};

class StatusParsing : public ::testing::TestWithParam<StatusCase> {};

} // namespace

TEST_P(StatusParsing, ReadsTheMenuMember) {
    // The brackets make every case a valid document, because the Qt parser expects an array or
    // object at the top level. The value under test is then the first element, which may itself be
    // an array, as in NotAnObject.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + GetParam().menu + "]");
    ASSERT_TRUE(document.isArray()) << GetParam().menu;
    EXPECT_EQ(RestaurantPublicMenuStatus::fromJson(document.array().first()), GetParam().expected);
}

// The url and slug must both be strings, or there is no status at all. The other members fall back
// instead: a missing or non-text theme becomes harvest, and published is true just for a JSON
// true, so "true" and 1 both read as false. A theme name outside the known ones, such as neon, is
// kept as it came.
INSTANTIATE_TEST_SUITE_P(
    , StatusParsing,
    ::testing::Values(StatusCase{"UrlAndSlugOnly", R"({"url":"https://m.example/a","slug":"a"})",
                                 RestaurantPublicMenuStatus{"https://m.example/a", "a", "harvest", false}},
                      StatusCase{"Complete", R"({"url":"u","slug":"s","theme":"midnight","published":true})",
                                 RestaurantPublicMenuStatus{"u", "s", "midnight", true}},
                      StatusCase{"PublishedAsText", R"({"url":"u","slug":"s","published":"true"})",
                                 RestaurantPublicMenuStatus{"u", "s", "harvest", false}},
                      StatusCase{"PublishedAsNumber", R"({"url":"u","slug":"s","published":1,"theme":7})",
                                 RestaurantPublicMenuStatus{"u", "s", "harvest", false}},
                      StatusCase{"UnknownThemeKept", R"({"url":"u","slug":"s","theme":"neon"})",
                                 RestaurantPublicMenuStatus{"u", "s", "neon", false}},
                      StatusCase{"NumericSlug", R"({"url":"u","slug":12})", std::nullopt},
                      StatusCase{"MissingUrl", R"({"slug":"s"})", std::nullopt},
                      StatusCase{"NotAnObject", R"(["u","s"])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublicMenuApiTest, FetchSendsTheTrimmedCodeAndReadsTheStatus) {
    answer(200, R"({"menu":{"url":"https://m.example/x","slug":"x","published":true}})");
    const auto outcome = fetch("  CODE1234 \n");
    ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    // Two levels of optional: the outer one says the call returned without throwing, the inner one
    // that the reply held a usable menu.
    ASSERT_TRUE(outcome.value && *outcome.value);
    EXPECT_EQ(**outcome.value, (RestaurantPublicMenuStatus{"https://m.example/x", "x", "harvest", true}));
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.fullPath, "/api/restaurant_menu.php");
    EXPECT_EQ(request.header("X-Quorvane-Sync-Code"), "CODE1234");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(PublicMenuApiTest, FetchWithoutAValidMenuIsNoStatus) {
    // A missing menu and one with a numeric slug both end as a successful call with an empty
    // status, not as an error.
    for (const QByteArray& body :
         {QByteArray(R"({"ok":true})"), QByteArray(R"({"menu":{"url":"u","slug":5}})")}) {
        answer(200, body);
        const auto outcome = fetch();
        EXPECT_TRUE(outcome.failure.isEmpty()) << body.constData();
        ASSERT_TRUE(outcome.value) << body.constData();
        EXPECT_FALSE(*outcome.value) << body.constData();
    }
}

TEST_F(PublicMenuApiTest, PublishSendsItsKeysInOrderAndNeedsAMenuBack) {
    answer(200, R"({"menu":{"url":"https://m.example/x","slug":"x","theme":"bistro","published":true}})");
    const auto published = publish(R"({"business":{"name":"Café \"9\""},"categories":[],"products":[]})");
    ASSERT_TRUE(published.value) << published.failure.toStdString();
    EXPECT_EQ(published.value->theme, "bistro");
    EXPECT_EQ(server.requests().last().method, "POST");
    EXPECT_EQ(server.requests().last().header("content-type"), "application/json; charset=utf-8");
    // The comparison is byte for byte: action, theme, then the menu text exactly as passed in,
    // with its escapes and accented letter. Building this through QJsonObject would sort the keys
    // and put menu before theme.
    EXPECT_EQ(
        server.requests().last().body,
        R"({"action":"publish","theme":"bistro","menu":{"business":{"name":"Café \"9\""},"categories":[],)"
        R"("products":[]}})");

    // The same kind of defect that gives fetch() an empty status is a format error here, since
    // publishing has to yield a menu address.
    answer(200, R"({"ok":true,"menu":{"url":"u","slug":12}})");
    const auto missing = publish();
    EXPECT_EQ(missing.kind, "format");
    EXPECT_EQ(missing.failure, "Menu URL missing");
}

TEST_F(PublicMenuApiTest, UnpublishSendsItsActionAndTakesAnyObject) {
    // No menu is needed in this reply, and even ok set to false doesn't make the call fail; being
    // a JSON object is enough.
    answer(200, R"({"ok":false})");
    const auto outcome = unpublish();
    EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    EXPECT_EQ(server.requests().last().body, R"({"action":"unpublish"})");
}

TEST_F(PublicMenuApiTest, FailuresCarryTheServersTextOrTheStatus) {
    struct Case {
        int status;
        QByteArray body;
        QString kind;
        QString message; // the HTTP error's message, or the format error's text
    };
    // For an error status, a text in the error member becomes the message, even an empty one. A
    // body that isn't JSON, or an error that isn't text such as 7, gives the generic message with
    // the status number. With status 200 the body must be a JSON object, so an array, an empty
    // body and plain text all end as format errors.
    const QList<Case> cases = {
        {500, "<html>oops</html>", "http", "Request failed (500)"},
        {500, R"({"error":""})", "http", ""},
        {422, R"({"error":"x"})", "http", "x"},
        {404, R"({"error":7})", "http", "Request failed (404)"},
        {200, R"([{"url":"u","slug":"s"}])", "format", "Invalid public menu response"},
        {200, "", "format", "Invalid public menu response"},
        {200, "not json", "format", "Invalid public menu response"},
    };
    for (const Case& c : cases) {
        answer(c.status, c.body);
        const auto outcome = fetch();
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == "http") {
            EXPECT_EQ(outcome.message, c.message);
            // The text shown to the user names the address asked.
            EXPECT_TRUE(outcome.failure.contains(server.baseUrl() + "/api/restaurant_menu.php"));
        } else {
            EXPECT_EQ(outcome.failure, c.message);
        }
    }
}

TEST_F(PublicMenuApiTest, MalformedUtf8IsARequestFailure) {
    // The byte 0xFF can't occur in UTF-8. The failure is expected as a request error, unlike the
    // unparsable text above, which counts as a format error.
    answer(200, QByteArray("{\"menu\":\"\xff\"}"));
    EXPECT_EQ(fetch().kind, "request");
}

TEST(PublicMenuApi, SendsNoPairingCodeInClearOverANetwork) {
    FakeCloudServer server;
    // One address uses plain http to a range reserved for documentation, the other is blank. Both
    // must surface as request errors, without an HTTP status.
    for (const QString& base : {QStringLiteral("http://192.0.2.10/api"), QStringLiteral("   ")}) {
        RestaurantPublicMenuApi client({.serverUrl = [base] { return base; }});
        const auto outcome =
            run<std::optional<RestaurantPublicMenuStatus>>([&] { return client.fetchStatus("CODE1234"); });
        EXPECT_EQ(outcome.kind, "request") << base.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(PublicMenuBody, HoldsTheCardEveryCategoryAndTheGivenProducts) {
    BusinessEntity business;
    // Quote, newline, tab and backslash all need escaping in a JSON string.
    business.name = QStringLiteral("Le \"Zinc\"\n\t\\");
    business.phone = QStringLiteral("+33 1");
    business.currency = QStringLiteral("EUR");
    auto category = [](const char* id, const char* name) {
        CategoryEntity c;
        c.id = QString::fromUtf8(id);
        c.name = QString::fromUtf8(name);
        return c;
    };
    const QList<CategoryEntity> categories = {category("c1", "Empty"), category("c2", "Mains")};
    auto product = [](const char* id, const char* name, double price) {
        ProductEntity p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        p.price = price;
        return p;
    };
    QList<ProductEntity> products = {product("p1", "Steak", 19.99), product("p2", "Off", 1),
                                     product("p3", "Bread\x01", std::nan("")), product("p4", "Water", 2)};
    products[0].description = QStringLiteral("  rare  ");
    products[0].image = QStringLiteral("  ");
    products[0].categoryId = QStringLiteral("c2");
    products[1].isAvailable = false;
    products[2].image = QStringLiteral("product_images/p3.jpg");
    // Dropping the unavailable p2 leaves p1, p3 and p4, so in the checks below index 1 is Bread
    // and index 2 is Water.
    const QList<ProductEntity> offered = publicMenuProducts(products);
    ASSERT_EQ(offered.size(), 3);

    const QByteArray body = publicMenuBody(business, categories, offered);
    // Comparing the raw start of the body pins the key order and the escapes, which a parsed
    // object would hide. The unset address is sent as null, and category c1 is sent though no
    // product uses it.
    EXPECT_TRUE(body.startsWith(R"({"business":{"name":"Le \"Zinc\"\n\t\\","phone":"+33 1","address":null,)"
                                R"("currency":"EUR"},"categories":[{"id":"c1","name":"Empty"},)"))
        << body.constData();
    // The description keeps its spaces, while an image path made of spaces counts as no image.
    EXPECT_TRUE(body.contains(R"({"id":"p1","name":"Steak","description":"  rare  ","price":19.99,)"
                              R"("category_id":"c2","available":true,"has_image":false})"))
        << body.constData();
    QJsonParseError error;
    const QJsonObject parsed = QJsonDocument::fromJson(body, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << body.constData();
    const QJsonArray sent = parsed.value("products").toArray();
    ASSERT_EQ(sent.size(), 3);
    // The control character must survive the round trip through the parser.
    EXPECT_EQ(sent.at(1).toObject().value("name").toString(), QString::fromUtf8("Bread\x01"));
    // JSON has no way to write NaN, so such a price is sent as 0.
    EXPECT_EQ(sent.at(1).toObject().value("price").toDouble(), 0.0);
    EXPECT_EQ(sent.at(1).toObject().value("has_image"), QJsonValue(true));
    // Water was given neither category nor description; the keys are expected as explicit nulls,
    // because a missing key would read as undefined and fail the comparison.
    EXPECT_EQ(sent.at(2).toObject().value("category_id"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(sent.at(2).toObject().value("description"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(parsed.value("categories").toArray().size(), 2);
}

} // namespace quorvane::test
