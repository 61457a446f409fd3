#pragma once

#include "features/products/domain/product_entity.h"
#include "l10n/app_localizations.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace quorvane {

class Clock;
class ProductRepository;

// Switches products on and off from the catalogue page, one write per
// product at a time. The acting member's right is asked on every call, not
// only when the page was opened: the session may have changed since.
class ProductAvailabilityController : public QObject {
    Q_OBJECT
public:
    ProductAvailabilityController(std::shared_ptr<ProductRepository> repository, Clock& clock,
                                  std::function<bool()> mayManageProducts, AppLocalizations texts,
                                  QObject* parent = nullptr);

    // False when ignored: a write for this product is still running.
    bool setAvailability(const ProductEntity& product, bool available);
    bool isInFlight(const QString& productId) const { return m_inFlight.contains(productId); }

signals:
    void inFlightChanged(const QString& productId);
    void failed(const QString& message);

private:
    void finish(const QString& productId);

    std::shared_ptr<ProductRepository> m_repository;
    Clock& m_clock;
    std::function<bool()> m_mayManageProducts;
    AppLocalizations m_texts;
    QSet<QString> m_inFlight;
};

} // namespace quorvane
