/*
 * Drives the controller behind the stock history page with rows written straight to the database,
 * and checks the rows, names, summary, cap flag and export it offers. Data reaches the controller
 * through live providers, so tests wait until the expected state appears. Product, reason and
 * direction filters work on rows already loaded and are checked at once, while a new range has to
 * be read and is waited for. The settable clock decides what "today" covers, and the signed-in
 * staff member decides who may view.
 */
#include "features/inventory/presentation/stock_history_controller.h"

#include "core/database/daos/stock_adjustment_dao.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"
#include "features/inventory/inventory_providers.h"
#include "features/products/products_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <qcoro/qcorotask.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class StockHistoryControllerTest : public AppScopeTest {
protected:
    void SetUp() override {
        // Set before anything is inserted, since the products take their times from it. At 15:00
        // there is room for the tests to put movements minutes earlier on the same day.
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(15, 0)));
        const FirstBusinessSetupResult first = addBusiness(QStringLiteral("Corner Shop"));
        businessId = first.businessId;
        admin = first.admin;
        // A copy: tests change the role or sign out through signedIn while admin keeps its
        // original values.
        signedIn = admin;
        tea = insertProduct(QStringLiteral("Tea"));
        cola = insertProduct(QStringLiteral("Cola"));
    }

    QString insertProduct(const QString& name, bool tracksStock = true) {
        auto row = ProductsCompanion::insert(businessId, name, 1.0, clock.now(), clock.now());
        // The id is made here instead of being left to the insert, so that it can be handed back
        // to the test.
        const QString id = generateUuid();
        row.id = id;
        row.tracksStock = tracksStock;
        db().products().insert(row).waitForFinished();
        return id;
    }
    // Changes the row behind the controller's back, as an edit made elsewhere would; the page has
    // to learn of it from its live product list.
    void setTracksStock(const QString& id, bool tracks) {
        ProductsCompanion change;
        change.tracksStock = tracks;
        db().products().write(change, QStringLiteral("id = ?"), {id}).waitForFinished();
    }
    // The time is the caller's choice, so a movement can be placed on an earlier day without
    // moving the clock.
    void insertMovement(const QString& productId, qint64 delta, const QDateTime& at,
                        const QString& reason = StockAdjustmentReasons::purchase) {
        db().stockAdjustments()
            .insert(StockAdjustmentsCompanion::insert(businessId, productId, delta, reason, at))
            .waitForFinished();
    }

    // Without a product this builds the page of the whole business. With one it builds that
    // product's page, which is given no product list to follow. The controller holds pointers and
    // callbacks into the scope and the fixture, so it must be destroyed before them.
    std::unique_ptr<StockHistoryController> makeController(std::optional<QString> productId = std::nullopt) {
        auto& repository = scope[stockAdjustmentRepositoryProvider];
        auto controller = std::make_unique<StockHistoryController>(
            StockHistoryController::Dependencies{
                &scope[stockHistoryProvider],
                productId ? nullptr : &scope[productsForBusinessProvider],
                &scope[staffForBusinessProvider],
                [&repository] { return repository.read(); },
                [this] { return signedIn; },
                &clock,
            },
            std::move(productId));
        // The business is set after construction and loading goes on from there, so callers wait
        // for settled() before reading rows.
        controller->setBusinessId(businessId);
        return controller;
    }
    // Any state but loading counts, and it says nothing about names or rows. Tests that need those
    // add them to the wait.
    static bool settled(StockHistoryController& c) {
        return c.state() != StockHistoryController::State::loading;
    }
    // Gives the deltas in page order, so one comparison covers both which rows are shown and how
    // they are sorted.
    static QList<qint64> deltas(const QList<StockAdjustmentEntity>& rows) {
        QList<qint64> out;
        for (const auto& r : rows)
            out.append(r.quantityDelta);
        return out;
    }

    QString businessId;
    StaffEntity admin;
    // Read through a callback whenever the controller asks, so a change in the middle of a test
    // takes effect without a new controller.
    std::optional<StaffEntity> signedIn;
    QString tea;
    QString cola;
};

