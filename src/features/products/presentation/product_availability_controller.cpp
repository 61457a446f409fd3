/*
 * Switches a product's availability in the repository and keeps track of which products have a
 * write under way. setAvailability() marks the product and starts the write; the answer returns to
 * the main thread, where a failure is emitted and finish() removes the mark. Success has no signal
 * of its own beyond inFlightChanged().
 */
#include "features/products/presentation/product_availability_controller.h"

#include "core/state/clock.h"
#include "features/products/domain/product_repository.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>

#include <optional>

namespace quorvane {

ProductAvailabilityController::ProductAvailabilityController(std::shared_ptr<ProductRepository> repository,
                                                             Clock& clock,
                                                             std::function<bool()> mayManageProducts,
                                                             AppLocalizations texts, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_clock(clock)
    , m_mayManageProducts(std::move(mayManageProducts))
    , m_texts(std::move(texts)) {}

// False only while a write for the same product is running; other products can be written
// meanwhile. A refusal returns true and emits failed() without marking the product.
bool ProductAvailabilityController::setAvailability(const ProductEntity& product, bool available) {
    if (m_inFlight.contains(product.id)) return false;
    if (!m_mayManageProducts || !m_mayManageProducts()) {
        emit failed(m_texts.updateFailed(m_texts.noPermissionManageProducts()));
        return true;
    }
    // Marked before the signal, so receivers already see the product as busy.
    m_inFlight.insert(product.id);
    emit inFlightChanged(product.id);

    QPointer<ProductAvailabilityController> self = this;
    const QString id = product.id;
    try {
        // No context object on the continuation: the page may close while
        // the write runs, and the answer then goes nowhere.
        m_repository->setAvailability(product.businessId, id, available, m_clock.now())
            .then([self, id](QFuture<void> done) {
                std::optional<QString> error;
                try {
                    // The future is already finished, so this does not block; it only throws the
                    // stored failure again.
                    done.waitForFinished();
                } catch (const std::exception& failure) {
                    error = QString::fromUtf8(failure.what());
                } catch (...) {
                    // An empty text still counts as an error, because the optional holds a value.
                    error = QString();
                }
                QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id, error] {
                    if (!self) return;
                    if (error) emit self->failed(self->m_texts.updateFailed(*error));
                    self->finish(id);
                });
            });
    } catch (const std::exception& error) {
        // The call itself threw and no continuation will come, so the mark has to be removed here.
        emit failed(m_texts.updateFailed(QString::fromUtf8(error.what())));
        finish(id);
    }
    return true;
}

void ProductAvailabilityController::finish(const QString& productId) {
    m_inFlight.remove(productId);
    emit inFlightChanged(productId);
}

} // namespace quorvane

#include "moc_product_availability_controller.cpp"
