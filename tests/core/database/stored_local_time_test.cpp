#include "database_fixture.h"
#include "support/scoped_env.h"

#include <QTimeZone>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Everything a screen or a comparison can see of a time.
void expectSameTime(const QDateTime& read, const QDateTime& expected, const char* zone, qint64 seconds) {
    SCOPED_TRACE(testing::Message() << zone << " at " << seconds);
    EXPECT_EQ(read.timeSpec(), expected.timeSpec());
    EXPECT_EQ(read.date(), expected.date());
    EXPECT_EQ(read.time(), expected.time());
    EXPECT_EQ(read.offsetFromUtc(), expected.offsetFromUtc());
    EXPECT_EQ(read.isDaylightTime(), expected.isDaylightTime());
    EXPECT_EQ(read.toString(Qt::ISODate), expected.toString(Qt::ISODate));
    EXPECT_EQ(read.toSecsSinceEpoch(), seconds);
    EXPECT_EQ(read, expected);
}

// The instants a second either side of each change of offset in 2026, and
// the change itself, where a kept offset would go wrong first.
QList<qint64> aroundTransitions(const char* zone) {
    const QTimeZone tz(zone);
    QList<qint64> seconds;
    const auto start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const auto end = QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QTimeZone::OffsetData& change : tz.transitions(start, end)) {
        const qint64 at = change.atUtc.toSecsSinceEpoch();
        seconds << at - 1 << at << at + 1 << at + 3600;
    }
    return seconds;
}

class StoredLocalTime : public ::testing::TestWithParam<const char*> {};

TEST_P(StoredLocalTime, ReadsAsTheZoneShowsIt) {
    const char* zone = GetParam();
    ScopedEnv tz("TZ", QByteArray(zone));
    const QList<qint64> instants = aroundTransitions(zone);
    // Half-hour zones without daylight saving have no transition to test around.
    const QList<qint64> seconds =
        instants.isEmpty() ? QList<qint64>{1'774'746'000, 1'792'890'000, 0, 1'767'225'599} : instants;
    for (int pass = 0; pass < 2; ++pass) {
        for (const qint64 at : seconds)
            expectSameTime(detail::storedLocalTime(at), QDateTime::fromSecsSinceEpoch(at), zone, at);
    }
}

INSTANTIATE_TEST_SUITE_P(, StoredLocalTime,
                         ::testing::Values("Europe/Berlin", "Australia/Adelaide", "America/St_Johns",
                                           "Asia/Kolkata", "UTC"));

// A time read again after the zone changed shows the new zone, through a
// table read as the screens get it.
class StoredLocalTimeZoneChange : public DatabaseTest {};

TEST_F(StoredLocalTimeZoneChange, RowReadAgainFollowsTheZone) {
    const qint64 summer = 1'785'000'000; // 2026-07-25 17:20 UTC
    std::optional<ScopedEnv> tz(std::in_place, "TZ", QByteArray("Europe/Berlin"));
    const QString business = insertBusiness();
    auto product =
        ProductsCompanion::insert(business, QStringLiteral("Tea"), 1.5, QDateTime::fromSecsSinceEpoch(summer),
                                  QDateTime::fromSecsSinceEpoch(summer));
    db->products().insert(product).waitForFinished();
    const auto readCreated = [this] {
        return db->read([this](SqlConnection& c) { return db->products().select(c).first().createdAt; })
            .result();
    };
    for (const char* zone : {"Europe/Berlin", "Asia/Kolkata", "America/St_Johns", "Europe/Berlin"}) {
        tz.reset();
        tz.emplace("TZ", QByteArray(zone));
        expectSameTime(readCreated(), QDateTime::fromSecsSinceEpoch(summer), zone, summer);
    }
}

} // namespace