TEST_F(StockHistoryControllerTest, StartsOnTodayAndNarrowsByProductReasonAndDirection) {
    const QDateTime today = clock.now();
    insertMovement(tea, 10, today.addSecs(-60));
    insertMovement(tea, 1, today.addSecs(-120));
    insertMovement(cola, -4, today.addSecs(-30), StockAdjustmentReasons::damaged);
    insertMovement(cola, 7, today.addDays(-2)); // before today

    const auto history = makeController();
    // Movements, products and staff come from separate providers in no fixed order, so all three
    // are awaited.
    ASSERT_TRUE(waitUntil([&] {
        return settled(*history) && history->productOptions().size() == 2 && !history->staffNames().isEmpty();
    }));
    // Newest first: 30, 60 and 120 seconds before now. The 7 from two days ago is outside today.
    EXPECT_EQ(deltas(history->rows()), (QList<qint64>{-4, 10, 1}));
    EXPECT_FALSE(history->capped());
    EXPECT_EQ(history->productNames().value(cola), "Cola");
    EXPECT_EQ(history->staffNames().value(admin.id), admin.displayName);

    history->setProductFilter(tea);
    const StockHistorySummary summary = history->summary();
    // added counts movements and not units: Tea has two, 10 and 1, whose units make the net of
    // +11.
    EXPECT_EQ(summary.added, 2);
    EXPECT_EQ(signedUnits(summary.netUnits), "+11");

    // The product filter goes first: the damaged movement is Cola's and would stay hidden under
    // Tea.
    history->setProductFilter(std::nullopt);
    history->setReasonFilter(StockAdjustmentReasons::damaged);
    EXPECT_EQ(deltas(history->rows()), (QList<qint64>{-4}));
    history->setReasonFilter(std::nullopt);
    history->setDirection(HistoryDirection::stockIn);
    EXPECT_EQ(deltas(history->rows()), (QList<qint64>{10, 1}));

    history->setRange(HistoryRange::last7Days);
    // The direction is still stock-in, so the longer range brings back Cola's 7 beside 10 and 1,
    // while -4 stays out.
    ASSERT_TRUE(waitUntil([&] { return history->rows().size() == 3; }));

    // Stock tracking switched off elsewhere: the product filter lets go.
    history->setProductFilter(cola);
    setTracksStock(cola, false);
    ASSERT_TRUE(waitUntil([&] { return !history->productFilter(); }));

    history->resetFilters();
    ASSERT_TRUE(waitUntil([&] { return history->rows().size() == 3; }));
    EXPECT_EQ(history->range(), HistoryRange::today);
    EXPECT_FALSE(history->customDays());
}

TEST_F(StockHistoryControllerTest, SaysWhenTheWindowHoldsMoreThanThePageKeeps) {
    db().run([&](SqlConnection& c) {
            c.transaction([&](SqlConnection& t) {
                // Here the delta grows with age, the newest row having 1 and the oldest 201. The
                // rows span 200 seconds before 15:00, so all of them belong to today.
                for (int i = 0; i < 201; ++i)
                    db().stockAdjustments().insert(
                        t, StockAdjustmentsCompanion::insert(businessId, tea, i + 1,
                                                             StockAdjustmentReasons::purchase,
                                                             clock.now().addSecs(-i)));
            });
        })
        .waitForFinished();
    insertMovement(cola, 5, clock.now().addDays(-3));

    const auto history = makeController();
    ASSERT_TRUE(waitUntil([&] { return settled(*history) && !history->rows().isEmpty(); }));
    // The 201 rows of today exceed the business cap by one, so the oldest is dropped and capped is
    // set.
    EXPECT_EQ(history->rows().size(), 200);
    EXPECT_TRUE(history->capped());
    EXPECT_EQ(history->rows().first().quantityDelta, 1);

    // One product's page keeps 500: the same window is whole there.
    const auto teaHistory = makeController(tea);
    ASSERT_TRUE(waitUntil([&] { return settled(*teaHistory) && !teaHistory->rows().isEmpty(); }));
    EXPECT_EQ(teaHistory->rows().size(), 201);
    EXPECT_FALSE(teaHistory->capped());

    // A custom day three days ago holds only Cola's movement.
    history->setCustomDays({clock.now().date().addDays(-3), clock.now().date().addDays(-3)});
    ASSERT_TRUE(waitUntil([&] { return history->rows().size() == 1; }));
    EXPECT_FALSE(history->capped());
    EXPECT_EQ(history->rows().first().productId, cola);
}

TEST_F(StockHistoryControllerTest, NamesTheProductsOfMovementsAndFilterAsTheyComeAndChange) {
    insertMovement(tea, 2, clock.now());
    const auto history = makeController();
    ASSERT_TRUE(waitUntil([&] { return settled(*history) && history->productNames().contains(tea); }));
    EXPECT_EQ(history->productNames().value(tea), "Tea");

    // A product that moves after the page opened, and one chosen in the
    // filter with no movement in the window.
    const QString mint = insertProduct(QStringLiteral("Mint"));
    insertMovement(mint, 3, clock.now());
    ASSERT_TRUE(waitUntil([&] { return history->productNames().value(mint) == "Mint"; }));
    history->setProductFilter(cola);
    // The name is there without waiting, although no movement of Cola is on the page.
    EXPECT_EQ(history->productNames().value(cola), "Cola");

    ProductsCompanion rename;
    rename.name = QStringLiteral("Green tea");
    db().products().write(rename, QStringLiteral("id = ?"), {tea}).waitForFinished();
    ASSERT_TRUE(waitUntil([&] { return history->productNames().value(tea) == "Green tea"; }));
    // The renamed product passes through the same live list that can release the filter; a rename
    // must not do so.
    EXPECT_EQ(history->productFilter(), std::optional<QString>(cola));
}

