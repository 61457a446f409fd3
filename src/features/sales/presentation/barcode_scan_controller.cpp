/*
 * Turns camera detections into cart changes, each answered with a sound, a vibration and, on
 * refusal, a message signal. A products watch keeps m_available filled with what may be sold, and
 * both scanning and the stock limits of the line buttons read from that list. The cart is shared,
 * so its changes are passed on as cartChanged wherever they come from. A detection runs through
 * the repeat filter, the product lookup and the cart, in that order.
 */
#include "features/sales/presentation/barcode_scan_controller.h"

#include "features/products/domain/product_code_lookup.h"
#include "features/sales/domain/cart_bounds.h"
#include "platform/haptics.h"

namespace quorvane {

BarcodeScanController::BarcodeScanController(Sources sources, BusinessEntity business, AppLocalizations texts,
                                             QObject* parent)
    : QObject(parent)
    , m_sources(sources)
    , m_business(std::move(business))
    , m_texts(texts)
    , m_cart(sources.cart.watch())
    , m_sounds(sources.audio) {
    connect(m_cart.get(), &NotifierBase::changed, this, &BarcodeScanController::cartChanged);
    m_products = m_sources.products.watch(m_business.id, [this](const auto& value) {
        // While no usable list is there, as during loading or after an error, the previous
        // products stay in m_available. The changed signal still goes out, so the page can switch
        // its body.
        if (const ProductList* products = value.usableValue()) {
            m_available.clear();
            for (const ProductEntity& product : *products) {
                if (product.isAvailable) m_available << product;
            }
        }
        emit changed();
    });
    // Takes over a list that is already there when the watch begins.
    if (const ProductList* products = m_products.value().usableValue()) {
        for (const ProductEntity& product : *products) {
            if (product.isAvailable) m_available << product;
        }
    }
}

BarcodeScanController::~BarcodeScanController() {
    // Sounds stop with the page.
    m_sounds.dispose();
}

BarcodeScanController::Body BarcodeScanController::body() const {
    if (!m_products) return Body::loading;
    const auto& value = m_products.value();
    // A usable list wins over an error, and an error counts only once loading has ended.
    if (value.usableValue()) return Body::data;
    if (value.hasError() && !value.isLoading()) return Body::error;
    return Body::loading;
}

QString BarcodeScanController::errorText() const {
    if (!m_products || !m_products.value().error()) return {};
    return m_products.value().error()->message;
}

void BarcodeScanController::retry() {
    m_sources.products.invalidate(m_business.id);
}

std::optional<ProductEntity> BarcodeScanController::findProduct(const QString& code) const {
    const ProductEntity* found = findProductByCode(m_available, code);
    // Gives a copy, because a pointer into m_available would dangle after the next products update
    // clears the list.
    return found ? std::optional<ProductEntity>(*found) : std::nullopt;
}

void BarcodeScanController::onDetect(const BarcodeCapture& capture) {
    if (capture.barcodes.isEmpty()) return;
    // Not trimmed: the message quotes the code as it was read.
    const std::optional<QString> code = codeOf(capture.barcodes.first());
    if (!code || code->isEmpty()) return;
    // Asked before the lookup, so a code held in front of the camera does not repeat the error
    // sound and message either.
    if (!m_repeat.accept(*code, m_sources.clock.now())) return;

    const std::optional<ProductEntity> product = findProduct(*code);
    if (!product) {
        feedbackError();
        emit errorMessage(m_texts.noProductForCode(*code));
        return;
    }
    const bool block = m_business.blockSaleWhenOutOfStock;
    if (m_cart->addProduct(*product, block)) {
        feedbackSuccess();
        return;
    }
    // A refusal sounds like one, so a cashier who only listens hears it.
    feedbackError();
    // The reason is worked out after the refusal. Without stock blocking, or when the cart's
    // bounds are reached, stock is not to blame. Otherwise a tracked product at 0 is out of stock,
    // and one with 3 in stock and 3 in the cart gets the maximum message with 3.
    if (!block || !fitsMoreUnits(m_cart->state().lines, product->id, product->price, 1)) {
        emit warningMessage(m_texts.cannotAddThisProduct());
    } else if (product->tracksStock && !product->isService && product->stockQty <= 0) {
        emit warningMessage(m_texts.cannotAddOutOfStock());
    } else {
        emit warningMessage(m_texts.maximumInCartAvailableStock(product->stockQty));
    }
}

BarcodeScanController::LineStock BarcodeScanController::stockOf(const QString& productId) const {
    for (const ProductEntity& product : m_available) {
        if (product.id == productId) return {product.stockQty, product.tracksStock && !product.isService};
    }
    return {};
}

bool BarcodeScanController::plusEnabled(const CartLine& line) const {
    const LineStock stock = stockOf(line.productId);
    // With blocking on and 5 in stock, a line of 4 can still grow and a line of 5 cannot. A
    // product missing from the list counts as 0 in stock, so its button is off.
    return !(m_business.blockSaleWhenOutOfStock && stock.limited && line.quantity >= stock.stock);
}

void BarcodeScanController::increment(const QString& productId) {
    if (m_sources.haptics) m_sources.haptics->selectionClick();
    const LineStock stock = stockOf(productId);
    const bool block = m_business.blockSaleWhenOutOfStock;
    if (m_cart->increment(productId, block, !stock.limited, stock.stock)) return;
    // The bounds are checked before stock, so the message does not name a stock limit when the
    // cart itself is full.
    if (!fitsMoreUnits(m_cart->state().lines, productId, 0, 1)) {
        emit warningMessage(m_texts.cannotAddThisProduct());
        return;
    }
    if (!block) return;
    emit warningMessage(stock.limited ? m_texts.maximumQuantityAvailableStock(stock.stock)
                                      : m_texts.cannotAddThisProduct());
}

void BarcodeScanController::decrement(const QString& productId) {
    if (m_sources.haptics) m_sources.haptics->selectionClick();
    m_cart->decrement(productId);
}

void BarcodeScanController::removeLine(const QString& productId) {
    if (m_sources.haptics) m_sources.haptics->lightImpact();
    m_cart->removeLine(productId);
}

void BarcodeScanController::feedbackSuccess() {
    const PosFeedbackPreferences preferences = m_sources.feedback.current();
    if (preferences.hapticsEnabled && m_sources.haptics) m_sources.haptics->mediumImpact();
    if (preferences.soundsEnabled) m_sounds.playSuccess();
}

void BarcodeScanController::feedbackError() {
    const PosFeedbackPreferences preferences = m_sources.feedback.current();
    if (preferences.hapticsEnabled)
        m_errorPulse = barcodeScanErrorHaptic(m_sources.haptics, m_sources.scheduler);
    if (preferences.soundsEnabled) m_sounds.playError();
}

} // namespace quorvane

#include "moc_barcode_scan_controller.cpp"
