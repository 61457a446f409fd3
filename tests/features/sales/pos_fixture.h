/*
 * Stores the data a sale test needs and gives it short ways to type and to read results. SetUp()
 * creates the business first, because its id goes into each product and category made later. The
 * add helpers block until the write is done and return the new id, which product() and
 * updateProduct() take up again. makeController() connects a controller to the same scope,
 * scheduler and fakes and returns when it has data. cartUnits() and names() turn results into
 * plain lists that one comparison can check.
 */
#pragma once

#include "core/providers/preference_providers.h"
#include "features/business/business_providers.h"
#include "features/categories/categories_providers.h"
#include "features/products/products_providers.h"
#include "features/sales/presentation/pos_controller.h"
#include "features/sales/sales_providers.h"
#include "support/app_scope_fixture.h"
#include "support/wait.h"

#include <QSignalSpy>

namespace quorvane::test {

// A business on a temporary database with products put in through the
// repository, and the sale screen's fakes: audio, haptics, preferences.
class PosTest : public AppScopeTest {
protected:
    // The configuration picks the edition of the program; fixtures for the restaurant pass their
    // own.
    explicit PosTest(AppConfig config = AppConfig::retail())
        : AppScopeTest(std::move(config)) {}

    void SetUp() override {
        businessId = addBusiness(QStringLiteral("Corner Shop")).businessId;
        // Kept as a full copy, since setBlocking() changes one field of it and writes the whole
        // business back.
        business = *scope[businessRepositoryProvider].read()->getById(businessId).result();
    }

    // Tests fill this by position as well as by name, for example {name, "777", 5, false}. A new
    // field belongs at the end, or such calls would change their meaning.
    struct Item {
        QString name;
        std::optional<QString> barcode = std::nullopt;
        qint64 stock = 10;
        bool available = true;
        std::optional<QString> categoryId = std::nullopt;
        double price = 1.99;
        bool tracksStock = true;
        bool isService = false;
    };

    QString addProduct(const Item& item) {
        ProductEntity product;
        product.businessId = businessId;
        product.name = item.name;
        product.barcode = item.barcode;
        product.stockQty = item.stock;
        product.isAvailable = item.available;
        product.categoryId = item.categoryId;
        product.price = item.price;
        product.tracksStock = item.tracksStock;
        product.isService = item.isService;
        // Made one after another, as a shop does: lists show them in this order.
        product.createdAt = product.updatedAt = clock.now().addSecs(m_made++);
        return scope[productRepositoryProvider].read()->create(product).result();
    }

    ProductEntity product(const QString& id) {
        // The result is dereferenced unchecked, so the id must be one that was stored.
        return *scope[productRepositoryProvider].read()->getById(id).result();
    }

    void updateProduct(const ProductEntity& product) {
        scope[productRepositoryProvider].read()->update(product).waitForFinished();
    }

    QString addCategory(const QString& name, const QString& icon = QStringLiteral("restaurant")) {
        CategoryEntity category;
        category.businessId = businessId;
        category.name = name;
        category.iconName = icon;
        // Shares the counter with products, so creation times differ across both kinds.
        category.createdAt = clock.now().addSecs(m_made++);
        return scope[categoryRepositoryProvider].read()->create(category).result();
    }

    void setBlocking(bool block) {
        business.blockSaleWhenOutOfStock = block;
        scope[businessRepositoryProvider].read()->update(business).waitForFinished();
    }

    // Messages are fixed to English, so tests can compare them word for word. The controller uses
    // the fixture's scheduler and fakes and must not outlive the test.
    std::unique_ptr<PosController> makeController() {
        auto controller = std::make_unique<PosController>(
            PosController::Sources{scope[productSearchProvider], scope[productsForBusinessProvider],
                                   scope[categoriesForBusinessProvider], scope[posCartProvider],
                                   scope[posFeedbackPreferencesProvider], scheduler, platform.audio.get(),
                                   platform.haptics.get()},
            AppLocalizations(AppLanguage::en));
        controller->setBusiness(business);
        // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(waitUntil([&] { return controller->body() == PosController::Body::data; }));
        return controller;
    }

    // The names of the products in the cart, one per unit.
    static QStringList cartUnits(const PosController& controller) {
        QStringList units;
        for (const CartLine& line : controller.cart().state().lines) {
            for (qint64 i = 0; i < line.quantity; ++i)
                units << line.productName;
        }
        return units;
    }

    // What a keyboard wedge does: one change per character.
    static void type(PosController& controller, const QString& text) {
        // Starts from the text already in the field, so a second call goes on typing: "123" and
        // then "9" gives 1239.
        QString typed = controller.searchText();
        for (const QChar c : text) {
            typed += c;
            controller.setSearchText(typed);
        }
    }

    static QStringList names(const QList<ProductEntity>& products) {
        QStringList list;
        for (const ProductEntity& p : products)
            list << p.name;
        return list;
    }

    FakePlatform platform;
    // Seconds added to the clock for the next item: 0 for the first, 1 for the second, and so on.
    int m_made = 0;
    QString businessId;
    BusinessEntity business;
};

} // namespace quorvane::test