TEST_F(StockHistoryControllerTest, AnExportReadsTheWindowOfItsOwnMoment) {
    insertMovement(tea, 2, clock.now());
    const auto history = makeController();
    // The catalogue the names come from is in too: it arrives on its own.
    ASSERT_TRUE(waitUntil([&] {
        return settled(*history) && history->rows().size() == 1 &&
               history->productNames().value(tea) == "Tea";
    }));

    // Midnight passes with the page left on "Today": an export takes the new day.
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 5)));
    insertMovement(cola, -1, clock.now());
    // waitFor runs the event loop until the coroutine is done, so the test can use the result like
    // that of a plain call.
    std::optional<StockHistoryController::ExportRows> rows = QCoro::waitFor(history->exportRows());
    ASSERT_TRUE(rows);
    // The window is worked out again at 00:05 on the 15th, which leaves out Tea's 2 from the day
    // before.
    EXPECT_EQ(deltas(rows->rows), (QList<qint64>{-1}));
    // Named though the page holds none of its movements.
    EXPECT_EQ(rows->productNames.value(cola), "Cola");

    history->setDirection(HistoryDirection::stockIn);
    rows = QCoro::waitFor(history->exportRows());
    ASSERT_TRUE(rows);
    // The export follows the page's filters: -1 is not stock-in. The result still holds a value,
    // so an empty export differs from a refused one.
    EXPECT_TRUE(rows->rows.isEmpty());
}

// The window is the one of the moment the page rebuilds, not of the moment
// the range was chosen: a page left open on "Today" over midnight shows the
// new day's movements as they come, and a movement that has slipped out of
// "Last 7 days" leaves at the next change.
TEST_F(StockHistoryControllerTest, ThePageMovesItsWindowWithTheClockWhileItStaysOpen) {
    // The first pass is the business page and the second is Tea's own page; both must follow the
    // clock in the same way.
    for (const std::optional<QString>& page : {std::optional<QString>(), std::optional<QString>(tea)}) {
        SCOPED_TRACE(page ? "one product's page" : "the business page");
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 50)));
        insertMovement(tea, 2, clock.now());
        const auto history = makeController(page);
        ASSERT_TRUE(
            waitUntil([&] { return settled(*history) && deltas(history->rows()) == QList<qint64>{2}; }));

        clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 5)));
        // The insert is what makes the page rebuild after the clock has moved; its new window then
        // leaves out the 2 from 23:50.
        insertMovement(tea, -1, clock.now());
        EXPECT_TRUE(waitUntil([&] { return deltas(history->rows()) == QList<qint64>{-1}; }))
            << deltas(history->rows()).size() << " rows";
        EXPECT_EQ(history->summary().records, 1);

        // Seven days back from 00:05 on the 22nd is 00:05 on the 15th: the
        // movement of 00:05 stays, the one before midnight has gone.
        history->setRange(HistoryRange::last7Days);
        // Seven days back from the 15th reaches the 8th, so the movements on both sides of
        // midnight are in.
        ASSERT_TRUE(waitUntil([&] { return history->rows().size() == 2; }));
        clock.set(QDateTime(QDate(2026, 3, 22), QTime(0, 5)));
        insertMovement(tea, 4, clock.now());
        EXPECT_TRUE(waitUntil([&] {
            return deltas(history->rows()) == (QList<qint64>{4, -1});
        })) << deltas(history->rows()).size()
            << " rows";
        // The window now starts at 00:05:01, one second after the -1, and so lets it go.
        clock.advance(std::chrono::seconds(1));
        history->setDirection(HistoryDirection::all); // any rebuild narrows the window
        EXPECT_EQ(deltas(history->rows()), (QList<qint64>{4}));

        // The next pass sets the clock back and uses the same times, so these rows would turn up
        // on its page.
        execute(QStringLiteral("DELETE FROM stock_adjustments"));
    }
}

TEST_F(StockHistoryControllerTest, TheBusinessHistoryIsForManagersAndAdministratorsSignedIn) {
    const auto history = makeController();
    EXPECT_TRUE(history->mayView());
    signedIn->role = StaffRole::manager;
    EXPECT_TRUE(history->mayView());
    signedIn->role = StaffRole::cashier;
    EXPECT_FALSE(history->mayView());
    // For a cashier the export gives no value at all, so the rule holds for the data as well as
    // for the view.
    EXPECT_FALSE(QCoro::waitFor(history->exportRows()));
    signedIn.reset();
    EXPECT_FALSE(history->mayView());
    // Nobody is signed in at this point, so a product's page does not depend on the role or on a
    // sign-in.
    EXPECT_TRUE(makeController(tea)->mayView()) << "a product's page is reached from the catalogue";
}

} // namespace
