/*
 * Checks how a typed stock quantity is read and how the stock adjustment form behaves from
 * choosing products to storing the movements. The controller tests run against the real repository
 * on the fixture's database: products are inserted as rows and handed to the controller as a list,
 * submit runs to its end, and the result is read back from the tables. What the user would be told
 * is collected from the notice signal. Permission depends on a member that a test can replace at
 * any moment.
 */
#include "features/inventory/presentation/stock_adjustment_controller.h"

#include "features/catalogue_fixture.h"
#include "features/inventory/data/stock_adjustment_repository_impl.h"
#include "features/inventory/domain/stock_adjustment_reasons.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace quorvane;
using namespace quorvane::test;

namespace {

TEST(StockQuantity, ReadsWholeUnitsAboveZeroThatFitSixtyFourBits) {
    // The two 19-digit rows differ by one: 9223372036854775807 is the largest qint64 and is read,
    // the next number is refused, so counting digits would not be enough. Spaces around the number
    // and leading zeros are accepted, a space inside it is not.
    const struct {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0", std::nullopt},
        {"000", std::nullopt},
        {"12345678901234567890", std::nullopt}, // 20 digits
        {"9223372036854775808", std::nullopt},
        {"9223372036854775807", 9223372036854775807},
        {"007", 7},
        {" 12 ", 12},
        {"1 2", std::nullopt},
        {"-3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStockQuantity(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

// Wires the controller to the database and to a replaceable member. The controller asks for the
// member through a function, so assigning staff takes effect without building the controller
// again.
class StockAdjustmentControllerTest : public CatalogueTest {
protected:
    void SetUp() override {
        // Has to run first, since the member and the controller below need the business id and the
        // database it prepares.
        CatalogueTest::SetUp();
        staff = StaffEntity{QStringLiteral("staff-1"), businessId, QStringLiteral("Mia"), StaffRole::manager};
        controller = std::make_unique<StockAdjustmentController>(
            StockAdjustmentController::Dependencies{
                [this] { return std::make_shared<StockAdjustmentRepositoryImpl>(*db); },
                [this] { return staff; },
            },
            AppLocalizations(AppLanguage::en));
        controller->setBusinessId(businessId);
        // The controller is also the context object of the connection, so the connection ends with
        // it.
        QObject::connect(controller.get(), &StockAdjustmentController::notice, controller.get(),
                         [this](AppSnackKind kind, const QString& message) {
                             notices.append({kind, message});
                         });
    }

    // Keeps two sides in step: the row that the repository will change and the entity that the
    // controller offers. The controller gets the whole list again with each product. The entity
    // keeps its first stock after a submission, so tests read the current stock from the row.
    QString product(const char* name, qint64 stock, bool tracks = true, bool service = false) {
        ProductSpec spec;
        spec.name = QString::fromUtf8(name);
        spec.stock = stock;
        spec.tracksStock = tracks;
        spec.isService = service;
        const QString id = insertProduct(spec);
        ProductEntity entity;
        entity.id = id;
        entity.businessId = businessId;
        entity.name = spec.name;
        entity.stockQty = stock;
        entity.tracksStock = tracks;
        entity.isService = service;
        products.append(entity);
        controller->setProducts(ProductList(products));
        return id;
    }
    // Runs the event loop until the coroutine has finished, so the tables can be checked on the
    // next line.
    bool submit() { return QCoro::waitFor(controller->submit()); }
    qint64 stock(const QString& id) { return productRow(id).stockQty; }
    qint64 movements() {
        return rawValue(QStringLiteral("SELECT count(*) FROM stock_adjustments")).toLongLong();
    }
    // Empty as long as nothing was reported, which makes a missing notice fail the comparison
    // instead of reading past the list.
    QString lastNotice() const { return notices.isEmpty() ? QString() : notices.last().second; }

    // The signed-in member; empty stands for nobody signed in.
    std::optional<StaffEntity> staff;
    std::unique_ptr<StockAdjustmentController> controller;
    QList<ProductEntity> products;
    QList<std::pair<AppSnackKind, QString>> notices;
};

// The offer is sorted on the names' first eight code units before the names
// themselves: it must come out as a plain sort of the names does, equal
// names in the order they came.
TEST(StockAdjustmentOffer, SortsAsThePlainOrderOfTheNames) {
    // Several names share their first eight code units, "Milk Spi", so only the comparison of the
    // full names can order them. The emoji begins with the code unit D83C and sorts before FFFD,
    // though its code point is higher. The name starting with a null character must come after the
    // empty one.
    const QStringList names{
        QStringLiteral("Milk Spicy 12"),
        QStringLiteral("Milk Spicy 1"),
        QStringLiteral("Milk Spicy"),
        QStringLiteral("Milk Spic"),
        QStringLiteral("Milk"),
        QStringLiteral("Mil"),
        QStringLiteral(""),
        QStringLiteral("Zebra"),
        QStringLiteral("\u00C4pfel"),
        QStringLiteral("apple"),
        QStringLiteral("\U0001F34E red"),
        QStringLiteral("\uFFFD odd"),
        QString(QChar(0)) + QStringLiteral("nul"),
        QStringLiteral("Milk Spicy 1"),
        QStringLiteral("Milk Spicy 12b"),
        QStringLiteral("Milk Spicz"),
        QStringLiteral("Milk Spicy 1"),
    };
    QList<ProductEntity> products;
    for (qsizetype i = 0; i < names.size(); ++i) {
        ProductEntity p;
        // The id is the position in the list, which tells equal names apart: "Milk Spicy 1" has
        // the ids 1, 13 and 16 and must keep them in that order.
        p.id = QString::number(i);
        p.name = names.at(i);
        // Products without tracked stock are not offered and would be missing from the result.
        p.tracksStock = true;
        products.append(p);
    }
    QList<ProductEntity> expected = products;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ProductEntity& a, const ProductEntity& b) { return a.name < b.name; });
    // Empty dependencies are enough here, as the test only asks for the offer and stores nothing.
    StockAdjustmentController controller({}, AppLocalizations(AppLanguage::en));
    controller.setProducts(ProductList(products));
    QStringList ids;
    for (const StockChoice& p : controller.offeredProducts())
        ids << p.id;
    QStringList expectedIds;
    for (const ProductEntity& p : expected)
        expectedIds << p.id;
    EXPECT_EQ(ids, expectedIds);
}

TEST_F(StockAdjustmentControllerTest, OffersTrackedGoodsByNameAndKeepsTheOrderOfChoosing) {
    const QString b = product("B", 1);
    const QString a = product("A", 1, true);
    const QString c = product("C", 1);
    // A service is left out even though it is marked as tracking stock; the next product is left
    // out because it does not.
    product("Service", 0, true, true);
    product("Untracked", 0, false);
    product("a lower", 0);

    QStringList names;
    for (const StockChoice& p : controller->offeredProducts())
        names.append(p.name);
    EXPECT_EQ(names, (QStringList{"A", "B", "C", "a lower"})); // plain code order

    controller->setChecked(b, true);
    controller->setChecked(a, true);
    controller->setChecked(c, true);
    // Ids come back in the order of choosing, which is also the order of storing, while
    // selectedOfferedProducts follows the names.
    EXPECT_EQ(controller->selectedIds(), (QStringList{b, a, c}));
    EXPECT_EQ(controller->selectedOfferedProducts().first().name, "A");

    // The search text is trimmed and compared without regard to case, so "LOW" finds "a lower".
    controller->setSearch(QStringLiteral("  LOW "));
    ASSERT_EQ(controller->shownProducts().size(), 1);
    EXPECT_EQ(controller->shownProducts().first().name, "a lower");

    // A product dropped and chosen again starts with an empty quantity; the
    // selector's close keeps the quantities of the ids it kept.
    controller->setQuantityText(a, QStringLiteral("4x2"));
    // Characters that are not digits are dropped, so "4x2" leaves 42.
    EXPECT_EQ(controller->quantityText(a), "42");
    controller->setQuantityText(b, QStringLiteral("3"));
    // A is missing from the new selection and loses its 42, while B keeps its 3. The new order, C
    // before B, is taken over as well.
    controller->replaceSelection({c, b});
    EXPECT_EQ(controller->selectedIds(), (QStringList{c, b}));
    EXPECT_EQ(controller->quantityText(b), "3");
    controller->setChecked(a, true);
    EXPECT_EQ(controller->quantityText(a), "");
}

TEST_F(StockAdjustmentControllerTest, ChecksEverythingBeforeStoringAndACorrectedSubmissionStoresEachOnce) {
    const QString b = product("B", 5);
    const QString a = product("A", 5);
    const QString c = product("C", 5);
    for (const QString& id : {b, a, c})
        controller->setChecked(id, true);

    // Quantities are missing too at this point, so the notice shows that the reason is checked
    // first.
    EXPECT_FALSE(submit());
    EXPECT_EQ(lastNotice(), "Select a reason");

    controller->setReason(StockAdjustmentReasons::purchase);
    controller->setQuantityText(b, QStringLiteral("2"));
    controller->setQuantityText(c, QStringLiteral("1"));
    controller->setNote(QStringLiteral("  van  "));
    EXPECT_FALSE(submit()); // A has no quantity
    EXPECT_EQ(lastNotice(), "Enter a valid quantity");
    EXPECT_EQ(stock(b), 5) << "nothing is stored before every quantity is checked";
    EXPECT_EQ(movements(), 0);
    EXPECT_EQ(controller->selectedIds().size(), 3);

    // A was chosen second and stopped the submission before. With 007 read as 7 its stock becomes
    // 5 + 7 = 12.
    controller->setQuantityText(a, QStringLiteral("007"));
    EXPECT_TRUE(submit());
    EXPECT_EQ(notices.last(), std::make_pair(AppSnackKind::success, QStringLiteral("Stock updated")));
    EXPECT_EQ(stock(b), 7);
    EXPECT_EQ(stock(a), 12);
    EXPECT_EQ(stock(c), 6);
    const QList<SqlRow> rows = rawSelect(QStringLiteral(
        "SELECT product_id, quantity_delta, note, user_id FROM stock_adjustments ORDER BY rowid"));
    // One movement per product: the two refused submissions have left nothing behind. The rows
    // follow the order of choosing, B, A, C, and not the names.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(0).toString(), b);
    EXPECT_EQ(rows[1].value(0).toString(), a);
    EXPECT_EQ(rows[1].value(1).toLongLong(), 7);
    EXPECT_EQ(rows[0].value(2).toString(), "van");
    EXPECT_EQ(rows[0].value(3).toString(), "staff-1");

    // Cleared for the next delivery; direction and reason stay.
    EXPECT_TRUE(controller->selectedIds().isEmpty());
    EXPECT_TRUE(controller->note().isEmpty());
    EXPECT_EQ(controller->quantityText(a), "");
    EXPECT_TRUE(controller->stockIn());
    EXPECT_EQ(controller->reason(), StockAdjustmentReasons::purchase);
}

// A could be removed on its own, 9 - 1 = 8, and comes first. It must still keep its 9 when B
// fails, so the removals are stored together or not at all.
TEST_F(StockAdjustmentControllerTest, ARefusedRemovalStoresNoneAndKeepsTheForm) {
    const QString a = product("A", 9);
    const QString b = product("B", 2);
    controller->setStockIn(false);
    controller->setReason(StockAdjustmentReasons::damaged);
    controller->setChecked(a, true);
    controller->setChecked(b, true);
    controller->setQuantityText(a, QStringLiteral("1"));
    controller->setQuantityText(b, QStringLiteral("5"));

    EXPECT_FALSE(submit());
    EXPECT_EQ(notices.last(), std::make_pair(AppSnackKind::error,
                                             QStringLiteral("Insufficient stock: have 2, cannot remove 5")));
    EXPECT_EQ(stock(a), 9);
    EXPECT_EQ(movements(), 0);
    EXPECT_EQ(controller->quantityText(b), "5");
    // The busy state has to end after a refusal too, or the corrected form could not be sent.
    EXPECT_FALSE(controller->isBusy());

    // Removing exactly what is there is allowed: 2 - 2 = 0.
    controller->setQuantityText(b, QStringLiteral("2"));
    EXPECT_TRUE(submit());
    EXPECT_EQ(stock(a), 8);
    EXPECT_EQ(stock(b), 0);
}

TEST_F(StockAdjustmentControllerTest, ReasonFollowsTheDirection) {
    EXPECT_EQ(controller->reasonOptions(), (QStringList{"purchase", "customer_return", "sale_refund",
                                                        "received_other", "correction_add"}));
    controller->setReason(StockAdjustmentReasons::purchase);
    controller->setStockIn(true); // the same direction again
    EXPECT_EQ(controller->reason(), StockAdjustmentReasons::purchase);
    // The two directions have no reason in common, so a change of direction clears the reason.
    // Changing back does not restore it.
    controller->setStockIn(false);
    EXPECT_FALSE(controller->reason());
    EXPECT_EQ(controller->reasonOptions(),
              (QStringList{"expired", "damaged", "theft", "sold_offline", "disposed", "correction_remove"}));
    controller->setStockIn(true);
    EXPECT_FALSE(controller->reason());
}

TEST_F(StockAdjustmentControllerTest, OnlyASignedInManagerOrAdministratorMayStore) {
    // The form is filled in completely, so the permission is the only thing left that can refuse
    // the submission.
    const QString a = product("A", 1);
    controller->setChecked(a, true);
    controller->setReason(StockAdjustmentReasons::purchase);
    controller->setQuantityText(a, QStringLiteral("1"));
    // Nobody signed in, a cashier of this business, and an administrator of another business: the
    // role does not help when the business differs.
    for (const std::optional<StaffEntity>& who :
         {std::optional<StaffEntity>(),
          std::optional(
              StaffEntity{QStringLiteral("c"), businessId, QStringLiteral("Cy"), StaffRole::cashier}),
          std::optional(StaffEntity{QStringLiteral("x"), QStringLiteral("elsewhere"), QStringLiteral("X"),
                                    StaffRole::admin})}) {
        staff = who;
        EXPECT_FALSE(controller->mayAdjust());
        EXPECT_FALSE(submit());
        EXPECT_EQ(lastNotice(), "You do not have permission to adjust stock.");
    }
    EXPECT_EQ(movements(), 0);

    // With the selection emptied, an administrator of this business gets past the permission check
    // and is stopped by the missing product instead, so nothing is stored here either.
    controller->clearSelection();
    staff = StaffEntity{QStringLiteral("a"), businessId, QStringLiteral("Ada"), StaffRole::admin};
    EXPECT_FALSE(submit());
    EXPECT_EQ(lastNotice(), "Select a product");
}

} // namespace
