#include "features/products/presentation/products_list_screen.h"

#include "core/widgets/app_snack_bar.h"
#include "features/categories/categories_providers.h"
#include "features/products/presentation/product_availability_controller.h"
#include "features/products/presentation/products_grid.h"
#include "features/sales/pos_fixture.h"
#include "features/shell/presentation/shell_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class StaffSession : public ShellSession {
public:
    std::optional<StaffEntity> currentStaff() const override { return staff; }
    std::optional<QString> effectiveBusinessId() const override {
        return staff ? std::optional(staff->businessId) : std::nullopt;
    }
    void signOut() override {}
    std::optional<StaffEntity> staff;
};

class ProductsListScreenTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        session.staff =
            StaffEntity{QStringLiteral("ada"), businessId, QStringLiteral("Ada"), StaffRole::admin, true};
    }

    ProductsListScreen* open(int width = 1280) {
        window.resize(width, 800);
        screen = new ProductsListScreen(scope, session, {}, &window);
        screen->resize(window.size());
        window.show();
        screen->show();
        EXPECT_TRUE(
            waitUntil([&] { return screen->bodyName() != "loading" && screen->bodyName() != "noBusiness"; }));
        if (screen->bodyName() == "catalogue") {
            EXPECT_TRUE(waitUntil([&] { return screen->grid()->viewport()->width() >= width - 60; }));
        }
        return screen;
    }

    QStringList gridNames() const {
        QStringList names;
        for (int row = 0; row < screen->grid()->model()->rowCount(); ++row)
            names << screen->grid()->model()->index(row, 0).data().toString();
        return names;
    }

    void clickPill(int row) {
        // The grid lays its cards out from the event loop.
        EXPECT_TRUE(waitUntil(
            [&] { return screen->grid()->visualRect(screen->grid()->model()->index(row, 0)).isValid(); }));
        const QRect cell = screen->grid()->visualRect(screen->grid()->model()->index(row, 0));
        QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {},
                          ProductsGridView::pillRect(cell, screen->layoutDirection()).center());
    }

    StaffSession session;
    QWidget window;
    ProductsListScreen* screen = nullptr;
};

TEST_F(ProductsListScreenTest, SearchAndChipsNarrowTheGridAndTheNoticeSaysWhy) {
    const QString drinks = addCategory(QStringLiteral("Drinks"), QStringLiteral("drinks"));
    addCategory(QStringLiteral("Seasonal"));
    addProduct({.name = QStringLiteral("apple"), .barcode = QStringLiteral("xABCx")});
    addProduct({.name = QStringLiteral("Zebra cola"), .categoryId = drinks});
    addProduct({.name = QStringLiteral("Banana")});
    open();

    EXPECT_EQ(screen->bodyName(), "catalogue");
    EXPECT_EQ(gridNames(), QStringList({"Banana", "Zebra cola", "apple"}));
    EXPECT_EQ(screen->countText(), "3 items");
    // All, then the business's categories (a new business may come with some).
    const qsizetype categories =
        scope[categoryRepositoryProvider].read()->listByBusiness(businessId).result().size();
    ASSERT_EQ(screen->chips().size(), categories + 1);
    EXPECT_TRUE(screen->chips()[0]->isChecked());

    QTest::keyClicks(screen->searchField(), QStringLiteral(" abc "));
    EXPECT_EQ(gridNames(), QStringList({"apple"}));
    EXPECT_EQ(screen->countText(), "1 item");
    QTest::keyClicks(screen->searchField(), QStringLiteral("zzz"));
    EXPECT_EQ(screen->noticeText(), "No products match your search.");

    screen->searchField()->clear();
    const auto chipNamed = [&](const QString& name) {
        for (QAbstractButton* chip : screen->chips())
            if (chip->text() == name) return chip;
        return static_cast<QAbstractButton*>(nullptr);
    };
    QTest::mouseClick(chipNamed(QStringLiteral("Seasonal")), Qt::LeftButton);
    EXPECT_TRUE(chipNamed(QStringLiteral("Seasonal"))->isChecked());
    EXPECT_FALSE(screen->chips()[0]->isChecked());
    EXPECT_EQ(screen->noticeText(), "No products in this category.");

    QTest::mouseClick(chipNamed(QStringLiteral("Drinks")), Qt::LeftButton);
    EXPECT_EQ(gridNames(), QStringList({"Zebra cola"}));
    // The selected category is deleted elsewhere: All again, every product shown.
    scope[categoryRepositoryProvider].read()->remove(drinks).waitForFinished();
    // The products and the categories arrive from two live lists, in either order.
    ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 3 && screen->chips().size() == categories; }));
    EXPECT_TRUE(screen->chips()[0]->isChecked());
}

