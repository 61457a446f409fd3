#include "core/database/sql/live_window.h"
#include "database_fixture.h"

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A window of two over one business's products by name, next to a second
// business whose rows it must ignore.
class LiveWindowTest : public DatabaseTest {
public:
    using DatabaseTest::db;

    void SetUp() override {
        DatabaseTest::SetUp();
        shop = insertBusiness(QStringLiteral("Shop"));
        other = insertBusiness(QStringLiteral("Other"));
        for (const char* name : {"Apple", "Cherry", "Elder", "Fig"})
            ids.insert(QString::fromLatin1(name), addProduct(shop, QString::fromLatin1(name)));
        addProduct(other, QStringLiteral("Banana"));
    }

    QString addProduct(const QString& businessId, const QString& name) {
        auto product = ProductsCompanion::insert(businessId, name, 1.5, clock.now(), clock.now());
        product.id = generateUuid();
        db->products().insert(product).waitForFinished();
        return product.id.value();
    }
    void rename(const QString& id, const QString& name) {
        ProductsCompanion change;
        change.name = name;
        db->products().write(change, QStringLiteral("id = ?"), {id}).waitForFinished();
    }

    void watch() {
        subscription = watchTableWindow<ProductsTable, QString>(
            *db, db->products(),
            TableQuery{QStringLiteral("business_id = ?"), {shop}, QStringLiteral("name")}, 2,
            [](const Product& row) { return row.name; }, &context, emissions.receiver());
        ASSERT_TRUE(waitUntil([&] { return !emissions.values.isEmpty(); }));
    }
    const WindowedList<QString>& latest() const { return emissions.values.last(); }

    QString shop, other;
    QHash<QString, QString> ids;
    QObject context;
    Emissions<WindowedList<QString>> emissions;
    LiveQuerySubscription subscription;
};

struct OneTableCase {
    const char* name;
    std::function<void(LiveWindowTest&)> change;
    QStringList rows;
    QStringList changed;
};

class OneTableWindow : public LiveWindowTest, public ::testing::WithParamInterface<OneTableCase> {};

const OneTableCase kOneTableCases[] = {
    {"InsertInsideTheWindowPushesTheLastOut",
     [](auto& t) { t.addProduct(t.shop, QStringLiteral("Banana")); },
     {"Apple", "Banana"},
     {"Banana"}},
    {"InsertPastTheWindowIsNamedOnly",
     [](auto& t) { t.addProduct(t.shop, QStringLiteral("Date")); },
     {"Apple", "Cherry"},
     {"Date"}},
    {"DeleteInsideTheWindowTakesTheNextRow",
     [](auto& t) {
         t.db->transaction([&t](SqlConnection& c) {
                 c.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {t.ids["Apple"]});
                 c.markTableChanged(QStringLiteral("products"));
             })
             .waitForFinished();
     },
     {"Cherry", "Elder"},
     {}},
    {"RowMovingIntoTheWindow",
     [](auto& t) { t.rename(t.ids["Fig"], QStringLiteral("Aardvark")); },
     {"Aardvark", "Apple"},
     {"Aardvark"}},
    {"RowMovingOutOfTheWindow",
     [](auto& t) { t.rename(t.ids["Apple"], QStringLiteral("Grape")); },
     {"Cherry", "Elder"},
     {"Grape"}},
};

TEST_P(OneTableWindow, PatchesAndNamesTheChangedRows) {
    watch();
    EXPECT_EQ(latest().rows, (QStringList{"Apple", "Cherry"}));
    EXPECT_FALSE(latest().complete);
    const qsizetype seen = emissions.values.size();
    GetParam().change(*this);
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() > seen; }));
    settle(*db);
    EXPECT_EQ(latest().rows, GetParam().rows);
    EXPECT_EQ(latest().changed, GetParam().changed);
    EXPECT_FALSE(latest().reread);
}

INSTANTIATE_TEST_SUITE_P(, OneTableWindow, ::testing::ValuesIn(kOneTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveWindowTest, GrowsOnRequestUntilComplete) {
    watch();
    latest().loadMore();
    ASSERT_TRUE(waitUntil([&] { return latest().rows.size() == 4; }));
    EXPECT_EQ(latest().rows, (QStringList{"Apple", "Cherry", "Elder", "Fig"}));
    latest().loadMore();
    ASSERT_TRUE(waitUntil([&] { return latest().complete; }));
    EXPECT_EQ(latest().rows.size(), 4);
    // A whole window is patched like a part of one.
    const qsizetype seen = emissions.values.size();
    rename(ids["Apple"], QStringLiteral("Apricot"));
    ASSERT_TRUE(waitUntil([&] { return emissions.values.size() > seen; }));
    EXPECT_EQ(latest().rows, (QStringList{"Apricot", "Cherry", "Elder", "Fig"}));
}

} // namespace
