#pragma once

#include "core/state/notifier.h"
#include "features/products/domain/product_entity.h"
#include "features/sales/presentation/cart_state.h"

#include <memory>

namespace quorvane {

// Holds the cart of the sale screen. Every accepted change publishes a new
// CartState; a refusal is a false result and publishes nothing. Never throws.
class PosCart : public NotifierBase {
    Q_OBJECT
public:
    explicit PosCart(QObject* parent = nullptr);

    const CartState& state() const { return m_state; }

    // One more unit of the product, or a new line at the end. Refused for a
    // product switched off, and, when sales beyond stock are blocked, for a
    // stock-tracked product (not a service) without stock left for one more,
    // and when one more unit would take its line or the sale past its bound.
    bool addProduct(const ProductEntity& product, bool blockSaleWhenOutOfStock);
    // One more unit of an existing line; `stockFree` marks a product that
    // never runs out (a service, or one that tracks no stock). Refused like
    // addProduct.
    bool increment(const QString& productId, bool blockSaleWhenOutOfStock, bool stockFree,
                   qint64 availableStock);
    // One unit less; the last unit removes the line.
    void decrement(const QString& productId);
    void removeLine(const QString& productId);
    // Empty cart, cashier discount back to 0.
    void clear();
    // Clamped to [0, 1,000,000,000,000]; not a number counts as 0.
    const CartState& setDiscount(double amount);

private:
    void publish(CartState state);

    CartState m_state;
};

// The cart lives while at least one screen watches it; after the last
// watcher lets go, the next one starts with an empty cart.
class PosCartProvider {
public:
    static inline const QString kName = QStringLiteral("posCartProvider");

    // Keeps the cart alive for as long as the handle is held.
    std::shared_ptr<PosCart> watch();
    // The watched cart, or a throw-away empty one; does not keep it alive.
    std::shared_ptr<PosCart> read() const;

private:
    std::weak_ptr<PosCart> m_cart;
};

} // namespace quorvane