TEST_F(ProductsListScreenTest, ThePillSwitchesAvailabilityOnceAndTheStoredStateComesBack) {
    const QString tea = addProduct({.name = QStringLiteral("Tea"), .stock = 7});
    open();
    clickPill(0);
    EXPECT_TRUE(screen->availability().isInFlight(tea));
    clickPill(0); // a second tap while the first is written
    ASSERT_TRUE(waitUntil([&] { return !product(tea).isAvailable; }));
    ASSERT_TRUE(waitUntil([&] {
        return !screen->grid()->model()->index(0, 0).data(ProductsListItemModel::AvailableRole).toBool();
    }));
    EXPECT_FALSE(screen->availability().isInFlight(tea));
    EXPECT_EQ(product(tea).stockQty, 7);
    EXPECT_EQ(screen->grid()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "Tea, $1.99, Stock 7");

    // A cashier who reached the page some other way is refused by the operation.
    session.staff->role = StaffRole::cashier;
    clickPill(0);
    ASSERT_NE(AppSnackBar::current(), nullptr);
    EXPECT_EQ(AppSnackBar::current()->message(),
              "Update failed: You do not have permission to change products.");
    EXPECT_FALSE(product(tea).isAvailable);
}

TEST_F(ProductsListScreenTest, KeyboardAloneSwitchesTheCurrentCard) {
    const QString tea = addProduct({.name = QStringLiteral("Tea")});
    open();
    screen->grid()->setFocus();
    screen->grid()->setCurrentIndex(screen->grid()->model()->index(0, 0));
    QTest::keyClick(screen->grid(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !product(tea).isAvailable; }));
}

TEST_F(ProductsListScreenTest, AnEmptyCatalogueShowsItsOwnStateWithoutToolbar) {
    addCategory(QStringLiteral("Drinks"));
    open(500);
    EXPECT_EQ(screen->bodyName(), "empty");
    EXPECT_FALSE(screen->searchField()->isVisibleTo(screen));
}

TEST_F(ProductsListScreenTest, GridColumnsFollowTheWidth) {
    addProduct({.name = QStringLiteral("Tea")});
    for (const auto& [width, columns] : {std::pair{1600, 4}, {1200, 3}, {900, 2}, {600, 1}}) {
        open(width);
        EXPECT_EQ(screen->grid()->columns(), columns) << width;
        delete screen;
    }
}

} // namespace

TEST_F(ProductsListScreenTest, TheFileMenuListsItsFourEntriesInOrderEachWithItsIcon) {
    addProduct({.name = QStringLiteral("Tea")});
    open();
    QStringList entries;
    bool everyIcon = true;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            entries << action->text();
            everyIcon &= !action->icon().isNull();
        }
        menu->close();
    });
    QTest::mouseClick(screen->findChild<QAbstractButton*>("productsFileMenu"), Qt::LeftButton);
    EXPECT_EQ(entries, QStringList({"Export stock PDF", "Download spreadsheet", "Download template",
                                    "Upload spreadsheet"}));
    EXPECT_TRUE(everyIcon);
}
