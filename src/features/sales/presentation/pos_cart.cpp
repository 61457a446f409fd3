/*
 * Edits a sale cart by replacement: an action copies the current lines, changes the copy and hands
 * it to publish, which stores the new CartState and then signals changed. The checks in addProduct
 * and increment run before publish, so a refusal leaves state and watchers untouched.
 * PosCartProvider holds the cart through a weak pointer only, so its watchers own it and share the
 * one instance.
 */
#include "features/sales/presentation/pos_cart.h"

#include "core/utils/money_units.h"
#include "features/sales/domain/cart_bounds.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

PosCart::PosCart(QObject* parent)
    : NotifierBase(parent)
    , m_state(CartState::empty()) {}

// The state is stored before the signal, so a slot that calls state() already reads the new cart.
void PosCart::publish(CartState state) {
    m_state = std::move(state);
    emit changed();
}

bool PosCart::addProduct(const ProductEntity& product, bool blockSaleWhenOutOfStock) {
    if (!product.isAvailable) return false;
    const bool stockLimited = blockSaleWhenOutOfStock && product.tracksStock && !product.isService;
    if (stockLimited && product.stockQty <= 0) return false;

    QList<CartLine> lines = m_state.lines;
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const CartLine& l) { return l.productId == product.id; });
    const double price = finiteOrZero(product.price);
    if (!fitsMoreUnits(lines, product.id, price, 1)) return false;
    if (line == lines.end()) {
        lines.append(CartLine{product.id, product.name, price, 1});
    } else {
        // With stockQty 3 a line of 2 still grows to 3; at 3 the next unit is refused.
        if (stockLimited && line->quantity >= product.stockQty) return false;
        *line = line->copyWith(line->quantity + 1);
    }
    publish(m_state.copyWith(std::move(lines)));
    return true;
}

bool PosCart::increment(const QString& productId, bool blockSaleWhenOutOfStock, bool stockFree,
                        qint64 availableStock) {
    QList<CartLine> lines = m_state.lines;
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const CartLine& l) { return l.productId == productId; });
    if (line == lines.end()) return false;
    if (blockSaleWhenOutOfStock && !stockFree && line->quantity >= availableStock) return false;
    if (!fitsMoreUnits(m_state.lines, productId, 0, 1)) return false;
    *line = line->copyWith(line->quantity + 1);
    publish(m_state.copyWith(std::move(lines)));
    return true;
}

void PosCart::decrement(const QString& productId) {
    QList<CartLine> lines;
    lines.reserve(m_state.lines.size());
    for (const CartLine& line : m_state.lines) {
        // A quantity of 2 becomes 1; a quantity of 1 fails both tests, is not copied and so drops
        // out of the cart.
        if (line.productId != productId)
            lines.append(line);
        else if (line.quantity >= 2)
            lines.append(line.copyWith(line.quantity - 1));
    }
    publish(m_state.copyWith(std::move(lines)));
}

void PosCart::removeLine(const QString& productId) {
    QList<CartLine> lines = m_state.lines;
    lines.removeIf([&](const CartLine& l) { return l.productId == productId; });
    publish(m_state.copyWith(std::move(lines)));
}

void PosCart::clear() {
    publish(CartState::empty());
}

const CartState& PosCart::setDiscount(double amount) {
    // NaN must go before the clamp, whose comparisons cannot order it; -5 then becomes 0.
    const double finite = finiteOrZero(amount);
    publish(m_state.copyWith(std::nullopt, std::clamp(finite, 0.0, CartState::kMaxDiscountAmount)));
    return m_state;
}

std::shared_ptr<PosCart> PosCartProvider::watch() {
    if (auto cart = m_cart.lock()) return cart;
    auto cart = std::make_shared<PosCart>();
    m_cart = cart;
    return cart;
}

std::shared_ptr<PosCart> PosCartProvider::read() const {
    if (auto cart = m_cart.lock()) return cart;
    // This cart is not stored in m_cart, so a later watch() does not see what was done to it.
    return std::make_shared<PosCart>();
}

} // namespace quorvane

#include "moc_pos_cart.cpp"
