/*
 * Checks how the controller behaves between asking for an availability write and learning its
 * outcome. The fixture gives it a repository whose writes stay pending, a fake clock and a
 * permission callback that the test can steer. A setAvailability() call that goes through adds an
 * entry to the repository's list, and the test then finishes or fails that entry's promise. The
 * outcome may reach the controller later, so tests wait on isInFlight() before they look at the
 * result.
 */
#include "features/products/presentation/product_availability_controller.h"

#include "core/database/database_errors.h"
#include "features/products/domain/product_repository.h"
#include "support/fake_clock.h"
#include "support/wait.h"

#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Holds each availability write open until the test settles it.
class PendingProductRepository : public ProductRepository {
public:
    // The arguments of one call, kept with the promise behind the future it returned. QPromise can
    // be moved but not copied, so the shared pointer is what lets an entry be copied.
    struct Write {
        QString productId;
        bool available;
        QDateTime at;
        std::shared_ptr<QPromise<void>> promise;
    };

    LiveSubscription watchByBusiness(const QString&, QObject*, DataCallback<ProductList>,
                                     ErrorCallback) override {
        return {};
    }
    QFuture<QList<ProductEntity>> listByBusiness(const QString&) override { return {}; }
    QFuture<QList<ProductEntity>> listMenuByBusiness(const QString&) override { return {}; }
    QFuture<std::optional<ProductEntity>> getById(const QString&) override { return {}; }
    QFuture<QString> create(const ProductEntity&) override { return {}; }
    QFuture<QString> createWithOpeningStock(const ProductEntity&, qint64,
                                            const std::optional<QString>&) override {
        return {};
    }
    QFuture<void> update(const ProductEntity&) override { return {}; }
    QFuture<void> setAvailability(const QString&, const QString& productId, bool available,
                                  const QDateTime& at) override {
        auto promise = std::make_shared<QPromise<void>>();
        // From here the future counts as running, and it stays so until the test calls finish() on
        // the stored promise.
        promise->start();
        writes.append({productId, available, at, promise});
        return promise->future();
    }
    QFuture<CatalogueImportCounts> importCatalogue(const QString&, const CatalogueImportPlan&, bool,
                                                   const QDateTime&) override {
        return {};
    }

    QList<Write> writes;
};

class ProductAvailabilityControllerTest : public ::testing::Test {
protected:
    // Built on first use. The permission callback reads allowed through this when it is called, so
    // a test may change the flag before or after the controller exists.
    ProductAvailabilityController& controller() {
        if (!m_controller)
            m_controller = std::make_unique<ProductAvailabilityController>(
                repository, clock, [this] { return allowed; }, AppLocalizations(AppLanguage::en));
        return *m_controller;
    }

    ProductEntity tea() {
        ProductEntity entity;
        entity.id = QStringLiteral("tea");
        entity.businessId = QStringLiteral("shop");
        entity.name = QStringLiteral("Tea");
        return entity;
    }

    std::shared_ptr<PendingProductRepository> repository = std::make_shared<PendingProductRepository>();
    FakeClock clock;
    bool allowed = true;

private:
    // Declared last so that it is destroyed first, while clock and allowed, which it was built
    // with, still exist.
    std::unique_ptr<ProductAvailabilityController> m_controller;
};

TEST_F(ProductAvailabilityControllerTest, ASecondToggleWhileTheFirstIsWrittenIsIgnored) {
    EXPECT_TRUE(controller().setAvailability(tea(), false));
    EXPECT_TRUE(controller().isInFlight(QStringLiteral("tea")));
    EXPECT_FALSE(controller().setAvailability(tea(), true));
    ProductEntity other = tea();
    other.id = QStringLiteral("coffee");
    EXPECT_TRUE(controller().setAvailability(other, false)); // other products are not held up
    ASSERT_EQ(repository->writes.size(), 2);
    EXPECT_FALSE(repository->writes[0].available);
    EXPECT_EQ(repository->writes[0].at, clock.now());

    repository->writes[0].promise->finish();
    // Only tea's write is finished, so coffee must still be in flight, while tea accepts a toggle
    // again and makes the third write.
    ASSERT_TRUE(waitUntil([&] { return !controller().isInFlight(QStringLiteral("tea")); }));
    EXPECT_TRUE(controller().isInFlight(QStringLiteral("coffee")));
    EXPECT_TRUE(controller().setAvailability(tea(), true));
    EXPECT_EQ(repository->writes.size(), 3);
}

TEST_F(ProductAvailabilityControllerTest, AFailedWriteSaysSoAndReleasesTheProduct) {
    QSignalSpy failures(&controller(), &ProductAvailabilityController::failed);
    controller().setAvailability(tea(), false);
    // The exception has to be set before finish(), because a finished future takes no further
    // result or exception.
    repository->writes[0].promise->setException(
        std::make_exception_ptr(DataFailure(QStringLiteral("Product no longer exists"))));
    repository->writes[0].promise->finish();

    ASSERT_TRUE(waitUntil([&] { return !controller().isInFlight(QStringLiteral("tea")); }));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), "Update failed: Product no longer exists");
}

TEST_F(ProductAvailabilityControllerTest, AMemberWhoLostTheRightIsRefusedWithoutAWrite) {
    QSignalSpy failures(&controller(), &ProductAvailabilityController::failed);
    allowed = false; // e.g. a cashier signed in after the page was opened
    // The refusal is checked without waiting: the signal has to come during the call itself, and
    // the product may not stay in flight.
    controller().setAvailability(tea(), false);
    EXPECT_TRUE(repository->writes.isEmpty());
    EXPECT_FALSE(controller().isInFlight(QStringLiteral("tea")));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), "Update failed: You do not have permission to change products.");
}

} // namespace
